// Scaled textured quads drawn straight into a software renderer's surface, with the
// same pixels SDL's software renderer gives them, for the one case it is slow at: a
// picture stretched and alpha-blended (a lock-on reticle scaled up over the whole
// screen). SDL blends every covered pixel, transparent texels included, and
// stretches a quad that reaches past its target (and, sampling bilinearly, every
// blended quad) whole into a scratch surface first; here only the visible pixels are
// visited and transparent texels cost a compare.
//
// The rules below were taken from SDL 2.26's output (and a test holds them to it): the
// quad's corners are truncated to whole pixels, texture coordinates likewise.
// Nearest: each destination pixel x takes texel sx + ((inc / 2 + x * inc) >> 16) with
// inc = (sw << 16) / dw. Bilinear (SDL_SoftStretchLinear): per axis step = (s << 16) / d,
// start = ((step * 0x8000 + 0x8000) >> 16) - 0x8000, pixel i samples start + i * step
// in 16.16 between texels fp >> 16 and the next with a 7-bit weight; pixels sampling
// before the first texel take it alone, those past the second-last the last alone;
// per channel ((a * (128 - fy) + c * fy) * (128 - fx) + (b * (128 - fy) + d * fy) * fx) >> 14.
// A quad inside its target is blended by SDL's generated blitters' arithmetic,
// dst = src * a / 255 + dst * (255 - a) / 255 on colours modulated by the vertex
// colour; a quad that goes through SDL's scratch surface is blitted, which SDL does
// with another blend when the colour is plain white: SDL's plain blit
// (SoftwareCopies.h), or, where this SDL's differs, the visible part of the stretch
// handed to SDL's blit. Additive quads add src * a / 255 to each colour, capped at
// 255, alpha kept, in every case.
#pragma once

#include <engine/render/Texture2D.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine::software {

struct Quad {
    float x0, y0, x1, y1;  // output pixels, top-left and bottom-right corners
    float u0, v0, u1, v1;  // texture coordinates of those corners (0..1)
    SDL_Color color;
    bool additive;  // src * a added to dst (alpha kept); otherwise "over"
    bool linear;    // bilinear sampling; otherwise nearest
};

// A texture's pixels (RGBA32) wherever they live: its CPU copy, or the renderer's own.
struct Texels {
    const std::uint8_t* pixels;
    int pitch;  // bytes
    int w, h;
};

// The quad in SDL's whole pixels, when it is a case drawn here.
struct Plan {
    int sx, sy, sw, sh;  // texels
    int dx, dy, dw, dh;  // output pixels
    bool inside;         // wholly inside the target
};

// Storage kept between draws.
struct Scratch {
    std::vector<int> columns;  // per visible column: its texel (the first of two, bilinear)
    std::vector<int> weights;  // per visible column, bilinear: the second texel's weight
    std::vector<int> rows;     // the same per visible row
    std::vector<int> rowWeights;
    std::vector<int> ranges;           // visible column ranges of a row
    std::vector<std::uint16_t> mixed;  // a row's vertical mix, bilinear
    std::vector<long long> bandRows;   // a segment's pixels per target row (SoftwareBands.h)
};

// The quad in SDL's whole pixels and texels (corners and texture coordinates
// truncated), into plan; false when SDL's conversions could overflow or the texels
// fall outside the texture.
bool planWholePixels(SDL_Surface* target, const Texels& texels, const Quad& quad, Plan& plan);

// Whether quad from texels into target (RGBA32, the renderer's own surface) within
// clip is drawn here, and where; false when it is a case left to SDL (no stretch, a
// side of one texel sampled bilinearly, or a stretched quad crossing a clip inside
// its target). Cheap: the caller flushes SDL's queue only when it is true.
bool planStretchedQuad(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels,
                       const Quad& quad, Plan& plan);

// Whether the planned quad is one SDL blends with its plain blit of a scratch surface
// and this build of SDL blits otherwise than blendPlainRun (SoftwareCopies.h): then
// drawStretchedQuad hands the blend to SDL's blit, which is for the calling thread
// alone (it sets the target's clip).
bool stretchNeedsSdlsBlit(const Quad& quad, const Plan& plan);

// Draws the planned quad, "over" or added. runs, when given, are the texture's
// visible texels (Texture2D::visibleRuns): only those are visited. The caller has
// flushed SDL's queue. False, drawing nothing, only when a scratch surface cannot
// be made.
bool drawStretchedQuad(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels,
                       const Texture2D::VisibleRuns* runs, const Quad& quad, const Plan& plan,
                       Scratch& scratch);

// The whole of src scaled bilinearly into the rect `into` of dst, with the pixels
// SDL_SoftStretchLinear gives followed by SDL's conversion to dst's format, in one
// pass. dst is RGBA32 or a 32-bit format without alpha (XRGB8888, XBGR8888): false,
// writing nothing, for any other, or when into does not lie within dst. Each side of
// src at least 2 pixels.
bool stretchLinear(const Texels& src, SDL_Surface* dst, const SDL_Rect& into, Scratch& scratch);
// Only rows [firstRow, firstRow + rows) of into (the same pixels): bands of one frame
// can be scaled at once, each with its own scratch. False, writing nothing, as above.
bool stretchLinear(const Texels& src, SDL_Surface* dst, const SDL_Rect& into, Scratch& scratch,
                   int firstRow, int rows);

}  // namespace engine::software
