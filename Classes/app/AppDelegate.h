// AppDelegate: the application object the host starts. It asks for the
// rendering context, sets up the view and the frame rate, loads the game data,
// unlocks the basic manta and runs the splash screen; in the background it
// stops the frame loop and pauses the music, and brings both back on return.
#pragma once

#include <engine/core/Application.h>

class AppDelegate : public engine::Application {
public:
    // The view's name when the engine has none yet.
    static constexpr const char* kViewName = "Bellory";
    static constexpr float kDesignWidth = 640.0f;
    static constexpr float kDesignHeight = 960.0f;
    // Seconds per frame.
    static constexpr double kFrameIntervalSec = 1.0 / 60.0;
    // The basic manta, unlocked at every launch.
    static constexpr const char* kBasicMantaId = "manta";

    AppDelegate() = default;
    ~AppDelegate() override = default;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
