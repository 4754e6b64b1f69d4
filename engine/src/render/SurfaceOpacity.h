// Shared by the texture and the decoder, which finds it off the main thread.
#pragma once

struct SDL_Surface;

namespace engine {

// Every pixel of an RGBA32 surface has alpha 255 (false without pixels).
bool surfaceIsOpaque(const SDL_Surface* surface);

}  // namespace engine
