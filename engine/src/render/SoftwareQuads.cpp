#include "SoftwareQuads.h"

#include "SoftwareBlend.h"

#include <algorithm>

namespace engine::software {

namespace {

const std::uint32_t* row(SDL_Surface* surface, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                  static_cast<std::size_t>(y) * surface->pitch);
}

std::uint32_t* writableRow(SDL_Surface* surface, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                            static_cast<std::size_t>(y) * surface->pitch);
}

}  // namespace

bool planStretchedQuad(SDL_Surface* target, const SDL_Rect& clip, SDL_Surface* texture,
                       const Quad& q, Plan& p) {
    if (!target || !texture || !target->pixels || !texture->pixels) return false;
    if (target->format->format != SDL_PIXELFORMAT_RGBA32 ||
        texture->format->format != SDL_PIXELFORMAT_RGBA32)
        return false;
    const int tw = texture->w, th = texture->h;
    // Far corners beyond any target: SDL's int conversions would be undefined, so SDL
    // gets those (it culls them itself).
    constexpr float kFar = 1 << 24;
    for (float v : {q.x0, q.y0, q.x1, q.y1})
        if (!(v > -kFar && v < kFar)) return false;
    p.sx = static_cast<int>(q.u0 * static_cast<float>(tw));
    p.sy = static_cast<int>(q.v0 * static_cast<float>(th));
    p.sw = static_cast<int>(q.u1 * static_cast<float>(tw)) - p.sx;
    p.sh = static_cast<int>(q.v1 * static_cast<float>(th)) - p.sy;
    p.dx = static_cast<int>(q.x0);
    p.dy = static_cast<int>(q.y0);
    p.dw = static_cast<int>(q.x1 - q.x0);
    p.dh = static_cast<int>(q.y1 - q.y0);
    if (p.sw <= 0 || p.sh <= 0 || p.sx < 0 || p.sy < 0 || p.sx + p.sw > tw || p.sy + p.sh > th)
        return false;
    if (p.dw <= 0 || p.dh <= 0 || (p.sw == p.dw && p.sh == p.dh)) return false;
    p.inside = p.dx >= 0 && p.dy >= 0 && p.dx + p.dw <= target->w && p.dy + p.dh <= target->h;
    // Inside its target SDL stretches straight into it, clipping the stretch its own
    // way: only a quad the clip leaves whole is ours.
    return !(p.inside && (p.dx < clip.x || p.dy < clip.y || p.dx + p.dw > clip.x + clip.w ||
                          p.dy + p.dh > clip.y + clip.h));
}

bool drawStretchedQuad(SDL_Surface* target, const SDL_Rect& clip, SDL_Surface* texture,
                       const Texture2D::VisibleRuns* runs, const Quad& q, const Plan& p,
                       std::vector<int>& columns) {
    const int sx = p.sx, sy = p.sy, sw = p.sw, sh = p.sh;
    const int dx = p.dx, dy = p.dy, dw = p.dw, dh = p.dh;
    const bool inside = p.inside;
    const SDL_Rect quad{dx, dy, dw, dh};
    const SDL_Rect bounds{0, 0, target->w, target->h};
    SDL_Rect within, visible;
    if (!SDL_IntersectRect(&quad, &clip, &within) ||
        !SDL_IntersectRect(&within, &bounds, &visible))
        return true;  // nothing of it shows, as with SDL

    const std::uint32_t incx = (static_cast<std::uint32_t>(sw) << 16) / static_cast<std::uint32_t>(dw);
    const std::uint32_t incy = (static_cast<std::uint32_t>(sh) << 16) / static_cast<std::uint32_t>(dh);
    columns.resize(static_cast<std::size_t>(visible.w));
    for (int k = 0; k < visible.w; ++k) {
        const auto ox = static_cast<std::uint32_t>(visible.x + k - dx);
        columns[k] = sx + static_cast<int>((incx / 2 + ox * incx) >> 16);
    }
    auto texelY = [&](int y) {
        const auto oy = static_cast<std::uint32_t>(y - dy);
        return sy + static_cast<int>((incy / 2 + oy * incy) >> 16);
    };
    auto texelRow = [&](int y) { return row(texture, texelY(y)); };

    const SDL_Color& m = q.color;
    const bool plain = m.r == 255 && m.g == 255 && m.b == 255 && m.a == 255;
    if (!inside && plain && !q.additive) {
        // SDL stretches the whole quad into a scratch surface and blits that with the
        // blend of its plain blitters: stretch just the part that shows, and let SDL's
        // blit blend it.
        SDL_Surface* part = SDL_CreateRGBSurfaceWithFormat(0, visible.w, visible.h, 32,
                                                           SDL_PIXELFORMAT_RGBA32);
        if (!part) return false;
        for (int y = 0; y < visible.h; ++y) {
            const std::uint32_t* src = texelRow(visible.y + y);
            std::uint32_t* dst = writableRow(part, y);
            for (int k = 0; k < visible.w; ++k) dst[k] = src[columns[k]];
        }
        SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_BLEND);
        SDL_Rect saved;
        SDL_GetClipRect(target, &saved);
        SDL_SetClipRect(target, &clip);
        SDL_Rect at = visible;
        SDL_BlitSurface(part, nullptr, target, &at);
        SDL_SetClipRect(target, &saved);
        SDL_FreeSurface(part);
        return true;
    }

    // The texels gathered, then blended four at a time (SoftwareBlend.h).
    auto blend = [&](const std::uint32_t* src, std::uint32_t* dst, int from, int to) {
        std::uint32_t texels[64];
        for (int k = from; k < to;) {
            const int n = std::min(64, to - k);
            for (int j = 0; j < n; ++j) texels[j] = src[columns[k + j]];
            blending::blendSpan(dst + k, texels, n, m, q.additive);
            k += n;
        }
    };
    for (int y = visible.y; y < visible.y + visible.h; ++y) {
        const int ty = texelY(y);
        const std::uint32_t* src = row(texture, ty);
        std::uint32_t* dst = writableRow(target, y) + visible.x;
        if (!runs) {
            blend(src, dst, 0, visible.w);
            continue;
        }
        // Only the columns that show a visible texel: columns[] rises with k, so each run
        // of visible texels is one range of columns.
        for (std::uint32_t r = runs->rowStart[ty]; r < runs->rowStart[ty + 1]; r += 2) {
            const int begin = runs->spans[r], end = runs->spans[r + 1];
            const int from = static_cast<int>(
                std::lower_bound(columns.begin(), columns.end(), begin) - columns.begin());
            const int to = static_cast<int>(
                std::lower_bound(columns.begin() + from, columns.end(), end) - columns.begin());
            blend(src, dst, from, to);
        }
    }
    return true;
}

}  // namespace engine::software
