// WindowBackend: draws into a resizable, high-DPI aware SDL window. With a GPU it
// asks for an accelerated renderer with vsync; without one (no device node), when
// SDL_RENDER_DRIVER=software, or when the accelerated renderer does not start, it
// draws with SDL's software renderer into a design-size surface of its own and
// scales that into the window's surface (no OpenGL context is opened for it). When
// neither starts, create() returns null and getLastError() says why. The 640 x 960
// design area is shown whole and letterboxed in whatever the drawable size is (the
// view's frame size follows the drawable size every frame). When the host has not
// started SDL's video subsystem, the back end starts it and stops it again when it
// is destroyed.
#pragma once

#include <engine/render/SdlRenderBackend.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Window;

namespace engine {

namespace software {
struct Scratch;
struct Texels;
}  // namespace software

struct WindowOptions {
    std::string title = "Bellory";
    int width = 480;  // window size in screen coordinates
    int height = 720;
    bool fullscreen = false;  // desktop fullscreen
    bool vsync = true;
    // Skips the accelerated renderer (tests, machines with broken drivers).
    bool forceSoftware = false;
    // Where GPU device nodes are looked for: with none there (renderD*, card*,
    // nvidia0...) and no driver named in SDL_RENDER_DRIVER, the window draws in software.
    std::vector<std::string> gpuDevices = {"/dev/dri", "/dev"};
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
    bool readPixels(Image& out) override;
    Size getOutputSize() const override;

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

protected:
    void composeFrame() override;
    SDL_Surface* softwareTarget() const override { return frame_; }
    // Captures come after the frame is shown, and frame_ is the design size they are.
    bool capturesInOwnSurface(int w, int h) const override;

private:
    WindowBackend() = default;
    // The design-size frame scaled bilinearly into design (of out), in the draws' bands;
    // false, writing nothing, when stretchLinear cannot (another format).
    bool scaleInBands(const software::Texels& texels, SDL_Surface* out, const SDL_Rect& design);

    SDL_Window* window_ = nullptr;
    // Drawing in software: the design-size surface SDL's renderer draws into, and the
    // window-size one it is scaled into when the window's format is another.
    SDL_Surface* frame_ = nullptr;
    SDL_Surface* scaled_ = nullptr;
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
