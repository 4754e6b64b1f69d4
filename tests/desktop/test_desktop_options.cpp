// The bellory command line: what each argument list parses to, or the error it
// gives; and the hook through which the executable applies the options the game
// must know (--manta, --control) between the game's start-up and the first screen.
#include "DesktopHost.h"
#include "DesktopOptions.h"
#include "ScreenRegistry.h"

#include <engine/base/Log.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/scene/Scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using desktop::DesktopCommand;
using desktop::DesktopOptions;
using desktop::parseCommandLine;
using engine::LanguageType;

// Writes an argument list for failure messages, with spaces only between the words: {"--lang",
// "ja"} gives "[--lang ja]" and an empty list gives "[]".
std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
    return "[" + out + "]";
}

// One accepted command line. The expected options are compared only when the command is Run, so
// the Help and Version cases leave them at their defaults.
struct GoodCase {
    std::vector<std::string> args;
    DesktopCommand command;
    DesktopOptions expected;
};

// Starts from default options and changes only what the edit sets, so a case also checks that
// flags it does not name leave their options alone. The parameter is a plain function pointer, so
// the lambdas passed in cannot capture anything.
DesktopOptions with(void (*edit)(DesktopOptions&)) {
    DesktopOptions o;
    edit(o);
    return o;
}

TEST(DesktopOptions, ArgumentListsParseToTheirOptions) {
    // The cases mix the two ways to give a value, "--flag value" and "--flag=value", and both must
    // lead to the same options.
    const GoodCase cases[] = {
        {{}, DesktopCommand::Run, {}},
        {{"--headless", "--frames", "30", "--data-dir", "/tmp/x"},
         DesktopCommand::Run,
         with([](DesktopOptions& o) {
             o.headless = true;
             o.frames = 30;
             o.dataDir = "/tmp/x";
         })},
        {{"--lang=ja", "--window", "480x720", "--fullscreen", "--disable-sound", "--scene", "demo",
          "--resources", "R"},
         DesktopCommand::Run,
         with([](DesktopOptions& o) {
             o.language = LanguageType::JAPANESE;
             o.windowWidth = 480;
             o.windowHeight = 720;
             o.fullscreen = true;
             o.disableSound = true;
             o.scene = "demo";
             o.resourcesDir = "R";
         })},
        // A repeated flag keeps its last value.
        {{"--lang", "ja", "--lang", "en"}, DesktopCommand::Run, with([](DesktopOptions& o) {
             o.language = LanguageType::ENGLISH;
         })},
        // A windowed run may stop after N frames too; either x works.
        {{"--frames=5", "--window=1080X1920"}, DesktopCommand::Run, with([](DesktopOptions& o) {
             o.frames = 5;
             o.windowWidth = 1080;
             o.windowHeight = 1920;
         })},
        // A screen opened directly with the run's manta and controls.
        {{"--scene", "stage", "--manta", "mantax", "--control", "slider"},
         DesktopCommand::Run,
         with([](DesktopOptions& o) {
             o.scene = "stage";
             o.manta = "mantax";
             o.controlType = desktop::kControlSlider;
         })},
        {{"--control=slider", "--control=buttons", "--manta=manta"},
         DesktopCommand::Run,
         with([](DesktopOptions& o) {
             o.controlType = desktop::kControlButtons;
             o.manta = "manta";
         })},
        {{"--timings", "--frames", "5"}, DesktopCommand::Run, with([](DesktopOptions& o) {
             o.timings = true;
             o.frames = 5;
         })},
        {{"--ranking-server", "http://127.0.0.1:8080"},
         DesktopCommand::Run,
         with([](DesktopOptions& o) { o.rankingServer = "http://127.0.0.1:8080"; })},
        {{"--ranking-server=https://ranking.example", "--ranking-server=off"},
         DesktopCommand::Run,
         with([](DesktopOptions& o) { o.rankingServer = "off"; })},
        // Help and version win over whatever follows.
        {{"--help", "--nope"}, DesktopCommand::Help, {}},
        {{"-h"}, DesktopCommand::Help, {}},
        {{"--version", "--frames", "x"}, DesktopCommand::Version, {}},
    };
    for (const GoodCase& c : cases) {
        const auto parsed = parseCommandLine(c.args);
        // Adds the argument list to any failure reported in the rest of this pass, which the plain
        // field comparisons below would not show.
        SCOPED_TRACE(joined(c.args));
        // Fatal, because the options mean nothing once the command is wrong. The parser's own
        // error text is printed to tell why.
        ASSERT_EQ(parsed.command, c.command) << "error: " << parsed.error;
        if (c.command != DesktopCommand::Run) continue;
        const DesktopOptions& got = parsed.options;
        const DesktopOptions& want = c.expected;
        // Compared field by field, so a failure names the option that differs. A new option needs
        // its own line here, or the table will pass without checking it.
        EXPECT_EQ(got.resourcesDir, want.resourcesDir);
        EXPECT_EQ(got.dataDir, want.dataDir);
        EXPECT_EQ(got.language, want.language);
        EXPECT_EQ(got.windowWidth, want.windowWidth);
        EXPECT_EQ(got.windowHeight, want.windowHeight);
        EXPECT_EQ(got.fullscreen, want.fullscreen);
        EXPECT_EQ(got.headless, want.headless);
        EXPECT_EQ(got.frames, want.frames);
        EXPECT_EQ(got.disableSound, want.disableSound);
        EXPECT_EQ(got.scene, want.scene);
        EXPECT_EQ(got.manta, want.manta);
        EXPECT_EQ(got.controlType, want.controlType);
        EXPECT_EQ(got.timings, want.timings);
        EXPECT_EQ(got.rankingServer, want.rankingServer);
    }
}

// One rejected command line and a piece of the message it must give. The piece may be shorter than
// the message, as with the --window cases that leave out the end.
struct BadCase {
    std::vector<std::string> args;
    const char* errorContains;
};

TEST(DesktopOptions, BadArgumentListsGiveAClearError) {
    // Parsing goes from left to right and the first problem decides: "--nope --help" is an error,
    // while "--help --nope" in the table of good cases gives the help. A following word that is a
    // flag counts as a missing value, but "-5" and "-480x720" are taken as values and then refused
    // for their content. Letter case matters for "Off", though not for the x in a window size.
    const BadCase cases[] = {
        {{"--nope"}, "unknown option '--nope'"},
        {{"--nope", "--help"}, "unknown option '--nope'"},
        {{"demo"}, "unexpected argument 'demo'"},
        {{"--fullscreen=yes"}, "'--fullscreen' takes no value"},
        {{"--timings=1"}, "'--timings' takes no value"},
        // Missing values, also when the next word is another flag.
        {{"--data-dir"}, "'--data-dir' needs a value"},
        {{"--data-dir", "--headless", "--frames", "3"}, "'--data-dir' needs a value"},
        {{"--resources="}, "'--resources' needs a value"},
        {{"--scene"}, "'--scene' needs a value"},
        {{"--lang", "fr"}, "--lang must be 'ja' or 'en', not 'fr'"},
        {{"--lang", "ja_JP"}, "--lang must be 'ja' or 'en'"},
        {{"--window", "480"}, "--window takes WIDTHxHEIGHT"},
        {{"--window", "480x"}, "--window takes WIDTHxHEIGHT"},
        {{"--window", "x720"}, "--window takes WIDTHxHEIGHT"},
        {{"--window", "0x720"}, "--window takes WIDTHxHEIGHT"},
        {{"--window", "-480x720"}, "--window takes WIDTHxHEIGHT"},
        {{"--window", "480x720x3"}, "--window takes WIDTHxHEIGHT"},
        {{"--window", "wide x tall"}, "--window takes WIDTHxHEIGHT"},
        {{"--window", "480x99999"}, "--window takes WIDTHxHEIGHT"},
        {{"--headless", "--frames", "ten"}, "--frames takes a whole number"},
        {{"--headless", "--frames", "0"}, "--frames takes a whole number"},
        {{"--headless", "--frames", "-5"}, "--frames takes a whole number"},
        {{"--headless", "--frames", "3.5"}, "--frames takes a whole number"},
        {{"--headless", "--frames"}, "'--frames' needs a value"},
        {{"--headless"}, "--headless needs --frames"},
        {{"--manta"}, "'--manta' needs a value"},
        {{"--manta", "--scene", "stage"}, "'--manta' needs a value"},
        {{"--control", "slide"}, "--control must be 'buttons' or 'slider', not 'slide'"},
        {{"--control", "1"}, "--control must be 'buttons' or 'slider'"},
        {{"--control="}, "'--control' needs a value"},
        {{"--ranking-server"}, "'--ranking-server' needs a value"},
        {{"--ranking-server", "ranking.example:8080"},
         "--ranking-server takes http://HOST:PORT (or https://), or 'off', not "
         "'ranking.example:8080'"},
        {{"--ranking-server", "http://host:99999"}, "--ranking-server takes http://HOST:PORT"},
        {{"--ranking-server", "Off"}, "--ranking-server takes http://HOST:PORT"},
    };
    for (const BadCase& c : cases) {
        const auto parsed = parseCommandLine(c.args);
        // Not fatal, so one run reports every list that parses when it should not.
        EXPECT_EQ(parsed.command, DesktopCommand::Error) << joined(c.args) << " parsed";
        // An empty or different message fails here too, since the search then finds nothing. The
        // output gives both the expected piece and the message received.
        EXPECT_NE(parsed.error.find(c.errorContains), std::string::npos)
            << joined(c.args) << ": expected an error containing \"" << c.errorContains
            << "\", got \"" << parsed.error << "\"";
    }
}

// Looks for each flag together with its placeholder or choices, so a change to either in the help
// text must be repeated in this list.
TEST(DesktopOptions, HelpTextListsEveryFlag) {
    const std::string help = desktop::helpText();
    for (const char* flag :
         {"--resources DIR", "--data-dir DIR", "--lang ja|en", "--window WxH", "--fullscreen",
          "--headless", "--frames N", "--disable-sound", "--scene NAME", "--manta ID",
          "--control buttons|slider", "--timings", "--ranking-server URL", "--help", "--version"}) {
        EXPECT_NE(help.find(flag), std::string::npos) << "help lacks " << flag;
    }
}

TEST(DesktopOptions, ResourcesComeFromTheFlagThenBesideTheExecutableThenTheSourceTree) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folders.
    const std::filesystem::path exeDir =
        std::filesystem::temp_directory_path() / ("bellory-exe-" + std::to_string(::getpid()));
    std::filesystem::create_directories(exeDir);
    // The test creates neither this folder nor "/mine", so both must be returned as given, without
    // a check that they exist.
    const std::string source = "/src/Resources";

    // Asked before the folder is made, to reach the last choice. The same call gives another
    // answer once Resources/ exists, so the order of these steps matters.
    EXPECT_EQ(desktop::resolveResourcesDir("", exeDir.string(), source), source)
        << "no Resources/ beside the executable yet";
    std::filesystem::create_directories(exeDir / "Resources");
    EXPECT_EQ(desktop::resolveResourcesDir("", exeDir.string(), source),
              (exeDir / "Resources").string());
    // The flag wins even now that a Resources/ folder stands beside the executable.
    EXPECT_EQ(desktop::resolveResourcesDir("/mine", exeDir.string(), source), "/mine");
    std::filesystem::remove_all(exeDir);
}

// Walks through the choices from last to first by adding one folder at a time: the source tree
// with nothing installed, then share/bellory, then a Resources/ folder inside bin.
TEST(DesktopOptions, InstalledGameFindsItsAssetsInShareBesideBin) {
    const std::filesystem::path prefix =
        std::filesystem::temp_directory_path() / ("bellory-prefix-" + std::to_string(::getpid()));
    const std::filesystem::path bin = prefix / "bin";
    // A sibling of bin, so it has to be found by going up one level from the executable's folder.
    const std::filesystem::path share = prefix / "share" / "bellory";
    std::filesystem::create_directories(bin);
    const std::string source = "/src/Resources";

    // The bin folder exists but holds no assets, and share/bellory is still absent, so only the
    // source tree is left.
    EXPECT_EQ(desktop::resolveResourcesDir("", bin.string(), source), source)
        << "no share/bellory/ installed yet";
    std::filesystem::create_directories(share);
    // Named without the "bin/..": the start-up log shows where the assets really are.
    EXPECT_EQ(desktop::resolveResourcesDir("", bin.string(), source), share.string());
    EXPECT_EQ(desktop::resolveResourcesDir("/mine", bin.string(), source), "/mine");
    // A Resources/ beside the executable (a build tree) comes before the installed folder.
    std::filesystem::create_directories(bin / "Resources");
    // All the candidates exist at this point, so the answer shows their order and not just which
    // of them is present.
    EXPECT_EQ(desktop::resolveResourcesDir("", bin.string(), source), (bin / "Resources").string());
    std::filesystem::remove_all(prefix);
}

// The window takes 90 % of the usable screen, is never larger than 640x960 in these cases, and
// keeps a width to height of exactly 2:3.
TEST(DesktopOptions, DefaultWindowKeepsTheDesignAspectAndFitsTheScreen) {
    struct Case {
        int usableW, usableH;
        desktop::WindowSize expected;
    };
    // For 1920x1040, 90 % of the height is 936 and two thirds of that is 624. For 1366x728 the
    // height would be 655.2, and 654 is the nearest lower value that gives a whole width, 436. For
    // 800x1280 the 1152 available is cut to 960. For 400x2000 the width of 360 decides, which
    // gives a height of 540.
    const Case cases[] = {
        {0, 0, {480, 720}},        // screen unknown
        {1920, 1040, {624, 936}},  // a desktop monitor: 90 % of the height
        {1366, 728, {436, 654}},   // a small laptop
        {800, 1280, {640, 960}},   // tall enough for the design size itself
        {400, 2000, {360, 540}},   // narrow: the width limits
    };
    for (const Case& c : cases) {
        const desktop::WindowSize got = desktop::defaultWindowSize(c.usableW, c.usableH);
        EXPECT_EQ(got, c.expected)
            << c.usableW << "x" << c.usableH << ": expected " << c.expected.width << "x"
            << c.expected.height << ", got " << got.width << "x" << got.height;
        // Multiplied crosswise so that the check is exact in whole numbers: 624 * 3 and 936 * 2
        // are both 1872. A size rounded in only one direction would fail.
        EXPECT_EQ(got.width * 3, got.height * 2) << "2:3 aspect";
    }
}

// ---- Options applied before the first screen ----------------------------------------------

// Records the order in which the start-up, the hook and the screen happen.
class OrderDelegate final : public engine::Application {
public:
    // Keeps a reference to the caller's list, which must therefore outlive the delegate. The hook
    // and the screen's builder write to the same list, and that gives one common order.
    explicit OrderDelegate(std::vector<std::string>& order) : order_(order) {}
    bool applicationDidFinishLaunching() override {
        order_.push_back("start-up");
        // Start-up puts up an empty scene of its own, which is separate from the registered
        // "probe" screen that the host opens later.
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    std::vector<std::string>& order_;
};

// An empty answer from the hook lets the run go on. Any other text ends it with exit code 2, is
// kept as the usage error, and leaves the screen unbuilt and no frame run.
TEST(DesktopOptions, TheGameOptionsHookRunsAfterStartUpAndItsRefusalIsAUsageError) {
    struct Case {
        const char* refusal;  // what the hook answers
        int expectedRc;
        std::vector<std::string> expectedOrder;
    };
    // In the second case the order stops at "hook": start-up has already happened by then, but the
    // screen's builder is never called.
    const Case cases[] = {
        {"", 0, {"start-up", "hook", "screen"}},
        {"unknown manta 'x' (mantas: manta, mantax)", 2, {"start-up", "hook"}},
    };
    for (const Case& c : cases) {
        std::string dataDir =
            (std::filesystem::temp_directory_path() / "bellory-hook-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer, and
        // afterwards dataDir holds the real name.
        ASSERT_NE(mkdtemp(dataDir.data()), nullptr);
        std::vector<std::string> order;
        desktop::ScreenRegistry screens;
        // The builder runs only when the host opens the screen, so its entry in the list marks
        // that moment and not the registration.
        screens.add("probe", "records that it was built", [&order] {
            order.push_back("screen");
            return engine::Scene::create();
        });
        DesktopOptions options;
        // A headless run needs a frame count to end. Two frames are enough to tell a run that went
        // on from one that was refused.
        options.headless = true;
        options.frames = 2;
        options.dataDir = dataDir;
        options.scene = "probe";
        OrderDelegate game(order);
        {
            // The inner block destroys the host before the order is compared and before its data
            // folder is deleted.
            desktop::DesktopHost host(options, screens, dataDir);
            // Has to be set before run(), which is what calls it. It captures the list and the
            // case by reference, and both outlive the host.
            host.setBeforeFirstScreen([&order, &c] {
                order.push_back("hook");
                return std::string(c.refusal);
            });
            EXPECT_EQ(host.run(game), c.expectedRc) << c.refusal;
            EXPECT_EQ(host.usageError(), c.refusal);
            // No frame at all may run after a refusal, while an accepted run does exactly the two
            // asked for.
            EXPECT_EQ(host.framesRun(), c.expectedRc == 0 ? 2u : 0u) << c.refusal;
        }
        EXPECT_EQ(order, c.expectedOrder) << c.refusal;
        std::error_code ec;
        // With an error_code the removal reports a failure instead of throwing, so a leftover
        // folder cannot fail the test.
        std::filesystem::remove_all(dataDir, ec);
    }
}

TEST(DesktopOptions, TheRankingServerIsRememberedForLaterLaunchesAndOffForgetsIt) {
    // One data folder serves all the launches, so what one of them stores is there for the next to
    // find.
    std::string dataDir =
        (std::filesystem::temp_directory_path() / "bellory-server-XXXXXX").string();
    ASSERT_NE(mkdtemp(dataDir.data()), nullptr);
    // Nothing listens there: the start's flush fails at once and the score-less run goes on.
    const std::string url = "http://127.0.0.1:9";
    // The flag's value, where empty stands for a launch without the flag, and whether that launch
    // should have an online board.
    struct Launch {
        std::string flag;
        bool online;
    };
    // The first launch gives the address and the second, without a flag, still uses it. The third
    // says "off", and the fourth, again without a flag, stays offline because the address was
    // forgotten. Each launch depends on the one before, so the order cannot be changed.
    const Launch launches[] = {{url, true}, {"", true}, {"off", false}, {"", false}};
    std::vector<std::string> lines;
    // The sink holds a reference to lines, so it is removed by its number before the list goes out
    // of scope.
    const int sink = engine::addLogSink([&lines](std::string_view l) { lines.emplace_back(l); });
    for (const Launch& launch : launches) {
        // Without this, the line logged by an earlier launch would make a later offline one look
        // online.
        lines.clear();
        desktop::ScreenRegistry screens;
        screens.add("probe", "an empty screen", [] { return engine::Scene::create(); });
        DesktopOptions options;
        options.headless = true;
        options.frames = 2;
        options.dataDir = dataDir;
        options.scene = "probe";
        options.rankingServer = launch.flag;
        // Needed only to construct the delegate; the order is not checked in this test.
        std::vector<std::string> order;
        OrderDelegate game(order);
        desktop::DesktopHost host(options, screens, dataDir);
        EXPECT_EQ(host.run(game), 0);
        // The start-up log is the evidence used here. The search includes the address, so the
        // second launch must have remembered that very URL and not merely that a server was set.
        const bool online = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("Ranking: online board at " + url) != std::string::npos;
        });
        EXPECT_EQ(online, launch.online) << "launch with '" << launch.flag << "'";
    }
    engine::removeLogSink(sink);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

}  // namespace
