#include "SoftwareQuads.h"

#include "SoftwareBlend.h"
#include "SoftwareCopies.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::software {

namespace {

const std::uint32_t* row(const Texels& t, int y) {
    return reinterpret_cast<const std::uint32_t*>(t.pixels + static_cast<std::size_t>(y) * t.pitch);
}

std::uint32_t* writableRow(SDL_Surface* surface, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                            static_cast<std::size_t>(y) * surface->pitch);
}

// Nearest: the texel of each of count destination pixels from `from` on.
void nearestTaps(int s, int d, int from, int count, std::vector<int>& index) {
    const std::uint32_t inc = (static_cast<std::uint32_t>(s) << 16) / static_cast<std::uint32_t>(d);
    index.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const auto o = static_cast<std::uint32_t>(from + k);
        index[k] = static_cast<int>((inc / 2 + o * inc) >> 16);
    }
}

// Bilinear (SDL_SoftStretchLinear): the first of the two texels of each of count
// destination pixels from `from` on, and the second's 7-bit weight.
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;

void linearTaps(int s, int d, int from, int count, std::vector<int>& index,
                std::vector<int>& weight) {
    const std::int64_t step = (static_cast<std::int64_t>(s) << 16) / d;
    const std::int64_t start = ((step * 0x8000 + 0x8000) >> 16) - 0x8000;
    // Pixels sampling before texel 0 take it alone; from the first one sampling at or
    // past texel s - 1 on, the last alone. step > 0: planStretchedQuad checked it.
    const std::int64_t leftPad = start >= 0 ? 0 : (-start + step - 1) / step;
    const std::int64_t lastFrom = std::max<std::int64_t>(
        leftPad, ((static_cast<std::int64_t>(s - 1) << 16) - start + step - 1) / step);
    index.resize(static_cast<std::size_t>(count));
    weight.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const std::int64_t i = from + k;
        if (i < leftPad) {
            index[k] = 0;
            weight[k] = 0;
        } else if (i >= lastFrom) {
            index[k] = s - 2;
            weight[k] = kWeightOne;
        } else {
            const std::int64_t fp = start + i * step;
            index[k] = static_cast<int>(fp >> 16);
            weight[k] = static_cast<int>((fp >> (16 - kWeightBits)) & (kWeightOne - 1));
        }
    }
}

// The bilinear texel between texels x and x + 1 of a row (top) and of the row below
// (bottom), weights 0..128 of the second of each pair. The sums stay within 16 bits
// until the last step (255 * 128 = 32640), which is what lets SSE2 do it exactly.
#if defined(__SSE2__)
std::uint32_t blendTexels(const std::uint8_t* top, const std::uint8_t* bottom, int wx, int wy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i t =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
    const __m128i b =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero);
    const __m128i v =
        _mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(static_cast<short>(kWeightOne - wy))),
                      _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<short>(wy))));
    // Each channel's (left, right) side by side, times (1 - wx, wx), summed.
    const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
    const __m128i w = _mm_set1_epi32((wx << 16) | (kWeightOne - wx));
    __m128i sum = _mm_srli_epi32(_mm_madd_epi16(pairs, w), 2 * kWeightBits);
    sum = _mm_packs_epi32(sum, sum);
    sum = _mm_packus_epi16(sum, sum);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
}
#else
std::uint32_t blendTexels(const std::uint8_t* top, const std::uint8_t* bottom, int wx, int wy) {
    const std::uint32_t fx = static_cast<std::uint32_t>(wx), fy = static_cast<std::uint32_t>(wy);
    const std::uint32_t gx = kWeightOne - fx, gy = kWeightOne - fy;
    std::uint32_t pixel = 0;
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t left = top[c] * gy + bottom[c] * fy;
        const std::uint32_t right = top[c + 4] * gy + bottom[c + 4] * fy;
        pixel |= ((left * gx + right * fx) >> (2 * kWeightBits)) << (8 * c);
    }
    return pixel;
}
#endif

// The visible texel columns of a row (or of two, dilated a texel to the left, for
// bilinear pairs) as sorted, disjoint [begin, end) ranges.
void visibleRanges(const Texture2D::VisibleRuns& runs, int y, bool pair, std::vector<int>& out) {
    out.clear();
    const int rows = pair ? 2 : 1;
    for (int r = 0; r < rows; ++r)
        for (std::uint32_t i = runs.rowStart[y + r]; i < runs.rowStart[y + r + 1]; i += 2) {
            out.push_back(runs.spans[i] - (pair ? 1 : 0));
            out.push_back(runs.spans[i + 1]);
        }
    if (!pair) return;
    // Each row's runs are sorted: merge the two lists, then join what overlaps.
    auto* pairs = reinterpret_cast<std::pair<int, int>*>(out.data());
    const std::size_t n = out.size() / 2;
    const std::size_t firstRow = (runs.rowStart[y + 1] - runs.rowStart[y]) / 2;
    std::inplace_merge(pairs, pairs + firstRow, pairs + n);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (kept > 0 && pairs[i].first <= pairs[kept - 1].second) {
            pairs[kept - 1].second = std::max(pairs[kept - 1].second, pairs[i].second);
        } else {
            pairs[kept++] = pairs[i];
        }
    }
    out.resize(kept * 2);
}

// Whether SDL draws the quad through a scratch surface it then blits, plainly.
bool blitsThroughScratch(const Quad& q, const Plan& p) {
    const SDL_Color& m = q.color;
    const bool plain = m.r == 255 && m.g == 255 && m.b == 255 && m.a == 255;
    return plain && !q.additive && (q.linear || !p.inside);
}

}  // namespace

bool stretchNeedsSdlsBlit(const Quad& quad, const Plan& plan) {
    return blitsThroughScratch(quad, plan) && !plainBlitIsSdls();
}

bool planWholePixels(SDL_Surface* target, const Texels& texels, const Quad& q, Plan& p) {
    if (!target || !target->pixels || !texels.pixels) return false;
    if (target->format->format != SDL_PIXELFORMAT_RGBA32) return false;
    const int tw = texels.w, th = texels.h;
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
    p.inside = p.dx >= 0 && p.dy >= 0 && p.dx + p.dw <= target->w && p.dy + p.dh <= target->h;
    return p.sw > 0 && p.sh > 0 && p.sx >= 0 && p.sy >= 0 && p.sx + p.sw <= tw && p.sy + p.sh <= th;
}

bool planStretchedQuad(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels,
                       const Quad& q, Plan& p) {
    if (!planWholePixels(target, texels, q, p)) return false;
    if (p.dw <= 0 || p.dh <= 0 || (p.sw == p.dw && p.sh == p.dh)) return false;
    // Bilinear pairs need two texels each way, and a step of at least one 16.16 unit.
    if (q.linear && (p.sw < 2 || p.sh < 2 || (static_cast<std::int64_t>(p.sw) << 16) < p.dw ||
                     (static_cast<std::int64_t>(p.sh) << 16) < p.dh))
        return false;
    // Inside its target SDL stretches straight into it, clipping the stretch its own
    // way: only a quad the clip leaves whole is ours.
    return !(p.inside && (p.dx < clip.x || p.dy < clip.y || p.dx + p.dw > clip.x + clip.w ||
                          p.dy + p.dh > clip.y + clip.h));
}

bool drawStretchedQuad(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels,
                       const Texture2D::VisibleRuns* runs, const Quad& q, const Plan& p,
                       Scratch& scratch) {
    const SDL_Rect quad{p.dx, p.dy, p.dw, p.dh};
    const SDL_Rect bounds{0, 0, target->w, target->h};
    SDL_Rect within, visible;
    if (!SDL_IntersectRect(&quad, &clip, &within) || !SDL_IntersectRect(&within, &bounds, &visible))
        return true;  // nothing of it shows, as with SDL

    std::vector<int>& columns = scratch.columns;
    std::vector<int>& weights = scratch.weights;
    std::vector<int>& rows = scratch.rows;
    std::vector<int>& rowWeights = scratch.rowWeights;
    if (q.linear) {
        linearTaps(p.sw, p.dw, visible.x - p.dx, visible.w, columns, weights);
        linearTaps(p.sh, p.dh, visible.y - p.dy, visible.h, rows, rowWeights);
    } else {
        nearestTaps(p.sw, p.dw, visible.x - p.dx, visible.w, columns);
        nearestTaps(p.sh, p.dh, visible.y - p.dy, visible.h, rows);
        rowWeights.assign(rows.size(), 0);
    }
    for (int& c : columns) c += p.sx;
    for (int& r : rows) r += p.sy;
    // A visible row's (first) texel row and, bilinear, the second's weight.
    struct RowTap {
        int y, weight;
    };
    auto rowTap = [&](int y) { return RowTap{rows[y - visible.y], rowWeights[y - visible.y]}; };
    auto sample = [&](const RowTap& t, int k) -> std::uint32_t {
        if (!q.linear) return row(texels, t.y)[columns[k]];
        const auto* top = reinterpret_cast<const std::uint8_t*>(row(texels, t.y) + columns[k]);
        return blendTexels(top, top + texels.pitch, weights[k], t.weight);
    };

    // SDL stretches into a scratch surface and blits that (a quad past the target's
    // edge, or any blended one sampled bilinearly), with the blend of its plain
    // blitters when there is no tint. That blend is blendPlainRun's where this build
    // of SDL's is (SoftwareCopies.h); elsewhere the part that shows is stretched and
    // SDL's blit blends it.
    const SDL_Color& m = q.color;
    const bool viaBlit = blitsThroughScratch(q, p);
    if (viaBlit && !plainBlitIsSdls()) {
        SDL_Surface* part =
            SDL_CreateRGBSurfaceWithFormat(0, visible.w, visible.h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!part) return false;
        for (int y = 0; y < visible.h; ++y) {
            const RowTap t = rowTap(visible.y + y);
            std::uint32_t* dst = writableRow(part, y);
            for (int k = 0; k < visible.w; ++k) dst[k] = sample(t, k);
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

    // The texels sampled, then blended four at a time (SoftwareBlend.h). A transparent
    // sample leaves its pixel either way, so only visible texels need visiting.
    auto blend = [&](const RowTap& t, std::uint32_t* dst, int from, int to) {
        std::uint32_t texels[64];
        for (int k = from; k < to;) {
            const int n = std::min(64, to - k);
            for (int j = 0; j < n; ++j) texels[j] = sample(t, k + j);
            if (viaBlit)
                blendPlainRun(dst + k, texels, n);
            else
                blending::blendSpan(dst + k, texels, n, m, q.additive);
            k += n;
        }
    };
    for (int y = visible.y; y < visible.y + visible.h; ++y) {
        const RowTap t = rowTap(y);
        std::uint32_t* dst = writableRow(target, y) + visible.x;
        if (!runs) {
            blend(t, dst, 0, visible.w);
            continue;
        }
        // Only the columns that can show a visible texel: columns[] rises with k, so
        // each range of visible texels is one range of columns.
        visibleRanges(*runs, t.y, q.linear, scratch.ranges);
        for (std::size_t r = 0; r < scratch.ranges.size(); r += 2) {
            const int from = static_cast<int>(
                std::lower_bound(columns.begin(), columns.end(), scratch.ranges[r]) -
                columns.begin());
            const int to = static_cast<int>(
                std::lower_bound(columns.begin() + from, columns.end(), scratch.ranges[r + 1]) -
                columns.begin());
            blend(t, dst, from, to);
        }
    }
    return true;
}

bool stretchLinear(const Texels& src, SDL_Surface* dst, const SDL_Rect& into, Scratch& scratch) {
    return stretchLinear(src, dst, into, scratch, 0, into.h);
}

bool stretchLinear(const Texels& src, SDL_Surface* dst, const SDL_Rect& into, Scratch& scratch,
                   int firstRow, int rows) {
    if (firstRow < 0 || rows < 0 || firstRow + rows > into.h) return false;
    if (!src.pixels || !dst || !dst->pixels || src.w < 2 || src.h < 2) return false;
    if (into.w <= 0 || into.h <= 0 || into.x < 0 || into.y < 0 || into.x + into.w > dst->w ||
        into.y + into.h > dst->h)
        return false;
    if ((static_cast<std::int64_t>(src.w) << 16) < into.w ||
        (static_cast<std::int64_t>(src.h) << 16) < into.h)
        return false;
    // Our pixels are R, G, B, A in memory; the window's are mostly B, G, R, X.
    bool swap = false;
    switch (dst->format->format) {
        case SDL_PIXELFORMAT_RGBA32:
        case SDL_PIXELFORMAT_XBGR8888:
            break;
        case SDL_PIXELFORMAT_XRGB8888:
            swap = true;
            break;
        default:
            return false;
    }
    const bool opaque = dst->format->format != SDL_PIXELFORMAT_RGBA32;
    linearTaps(src.w, into.w, 0, into.w, scratch.columns, scratch.weights);
    linearTaps(src.h, into.h, firstRow, rows, scratch.rows, scratch.rowWeights);
#if defined(__SSE2__)
    // Each output row: the vertical mix of its two source rows once for the whole row
    // (16 bits a channel), then each pixel's horizontal pair from it.
    std::vector<std::uint16_t>& mixed = scratch.mixed;
    mixed.resize(static_cast<std::size_t>(src.w) * 4 + 8);
    std::vector<int>& pairWeights = scratch.ranges;
    pairWeights.resize(static_cast<std::size_t>(into.w));
    for (int x = 0; x < into.w; ++x)
        pairWeights[x] = (scratch.weights[x] << 16) | (kWeightOne - scratch.weights[x]);
    const __m128i zero = _mm_setzero_si128();
    const __m128i keepAlpha = _mm_set1_epi32(opaque ? 0x00ffffff : -1);
    for (int y = 0; y < rows; ++y) {
        const auto* top = src.pixels + static_cast<std::size_t>(scratch.rows[y]) * src.pitch;
        const auto* bottom = top + src.pitch;
        const __m128i gy = _mm_set1_epi16(static_cast<short>(kWeightOne - scratch.rowWeights[y]));
        const __m128i fy = _mm_set1_epi16(static_cast<short>(scratch.rowWeights[y]));
        int x = 0;
        for (; x + 4 <= src.w; x += 4) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * x));
            const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), gy),
                                             _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), fy));
            const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), gy),
                                             _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), fy));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&mixed[4 * x]), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&mixed[4 * x + 8]), hi);
        }
        const int gyScalar = kWeightOne - scratch.rowWeights[y], fyScalar = scratch.rowWeights[y];
        for (; x < src.w; ++x)
            for (int c = 0; c < 4; ++c)
                mixed[4 * x + c] = static_cast<std::uint16_t>(top[4 * x + c] * gyScalar +
                                                              bottom[4 * x + c] * fyScalar);
        std::uint32_t* out = writableRow(dst, into.y + firstRow + y) + into.x;
        for (int k = 0; k < into.w; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                &mixed[4 * static_cast<std::size_t>(scratch.columns[k])]));
            const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
            __m128i sum = _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(pairWeights[k])),
                                         2 * kWeightBits);
            if (swap) sum = _mm_shuffle_epi32(sum, _MM_SHUFFLE(3, 0, 1, 2));
            sum = _mm_packs_epi32(sum, sum);
            sum = _mm_and_si128(_mm_packus_epi16(sum, sum), keepAlpha);
            out[k] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
        }
    }
#else
    for (int y = 0; y < rows; ++y) {
        const auto* top = src.pixels + static_cast<std::size_t>(scratch.rows[y]) * src.pitch;
        const int wy = scratch.rowWeights[y];
        std::uint32_t* out = writableRow(dst, into.y + firstRow + y) + into.x;
        for (int x = 0; x < into.w; ++x) {
            const std::uint8_t* texel = top + static_cast<std::size_t>(scratch.columns[x]) * 4;
            std::uint32_t p = blendTexels(texel, texel + src.pitch, scratch.weights[x], wy);
            if (swap) p = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            // SDL's conversion writes 0 where the format has no alpha.
            out[x] = opaque ? (p & 0x00ffffffu) : p;
        }
    }
#endif
    return true;
}

}  // namespace engine::software
