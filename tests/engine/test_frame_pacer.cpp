// The frame pacer against simulated displays: the game must advance 60 frames
// per second of real time whatever the present rate, and a stall must not be
// replayed at once.
#include <engine/core/FramePacer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace {

using engine::FramePacer;

// Presents at `hz` from t = startSec for `seconds`; returns the frames handed
// out at each present and checks the sleep hint on the way.
std::vector<int> presentAt(FramePacer& pacer, double hz, double startSec, double seconds) {
    std::vector<int> perPresent;
    const int presents = static_cast<int>(std::lround(seconds * hz));
    for (int i = 0; i <= presents; ++i) {
        const double now = startSec + i / hz;
        perPresent.push_back(pacer.advance(now));
        const double sleep = pacer.sleepHint(now);
        EXPECT_GE(sleep, 0.0) << "at t=" << now;
        EXPECT_LE(sleep, pacer.frameSec() + pacer.config().earlySec + 1e-9) << "at t=" << now;
    }
    return perPresent;
}

int sum(const std::vector<int>& v, std::size_t from = 0, std::size_t to = ~std::size_t{0}) {
    int total = 0;
    for (std::size_t i = from; i < v.size() && i < to; ++i) total += v[i];
    return total;
}

struct DisplayCase {
    double hz;
    int maxPerPresent;  // frames one present may run
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.hz << " Hz"; }

class FramePacerDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(FramePacerDisplay, AdvancesSixtyFramesPerSimulatedSecondWhateverTheRefreshRate) {
    const DisplayCase c = GetParam();
    FramePacer pacer;
    pacer.start(0.0);
    const std::vector<int> perPresent = presentAt(pacer, c.hz, 0.0, 10.0);

    const int total = sum(perPresent);
    EXPECT_NEAR(total, 600, 1) << c.hz << " Hz for 10 s: expected 600 frames, got " << total;

    // Every whole second on its own, too, so a fast start cannot hide a slow end.
    const std::size_t perSecond = static_cast<std::size_t>(std::lround(c.hz));
    for (int s = 0; s < 10; ++s) {
        const int frames = sum(perPresent, 1 + s * perSecond, 1 + (s + 1) * perSecond);
        EXPECT_NEAR(frames, 60, 1) << c.hz << " Hz, second " << s << ": got " << frames;
    }
    for (std::size_t i = 0; i < perPresent.size(); ++i) {
        ASSERT_LE(perPresent[i], c.maxPerPresent) << c.hz << " Hz, present " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FramePacerDisplay,
                         ::testing::Values(DisplayCase{144.0, 1}, DisplayCase{60.0, 1},
                                           DisplayCase{30.0, 2}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.hz)) + "Hz";
                         });

TEST(FramePacer, ThirtyHertzRunsTwoFramesOnEveryPresent) {
    FramePacer pacer;
    pacer.start(0.0);
    const std::vector<int> perPresent = presentAt(pacer, 30.0, 0.0, 2.0);
    for (std::size_t i = 1; i < perPresent.size(); ++i) {
        ASSERT_EQ(perPresent[i], 2) << "present " << i << ": expected 2, got " << perPresent[i];
    }
}

TEST(FramePacer, JitterAroundSixtyHertzStillRunsOneFramePerPresent) {
    // A vsynced 60 Hz display whose presents land up to 1 ms early or late:
    // without tolerance a present a hair early runs nothing and the next runs two.
    FramePacer pacer;
    pacer.start(0.0);
    const double jitterSec[] = {0.0009, -0.0009, 0.0004, -0.0006, 0.0, -0.0009, 0.0007};
    for (int i = 0; i < 600; ++i) {
        const double now = i / 60.0 + jitterSec[i % 7];
        const int frames = pacer.advance(now);
        ASSERT_EQ(frames, 1) << "present " << i << " at t=" << now << ": expected 1, got "
                             << frames;
    }
}

TEST(FramePacer, StallCatchesUpAtMostTheCapThenContinuesAtSixtyPerSecond) {
    FramePacer pacer;  // cap 4
    pacer.start(0.0);
    presentAt(pacer, 60.0, 0.0, 1.0);
    const std::uint64_t droppedBefore = pacer.framesDropped();

    // A 2 s stall: 120 frames came due.
    const int afterStall = pacer.advance(3.0);
    EXPECT_EQ(afterStall, pacer.config().maxCatchUp)
        << "expected the cap (" << pacer.config().maxCatchUp << "), got " << afterStall;
    EXPECT_NEAR(static_cast<double>(pacer.framesDropped() - droppedBefore), 116.0, 1.0);
    // The dropped frames are forgiven, not still owed: the next one is a frame away.
    EXPECT_GT(pacer.sleepHint(3.0), 0.0);

    const std::vector<int> perPresent = presentAt(pacer, 60.0, 3.0 + 1.0 / 60.0, 5.0);
    const int total = sum(perPresent);
    EXPECT_NEAR(total, 300, 1) << "5 s after the stall: expected 300 frames, got " << total;
    for (std::size_t i = 0; i < perPresent.size(); ++i) {
        ASSERT_EQ(perPresent[i], 1) << "present " << i << " after the stall";
    }
}

TEST(FramePacer, SleepHintCountsDownToTheNextFrameAndIsZeroWhenOverdue) {
    FramePacer pacer;
    pacer.start(10.0);
    EXPECT_DOUBLE_EQ(pacer.sleepHint(10.0), 0.0) << "frame 0 is due at start";
    ASSERT_EQ(pacer.advance(10.0), 1);
    EXPECT_NEAR(pacer.sleepHint(10.0), 1.0 / 60.0, 1e-9);
    EXPECT_NEAR(pacer.sleepHint(10.01), 1.0 / 60.0 - 0.01, 1e-9);
    EXPECT_DOUBLE_EQ(pacer.sleepHint(10.05), 0.0) << "two frames overdue";

    // A loop that sleeps as told wakes to exactly one frame.
    double now = 10.0;
    for (int i = 0; i < 120; ++i) {
        now += pacer.sleepHint(now);
        ASSERT_EQ(pacer.advance(now), 1) << "wake " << i << " at t=" << now;
    }
}

TEST(FramePacer, StartsOnFirstAdvanceAndRestartsWhenTheClockStepsBack) {
    FramePacer pacer;
    EXPECT_FALSE(pacer.isStarted());
    EXPECT_DOUBLE_EQ(pacer.sleepHint(5.0), 0.0);
    EXPECT_EQ(pacer.advance(5.0), 1) << "the first frame runs at once";
    EXPECT_EQ(pacer.advance(5.5), pacer.config().maxCatchUp);

    // Going back 4 s must not freeze the game for 4 s.
    EXPECT_EQ(pacer.advance(1.5), 1);
    const std::vector<int> perPresent = presentAt(pacer, 60.0, 1.5 + 1.0 / 60.0, 1.0);
    EXPECT_NEAR(sum(perPresent), 60, 1);
}

TEST(FramePacer, ConfigOutOfRangeFallsBackToWorkingValues) {
    FramePacer::Config config;
    config.frameSec = 0.0;
    config.maxCatchUp = 0;
    config.earlySec = 1.0;
    FramePacer pacer(config);
    EXPECT_DOUBLE_EQ(pacer.frameSec(), 1.0 / 60.0);
    EXPECT_EQ(pacer.config().maxCatchUp, 1);
    EXPECT_LT(pacer.config().earlySec, pacer.frameSec() / 2);
    pacer.start(0.0);
    EXPECT_EQ(pacer.advance(1.0), 1);
}

}  // namespace
