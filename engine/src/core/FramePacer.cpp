#include <engine/core/FramePacer.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

FramePacer::Config sanitized(FramePacer::Config config) {
    const FramePacer::Config defaults;
    if (!(config.frameSec > 0.0) || !std::isfinite(config.frameSec)) {
        config.frameSec = defaults.frameSec;
    }
    config.maxCatchUp = std::max(config.maxCatchUp, 1);
    // At half a frame or more, "early" would hand out a frame per present at
    // twice the game's rate on a fast display.
    if (!(config.earlySec >= 0.0)) config.earlySec = 0.0;
    config.earlySec = std::min(config.earlySec, config.frameSec * 0.45);
    return config;
}

}  // namespace

FramePacer::FramePacer() : FramePacer(Config{}) {}

FramePacer::FramePacer(const Config& config) : config_(sanitized(config)) {}

void FramePacer::start(double nowSec) {
    started_ = true;
    originSec_ = nowSec;
    nextIndex_ = 0;
    lastNowSec_ = nowSec;
}

double FramePacer::nextDueSec() const {
    // From the origin rather than summed frame by frame, so hours of play do not drift.
    return originSec_ + static_cast<double>(nextIndex_) * config_.frameSec;
}

int FramePacer::advance(double nowSec) {
    if (!std::isfinite(nowSec)) return 0;
    if (!started_ || nowSec < lastNowSec_) start(nowSec);
    lastNowSec_ = nowSec;

    const double lateSec = nowSec - nextDueSec() + config_.earlySec;
    if (!(lateSec >= 0.0)) return 0;

    // Doubles, because a stall of hours is more frames than an int holds.
    const double due = std::floor(lateSec / config_.frameSec) + 1.0;
    const double cap = static_cast<double>(config_.maxCatchUp);
    const int run = due > cap ? config_.maxCatchUp : static_cast<int>(due);

    nextIndex_ += static_cast<std::uint64_t>(due);
    framesRun_ += static_cast<std::uint64_t>(run);
    framesDropped_ += static_cast<std::uint64_t>(due) - static_cast<std::uint64_t>(run);
    return run;
}

double FramePacer::sleepHint(double nowSec) const {
    if (!started_ || !std::isfinite(nowSec)) return 0.0;
    return std::max(0.0, nextDueSec() - nowSec);
}

}  // namespace engine
