// `bellory --timings`: the process start read from /proc/self/stat, the steps a
// run marks and prints with its first frame, and the loop summary's count.
#include "DesktopHost.h"
#include "ScreenRegistry.h"
#include "StartupTimings.h"

#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/scene/Scene.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using desktop::StartupTimings;

// The parser is tried on plain strings here, so its counting is checked without depending on the
// stat line of the running process.
TEST(StartupTimings, TheStartTicksAreField22OfTheStatLine) {
    // Fields 3..21 filled with their own numbers, then the start time 4242 and more.
    std::string tail = " S";
    // Each filler is its own field number, so a parser that counts one field short returns 21, and
    // one that counts too far returns 23 in the first two cases, instead of 4242.
    for (int field = 4; field <= 21; ++field) tail += " " + std::to_string(field);
    struct Case {
        std::string line;
        std::optional<std::uint64_t> expected;
    };
    // A value must be a whole unsigned number to count. "42x2" may not be read as 42, and "-1" may
    // not wrap round to a huge tick count. The third case ends right after the start time, so the
    // parser may not demand a field behind it.
    const Case cases[] = {
        {"1234 (bellory)" + tail + " 4242 23 24\n", 4242},
        // The command name may hold spaces and parentheses: counting starts after its last ')'.
        {"1234 (a) b (c) d)" + tail + " 4242 23", 4242},
        {"1234 (bellory)" + tail + " 4242", 4242},
        {"1234 (bellory)" + tail, std::nullopt},  // cut short before the start time
        {"1234 (bellory)" + tail + " 42x2 23", std::nullopt},
        {"1234 (bellory)" + tail + " -1 23", std::nullopt},
        {"no parenthesis at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartupTimings::parseStartTicks(c.line), c.expected) << "line: " << c.line;
    }
}

TEST(StartupTimings, TheKernelsProcessStartIsReadAndComesBeforeMain) {
    const StartupTimings timings;
    // The source is named so that a start time taken from somewhere else would fail here, even if
    // the elapsed time still came out positive.
    EXPECT_STREQ(timings.startSource(), "/proc/self/stat");
    // This test process started before the object was made; 10 ms ticks round down.
    EXPECT_GT(timings.elapsedMs(), 0.0);
}

TEST(StartupTimings, OnlyLoopTurnsOverTheFrameBudgetCountAsSlow) {
    StartupTimings timings;
    // The budget itself is not slow, because the comparison is strict: 1.0, 16.0 and
    // kFrameBudgetMs pass, while 16.8 and 40.0 are over, which gives 2 of 5.
    for (double ms : {1.0, 16.0, StartupTimings::kFrameBudgetMs, 16.8, 40.0}) timings.addLoop(ms);
    EXPECT_EQ(timings.loops(), 5u);
    EXPECT_EQ(timings.slowLoops(), 2u);
    EXPECT_EQ(timings.loopSummary(), "loops: 5, over 16.7 ms: 2");
    // Turn numbers count the addLoop calls from 1, so 40.0, added last, is turn 5.
    EXPECT_EQ(timings.slowestLoopSummary(),
              "slowest loops: 40.0 ms (turn 5), 16.8 ms (turn 4), 16.7 ms (turn 3), 16.0 ms "
              "(turn 2), 1.0 ms (turn 1)");
    EXPECT_EQ(timings.slowLoopsByStretch(), "slow loops by turn: 1-600: 2");
}

TEST(StartupTimings, SlowTurnsAreCountedByTheStretchOfTurnsTheyFallIn) {
    StartupTimings timings;
    EXPECT_EQ(timings.slowLoopsByStretch(), "slow loops by turn: none");
    const std::uint64_t n = StartupTimings::kLoopStretch;
    // The slow turns sit on the edges of the stretches. With n = 600 they are turn 600, the last
    // of the first stretch, and turns 1201 and 1800, the first and last of the third. The stretch
    // 601-1200 has none and is left out of the line.
    for (std::uint64_t turn = 1; turn <= 3 * n; ++turn)
        timings.addLoop(turn == n || turn == 2 * n + 1 || turn == 3 * n ? 30.0 : 5.0);
    EXPECT_EQ(timings.slowLoopsByStretch(), "slow loops by turn: 1-600: 1, 1201-1800: 2");
}

TEST(StartupTimings, TheSlowestTurnsAreKeptSlowestFirstAndTheFirstOfEqualOnesStays) {
    StartupTimings timings;
    EXPECT_EQ(timings.slowestLoopSummary(), "slowest loops: none");
    // Five turns are kept out of nine. When the 20.0 of turn 8 arrives the list holds 40, 30, 25,
    // 20 and 20, so it ties with the last entry and does not push it out.
    for (double ms : {20.0, 5.0, 30.0, 20.0, 25.0, 3.0, 40.0, 20.0, 1.0}) timings.addLoop(ms);
    EXPECT_EQ(timings.slowestLoopSummary(),
              "slowest loops: 40.0 ms (turn 7), 30.0 ms (turn 3), 25.0 ms (turn 5), 20.0 ms "
              "(turn 1), 20.0 ms (turn 4)");
}

class FirstSceneDelegate final : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST(StartupTimings, ARunMarksItsStepsInOrderAndPrintsTheFirstFrameOnce) {
    // mkdtemp writes the final name over the six X's in place, so it needs the string's own
    // writable buffer.
    std::string dataDir =
        (std::filesystem::temp_directory_path() / "bellory-timings-XXXXXX").string();
    ASSERT_NE(mkdtemp(dataDir.data()), nullptr);
    desktop::ScreenRegistry screens;
    screens.add("probe", "an empty screen", [] { return engine::Scene::create(); });
    desktop::DesktopOptions options;
    options.headless = true;
    options.frames = 3;
    options.dataDir = dataDir;
    options.scene = "probe";
    options.timings = true;
    StartupTimings timings;
    FirstSceneDelegate game;
    {
        // The host lives in an inner scope so that it is gone before the report is read and the
        // data directory removed. The timings and the game are declared outside because the host
        // is handed references to them and they must outlive it.
        desktop::DesktopHost host(options, screens, dataDir);
        host.setTimings(&timings);
        ASSERT_EQ(host.run(game), 0);
    }
    ASSERT_TRUE(timings.firstFrameMarked());
    const std::string report = timings.report();
    std::size_t at = 0;
    // Each search starts where the last match was found, so the labels must come in this order. A
    // missing label leaves the offset alone and the later ones are still looked for. The colon in
    // the last label keeps it from matching the headless line before it.
    for (const char* step :
         {"main() entered", "SDL init", "files, settings, sound", "game data, first scene",
          "screen 'probe'", "first frame (headless: not drawn)", "first frame: "}) {
        const std::size_t found = report.find(step, at);
        EXPECT_NE(found, std::string::npos)
            << "expected '" << step << "' after offset " << at << " in:\n"
            << report;
        if (found != std::string::npos) at = found;
    }
    // Three frames ran, one first frame: its line is there once.
    EXPECT_EQ(report.find("first frame (headless"), report.rfind("first frame (headless"));
    // Headless runs have no window loop to summarise.
    EXPECT_EQ(timings.loops(), 0u);
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, so leftovers in the
    // temp directory do not fail the test.
    std::filesystem::remove_all(dataDir, ec);
}

}  // namespace
