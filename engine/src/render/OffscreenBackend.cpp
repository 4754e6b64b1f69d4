#include <engine/base/Log.h>
#include <engine/render/OffscreenBackend.h>

#include <SDL.h>

namespace engine {

std::unique_ptr<OffscreenBackend> OffscreenBackend::create(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) {
        log("Render: offscreen size %dx%d is not drawable", widthPx, heightPx);
        return nullptr;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, widthPx, heightPx, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        log("Render: cannot make a %dx%d offscreen surface: %s", widthPx, heightPx, SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        log("Render: cannot start the software renderer: %s", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    std::unique_ptr<OffscreenBackend> backend(new OffscreenBackend());
    backend->surface_ = surface;
    backend->attachRenderer(renderer);
    // Exact pixels by default: tests compare them, and captures are drawn 1:1.
    backend->setLinearFiltering(false);
    backend->view_->setFrameSize(Size(static_cast<float>(widthPx), static_cast<float>(heightPx)));
    return backend;
}

OffscreenBackend::~OffscreenBackend() {
    destroyRenderer();  // before the surface it draws into
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenBackend::endFrame() {
    if (getRenderer()) SDL_RenderPresent(getRenderer());
}

bool OffscreenBackend::readPixels(Image& out) {
    if (!surface_ || !getRenderer()) return false;
    SDL_RenderFlush(getRenderer());
    out.width = surface_->w;
    out.height = surface_->h;
    const std::size_t row = static_cast<std::size_t>(out.width) * 4;
    const auto* pixels = static_cast<const std::uint8_t*>(surface_->pixels);
    // Appended row by row rather than zeroed first and copied over: a capture's picture
    // is 2.4 MB of memory the process has not touched yet.
    out.rgba.clear();
    out.rgba.reserve(row * out.height);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* from = pixels + static_cast<std::size_t>(y) * surface_->pitch;
        out.rgba.insert(out.rgba.end(), from, from + row);
    }
    return true;
}

}  // namespace engine
