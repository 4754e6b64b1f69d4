// Turned textured quads drawn straight into a software renderer's surface, with the
// same pixels SDL's software renderer gives them. SDL draws a quad that is not upright
// as two triangles, each walking its whole bounding box with three edge tests and two
// 64-bit divisions per covered pixel, then taking the texel apart through its pixel
// format: the robot's ~1,400 spinning sparks cost 7-10 ms a frame, the manta ~1 ms.
// Here each row's covered span is found at once and the texel followed step by step.
//
// The rules, taken from SDL 2.26's output (a test holds them to it on random quads):
// corners truncated to whole pixels and held in half pixels; a pixel is covered when
// its centre passes the three edge functions, an edge that is not top-left needing
// one more than zero; texture coordinates truncated to whole texels, and in each
// triangle the largest texel column (row) stepped back by one when the triangle spans
// more than one; the texel is the covered pixel's barycentric mix of the corners'
// texels in whole numbers, truncated; the blends are SDL's slow blitter's: colour and
// alpha modulated by the vertex colour, then premultiplied, then
// dst = src + dst * (255 - a) / 255 ("over", alpha likewise) or
// min(255, src + dst) (additive, alpha kept).
#pragma once

#include "SoftwareQuads.h"

#include <engine/render/DrawList.h>

#include <SDL.h>

#include <cstdint>

namespace engine::software {

struct TurnedQuad {
    float x[4], y[4];  // output pixels: bottom-left, bottom-right, top-left, top-right
    float u[4], v[4];  // texture coordinates of those corners (0..1)
    SDL_Color color;
    bool additive;  // src * a added to dst (alpha kept); otherwise "over"
};

// The quad in SDL's whole numbers: corners in half pixels, texels.
struct TurnedPlan {
    int dx[4], dy[4];
    int sx[4], sy[4];
};

// Whether the quad (two triangles, bottom-left/bottom-right/top-left then
// bottom-right/top-right/top-left, as DrawList::addQuad makes them) is one SDL draws as
// triangles and this copies, and its plan: no two corners share a pixel column or row
// (so SDL never takes it for an upright rectangle), corners near enough the target for
// SDL's whole numbers not to overflow, texture coordinates within the texture, RGBA32
// both sides. Cheap: the caller flushes SDL's queue only when it is true.
bool planTurnedQuad(SDL_Surface* target, const Texels& texels, const TurnedQuad& quad,
                    TurnedPlan& plan);

// Draws the planned quad as SDL would, within clip. The caller has flushed SDL's queue.
void drawTurnedQuad(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels,
                    const TurnedQuad& quad, const TurnedPlan& plan);

// One-colour triangles SDL fills itself (a drawing node's dots and polygons: the
// satellite's flash, whose strip reaches far off the screen). SDL rasterises them as
// the textured ones and writes the colour (opaque) or blends it through a scratch
// surface with its plain blit (SoftwareCopies.h). Whether the triangles are ones to
// fill here: each of one colour, none with a corner whose neighbours share its x and
// its y (so SDL never takes a pair for a rectangle, and any of them can be handed to
// it alone), RGBA32, the plain blit SDL's.
bool planFills(SDL_Surface* target, const float* xy, const DrawVertex* vertices,
               const std::uint32_t* indices, std::uint32_t indexCount);

// Whether SDL's 32-bit edge functions hold for the triangle (three indices into xy) on
// target: one that fails is SDL's to fill, in its place among the others.
bool fillFits(SDL_Surface* target, const float* xy, const std::uint32_t* triangle);

// Fills the triangles in order within clip, each of which fillFits; opaque: the colour
// written as it is (SDL's blend "none"). The caller has flushed SDL's queue.
void drawFills(SDL_Surface* target, const SDL_Rect& clip, const float* xy,
               const DrawVertex* vertices, const std::uint32_t* indices, std::uint32_t indexCount,
               bool opaque);

}  // namespace engine::software
