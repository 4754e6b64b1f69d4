// SdlRenderBackend: the drawing shared by the window and offscreen back ends,
// on an SDL_Renderer. One SDL_RenderGeometryRaw call per DrawList command (the raw form
// reads colours and texture coordinates in place, without copying), clipped
// commands through SDL_RenderSetClipRect (always within the design area),
// textures uploaded on first use and again when their pixels change, alpha
// blending on. Captures draw into a target texture kept between them, so they
// share the frames' uploads. Not made directly: see WindowBackend and
// OffscreenBackend.
#pragma once

#include <engine/render/RenderBackend.h>

#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Texture2D;

class SdlRenderBackend : public RenderBackend {
public:
    ~SdlRenderBackend() override;

    void beginFrame(const Color4B& clearColor) override;
    void drawList(const DrawList& list) override;
    bool readPixels(Image& out) override;
    bool drawToImage(const DrawList& list, Size designSize, Size sizePx, const Color4B& clearColor,
                     Image& out) override;
    Size getOutputSize() const override;

    SDL_Renderer* getRenderer() const { return renderer_; }
    // SDL_RenderGeometry calls made in the last frame (one per command).
    int getGeometryCallsLastFrame() const { return geometryCalls_; }
    // Texture uploads (first ones and refreshes) since the back end was made.
    std::uint64_t getUploadCount() const { return uploadCount_; }

    // Frees each texture's CPU copy once uploaded here. Only for the one back end
    // that draws everything (the game's): another back end could not upload it.
    void setReleasesCpuCopies(bool release) { releasesCpuCopies_ = release; }
    bool releasesCpuCopies() const { return releasesCpuCopies_; }

protected:
    SdlRenderBackend() = default;
    // Takes ownership; registers the back end for texture clean-up.
    void attachRenderer(SDL_Renderer* renderer);
    void destroyRenderer();

private:
    // The back end's own copy of the texture, uploaded or refreshed as needed.
    void* textureFor(Texture2D* texture);
    void applyClip(bool clipped, const Rect& designClip);
    // Clears to the border colour, then the view's design area to clearColor.
    void clearOutput(const Color4B& clearColor);

    SDL_Renderer* renderer_ = nullptr;
    // The capture target and its view, made on the first capture and kept.
    SDL_Texture* captureTarget_ = nullptr;
    RefPtr<View> captureView_;
    std::uint64_t uploadCount_ = 0;
    bool releasesCpuCopies_ = false;
    // Per-frame scratch, kept between frames.
    std::vector<std::uint8_t> vertexScratch_;
    std::vector<int> indexScratch_;
    int geometryCalls_ = 0;
};

}  // namespace engine
