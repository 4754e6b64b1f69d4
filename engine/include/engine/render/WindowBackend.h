// WindowBackend: draws into a resizable, high-DPI aware SDL window. It asks for
// an accelerated renderer with vsync and falls back to SDL's software renderer
// (which it takes at once when SDL_RENDER_DRIVER=software, without first opening
// an OpenGL context for the window's surface); when neither starts, create() returns null and getLastError() says why. The
// 640 x 960 design area is shown whole and letterboxed in whatever the drawable
// size is (the view's frame size follows the drawable size every frame).
// When the host has not started SDL's video subsystem, the back end starts it
// and stops it again when it is destroyed.
#pragma once

#include <engine/render/SdlRenderBackend.h>

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct WindowOptions {
    std::string title = "Bellory";
    int width = 480;  // window size in screen coordinates
    int height = 720;
    bool fullscreen = false;  // desktop fullscreen
    bool vsync = true;
    // Skips the accelerated renderer (tests, machines with broken drivers).
    bool forceSoftware = false;
    // Told as each step of create() ends ("window", "renderer"): start-up timings.
    std::function<void(const char* step)> onStep;
};

class WindowBackend final : public SdlRenderBackend {
public:
    static std::unique_ptr<WindowBackend> create(const WindowOptions& options = {});
    // Why the last create() failed (empty when it succeeded).
    static const std::string& getLastError();
    ~WindowBackend() override;

    void endFrame() override;
    bool drawsEveryFrame() const override { return true; }

    SDL_Window* getWindow() const { return window_; }
    bool isAccelerated() const { return accelerated_; }
    // The renderer's name ("opengl", "software", ...), for the start-up log.
    const std::string& getRendererName() const { return rendererName_; }
    // Drawable pixels per window coordinate on each axis (2 on a high-DPI screen):
    // multiply mouse coordinates by it before View::frameToDesign.
    Vec2 getPixelRatio() const;
    // A point in window coordinates (mouse, touch) to design units.
    Vec2 windowToDesign(const Vec2& windowPoint) const;
    // The window's icon (title bar, task bar, window switcher) from an image file
    // (PNG; 64 or 128 px square reads well everywhere). A file that is missing or
    // does not decode logs one line and keeps the window system's own icon: false.
    bool setIcon(const std::string& imagePath);
    // Desktop fullscreen on or off. Leaving it gives back the window's size and
    // place from before, or the created size, centred, when it started fullscreen
    // (window managers have no earlier size to restore then). The drawable size
    // changes with it, so the view's frame size is set again here and on the resize
    // event that follows. False, with a log line, when SDL refuses.
    bool setFullscreen(bool on);
    bool isFullscreen() const;

private:
    WindowBackend() = default;

    SDL_Window* window_ = nullptr;
    bool accelerated_ = false;
    bool ownsVideo_ = false;
    // Where the window goes back to when fullscreen ends (screen coordinates).
    int windowedX_ = 0;
    int windowedY_ = 0;
    int windowedW_ = 0;
    int windowedH_ = 0;
    bool windowedPlaced_ = false;  // false: centre it
    std::string rendererName_;
};

}  // namespace engine
