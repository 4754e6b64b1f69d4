/*
 * Parses the argument list into a DesktopOptions value and derives the launch mode, the resource
 * folder and the window size from such settings. parseCommandLine walks the arguments once, splits
 * off each value, checks it and stores it; rules between options wait until the loop is over.
 * Wrong input comes back as a result made by fail(), not as an exception. Nothing is remembered
 * between calls, and the one look at the file system is in resolveResourcesDir.
 */
#include "DesktopOptions.h"

#include "RankingClient.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>

namespace desktop {

namespace {

// A whole decimal number in [minValue, maxValue], nothing else around it.
std::optional<int> parseInt(const std::string& text, int minValue, int maxValue) {
    // from_chars skips no spaces and takes no plus sign, and it stops at the first character that
    // is not part of the number. "12px" therefore parses as 12 but leaves ptr short of end, which
    // the next check refuses. A number too large for int is reported through ec.
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    if (value < minValue || value > maxValue) return std::nullopt;
    return value;
}

// Splits at the first x: "480x720" gives 480 and 720, while "480x720x2" leaves "720x2" for the
// height and parseInt refuses it. width and height are written only once both sides are valid, so
// a failed call leaves the caller's values alone.
bool parseWindowSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    const auto w = parseInt(text.substr(0, x), kMinWindowSide, kMaxWindowSide);
    const auto h = parseInt(text.substr(x + 1), kMinWindowSide, kMaxWindowSide);
    if (!w || !h) return false;
    width = *w;
    height = *h;
    return true;
}

// Starts from a fresh result, so the options read before the error are dropped and the caller gets
// defaults beside the message.
ParsedCommandLine fail(std::string message) {
    ParsedCommandLine result;
    result.command = DesktopCommand::Error;
    result.error = std::move(message);
    return result;
}

// This list has to match the value branches in parseCommandLine. A flag with a branch there but no
// entry here is refused as unknown; one listed here without a branch would have its value accepted
// and ignored.
bool takesValue(const std::string& flag) {
    static const char* const kValued[] = {"--resources",     "--data-dir", "--lang",   "--window",
                                          "--frames",        "--scene",    "--manta",  "--control",
                                          "--seed",          "--record",   "--replay", "--skill",
                                          "--ranking-server"};
    return std::find(std::begin(kValued), std::end(kValued), flag) != std::end(kValued);
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    DesktopOptions& o = result.options;
    bool skillGiven = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> value;
        // Only arguments that start with two dashes are split, and only at the first equals sign,
        // so "--data-dir=a=b" gives the value "a=b". value stays unset when there is no equals
        // sign, which differs from "--lang=", where it is set but empty.
        if (const std::size_t eq = flag.find('=');
            flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag.resize(eq);
        }

        // Returning at once means later arguments are not looked at, but an error earlier on the
        // line has already ended the parse: "--bogus --help" reports the unknown option.
        if (flag == "--help" || flag == "-h") {
            result.command = DesktopCommand::Help;
            return result;
        }
        if (flag == "--version") {
            result.command = DesktopCommand::Version;
            return result;
        }
        if (flag.rfind("-", 0) != 0) return fail("unexpected argument '" + flag + "'");

        // Switches and unknown flags both end up in this block. The continue at its end keeps them
        // away from the value handling below, which may rely on the flag being one that takesValue
        // lists.
        if (!takesValue(flag)) {
            if (value) return fail("option '" + flag + "' takes no value");
            if (flag == "--fullscreen") {
                o.fullscreen = true;
            } else if (flag == "--headless") {
                o.headless = true;
            } else if (flag == "--disable-sound") {
                o.disableSound = true;
            } else if (flag == "--autoplay") {
                o.autoplay = true;
            } else if (flag == "--timings") {
                o.timings = true;
            } else {
                return fail("unknown option '" + flag + "'");
            }
            continue;
        }

        if (!value) {
            // A following flag is not a value: "--data-dir --headless" forgot the directory.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                return fail("option '" + flag + "' needs a value");
            }
            // Moving i on keeps the loop from reading the value as the next flag. A single dash
            // does not count as a flag above, so "--seed -5" gets this far and is refused by the
            // seed's own check. A value that really starts with two dashes can be given with the
            // equals form.
            value = args[++i];
        }
        // An empty string in DesktopOptions means "not given", so an empty value would silently
        // pass for a missing flag.
        if (value->empty()) return fail("option '" + flag + "' needs a value");

        if (flag == "--resources") {
            o.resourcesDir = *value;
        } else if (flag == "--data-dir") {
            o.dataDir = *value;
        } else if (flag == "--lang") {
            if (*value == "ja") {
                o.language = engine::LanguageType::JAPANESE;
            } else if (*value == "en") {
                o.language = engine::LanguageType::ENGLISH;
            } else {
                return fail("--lang must be 'ja' or 'en', not '" + *value + "'");
            }
        } else if (flag == "--window") {
            if (!parseWindowSize(*value, o.windowWidth, o.windowHeight)) {
                return fail("--window takes WIDTHxHEIGHT with each side " +
                            std::to_string(kMinWindowSide) + ".." + std::to_string(kMaxWindowSide) +
                            ", not '" + *value + "'");
            }
        } else if (flag == "--frames") {
            // The lower limit of 1 keeps negative values free to mean that no frame count was
            // given, which the checks after the loop depend on.
            const auto frames = parseInt(*value, 1, 1'000'000'000);
            if (!frames)
                return fail("--frames takes a whole number of frames (1 or more), not '" + *value +
                            "'");
            o.frames = *frames;
        } else if (flag == "--scene") {
            // The screen name and the manta below are stored unchecked, because this parser has no
            // list to compare them with.
            o.scene = *value;
        } else if (flag == "--manta") {
            o.manta = *value;
        } else if (flag == "--control") {
            if (*value == "buttons") {
                o.controlType = kControlButtons;
            } else if (*value == "slider") {
                o.controlType = kControlSlider;
            } else {
                return fail("--control must be 'buttons' or 'slider', not '" + *value + "'");
            }
        } else if (flag == "--seed") {
            // Parsed straight into 32 unsigned bits, as parseInt stops at the largest int.
            // from_chars refuses a minus sign for an unsigned type and reports 4294967296 as out
            // of range, so nothing wraps round.
            std::uint32_t seed = 0;
            const char* end = value->data() + value->size();
            const auto [ptr, ec] = std::from_chars(value->data(), end, seed);
            if (ec != std::errc() || ptr != end)
                return fail("--seed takes a whole number 0..4294967295, not '" + *value + "'");
            o.seed = seed;
        } else if (flag == "--record") {
            o.recordFile = *value;
        } else if (flag == "--replay") {
            o.replayFile = *value;
        } else if (flag == "--ranking-server") {
            // "off" is not a URL, so it is let through before parseUrl is asked, and it is stored
            // as the literal word.
            if (*value != "off" && !RankingClient::parseUrl(*value)) {
                return fail(
                    "--ranking-server takes http://HOST:PORT (or https://), or 'off', "
                    "not '" +
                    *value + "'");
            }
            o.rankingServer = *value;
        } else if (flag == "--skill") {
            if (*value != "novice" && *value != "good" && *value != "expert")
                return fail("--skill must be 'novice', 'good' or 'expert', not '" + *value + "'");
            o.skill = *value;
            // The skill has a default, so the string alone cannot tell "--skill good" from no flag
            // at all. This records that the flag was there, for the check after the loop.
            skillGiven = true;
        }
    }

    // These rules run after the loop so that the order of the flags does not matter: "--skill good
    // --autoplay" is as valid as the reverse.
    if (o.autoplay && !o.replayFile.empty())
        return fail("--autoplay cannot be used with --replay: the recording holds the input");
    if (!o.autoplay && skillGiven) return fail("--skill is for --autoplay");
    if (!o.replayFile.empty()) {
        // The recording fixes these; a second opinion would only make it diverge.
        const std::pair<bool, const char*> fixed[] = {
            {o.seed.has_value(), "--seed"},
            {o.language.has_value(), "--lang"},
            {!o.scene.empty(), "--scene"},
            {!o.manta.empty(), "--manta"},
            {o.controlType.has_value(), "--control"},
            {o.frames >= 0, "--frames"},
        };
        // The first entry that was given, in table order, is the one reported. Flags outside the
        // table, such as --headless or --window, stay usable with a replay.
        for (const auto& [given, name] : fixed) {
            if (given) {
                return fail(std::string(name) +
                            " cannot be used with --replay: the recording sets it");
            }
        }
        if (!o.recordFile.empty()) return fail("--record and --replay cannot be used together");
        return result;  // the recording's frame count ends a headless replay
    }

    // The autopilot ends a headless run itself, at the result screen.
    if (o.headless && o.frames < 0 && !o.autoplay) {
        return fail("--headless needs --frames N: without a window nothing else ends the run");
    }
    // command still has its default, Run.
    return result;
}

// Adjacent literals are joined into one string, so each line needs its own newline. The text is
// kept by hand: a new flag has to be added here as well as in the parser.
std::string helpText() {
    return "Usage: bellory [options]\n"
           "\n"
           "Plays Bellory.\n"
           "\n"
           "Options:\n"
           "  --resources DIR   asset folder (default: Resources/ next to the executable,\n"
           "                    then ../share/bellory/ when installed, else the source\n"
           "                    tree's Resources/)\n"
           "  --data-dir DIR    where settings and saved files go\n"
           "                    (default: $XDG_DATA_HOME/<app id>/)\n"
           "  --lang ja|en      language of the game (default: from the system locale)\n"
           "  --window WxH      this time a window of this size, e.g. 480x720\n"
           "                    (default: the last choice, in a window that fits the screen)\n"
           "  --fullscreen      this time fill the screen; the game keeps its shape, with bars\n"
           "  --headless        no window and no sound device (needs --frames)\n"
           "  --frames N        run N game frames (1/60 s each), then exit\n"
           "  --disable-sound   play without sound\n"
           "  --scene NAME      open a screen directly (see the list below)\n"
           "  --manta ID        the manta of the run, for --scene dash or stage\n"
           "                    (default: the basic manta)\n"
           "  --control buttons|slider\n"
           "                    the stage's controls (default: buttons)\n"
           "  --seed N          seed the game's random draws with N (0..4294967295)\n"
           "  --record FILE     write the run to FILE, to play it again with --replay\n"
           "  --replay FILE     play a recording back frame for frame and check it\n"
           "                    (with --headless: to its end, without --frames); exit 3\n"
           "                    when it does not play out as recorded\n"
           "  --autoplay        the autopilot plays, from launch through the menus to the\n"
           "                    result (--manta, --control; with --headless: to the result\n"
           "                    screen, then one 'run:' line); the manta must be unlocked\n"
           "  --skill novice|good|expert\n"
           "                    how well the autopilot plays (default: good)\n"
           "  --timings         print each start-up step's time and 'first frame: N ms';\n"
           "                    at the exit of a window's run, 'loops: N, over 16.7 ms: M'\n"
           "  --ranking-server URL\n"
           "                    the online ranking shared by every player, e.g.\n"
           "                    http://ranking.example:8080 (remembered for later launches;\n"
           "                    'off' goes back to this computer's board only)\n"
           "  --help            show this text and exit\n"
           "  --version         show the version and exit\n"
           "\n"
           "Keys:\n"
           "  Mouse, touch screen  left button or finger: touch (press, drag, release)\n"
           "  On the stage         Up/W held: climb (the up button)\n"
           "                       Down/S held: dive (the down button)\n"
           "                       (with the slider control they move the knob)\n"
           "                       P or Space: pause; Return: skip the conversation\n"
           "  Menus and dialogs    arrows, Tab, Shift+Tab: move the focus\n"
           "                       Return or Space: press the focused button\n"
           "  Escape, Backspace    back (Backspace deletes in a text field)\n"
           "  F11, Alt+Enter       fullscreen on or off (kept for the next launch)\n"
           "  Gamepad              D-pad or left stick: as the arrows (climb, dive,\n"
           "                       move the focus); A: press, skip the conversation;\n"
           "                       B: back; Start: pause (in menus: press);\n"
           "                       LB / RB: the previous / next button\n";
}

bool launchesFullscreen(const DesktopOptions& options, bool storedChoice) {
    if (options.fullscreen) return true;
    // A parsed --window has a width of at least kMinWindowSide, so a width above 0 means the flag
    // was given.
    if (options.windowWidth > 0) return false;
    return storedChoice;
}

std::string resolveResourcesDir(const std::string& flag, const std::string& exeDir,
                                const std::string& sourceDir) {
    if (!flag.empty()) return flag;
    // With an empty exeDir the candidates would become relative paths and be looked up from the
    // current directory.
    if (!exeDir.empty()) {
        const std::filesystem::path exe(exeDir);
        // A build tree keeps Resources/ beside the executable; an installed game
        // (<prefix>/bin/bellory) keeps its assets in <prefix>/share/bellory/.
        for (const std::filesystem::path& candidate :
             {exe / "Resources", exe / ".." / "share" / "bellory"}) {
            std::error_code ec;
            // The error_code form returns false instead of throwing when a path cannot be
            // examined, so the search moves on to the next candidate. lexically_normal works on
            // the text alone: "/usr/bin/../share/bellory" becomes "/usr/share/bellory".
            if (std::filesystem::is_directory(candidate, ec))
                return candidate.lexically_normal().string();
        }
    }
    // The last resort is returned as given, without a test that it exists.
    return sourceDir;
}

WindowSize defaultWindowSize(int usableWidth, int usableHeight) {
    if (usableWidth <= 0 || usableHeight <= 0) return {480, 720};
    // Height drives; the width follows the 2:3 design aspect.
    int height = std::min(960, usableHeight * 9 / 10);
    // The width limit expressed as a height. A usable area of 400 x 900 first allows 810, then 400
    // * 9 / 10 * 3 / 2 = 540, which gives a 360 x 540 window.
    height = std::min(height, usableWidth * 9 / 10 * 3 / 2);
    // The floor is 96, for a width of 64. It is applied after the screen limits, so on a tiny
    // screen it wins over them.
    height = std::max(height, kMinWindowSide * 3 / 2);
    // On 1366 x 768 the height is 691 here and drops to 690, for a width of 460. The floor of 96
    // is itself a multiple of 3, so rounding down cannot go below it.
    height -= height % 3;  // keeps the width a whole number
    return {height * 2 / 3, height};
}

}  // namespace desktop
