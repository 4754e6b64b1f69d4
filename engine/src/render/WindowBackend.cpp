#include "BandPool.h"
#include "SoftwareQuads.h"

#include <engine/base/Log.h>
#include <engine/render/Image.h>
#include <engine/render/WindowBackend.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {
std::string gLastError;

// Which renderer a window gets. SDL_RENDER_DRIVER=software asks for SDL's own;
// another driver named there is SDL's to pick. Otherwise a machine without a GPU
// device (no render or card node) draws in software too: its accelerated path would
// be Mesa's software OpenGL, which takes 60-100 ms to start, 60 MB more memory and
// every core, for frames the software path draws in a few ms.
bool drawsInSoftware() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver && SDL_strcasecmp(driver, "software") == 0;
}

bool namesADriver() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver && *driver;
}

bool hasGpuDevice(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            const bool nvidia = name.size() > 6 && name.rfind("nvidia", 0) == 0 &&
                                std::isdigit(static_cast<unsigned char>(name[6]));
            if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0 || nvidia) return true;
        }
    }
    return false;
}

}  // namespace

const std::string& WindowBackend::getLastError() { return gLastError; }

std::unique_ptr<WindowBackend> WindowBackend::create(const WindowOptions& options) {
    gLastError.clear();
    bool startedVideo = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            gLastError = std::string("cannot start SDL video: ") + SDL_GetError();
            log("Render: %s", gLastError.c_str());
            return nullptr;
        }
        startedVideo = true;
    }
    auto fail = [&](std::string message) -> std::unique_ptr<WindowBackend> {
        gLastError = std::move(message);
        log("Render: %s", gLastError.c_str());
        if (startedVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    };
    const bool noGpu =
        !options.forceSoftware && !namesADriver() && !hasGpuDevice(options.gpuDevices);
    const bool software = options.forceSoftware || drawsInSoftware() || noGpu;
    // The software path shows its frames in the window's surface; left to itself, SDL
    // opens an OpenGL context first to decide how to back that surface.
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        options.width > 0 ? options.width : 480, options.height > 0 ? options.height : 720, flags);
    if (!window) return fail(std::string("cannot create the window: ") + SDL_GetError());
    if (options.onStep) options.onStep("window");

    SDL_Renderer* renderer = nullptr;
    bool accelerated = false;
    std::string acceleratedError = "not tried";
    if (!software) {
        Uint32 rendererFlags = SDL_RENDERER_ACCELERATED;
        if (options.vsync) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
        renderer = SDL_CreateRenderer(window, -1, rendererFlags);
        if (renderer)
            accelerated = true;
        else
            acceleratedError = SDL_GetError();
    }
    // SDL's software renderer draws into a design-size surface of ours, shown in the
    // window's surface at endFrame (see setDrawsAtDesignSize).
    SDL_Surface* frame = nullptr;
    if (!renderer) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // as above, after a failed try
        frame = SDL_CreateRGBSurfaceWithFormat(0, kDefaultDesignWidth, kDefaultDesignHeight, 32,
                                               SDL_PIXELFORMAT_RGBA32);
        if (frame) renderer = SDL_CreateSoftwareRenderer(frame);
        if (!renderer) {
            const std::string softwareError = SDL_GetError();
            if (frame) SDL_FreeSurface(frame);
            SDL_DestroyWindow(window);
            return fail("neither an accelerated renderer (" + acceleratedError +
                        ") nor the software renderer (" + softwareError + ") could start");
        }
        if (drawsInSoftware()) {
            log("Render: drawing in software (SDL_RENDER_DRIVER=software)");
        } else if (noGpu) {
            log("Render: no GPU device found; drawing in software "
                "(SDL_RENDER_DRIVER=opengl asks for OpenGL)");
        } else if (!options.forceSoftware) {
            log("Render: no accelerated renderer (%s); drawing in software",
                acceleratedError.c_str());
        }
    }

    if (options.onStep) options.onStep("renderer");

    std::unique_ptr<WindowBackend> backend(new WindowBackend());
    backend->window_ = window;
    backend->accelerated_ = accelerated;
    backend->ownsVideo_ = startedVideo;
    // Started fullscreen: leaving it gives the size asked for, centred.
    if (options.fullscreen) {
        backend->windowedW_ = options.width > 0 ? options.width : 480;
        backend->windowedH_ = options.height > 0 ? options.height : 720;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name) backend->rendererName_ = info.name;
    backend->frame_ = frame;
    backend->attachRenderer(renderer);
    backend->setDrawsAtDesignSize(frame != nullptr);
    backend->view_->setFrameSize(backend->getOutputSize());
    return backend;
}

WindowBackend::~WindowBackend() {
    destroyRenderer();  // before the surface it draws into
    if (frame_) SDL_FreeSurface(frame_);
    if (scaled_) SDL_FreeSurface(scaled_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Nothing else of SDL in use: shut it down whole, which also lets go of its
        // desktop-bus connection.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

void WindowBackend::endFrame() {
    if (!getRenderer()) return;
    if (frame_) {
        finishFrame();
        SDL_UpdateWindowSurface(window_);
        return;
    }
    SDL_RenderPresent(getRenderer());
}

Size WindowBackend::getOutputSize() const {
    if (!frame_) return SdlRenderBackend::getOutputSize();
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

void WindowBackend::composeFrame() {
    SDL_Surface* out = SDL_GetWindowSurface(window_);
    if (!out) {
        log("Render: the window has no surface to show the frame in: %s", SDL_GetError());
        return;
    }
    const SDL_Rect wanted = viewportPixels(*view_);
    const SDL_Rect whole{0, 0, out->w, out->h};
    SDL_Rect design;
    if (!SDL_IntersectRect(&wanted, &whole, &design)) return;
    const int x0 = design.x, y0 = design.y, x1 = design.x + design.w, y1 = design.y + design.h;
    // The letterbox bars, each written once.
    const Uint32 border =
        SDL_MapRGBA(out->format, borderColor_.r, borderColor_.g, borderColor_.b, borderColor_.a);
    const SDL_Rect bars[] = {{0, 0, out->w, y0},
                             {0, y1, out->w, out->h - y1},
                             {0, y0, x0, design.h},
                             {x1, y0, out->w - x1, design.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(out, &bar, border);

    SDL_SetSurfaceBlendMode(frame_, SDL_BLENDMODE_NONE);
    if (design.w == frame_->w && design.h == frame_->h) {
        SDL_BlitSurface(frame_, nullptr, out, &design);  // converts to the window's format
        return;
    }
    // Bilinear, into the window's format in one pass; otherwise SDL's stretches, which
    // want one format: scale in ours, then convert in the copy.
    const software::Texels texels{static_cast<const std::uint8_t*>(frame_->pixels), frame_->pitch,
                                  frame_->w, frame_->h};
    if (linearFiltering_ && scaleInBands(texels, out, design)) return;
    SDL_Surface* scaled = out;
    if (out->format->format != frame_->format->format) {
        if (scaled_ && (scaled_->w != design.w || scaled_->h != design.h)) {
            SDL_FreeSurface(scaled_);
            scaled_ = nullptr;
        }
        if (!scaled_)
            scaled_ =
                SDL_CreateRGBSurfaceWithFormat(0, design.w, design.h, 32, frame_->format->format);
        if (!scaled_) {
            log("Render: cannot make a %dx%d surface to scale the frame: %s", design.w, design.h,
                SDL_GetError());
            return;
        }
        SDL_SetSurfaceBlendMode(scaled_, SDL_BLENDMODE_NONE);
        scaled = scaled_;
    }
    SDL_Rect into = scaled == out ? design : SDL_Rect{0, 0, design.w, design.h};
    const int stretched = linearFiltering_ ? SDL_SoftStretchLinear(frame_, nullptr, scaled, &into)
                                           : SDL_SoftStretch(frame_, nullptr, scaled, &into);
    if (stretched != 0) {
        log("Render: cannot scale the frame to the window: %s", SDL_GetError());
        return;
    }
    if (scaled != out) SDL_BlitSurface(scaled, nullptr, out, &design);
}

bool WindowBackend::capturesInOwnSurface(int w, int h) const {
    return frame_ && frame_->w == w && frame_->h == h;
}

bool WindowBackend::scaleInBands(const software::Texels& texels, SDL_Surface* out,
                                 const SDL_Rect& design) {
    // Each row of the scaled frame is its own: bands of rows, as many as the draws use.
    // stretchLinear refuses what it cannot scale before writing anything, the same for
    // every band.
    const int bands = std::min(getDrawBands(), design.h);
    if (bands <= 1) return software::stretchLinear(texels, out, design, bandScratch(0));
    std::atomic<bool> scaled{true};
    bandPool().run(bands, [&](int band) {
        const int from = static_cast<int>(static_cast<long long>(design.h) * band / bands);
        const int to = static_cast<int>(static_cast<long long>(design.h) * (band + 1) / bands);
        if (!software::stretchLinear(texels, out, design, bandScratch(band), from, to - from))
            scaled.store(false, std::memory_order_relaxed);
    });
    return scaled.load(std::memory_order_relaxed);
}

bool WindowBackend::readPixels(Image& out) {
    if (!frame_) return SdlRenderBackend::readPixels(out);
    if (!getRenderer()) return false;
    // Mid-frame: the window shows what this frame will.
    if (frameInTarget()) {
        SDL_RenderFlush(getRenderer());
        composeFrame();
    }
    SDL_Surface* shown = SDL_GetWindowSurface(window_);
    if (!shown) {
        log("Render: cannot read back pixels: %s", SDL_GetError());
        out = Image();
        return false;
    }
    out.width = shown->w;
    out.height = shown->h;
    out.rgba.resize(static_cast<std::size_t>(shown->w) * shown->h * 4);
    if (SDL_ConvertPixels(shown->w, shown->h, shown->format->format, shown->pixels, shown->pitch,
                          SDL_PIXELFORMAT_RGBA32, out.rgba.data(), shown->w * 4) != 0) {
        log("Render: cannot read back pixels: %s", SDL_GetError());
        out = Image();
        return false;
    }
    return true;
}

bool WindowBackend::setFullscreen(bool on) {
    if (!window_) return false;
    const bool was = isFullscreen();
    if (on && !was) {
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
        windowedPlaced_ = true;
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log("Render: cannot %s fullscreen: %s", on ? "enter" : "leave", SDL_GetError());
        return false;
    }
    if (!on && was && windowedW_ > 0 && windowedH_ > 0) {
        SDL_SetWindowSize(window_, windowedW_, windowedH_);
        if (windowedPlaced_) {
            SDL_SetWindowPosition(window_, windowedX_, windowedY_);
        } else {
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    const Size drawable = getOutputSize();
    if (drawable.width > 0 && drawable.height > 0) view_->setFrameSize(drawable);
    return true;
}

bool WindowBackend::isFullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

Vec2 WindowBackend::getPixelRatio() const {
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    const Size drawable = getOutputSize();
    if (windowW <= 0 || windowH <= 0) return Vec2(1, 1);
    return Vec2(drawable.width / static_cast<float>(windowW),
                drawable.height / static_cast<float>(windowH));
}

Vec2 WindowBackend::windowToDesign(const Vec2& windowPoint) const {
    const Vec2 ratio = getPixelRatio();
    const Size drawable = getOutputSize();
    // The view may not have seen this size yet (a resize since the last frame).
    if (!(view_->getFrameSize() == drawable) && drawable.width > 0 && drawable.height > 0)
        view_->setFrameSize(drawable);
    return view_->frameToDesign(Vec2(windowPoint.x * ratio.x, windowPoint.y * ratio.y));
}

bool WindowBackend::setIcon(const std::string& imagePath) {
    std::string why;
    Image image = Image::tryLoad(imagePath, why);
    SDL_Surface* icon = image.empty() ? nullptr
                                      : SDL_CreateRGBSurfaceWithFormatFrom(
                                            image.rgba.data(), image.width, image.height, 32,
                                            image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) {
        log("Render: no window icon from \"%s\": %s", imagePath.c_str(),
            image.empty() ? why.c_str() : SDL_GetError());
        return false;
    }
    // SDL copies the pixels for the window system; the surface is ours to free.
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
    return true;
}

}  // namespace engine
