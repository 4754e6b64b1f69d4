// StartupTimings: `bellory --timings`. Marks each start-up step with the time since
// the process started, prints them with the first frame presented, and counts
// the window loop's slow turns for the exit summary.
//
// The process start is the kernel's (/proc/self/stat, field 22), so the time to
// load the executable and its libraries before main() counts too; that clock
// ticks in 1/100 s and is rounded down, so the figures are at most 10 ms high,
// never low. Where /proc cannot be read, the clock read on construction (first
// thing in main) stands in, and the report says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

class StartupTimings {
public:
    // Reads the process start; construct it first thing in main().
    StartupTimings();

    // Milliseconds since the process started.
    double elapsedMs() const;
    // Records that a step has just ended (the text printed for it: "SDL init").
    void mark(const std::string& step);
    // The first frame has been presented: the last mark, once.
    void markFirstFrame(const std::string& step);
    bool firstFrameMarked() const { return firstFrameMs_.has_value(); }

    // One window-loop turn's work (events, frames, present; not the sleep), in ms.
    void addLoop(double workMs);

    // The steps, each with its own ms and the time since start, and then the line
    // "first frame: N ms" (when the first frame was marked).
    std::string report() const;
    // "loops: N, over 16.7 ms: M" (the exit summary of a window's run).
    std::string loopSummary() const;
    // "slowest loops: N ms (turn T), …": the kSlowestKept slowest turns, slowest
    // first, T counting from 1 (the turn numbers point the profiler at a moment).
    std::string slowestLoopSummary() const;
    static constexpr std::size_t kSlowestKept = 5;
    // Where the slow turns fall, by stretches of kLoopStretch turns (10 s at 60 Hz):
    // "slow loops by turn: 601-1200: 3, 10201-10800: 41" (stretches with none left out;
    // "slow loops by turn: none" without any).
    std::string slowLoopsByStretch() const;
    static constexpr std::uint64_t kLoopStretch = 600;
    std::uint64_t loops() const { return loops_; }
    std::uint64_t slowLoops() const { return slowLoops_; }

    // Where the process start came from: "/proc/self/stat" or "main()".
    const char* startSource() const { return fromProc_ ? "/proc/self/stat" : "main()"; }

    // Field 22 of a /proc/<pid>/stat line (clock ticks since boot), or nothing
    // when the line does not hold one. The command name may hold spaces and ")".
    static std::optional<std::uint64_t> parseStartTicks(const std::string& statLine);

    // A loop turn longer than this misses a 60 Hz frame.
    static constexpr double kFrameBudgetMs = 1000.0 / 60.0;

private:
    struct Step {
        std::string name;
        double atMs;
    };
    double nowMs() const;  // on the clock the start is on

    double startMs_ = 0;
    struct Turn {
        double ms;
        std::uint64_t turn;
    };
    std::vector<Turn> slowest_;  // slowest first, at most kSlowestKept
    bool fromProc_ = false;
    std::vector<Step> steps_;
    std::optional<double> firstFrameMs_;
    std::uint64_t loops_ = 0;
    std::uint64_t slowLoops_ = 0;
    std::vector<std::uint32_t> slowByStretch_;
};

}  // namespace desktop
