// The software back ends' own blits drawn on several cores. A stretch of the frame's
// own blits with no SDL draw between them (a segment) is split into horizontal bands of
// the target; each band runs every blit of the segment in order, clipped to its rows,
// so each pixel sees the same draws in the same order as on one thread, and every own
// blit gives the same pixels for a band of its clip as for the whole (each one derives
// its rows' state from the absolute row, never from the top of its clip). A light
// segment is left to the calling thread: waking the workers would cost more.
#pragma once

#include "BandPool.h"
#include "SoftwareQuads.h"
#include "SoftwareTriangles.h"

#include <engine/render/DrawList.h>
#include <engine/render/Texture2D.h>

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::software {

// One own blit, recorded to be drawn with its segment.
struct OwnBlit {
    enum class Kind : std::uint8_t { Stretched, Copy, OpaqueCopy, Turned, Fills };
    struct Upright {
        Quad quad;
        Plan plan;
    };
    struct Turned {
        TurnedQuad quad;
        TurnedPlan plan;
    };
    struct Fills {
        const float* xy;  // the command's, as drawFills takes them
        const DrawVertex* vertices;
        const std::uint32_t* indices;
        std::uint32_t indexCount;
        bool opaque;
    };

    Kind kind;
    SDL_Rect clip;
    SDL_Rect area;  // a box holding every pixel it may write (within clip and target)
    Texels texels;
    const Texture2D::VisibleRuns* runs;
    union {
        Upright upright;
        Turned turned;
        Fills fills;
    };
};

// area of an upright quad (stretched or copied), of a turned one, of fills.
SDL_Rect uprightArea(SDL_Surface* target, const SDL_Rect& clip, const Plan& plan);
SDL_Rect turnedArea(SDL_Surface* target, const SDL_Rect& clip, const TurnedPlan& plan);
SDL_Rect fillsArea(SDL_Surface* target, const SDL_Rect& clip, const float* xy,
                   const std::uint32_t* indices, std::uint32_t indexCount);

// Draws blit within clip (its own clip, or a band of it).
void drawOwnBlit(SDL_Surface* target, const OwnBlit& blit, const SDL_Rect& clip, Scratch& scratch);

// The pixels of the segment's areas, counted over: what drawing it may cost.
long long segmentPixels(const std::vector<OwnBlit>& blits);

// Draws the segment's blits in order into target, on the calling thread.
void drawInOrder(SDL_Surface* target, const std::vector<OwnBlit>& blits, Scratch& scratch);

// The same pixels, in up to `bands` bands of about equal pixel counts drawn at once
// (scratch holds at least one Scratch per band).
void drawInBands(SDL_Surface* target, const std::vector<OwnBlit>& blits, BandPool& pool, int bands,
                 std::vector<std::unique_ptr<Scratch>>& scratch);

}  // namespace engine::software
