// OffscreenBackend: draws with SDL's software renderer into an RGBA surface of
// a chosen size (default the 640 x 960 design size). Runs headless (no video
// subsystem needed); tests read its pixels and captures write them to files.
#pragma once

#include <engine/render/SdlRenderBackend.h>

#include <memory>

struct SDL_Surface;

namespace engine {

class OffscreenBackend final : public SdlRenderBackend {
public:
    // Null (and a log line) when the surface or renderer cannot be made.
    static std::unique_ptr<OffscreenBackend> create(int widthPx = 640, int heightPx = 960);
    ~OffscreenBackend() override;

    void endFrame() override;
    bool drawsEveryFrame() const override { return false; }
    bool readPixels(Image& out) override;

protected:
    SDL_Surface* softwareTarget() const override { return surface_; }

private:
    OffscreenBackend() = default;

    SDL_Surface* surface_ = nullptr;
};

}  // namespace engine
