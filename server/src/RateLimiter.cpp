/*
 * Token buckets, one per key, refilled in proportion to the time passed: take() spends a token or
 * answers how many seconds to wait. The map holds the buckets and the list their keys, latest used
 * first; both change together under one mutex, so a new key can push out the longest unused one.
 */
#include <rankd/RateLimiter.h>

#include <algorithm>
#include <cmath>

namespace rankd {

RateLimiter::RateLimiter(int perPeriod, std::chrono::seconds period, std::size_t maxKeys)
    : perPeriod_(std::max(perPeriod, 0)),
      perSecond_(period.count() > 0
                     ? static_cast<double>(perPeriod_) / static_cast<double>(period.count())
                     : 0.0),
      maxKeys_(std::max<std::size_t>(maxKeys, 1)) {}

int RateLimiter::take(const std::string& key, Clock::time_point now) {
    // A limit of zero or less means no limit, since 0 tells the caller to go ahead.
    if (perPeriod_ == 0) return 0;
    const std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxKeys_) {
            buckets_.erase(order_.back());
            order_.pop_back();
        }
        order_.push_front(key);
        it = buckets_.emplace(key, Bucket{static_cast<double>(perPeriod_), now, order_.begin()})
                 .first;
    } else {
        order_.splice(order_.begin(), order_, it->second.order);
    }
    Bucket& bucket = it->second;
    // A clock that steps back (it should not) refills nothing rather than draining.
    const double elapsedSec =
        std::max(0.0, std::chrono::duration<double>(now - bucket.last).count());
    bucket.tokens =
        std::min(static_cast<double>(perPeriod_), bucket.tokens + elapsedSec * perSecond_);
    bucket.last = now;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0;
    }
    if (perSecond_ <= 0) return 3600;
    // At 30 per 60 s, 0.2 tokens left means ceil(0.8 / 0.5) = 2 s.
    return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / perSecond_)));
}

std::size_t RateLimiter::size() const {
    const std::lock_guard lock(mutex_);
    return buckets_.size();
}

}  // namespace rankd
