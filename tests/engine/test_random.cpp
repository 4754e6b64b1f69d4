// The game's random source: lrand48's sequence, seeded and unseeded, scripted
// draws that leave the sequence where it was, and a reset to a fresh process.
#include <engine/base/Random.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using engine::Random;

TEST(GameRandom, FollowsTheCLibrarysLrand48UnseededAndSeeded) {
    // The C library's own generator is the reference; the game never calls it.
    // Unseeded, the game starts where the BSD-derived C libraries of phones start
    // (glibc starts from 0 instead), set here with seed48.
    Random::reset();
    unsigned short unseeded[3] = {0x330E, 0xABCD, 0x1234};
    seed48(unseeded);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(Random::next(), lrand48()) << "unseeded draw " << i;
    for (long seed : {0L, 1L, 42L, -7L, 0x7fffffffL, 123456789012L}) {
        Random::seed(seed);
        srand48(seed);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(Random::next(), lrand48()) << "seed " << seed;
    }
}

TEST(GameRandom, ScriptedDrawsComeFirstAndDoNotMoveTheSequence) {
    Random::seed(5);
    const long first = Random::next(), second = Random::next();
    Random::seed(5);
    Random::script({7, 0, 99});
    EXPECT_EQ(Random::scriptedLeft(), 3u);
    EXPECT_EQ(Random::next(), 7);
    EXPECT_EQ(Random::next(), 0);
    EXPECT_EQ(Random::next(), 99);
    EXPECT_EQ(Random::next(), first) << "the generator's own draws resume where they were";
    EXPECT_EQ(Random::next(), second);
    EXPECT_EQ(Random::drawCount(), 5u);
}

TEST(GameRandom, ResetIsAFreshProcessAndSeedDropsTheScript) {
    Random::reset();
    const long fresh = Random::next();
    Random::seed(3);
    Random::script({1, 2});
    Random::next();
    Random::reset();
    EXPECT_EQ(Random::drawCount(), 0u);
    EXPECT_EQ(Random::scriptedLeft(), 0u);
    EXPECT_EQ(Random::next(), fresh);
    Random::script({4});
    Random::seed(3);
    EXPECT_EQ(Random::scriptedLeft(), 0u) << "a new seed starts a new run";
}

}  // namespace
