// SdlRenderBackend: the drawing shared by the window and offscreen back ends,
// on an SDL_Renderer. One SDL_RenderGeometryRaw call per DrawList command (the raw form
// reads colours and texture coordinates in place, without copying), clipped
// commands through SDL_RenderSetClipRect (always within the design area),
// textures uploaded on first use and again when their pixels change, alpha
// blending on. Not made directly: see WindowBackend and OffscreenBackend.
#pragma once

#include <engine/render/RenderBackend.h>

#include <cstdint>
#include <vector>

struct SDL_Renderer;

namespace engine {

class Texture2D;

class SdlRenderBackend : public RenderBackend {
public:
    ~SdlRenderBackend() override;

    void beginFrame(const Color4B& clearColor) override;
    void drawList(const DrawList& list) override;
    bool readPixels(Image& out) override;
    Size getOutputSize() const override;

    SDL_Renderer* getRenderer() const { return renderer_; }
    // SDL_RenderGeometry calls made in the last frame (one per command).
    int getGeometryCallsLastFrame() const { return geometryCalls_; }

protected:
    SdlRenderBackend() = default;
    // Takes ownership; registers the back end for texture clean-up.
    void attachRenderer(SDL_Renderer* renderer);
    void destroyRenderer();

private:
    // The back end's own copy of the texture, uploaded or refreshed as needed.
    void* textureFor(Texture2D* texture);
    void applyClip(bool clipped, const Rect& designClip);

    SDL_Renderer* renderer_ = nullptr;
    // Per-frame scratch, kept between frames.
    std::vector<std::uint8_t> vertexScratch_;
    std::vector<int> indexScratch_;
    int geometryCalls_ = 0;
};

}  // namespace engine
