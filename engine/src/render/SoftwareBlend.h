// SDL's slow-blitter arithmetic for a span of pixels, four at a time: each texel's
// colour and alpha modulated by one colour and premultiplied, then "over"
// (dst = src + dst * (255 - a) / 255, alpha likewise) or added (min(255, src + dst),
// alpha kept), every division by 255 truncated as SDL's are. x / 255 for
// x <= 65535 is exactly (x * 0x8081) >> 23, so 16-bit lanes give SDL's numbers.
// A transparent texel leaves its pixel as it is (nothing added, dst * 255 / 255).
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::software::blending {

struct Source {
    std::uint32_t r, g, b, a;
};

inline Source modulated(std::uint32_t texel, const SDL_Color& m) {
    Source s{texel & 0xff, (texel >> 8) & 0xff, (texel >> 16) & 0xff, texel >> 24};
    s.r = s.r * m.r / 255;
    s.g = s.g * m.g / 255;
    s.b = s.b * m.b / 255;
    s.a = s.a * m.a / 255;
    s.r = s.r * s.a / 255;
    s.g = s.g * s.a / 255;
    s.b = s.b * s.a / 255;
    return s;
}

inline std::uint32_t over(const Source& s, std::uint32_t d) {
    const std::uint32_t keep = 255 - s.a;
    const std::uint32_t r = s.r + keep * (d & 0xff) / 255;
    const std::uint32_t g = s.g + keep * ((d >> 8) & 0xff) / 255;
    const std::uint32_t b = s.b + keep * ((d >> 16) & 0xff) / 255;
    const std::uint32_t a = s.a + keep * (d >> 24) / 255;
    return r | (g << 8) | (b << 16) | (a << 24);
}

inline std::uint32_t added(const Source& s, std::uint32_t d) {
    const std::uint32_t r = std::min<std::uint32_t>(255, s.r + (d & 0xff));
    const std::uint32_t g = std::min<std::uint32_t>(255, s.g + ((d >> 8) & 0xff));
    const std::uint32_t b = std::min<std::uint32_t>(255, s.b + ((d >> 16) & 0xff));
    return r | (g << 8) | (b << 16) | (d & 0xff000000u);
}

#if defined(__SSE2__)
namespace detail {

inline __m128i div255(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Two pixels in 16-bit lanes: modulated and premultiplied.
inline __m128i modulate2(__m128i texels, __m128i colour, __m128i alphaLanes) {
    const __m128i s = div255(_mm_mullo_epi16(texels, colour));
    __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    // Colour times alpha; alpha times 255, which divides back to itself.
    const __m128i by = _mm_or_si128(_mm_andnot_si128(alphaLanes, a),
                                    _mm_and_si128(alphaLanes, _mm_set1_epi16(255)));
    return div255(_mm_mullo_epi16(s, by));
}

inline __m128i over2(__m128i s, __m128i d) {
    __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return _mm_add_epi16(s, div255(_mm_mullo_epi16(keep, d)));
}

}  // namespace detail
#endif

// dst[k] blended with texels[k] modulated by m, for k < n.
inline void blendSpan(std::uint32_t* dst, const std::uint32_t* texels, int n, const SDL_Color& m,
                      bool additive) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set_epi16(m.a, m.b, m.g, m.r, m.a, m.b, m.g, m.r);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xff000000u));
    // Opaque texels under no tint or fade are written as they are ("over" keeps none
    // of the pixel below).
    const bool plain = !additive && m.r == 255 && m.g == 255 && m.b == 255 && m.a == 255;
    for (; k + 4 <= n; k += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + k));
        const __m128i alpha = _mm_and_si128(t, alphaBytes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xffff)
            continue;  // four transparent texels
        if (plain && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBytes)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), t);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
        const __m128i sLo = detail::modulate2(_mm_unpacklo_epi8(t, zero), colour, alphaLanes);
        const __m128i sHi = detail::modulate2(_mm_unpackhi_epi8(t, zero), colour, alphaLanes);
        __m128i out;
        if (additive) {
            // Colours added with saturation; the source's alpha lanes cleared, so the
            // destination's alpha stays.
            const __m128i rgb = _mm_set_epi32(0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff);
            out = _mm_adds_epu8(d, _mm_and_si128(_mm_packus_epi16(sLo, sHi), rgb));
        } else {
            out = _mm_packus_epi16(detail::over2(sLo, _mm_unpacklo_epi8(d, zero)),
                                   detail::over2(sHi, _mm_unpackhi_epi8(d, zero)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), out);
    }
#endif
    for (; k < n; ++k) {
        if ((texels[k] >> 24) == 0) continue;
        const Source s = modulated(texels[k], m);
        dst[k] = additive ? added(s, dst[k]) : over(s, dst[k]);
    }
}

}  // namespace engine::software::blending
