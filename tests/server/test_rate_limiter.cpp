// The token buckets behind the rate limits, stepped by hand.
#include <rankd/RateLimiter.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using rankd::RateLimiter;

TEST(RateLimiter, BurstsToTheLimitThenRefillsAtTheSteadyRate) {
    RateLimiter limiter(6, 1min);  // one back every 10 s
    const auto t0 = RateLimiter::Clock::time_point{} + 1h;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(limiter.take("a", t0), 0) << i;
    EXPECT_EQ(limiter.take("a", t0), 10);
    EXPECT_EQ(limiter.take("a", t0 + 4s), 6) << "refused requests cost nothing";
    EXPECT_EQ(limiter.take("a", t0 + 10s), 0);
    EXPECT_EQ(limiter.take("a", t0 + 10s), 10);
    EXPECT_EQ(limiter.take("b", t0), 0) << "each key has its own bucket";
    // Idle far longer than a period: full again, never past the limit.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(limiter.take("a", t0 + 24h), 0) << i;
    EXPECT_GT(limiter.take("a", t0 + 24h), 0);
    // A clock that goes back refills nothing.
    EXPECT_GT(limiter.take("a", t0), 0);
}

TEST(RateLimiter, KeepsAtMostMaxKeysDroppingTheLeastRecentlyUsed) {
    RateLimiter limiter(1, 1h, 3);
    const auto t0 = RateLimiter::Clock::time_point{} + 1h;
    for (const char* key : {"a", "b", "c"}) EXPECT_EQ(limiter.take(key, t0), 0);
    EXPECT_GT(limiter.take("a", t0), 0) << "a is now the most recent";
    EXPECT_EQ(limiter.take("d", t0), 0);  // drops b
    EXPECT_EQ(limiter.size(), 3u);
    EXPECT_GT(limiter.take("a", t0), 0) << "a was kept";
    EXPECT_GT(limiter.take("c", t0), 0) << "c was kept";
    EXPECT_EQ(limiter.take("b", t0), 0) << "b was dropped and starts full";
    EXPECT_EQ(limiter.size(), 3u);
}

TEST(RateLimiter, ZeroTurnsItOff) {
    RateLimiter limiter(0, 1min);
    EXPECT_FALSE(limiter.enabled());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(limiter.take("a", RateLimiter::Clock::time_point{}), 0);
    EXPECT_EQ(limiter.size(), 0u);
}

}  // namespace
