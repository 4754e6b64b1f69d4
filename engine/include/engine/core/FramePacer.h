// FramePacer: decides how many fixed-length game frames the host runs for the
// real time that has passed, so the game advances at exactly 60 frames per
// second of real time whatever the display's refresh rate, and tells the host
// how long it may sleep before the next frame is due.
//
// Pure logic: the caller hands in the time (seconds on any monotonic clock);
// nothing here reads a clock, so tests can present at 144 Hz, 30 Hz or stall.
//
//   engine::FramePacer pacer;
//   pacer.start(nowSec());
//   for (;;) {
//       int frames = pacer.advance(nowSec());
//       while (frames-- > 0) director->mainLoop(pacer.frameSec());
//       present();
//       sleepFor(pacer.sleepHint(nowSec()));
//   }
//
// Frame k is due at start + k * frameSec (the first one at once). advance()
// returns the frames that have come due since the last call, but never more
// than maxCatchUp: after a stall the rest are dropped and the schedule moves on
// by whole frames, so the game neither replays the stall nor drifts in phase.
// A frame may run up to `earlySec` before it is due, which absorbs the jitter of
// a display presenting at the game's own rate (otherwise a present a hair early
// would run no frame and the next one two).
#pragma once

#include <cstdint>

namespace engine {

class FramePacer {
public:
    struct Config {
        // Length of one game frame, seconds.
        double frameSec = 1.0 / 60.0;
        // Most frames one advance() returns; the rest of a longer stall is dropped.
        int maxCatchUp = 4;
        // How early a frame may run, seconds; kept below half a frame.
        double earlySec = 0.25 / 60.0;
    };

    FramePacer();
    explicit FramePacer(const Config& config);

    // Starts (or restarts) the schedule: the first frame is due at nowSec.
    // The host restarts it after the app comes back from the background.
    void start(double nowSec);
    bool isStarted() const { return started_; }

    // Frames to run now (0..maxCatchUp). Before start() it starts at nowSec.
    // A clock that steps back restarts the schedule there, rather than
    // freezing the game until the clock catches up.
    int advance(double nowSec);

    // Seconds until the next frame is due, never negative; 0 when one is overdue.
    double sleepHint(double nowSec) const;

    double frameSec() const { return config_.frameSec; }
    const Config& config() const { return config_; }
    // Totals since construction: frames handed out and frames dropped after stalls.
    std::uint64_t framesRun() const { return framesRun_; }
    std::uint64_t framesDropped() const { return framesDropped_; }

private:
    double nextDueSec() const;

    Config config_;
    bool started_ = false;
    // Seconds on the caller's clock at which frame 0 was due.
    double originSec_ = 0.0;
    // Index of the next frame to hand out (dropped frames count as handed out).
    std::uint64_t nextIndex_ = 0;
    double lastNowSec_ = 0.0;
    std::uint64_t framesRun_ = 0;
    std::uint64_t framesDropped_ = 0;
};

}  // namespace engine
