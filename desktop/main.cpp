// bellory: the desktop game. Parses the command line, then hands the game's
// delegate (AppDelegate) to the window loop (DesktopHost), which registers the
// host-activity methods before the game starts. The game's own screens for
// --scene are registered here, the one place that links the game. Exit codes:
// 0 done, 1 could not start, 2 bad usage.
#include "AppDelegate.h"
#include "BuildConfig.h"
#include "DesktopHost.h"
#include "DesktopOptions.h"
#include "GameManager.h"
#include "GameStatus.h"
#include "RefManta.h"
#include "SC_Dash.h"
#include "SC_Main.h"
#include "ScreenRegistry.h"

#include <engine/base/Log.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

int usageError(const std::string& message) {
    std::fprintf(stderr, "bellory: %s\nTry 'bellory --help' for the options.\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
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

    const desktop::DesktopOptions& options = parsed.options;
    if (!options.scene.empty() && !screens.contains(options.scene)) {
        std::string known;
        for (const std::string& name : screens.names()) known += (known.empty() ? "" : ", ") + name;
        return usageError("unknown screen '" + options.scene + "' (screens: " + known + ")");
    }
    std::error_code ec;
    if (!options.resourcesDir.empty() && !std::filesystem::is_directory(options.resourcesDir, ec)) {
        return usageError("--resources: '" + options.resourcesDir + "' is not a directory");
    }

    AppDelegate app;
    desktop::DesktopHost host(options, screens, executableDir(argc > 0 ? argv[0] : nullptr));
    host.setBeforeFirstScreen([&options] { return applyRunOptions(options); });
    const int rc = host.run(app);
    if (rc == 2) return usageError(host.usageError());
    return rc;
}
