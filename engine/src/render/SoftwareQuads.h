// Scaled textured quads drawn straight into a software renderer's surface, with the
// same pixels SDL's software renderer gives them, for the one case it is slow at: a
// picture stretched nearest-pixel and alpha-blended (a lock-on reticle scaled up over
// the whole screen). SDL blends every covered pixel, transparent texels included, and
// stretches a quad that reaches past its target whole into a scratch surface first;
// here only the visible pixels are visited and transparent texels cost a compare.
//
// The rules below were taken from SDL 2.26's output (and a test holds them to it): the
// quad's corners are truncated to whole pixels, texture coordinates likewise; each
// destination pixel x takes texel sx + ((inc / 2 + x * inc) >> 16) with
// inc = (sw << 16) / dw; a quad inside its target is blended by SDL's generated
// blitters' arithmetic, dst = src * a / 255 + dst * (255 - a) / 255 on colours
// modulated by the vertex colour; a quad reaching past its target is stretched into a
// scratch surface and blitted, which SDL does with another blend when the colour is
// plain white, so that case hands the visible part of the stretch to SDL's blit.
// Additive quads add src * a / 255 to each colour, capped at 255, alpha kept, in every
// case.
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
};

// The quad in SDL's whole pixels, when it is a case drawn here.
struct Plan {
    int sx, sy, sw, sh;  // texels
    int dx, dy, dw, dh;  // output pixels
    bool inside;         // wholly inside the target
};

// Whether quad from texture (RGBA32) into target (RGBA32, the renderer's own surface)
// within clip is drawn here, and where; false when it is a case left to SDL (no
// stretch, or a stretched quad crossing a clip inside its target). Cheap: the caller
// flushes SDL's queue only when it is true.
bool planStretchedQuad(SDL_Surface* target, const SDL_Rect& clip, SDL_Surface* texture,
                       const Quad& quad, Plan& plan);

// Draws the planned quad, "over" or added. runs, when given, are the texture's
// visible texels (Texture2D::visibleRuns): only those are visited. The caller has
// flushed SDL's queue. scratch keeps its storage between calls. False, drawing
// nothing, only when a scratch surface cannot be made.
bool drawStretchedQuad(SDL_Surface* target, const SDL_Rect& clip, SDL_Surface* texture,
                       const Texture2D::VisibleRuns* runs, const Quad& quad, const Plan& plan,
                       std::vector<int>& scratch);

}  // namespace engine::software
