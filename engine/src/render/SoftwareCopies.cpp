/*
 * Draws quads that map texels to pixels one to one, with results meant to equal SDL's own blit.
 * planCopy decides whether a quad qualifies; its plan then goes to drawCopy, which blends, or
 * drawOpaqueCopy, which overwrites. Untinted "over" uses a formula written out here twice, per
 * pixel and four pixels at a time, and is accepted only once a trial blit through SDL has matched
 * it. Other quads use the arithmetic in SoftwareBlend.h and need no trial.
 */
#include "SoftwareCopies.h"

#include "SoftwareBlend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::software {

namespace {

// Divides by 256 with a shift, so it comes out slightly dark: source 200 at alpha 128 over 100
// gives (25600 >> 8) + (12700 >> 8) = 100 + 49 = 149. The two early returns are needed because the
// formula would turn a solid 255 into 254, and would also darken pixels under clear texels. Each
// channel's sum stays below 256, so no channel spills into the next.
std::uint32_t blendPixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    std::uint32_t out = 0;
    for (int c = 0; c < 24; c += 8)
        out |= ((((s >> c) & 0xff) * a >> 8) + (((d >> c) & 0xff) * (255 - a) >> 8)) << c;
    return out | (((a * 255 >> 8) + ((d >> 24) * (255 - a) >> 8)) << 24);
}

// Must agree bit for bit with blendPixel, which finishes the last n % 4 pixels and is the version
// the trial against SDL checks.
void blendRun(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i lane255 = _mm_set1_epi16(255);
    auto half = [&](__m128i s, __m128i d) {
        __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
        // The source's alpha is taken times 255, the colours times its alpha.
        const __m128i bySource =
            _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, lane255));
        const __m128i byDest = _mm_sub_epi16(lane255, a);
        // Each product is shifted before the sum, as in blendPixel. Source 1 at alpha 128 over 2
        // gives 0 + 0 = 0, where shifting the sum 128 + 254 would give 1. Products reach at most
        // 255 * 255 = 65025, which fits an unsigned 16-bit lane, hence the logical shift.
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, bySource), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(d, byDest), 8));
    };
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        const __m128i alpha = _mm_and_si128(s, alphaBytes);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        const __m128i solid = _mm_cmpeq_epi32(alpha, alphaBytes);
        // Four clear texels leave dst unread and unwritten; four solid ones are stored without
        // reading it. Only mixed or partly transparent groups pay for the blend.
        if (_mm_movemask_epi8(clear) == 0xffff) continue;
        __m128i* at = reinterpret_cast<__m128i*>(dst + k);
        if (_mm_movemask_epi8(solid) == 0xffff) {
            _mm_storeu_si128(at, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(at);
        __m128i out =
            _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                             half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
        // Alpha 255 copies, alpha 0 keeps: not what the formula gives.
        out = _mm_or_si128(_mm_and_si128(solid, s), _mm_andnot_si128(solid, out));
        out = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
        _mm_storeu_si128(at, out);
    }
#endif
    for (; k < n; ++k) dst[k] = blendPixel(src[k], dst[k]);
}

// Whether SDL's own blit of random pixels comes out as blendPixel says.
bool sdlBlitsThisWay() {
    constexpr int kPixels = 1024;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kPixels, 1, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kPixels, 1, 32, SDL_PIXELFORMAT_RGBA32);
    bool same = src && dst;
    if (same) {
        // The fixed seed tests the same pixels on every run. Expected values are worked out before
        // the blit, which overwrites d.
        std::mt19937 rng(2026);
        auto* s = static_cast<std::uint32_t*>(src->pixels);
        auto* d = static_cast<std::uint32_t*>(dst->pixels);
        std::vector<std::uint32_t> expected(kPixels);
        for (int i = 0; i < kPixels; ++i) {
            s[i] = rng();
            if (i % 7 == 0) s[i] &= 0x00ffffffu;  // the two alphas it treats apart
            if (i % 7 == 1) s[i] |= 0xff000000u;
            d[i] = rng();
            expected[i] = blendPixel(s[i], d[i]);
        }
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        // A failed blit counts as a mismatch, as does a surface that could not be created.
        same = SDL_BlitSurface(src, nullptr, dst, nullptr) == 0 &&
               std::memcmp(d, expected.data(), sizeof(std::uint32_t) * kPixels) == 0;
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    return same;
}

bool plain(const Quad& q) {
    return !q.additive && q.color.r == 255 && q.color.g == 255 && q.color.b == 255 &&
           q.color.a == 255;
}

}  // namespace

// The trial runs on the first call only; the static keeps its answer, and its initialisation is
// thread-safe.
bool plainBlitIsSdls() {
    static const bool matches = sdlBlitsThisWay();
    return matches;
}

// Does not consult plainBlitIsSdls(), so a caller that needs SDL's exact pixels has to ask that
// first.
void blendPlainRun(std::uint32_t* dst, const std::uint32_t* src, int n) { blendRun(dst, src, n); }

// Only plain quads depend on the trial, since drawCopy sends the others to blendSpan. Equal source
// and target sizes are what let the draw functions step one texel per pixel.
bool planCopy(SDL_Surface* target, const Texels& texels, const Quad& q, Plan& p) {
    if (plain(q) && !plainBlitIsSdls()) return false;
    return planWholePixels(target, texels, q, p) && p.sw == p.dw && p.sh == p.dh;
}

namespace {

// The part of the planned copy inside clip and the target; false when none is.
bool visiblePart(SDL_Surface* target, const SDL_Rect& clip, const Plan& p, SDL_Rect& visible) {
    const SDL_Rect quad{p.dx, p.dy, p.dw, p.dh};
    const SDL_Rect bounds{0, 0, target->w, target->h};
    SDL_Rect within;
    return SDL_IntersectRect(&quad, &clip, &within) &&
           SDL_IntersectRect(&within, &bounds, &visible);
}

}  // namespace

// Source alpha is neither tested nor blended: texels replace the pixels below, and the quad's
// colour is not even passed in. Choosing this over drawCopy is up to the caller.
void drawOpaqueCopy(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels,
                    const Plan& p) {
    SDL_Rect visible;
    if (!visiblePart(target, clip, p, visible)) return;
    for (int y = visible.y; y < visible.y + visible.h; ++y) {
        // Moves into the source as far as clipping moved into the quad: with p.dx = 10, p.sx = 4
        // and visible.x = 13, copying starts at texel column 7.
        const std::uint8_t* src = texels.pixels +
                                  static_cast<std::size_t>(p.sy + (y - p.dy)) * texels.pitch +
                                  static_cast<std::size_t>(p.sx + (visible.x - p.dx)) * 4;
        std::uint8_t* dst = static_cast<std::uint8_t*>(target->pixels) +
                            static_cast<std::size_t>(y) * target->pitch +
                            static_cast<std::size_t>(visible.x) * 4;
        std::memcpy(dst, src, static_cast<std::size_t>(visible.w) * 4);
    }
}

void drawCopy(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels,
              const Texture2D::VisibleRuns* runs, const Quad& q, const Plan& p) {
    // Tinted, faded or added, SDL blits with its generated blitters' arithmetic, the
    // stretched quads' (SoftwareBlend.h); plain white "over" with its own.
    const bool plainOver = plain(q);
    auto blend = [&](std::uint32_t* dst, const std::uint32_t* src, int n) {
        if (plainOver)
            blendRun(dst, src, n);
        else
            blending::blendSpan(dst, src, n, q.color, q.additive);
    };
    SDL_Rect visible;
    if (!visiblePart(target, clip, p, visible)) return;
    for (int y = visible.y; y < visible.y + visible.h; ++y) {
        const int ty = p.sy + (y - p.dy);
        const auto* src = reinterpret_cast<const std::uint32_t*>(
            texels.pixels + static_cast<std::size_t>(ty) * texels.pitch);
        auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                     static_cast<std::size_t>(y) * target->pitch);
        const int x0 = visible.x, x1 = visible.x + visible.w;
        const int shift = p.sx - p.dx;  // texel column of output column x: x + shift
        // Without runs the whole visible row is blended, and clear texels are left to the blend to
        // skip.
        if (!runs) {
            blend(dst + x0, src + x0 + shift, x1 - x0);
            continue;
        }
        // rowStart[ty] to rowStart[ty + 1] index pairs in spans, each a first texel column and one
        // past the last. With p.sx = 4 and p.dx = 10, shift is -6, so a span from 8 to 12 lands on
        // output columns 14 to 17 before clipping to x0 and x1. Pixels outside the spans are not
        // touched.
        for (std::uint32_t r = runs->rowStart[ty]; r < runs->rowStart[ty + 1]; r += 2) {
            const int from = std::max(x0, runs->spans[r] - shift);
            const int to = std::min(x1, runs->spans[r + 1] - shift);
            if (from < to) blend(dst + from, src + from + shift, to - from);
        }
    }
}

}  // namespace engine::software
