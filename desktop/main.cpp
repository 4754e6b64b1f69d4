// bellory: the desktop game. Parses the command line, then hands the game's
// delegate (AppDelegate) to the window loop (DesktopHost), which registers the
// host-activity methods before the game starts. The game's own screens for
// --scene are registered here, the one place that links the game. Exit codes:
// 0 done, 1 could not start, 2 bad usage (also a recording that cannot be
// replayed), 3 a replay that did not play out as recorded.
#include "Autopilot.h"
#include "BuildConfig.h"
#include "DesktopHost.h"
#include "DesktopOptions.h"
#include "Replay.h"
#include "RunWatch.h"
#include "ScreenRegistry.h"
#include "StartupTimings.h"
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "sidegames/SC_Max.h"
#include "stage/RunStateHash.h"
#include "stage/SC_Dash.h"
#include "stage/SC_Main.h"

#include <engine/base/Log.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::string executableDir(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0 ? argv0 : "", ec);
    return exe.parent_path().string();
}

constexpr const char* kBasicMantaId = "manta";

RefManta* findManta(const std::string& id) {
    for (RefManta* manta : GameManager::getInstance().getMantaList()) {
        if (manta && manta->getMantaId() == id) return manta;
    }
    return nullptr;
}

// The take-off and the stage read the run's manta from the run status, which the
// manta selection fills in a normal game. Opened directly, they get --manta (set
// before the first screen), else the basic manta. False when there is none at all.
bool ensureRunManta() {
    GameStatus* status = GameManager::getInstance().getGameStatus();
    if (!status) {
        engine::log("Bellory: the game data are not loaded; no stage without a manta");
        return false;
    }
    if (status->getRefManta()) return true;
    RefManta* manta = findManta(kBasicMantaId);
    if (!manta) {
        engine::log("Bellory: no manta '%s' in the manta list; no stage without a manta",
                    kBasicMantaId);
        return false;
    }
    status->setRefManta(manta);
    engine::log("Bellory: the run's manta is '%s' (no --manta given)", kBasicMantaId);
    return true;
}

void registerGameScreens(desktop::ScreenRegistry& registry) {
    registry.add(
        "dash", "the take-off before the stage, then the stage (--manta, --control)",
        []() -> engine::Scene* { return ensureRunManta() ? SC_Dash::createScene("") : nullptr; });
    registry.add(
        "stage", "the main stage with the run's manta (--manta, --control)",
        []() -> engine::Scene* { return ensureRunManta() ? SC_Main::createScene("") : nullptr; });
}

// Applies --manta and --control once the game has loaded its data (the
// delegate's start-up reads the manta list). Returns a usage error, or "".
std::string applyRunOptions(const desktop::DesktopOptions& options) {
    GameManager& manager = GameManager::getInstance();
    if (options.controlType) {
        manager.setControlType(*options.controlType);
        engine::log("Bellory: controls: %s",
                    *options.controlType == desktop::kControlSlider ? "slider" : "buttons");
    }
    if (options.manta.empty()) return "";

    GameStatus* status = manager.getGameStatus();
    RefManta* manta = findManta(options.manta);
    if (!status || !manta) {
        std::string known;
        for (RefManta* m : manager.getMantaList()) {
            if (m) known += (known.empty() ? "" : ", ") + m->getMantaId();
        }
        return "unknown manta '" + options.manta +
               "' (mantas: " + (known.empty() ? "none loaded" : known) + ")";
    }
    status->setRefManta(manta);
    engine::log("Bellory: the run's manta is '%s'", options.manta.c_str());
    return "";
}

// --autoplay flies the manta it is given but does not buy it: a locked one is refused.
std::string checkAutoplayManta(const std::string& id) {
    RefManta* manta = findManta(id);
    if (!manta) return "";  // applyRunOptions has said so
    if (!GameManager::getInstance().isReleasedManta(manta))
        return "--autoplay: the manta '" + id +
               "' is locked; unlock it in the game first (with krill or its present code)";
    return "";
}

// A headless autoplay without --frames stops at the result screen, or here: far
// past any stage, so a run that cannot end still does.
constexpr int kAutoplayCapFrames = 60 * 60 * 15;

int usageError(const std::string& message) {
    std::fprintf(stderr, "bellory: %s\nTry 'bellory --help' for the options.\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // First: it reads the process start, and main() itself is a step.
    desktop::StartupTimings timings;
#if defined(__GLIBC__)
    // Pictures are big and come and go with scenes: mapped on their own, their memory
    // goes back to the system as they are freed. Left to itself glibc raises this
    // threshold to the last big block freed and serves later pictures from its heap,
    // which keeps them (a whole run in the software window: 100-105 MB peak, 93 so).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    desktop::ScreenRegistry screens;
    desktop::registerHostScreens(screens);
    registerGameScreens(screens);

    const desktop::ParsedCommandLine parsed =
        desktop::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.command) {
        case desktop::DesktopCommand::Help:
            std::printf("%s\nScreens for --scene:\n%s", desktop::helpText().c_str(),
                        screens.describe().c_str());
            return 0;
        case desktop::DesktopCommand::Version:
            std::printf("%s %s\n", BELLORY_APP_NAME, BELLORY_VERSION);
            return 0;
        case desktop::DesktopCommand::Error:
            return usageError(parsed.error);
        case desktop::DesktopCommand::Run:
            break;
    }

    desktop::DesktopOptions options = parsed.options;
    std::optional<desktop::Recording> recording;
    if (!options.replayFile.empty()) {
        // Before anything runs: a file of another build or a broken line ends here.
        desktop::ReplayLoad load = desktop::loadRecording(options.replayFile, BELLORY_VERSION);
        if (!load.recording || load.recording->frames() == 0) {
            std::fprintf(stderr, "bellory: replay: '%s': %s\n", options.replayFile.c_str(),
                         load.recording ? "it holds no frames to play" : load.error.c_str());
            return 2;
        }
        recording = std::move(load.recording);
        desktop::applyReplayOptions(*recording, options);
        if (!recording->end) {
            engine::log(
                "replay: '%s' has no end line (the run stopped short); it plays to frame %llu",
                options.replayFile.c_str(), static_cast<unsigned long long>(recording->frames()));
        }
    }
    if (!options.scene.empty() && !screens.contains(options.scene)) {
        std::string known;
        for (const std::string& name : screens.names()) known += (known.empty() ? "" : ", ") + name;
        return usageError("unknown screen '" + options.scene + "' (screens: " + known + ")");
    }
    std::error_code ec;
    if (!options.resourcesDir.empty() && !std::filesystem::is_directory(options.resourcesDir, ec)) {
        return usageError("--resources: '" + options.resourcesDir + "' is not a directory");
    }

    if (options.autoplay) {
        // The run line names the seed, so every autoplay can be played again with --seed.
        if (!options.seed) options.seed = static_cast<std::uint32_t>(std::time(nullptr));
        if (options.headless && options.frames < 0) options.frames = kAutoplayCapFrames;
    }

    AppDelegate app;
    desktop::DesktopHost host(options, screens, executableDir(argc > 0 ? argv[0] : nullptr));
    host.setBeforeFirstScreen([&options] {
        std::string error = applyRunOptions(options);
        if (error.empty() && options.autoplay)
            error = checkAutoplayManta(options.manta.empty() ? kBasicMantaId : options.manta);
        return error;
    });
    std::unique_ptr<pilot::Autopilot> autopilot;
    if (options.autoplay) {
        pilot::AutopilotSettings settings;
        settings.mantaId = options.manta.empty() ? kBasicMantaId : options.manta;
        settings.controlType = options.controlType.value_or(desktop::kControlButtons);
        settings.skill = pilot::parseSkill(options.skill).value_or(pilot::Skill::Good);
        settings.seed = *options.seed;
        autopilot = std::make_unique<pilot::Autopilot>(host.input(), settings);
        host.setFrameHook([&host, &autopilot, headless = options.headless] {
            autopilot->onFrame();
            if (headless && autopilot->finished()) host.stop();
        });
        engine::log("Bellory: autoplay (%s, seed %u)", options.skill.c_str(), *options.seed);
    }
    host.setStateHash([] { return RunStateHash::current(); });
    if (recording || !options.recordFile.empty()) {
        // Max keeps the time of his last present; a replay must read the clock the recording read.
        SC_Max::setClock([&host] {
            return static_cast<int>(std::clamp<std::int64_t>(host.gameClockSec(), 0, INT_MAX));
        });
    }
    if (recording) host.setReplay(std::move(*recording));
    if (options.timings) host.setTimings(&timings);
    int rc = host.run(app);
    if (rc == 2) return usageError(host.usageError());
    if (autopilot) {
        const pilot::AutopilotSettings& pilotSettings = autopilot->settings();
        if (!autopilot->trouble().empty()) {
            std::fprintf(stderr, "bellory: --autoplay: %s\n", autopilot->trouble().c_str());
            rc = rc == 0 ? 1 : rc;
        }
        const std::string line =
            pilot::runLine(autopilot->watch().outcome(), pilotSettings.mantaId,
                           pilotSettings.controlType, static_cast<long>(pilotSettings.seed));
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    return rc;
}
