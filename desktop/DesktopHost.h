// DesktopHost: the desktop's window loop, from SDL_Init to SDL_Quit.
//
//   Initialization   SDL (video + events), names for the window system and the
//                    sound server, files and language from the options, sound
//                    (silent until a window's first frame, then the device),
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
#include "Replay.h"
#include "ScreenRegistry.h"
#include "StartupTimings.h"

#include <engine/core/FramePacer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

    // Called at the start of every game frame, before its input is pumped: the
    // autopilot looks at the screen and injects its commands here.
    void setFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
    // Ends the run after the frame now running (the autopilot reached the result).
    void stop() { quit_ = true; }
    // The input door the window, the autopilot and replays share.
    InputRouter& input() { return input_; }

    // The run's state hash (RunStateHash::current(), from the executable, which
    // links the game): --record writes it at each checkpoint, --replay compares it.
    void setStateHash(std::function<std::uint64_t()> stateHash) {
        stateHash_ = std::move(stateHash);
    }
    // --replay: the loaded recording (its options already applied to the host's).
    void setReplay(Recording recording) { replay_ = std::move(recording); }
    // --timings: the start-up steps are marked on it and printed with the first
    // frame; a window's run prints its loop summary at the exit. Not owned.
    void setTimings(StartupTimings* timings) { timings_ = timings; }
    // Whole seconds since the epoch for the game while recording or replaying:
    // the run's starting clock (the recording's, on a replay) plus the frames run.
    std::int64_t gameClockSec() const { return replayClock(clockStartSec_, framesRun_); }

    // Runs until the window closes or --frames are done. Returns the exit code:
    // 0 after a clean run, 1 when SDL, the window or the game cannot start, 2
    // when the hook above refused the options (or --record / --replay cannot
    // start), 3 when a replay did not play out as recorded.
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
    // --record: opens the file with the starting progress; --replay: the fresh
    // data folder and the recording's progress in it. False with usageError_.
    bool startReplayTools();
    // After the loop: the end line, or the replay's last check and its report.
    int finishReplayTools();
    void openSound();
    // The sound device, after the first frame of a window's run (see openSound).
    void openSoundDevice();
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
    // --timings: a start-up step has ended; the first frame prints the steps.
    void mark(const std::string& step);
    void markFirstFrame(const char* step);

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
    bool soundDeviceDue_ = false;
    bool quit_ = false;
    std::uint64_t framesRun_ = 0;

    std::function<void()> frameHook_;
    std::function<std::uint64_t()> stateHash_;
    std::optional<Recording> replay_;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::unique_ptr<ReplayPlayer> player_;
    std::int64_t clockStartSec_ = 0;
    std::string replayTempDir_;  // a replay's own data folder, removed at the end
    StartupTimings* timings_ = nullptr;
};

}  // namespace desktop
