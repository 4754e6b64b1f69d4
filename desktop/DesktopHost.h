// DesktopHost: the desktop's window loop, from SDL_Init to SDL_Quit.
//
//   Initialization   SDL (video + events), names for the window system and the
//                    sound server, files and language from the options, sound,
//                    the host-activity methods on the Java bridge, the window (or
//                    the offscreen target when headless), the 640 x 960 show-all
//                    view, the delegate's start-up, the first screen.
//   Main loop        poll events (window and lifecycle at once, input queued
//                    for the next frame), ask the pacer how many 1/60 s frames
//                    are due, run them (the last one presents), sleep as told.
//   De-init          the director, sound, settings, textures, the window, SDL.
//
// Headless runs do the same without a window or sound device, back to back
// with no pacing: --frames N frames as fast as they compute.
#pragma once

#include "AppLifecycle.h"
#include "BatchFrameRenderer.h"
#include "DesktopOptions.h"
#include "FullscreenToggle.h"
#include "HostActivity.h"
#include "InputRouter.h"
#include "ScreenRegistry.h"

#include <engine/core/FramePacer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace engine {
class Application;
class SceneRenderer;
class View;
class WindowBackend;
}  // namespace engine

namespace desktop {

class DesktopHost {
public:
    // exeDir: the executable's folder (for Resources/ beside it).
    DesktopHost(DesktopOptions options, const ScreenRegistry& screens, std::string exeDir);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Runs after the delegate's start-up and before the first screen is opened:
    // the executable applies the options the game must know (--manta,
    // --control). A non-empty result is a usage error: nothing is shown and
    // run() returns 2, with the message in usageError().
    using BeforeFirstScreen = std::function<std::string()>;
    void setBeforeFirstScreen(BeforeFirstScreen hook) { beforeFirstScreen_ = std::move(hook); }

    // Runs until the window closes or --frames are done. Returns the exit code:
    // 0 after a clean run, 1 when SDL, the window or the game cannot start, 2
    // when the hook above refused the options.
    int run(engine::Application& delegate);
    // The hook's refusal ("unknown manta 'x' ..."); empty otherwise.
    const std::string& usageError() const { return usageError_; }

    std::uint64_t framesRun() const { return framesRun_; }
    // The window is in desktop fullscreen (false when headless or not open).
    bool isFullscreen() const;
    // The host-activity methods the game calls (null before run()).
    HostActivity* hostActivity() const { return host_.get(); }

private:
    bool initialize(engine::Application& delegate);
    void configureFilesAndLanguage();
    void openSound();
    bool openRenderer();
    bool openFirstScreen();
    void loopWindowed();
    void loopHeadless();
    void handleEvent(const SDL_Event& event);
    void updateGeometry();
    // F11 / Alt+Enter: switches the window and stores the choice for the next launch.
    void toggleFullscreen();
    void switchTextInput(bool on);
    void shutdown();

    DesktopOptions options_;
    const ScreenRegistry& screens_;
    std::string exeDir_;
    BeforeFirstScreen beforeFirstScreen_;
    std::string usageError_;

    engine::Application* delegate_ = nullptr;
    std::unique_ptr<engine::SceneRenderer> renderer_;
    std::unique_ptr<BatchFrameRenderer> batch_;
    engine::WindowBackend* window_ = nullptr;  // owned by renderer_; null when headless
    engine::View* view_ = nullptr;             // owned by the director

    std::unique_ptr<HostActivity> host_;
    InputRouter input_;
    FullscreenKeys fullscreenKeys_;
    std::unique_ptr<AppLifecycle> lifecycle_;
    engine::FramePacer pacer_;
    bool sdlStarted_ = false;
    bool quit_ = false;
    std::uint64_t framesRun_ = 0;
};

}  // namespace desktop
