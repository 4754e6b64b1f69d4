// RateLimiter: a token bucket per key (a client address, a player), in memory.
// Each bucket holds up to `perPeriod` requests and refills at perPeriod / period,
// so a client may burst up to the limit and then goes at the steady rate.
//
// Bounded: past maxKeys buckets the least recently used one is dropped. A dropped
// bucket starts full again, which only ever favours the client it belonged to.
// The caller hands in the time, so tests step it.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rankd {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // perPeriod 0 lets everything through.
    RateLimiter(int perPeriod, std::chrono::seconds period, std::size_t maxKeys = 100'000);

    // Takes one request from key's bucket at `now`: 0 when it may go ahead, else the
    // whole seconds until it may (at least 1), for Retry-After.
    int take(const std::string& key, Clock::time_point now);

    bool enabled() const { return perPeriod_ > 0; }
    std::size_t size() const;

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point last;
        std::list<std::string>::iterator order;
    };

    const int perPeriod_;
    const double perSecond_;
    const std::size_t maxKeys_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    // Most recently used first.
    std::list<std::string> order_;
};

}  // namespace rankd
