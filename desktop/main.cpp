// bellory: the desktop game. Parses the command line, then hands the game's
// delegate (AppDelegate) to the window loop (DesktopHost), which registers the
// host-activity methods before the game starts. Exit codes: 0 done, 1 could not
// start, 2 bad usage.
#include "AppDelegate.h"
#include "BuildConfig.h"
#include "DesktopHost.h"
#include "DesktopOptions.h"
#include "ScreenRegistry.h"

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

int usageError(const std::string& message) {
    std::fprintf(stderr, "bellory: %s\nTry 'bellory --help' for the options.\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    desktop::ScreenRegistry screens;
    desktop::registerHostScreens(screens);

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
    return host.run(app);
}
