#include <engine/base/Log.h>
#include <engine/render/Image.h>
#include <engine/render/WindowBackend.h>

#include <SDL.h>

namespace engine {

namespace {
std::string gLastError;

// SDL_RENDER_DRIVER=software asks for SDL's own renderer. Without a GPU the
// accelerated path is Mesa's software OpenGL: slower to start (60-100 ms) and
// heavier in memory, but its rasteriser uses every core, so play stays smooth
// where SDL's one-core renderer drops frames; it stays the default.
bool drawsInSoftware() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver && SDL_strcasecmp(driver, "software") == 0;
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
    const bool software = options.forceSoftware || drawsInSoftware();
    // The software renderer draws into the window's surface; left to itself, SDL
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
    if (!renderer) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            const std::string softwareError = SDL_GetError();
            SDL_DestroyWindow(window);
            return fail("neither an accelerated renderer (" + acceleratedError +
                        ") nor the software renderer (" + softwareError + ") could start");
        }
        if (software && !options.forceSoftware) {
            log("Render: drawing in software (SDL_RENDER_DRIVER=software)");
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
    backend->attachRenderer(renderer);
    backend->setDrawsAtDesignSize(!accelerated);
    backend->view_->setFrameSize(backend->getOutputSize());
    return backend;
}

WindowBackend::~WindowBackend() {
    destroyRenderer();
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
    finishFrame();
    SDL_RenderPresent(getRenderer());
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
