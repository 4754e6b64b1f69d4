// Upright unscaled pictures (most sprites, the clouds, the sea, the faded buttons) drawn
// straight into a software renderer's surface with the pixels SDL's blit gives them.
// SDL blends every texel of such a quad, transparent ones included; here only the
// visible texels (Texture2D::visibleRuns) are visited, four pixels at a time.
//
// The rules, taken from SDL 2.26's output: the quad's corner and size truncated to whole
// pixels and its texture rectangle to whole texels as for a stretched quad
// (SoftwareQuads.h); SDL copies it unscaled when the two sizes agree, clipped 1:1, and
// blends a tinted, faded or additive one as it blends stretched quads (SoftwareBlend.h),
// and one in plain white "over" with its x86 per-pixel-alpha blitter: a texel of alpha 0
// leaves the pixel, alpha 255 replaces it, otherwise each channel is
// (s * a >> 8) + (d * (255 - a) >> 8) and alpha (a * 255 >> 8) + (da * (255 - a) >> 8).
// Another build of SDL may blit that case with other arithmetic, so that rule is checked
// against SDL's own blit once per process, and where it does not match SDL keeps those.
#pragma once

#include "SoftwareQuads.h"

#include <engine/render/Texture2D.h>

#include <SDL.h>

#include <cstdint>

namespace engine::software {

// Whether the quad is one SDL blits unscaled and this draws, and where (plan as for
// stretched quads). Cheap after the first call.
bool planCopy(SDL_Surface* target, const Texels& texels, const Quad& quad, Plan& plan);

// Draws the planned copy within clip; runs, when given, are the texture's visible texels.
// The caller has flushed SDL's queue.
void drawCopy(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels,
              const Texture2D::VisibleRuns* runs, const Quad& quad, const Plan& plan);

// Draws the planned copy of a picture written without blending (an opaque command in
// plain white): SDL copies its texels as they are.
void drawOpaqueCopy(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels,
                    const Plan& plan);

// SDL's plain white "over" blit of src onto dst, n pixels: what SDL does with a
// translucent triangle it fills (into a scratch surface, then blitted). False from
// plainBlitIsSdls when this build of SDL blits another way.
bool plainBlitIsSdls();
void blendPlainRun(std::uint32_t* dst, const std::uint32_t* src, int n);

}  // namespace engine::software
