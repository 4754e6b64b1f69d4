/*
 * Bounds the pixels a recorded blit can write, and draws a list of blits either straight through
 * or in horizontal bands handed to a pool. The boxes steer the banding: drawInBands weighs rows by
 * blit.area to place its cuts and skips blits whose area misses a band, so a box too small would
 * lose pixels. Both ways end in drawOwnBlit, which takes the clip apart from the blit so that a
 * band can narrow it and leave the shared list unchanged.
 */
#include "SoftwareBands.h"

#include "SoftwareCopies.h"

#include <algorithm>
#include <climits>

namespace engine::software {

namespace {

// Any miss becomes a rectangle of zero size. drawInBands relies on the result lying inside the
// target: it indexes its row counts by area.y and area.y + area.h with no bounds check.
SDL_Rect within(SDL_Surface* target, const SDL_Rect& clip, const SDL_Rect& box) {
    const SDL_Rect bounds{0, 0, target->w, target->h};
    SDL_Rect inClip, out;
    if (!SDL_IntersectRect(&box, &clip, &inClip) || !SDL_IntersectRect(&inClip, &bounds, &out))
        return SDL_Rect{0, 0, 0, 0};
    return out;
}

// The box of corners held in half pixels, as the triangles' set-up takes it, a pixel wider
// each way.
SDL_Rect halfPixelBox(long long minX, long long minY, long long maxX, long long maxY) {
    // Clamping to a quarter of int's range keeps x1 - x0 and y1 - y0 within int, however far out
    // the corners lie.
    auto clamp = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, INT_MIN / 4, INT_MAX / 4));
    };
    // The shift rounds down. Corners 5 and 9 (2.5 and 4.5 pixels) give x0 = 2 - 1 = 1 and x1 = 4 +
    // 2 = 6, so columns 1 to 5.
    const int x0 = clamp((minX >> 1) - 1), y0 = clamp((minY >> 1) - 1);
    const int x1 = clamp((maxX >> 1) + 2), y1 = clamp((maxY >> 1) + 2);
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

SDL_Rect uprightArea(SDL_Surface* target, const SDL_Rect& clip, const Plan& plan) {
    return within(target, clip, SDL_Rect{plan.dx, plan.dy, plan.dw, plan.dh});
}

SDL_Rect turnedArea(SDL_Surface* target, const SDL_Rect& clip, const TurnedPlan& plan) {
    const auto [minX, maxX] = std::minmax({plan.dx[0], plan.dx[1], plan.dx[2], plan.dx[3]});
    const auto [minY, maxY] = std::minmax({plan.dy[0], plan.dy[1], plan.dy[2], plan.dy[3]});
    return within(target, clip, halfPixelBox(minX, minY, maxX, maxY));
}

SDL_Rect fillsArea(SDL_Surface* target, const SDL_Rect& clip, const float* xy,
                   const std::uint32_t* indices, std::uint32_t indexCount) {
    long long minX = LLONG_MAX, minY = LLONG_MAX, maxX = LLONG_MIN, maxY = LLONG_MIN;
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        // Whole pixels in halves, as drawFills takes the corners (planFills bounded them).
        const long long x = static_cast<long long>(static_cast<int>(xy[2 * indices[i]])) * 2;
        const long long y = static_cast<long long>(static_cast<int>(xy[2 * indices[i] + 1])) * 2;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    if (indexCount == 0) return SDL_Rect{0, 0, 0, 0};
    return within(target, clip, halfPixelBox(minX, minY, maxX, maxY));
}

// kind picks the union member to read: upright for the first three cases, then turned and fills.
void drawOwnBlit(SDL_Surface* target, const OwnBlit& blit, const SDL_Rect& clip, Scratch& scratch) {
    switch (blit.kind) {
        case OwnBlit::Kind::Stretched:
            // Never one that needs SDL's blit (stretchNeedsSdlsBlit): the caller draws those.
            drawStretchedQuad(target, clip, blit.texels, blit.runs, blit.upright.quad,
                              blit.upright.plan, scratch);
            break;
        case OwnBlit::Kind::Copy:
            drawCopy(target, clip, blit.texels, blit.runs, blit.upright.quad, blit.upright.plan);
            break;
        case OwnBlit::Kind::OpaqueCopy:
            drawOpaqueCopy(target, clip, blit.texels, blit.upright.plan);
            break;
        case OwnBlit::Kind::Turned:
            drawTurnedQuad(target, clip, blit.texels, blit.turned.quad, blit.turned.plan);
            break;
        case OwnBlit::Kind::Fills:
            drawFills(target, clip, blit.fills.xy, blit.fills.vertices, blit.fills.indices,
                      blit.fills.indexCount, blit.fills.opaque);
            break;
    }
}

long long segmentPixels(const std::vector<OwnBlit>& blits) {
    long long total = 0;
    for (const OwnBlit& blit : blits) total += static_cast<long long>(blit.area.w) * blit.area.h;
    return total;
}

void drawInOrder(SDL_Surface* target, const std::vector<OwnBlit>& blits, Scratch& scratch) {
    for (const OwnBlit& blit : blits) drawOwnBlit(target, blit, blit.clip, scratch);
}

void drawInBands(SDL_Surface* target, const std::vector<OwnBlit>& blits, BandPool& pool, int bands,
                 std::vector<std::unique_ptr<Scratch>>& scratch) {
    constexpr int kMaxBands = 16;
    bands = std::min(
        {bands, kMaxBands, pool.workers() + 1, static_cast<int>(scratch.size()), target->h});
    const long long total = segmentPixels(blits);
    if (bands <= 1 || total == 0) {
        if (!scratch.empty()) drawInOrder(target, blits, *scratch[0]);
        return;
    }
    // Each row's pixels (a difference list, then summed), and the rows cut where the
    // running count passes each band's share.
    std::vector<long long>& rows = scratch[0]->bandRows;
    // The extra entry takes the decrement of an area ending on the last row. An area 10 wide at y
    // = 2 with h = 3 adds 10 at row 2 and takes it off at row 5, so the running width is 10 over
    // rows 2 to 4.
    rows.assign(static_cast<std::size_t>(target->h) + 1, 0);
    for (const OwnBlit& blit : blits) {
        if (blit.area.w <= 0 || blit.area.h <= 0) continue;
        rows[blit.area.y] += blit.area.w;
        rows[blit.area.y + blit.area.h] -= blit.area.w;
    }
    int edges[kMaxBands + 1];
    std::fill(std::begin(edges), std::end(edges), target->h);
    edges[0] = 0;
    long long width = 0, sum = 0;
    int band = 1;
    // With one blit 10 wide over all 8 rows and 2 bands, total is 80; after row 3 sum is 40, 40 *
    // 2 reaches 80 * 1, and edges[1] becomes 4. One heavy row may pass several shares, leaving
    // bands with no rows.
    for (int y = 0; y < target->h && band < bands; ++y) {
        width += rows[y];
        sum += width;
        while (band < bands && sum * bands >= total * band) edges[band++] = y + 1;
    }
    pool.run(bands, [&](int b) {
        const int y0 = edges[b], y1 = edges[b + 1];
        // Bands may run at once, so each works in its own Scratch.
        Scratch& own = *scratch[b];
        for (const OwnBlit& blit : blits) {
            if (blit.area.y >= y1 || blit.area.y + blit.area.h <= y0) continue;
            SDL_Rect clip = blit.clip;
            clip.y = std::max(blit.clip.y, y0);
            clip.h = std::min(blit.clip.y + blit.clip.h, y1) - clip.y;
            // A band with no rows can lie inside a blit's area and pass the test above; its clip
            // has no height and stops here.
            if (clip.h > 0) drawOwnBlit(target, blit, clip, own);
        }
    });
}

}  // namespace engine::software
