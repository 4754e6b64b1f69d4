// DesktopOptions: the bellory command line, parsed into plain settings (no
// side effects), plus the help text and the rules that turn the settings into
// paths and a window size. main() parses; DesktopHost acts on the result.
#pragma once

#include <engine/platform/Language.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct DesktopOptions {
    // --resources DIR; empty: next to the executable, else the source tree's.
    std::string resourcesDir;
    // --data-dir DIR; empty: $XDG_DATA_HOME/<app id>/.
    std::string dataDir;
    // --lang ja|en; unset: the system locale.
    std::optional<engine::LanguageType> language;
    // --window WxH in screen coordinates; 0: a size that fits the screen.
    int windowWidth = 0;
    int windowHeight = 0;
    // --fullscreen; unset: the player's last choice (see launchesFullscreen).
    bool fullscreen = false;
    // --headless: no window, no sound device; needs --frames.
    bool headless = false;
    // --frames N: game frames to run before exiting; -1: until the window closes.
    int frames = -1;
    bool disableSound = false;
    // --scene NAME; empty: whatever the game starts with (the registry's default).
    std::string scene;
    // --manta ID: the run's manta, for screens opened directly (--scene stage);
    // checked against the game's manta list once the game has started.
    std::string manta;
    // --control buttons|slider: the game's control type, 0 or 1; unset: the game's own.
    std::optional<int> controlType;
    // --seed N: engine::Random::seed(N) before the game starts; unset: the unseeded start.
    std::optional<std::uint32_t> seed;
    // --record FILE: the run written down for --replay (desktop/Replay.h).
    std::string recordFile;
    // --replay FILE: plays a recording back; its header sets the seed, language,
    // screen, manta, controls and frames, so those flags are refused beside it.
    std::string replayFile;
    // --autoplay: the autopilot plays from launch to the result (desktop/pilot/);
    // headless it needs no --frames. --skill novice|good|expert: how well it plays.
    bool autoplay = false;
    std::string skill = "good";
    // --timings: the start-up steps and the first frame's time on the output, and
    // at the exit of a windowed run how many loop turns took over 16.7 ms.
    bool timings = false;
    // --ranking-server URL: the online ranking service (http://HOST:PORT), remembered
    // for later launches; "off" forgets it. Empty: the remembered one, if any.
    std::string rankingServer;
};

// The settings-store key the ranking service's address is remembered under.
inline constexpr const char* kRankingServerKey = "desktopRankingServer";

// --control values as the game stores them.
inline constexpr int kControlButtons = 0;
inline constexpr int kControlSlider = 1;

enum class DesktopCommand { Run, Help, Version, Error };

struct ParsedCommandLine {
    DesktopCommand command = DesktopCommand::Run;
    DesktopOptions options;
    // For Error: what was wrong, in one line ("unknown option '--x'").
    std::string error;
};

// args: the arguments after the program name. "--flag value" and "--flag=value"
// both work; a repeated flag keeps its last value; --help and --version win over
// anything after them.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

// The --help text; lists every flag.
std::string helpText();

// Whether this launch opens fullscreen. --fullscreen forces it and --window WxH
// forces a window, for this launch only; otherwise the player's last choice
// (storedChoice, F11 or Alt+Enter) decides. With both flags --fullscreen wins and
// WxH is the window that leaving fullscreen gives.
bool launchesFullscreen(const DesktopOptions& options, bool storedChoice);

// Limits of --window, in screen coordinates.
inline constexpr int kMinWindowSide = 64;
inline constexpr int kMaxWindowSide = 16384;

// The resource root: the flag, else the first directory of <exeDir>/Resources (a
// build tree) and <exeDir>/../share/bellory (an installed game), else the source
// tree's folder. Only the flag's directory is not checked here.
std::string resolveResourcesDir(const std::string& flag, const std::string& exeDir,
                                const std::string& sourceDir);

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};
// The default window: the 2:3 design aspect, as large as fits in 90 % of the
// usable screen area, at most 640 x 960; 480 x 720 when the screen is unknown (0).
WindowSize defaultWindowSize(int usableWidth, int usableHeight);

}  // namespace desktop
