/*
 * Times start-up steps against one origin, startMs_, and keeps statistics on loop turns. The
 * constructor settles the origin before the first mark, since each mark stores its distance from
 * it. Loop turns are separate: the caller measures them, and addLoop() sorts each duration into
 * counters, a short ranking and counts per stretch. The report and summary methods only format
 * what has been gathered.
 */
#include "StartupTimings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace desktop {

namespace {

// The kernel counts a process's start on the boot-time clock (suspend included).
double bootClockMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

// Walks the fields separated by spaces after the command name. In "7 (a) b) S 1 ..." the last ')'
// is the one before S, so S is field 3 whatever the name holds.
std::optional<std::uint64_t> StartupTimings::parseStartTicks(const std::string& statLine) {
    // "pid (comm) state ppid ...": comm may hold anything, so count from its last ')'.
    const std::size_t close = statLine.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::size_t pos = close + 1;
    // After the ')' come fields 3, 4, ...; field 22 is the 20th of them.
    for (int field = 3; field <= 22; ++field) {
        while (pos < statLine.size() && statLine[pos] == ' ') ++pos;
        const std::size_t end = statLine.find(' ', pos);
        const std::size_t stop = end == std::string::npos ? statLine.size() : end;
        if (pos >= stop) return std::nullopt;
        if (field == 22) {
            std::uint64_t ticks = 0;
            const auto [ptr, ec] =
                std::from_chars(statLine.data() + pos, statLine.data() + stop, ticks);
            // The whole field must be a number that fits: "12x", "-5" or an overflowing value
            // gives nothing.
            if (ec != std::errc() || ptr != statLine.data() + stop) return std::nullopt;
            return ticks;
        }
        pos = stop;
    }
    return std::nullopt;
}

StartupTimings::StartupTimings() {
    const double now = bootClockMs();
    startMs_ = now;
    // If this can't be opened, line stays empty, parsing finds no ')' and the origin remains the
    // time read above.
    std::ifstream stat("/proc/self/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const long hz = sysconf(_SC_CLK_TCK);
    if (const auto ticks = parseStartTicks(line); ticks && hz > 0) {
        // Ticks to milliseconds: 5000 ticks at 100 per second are 50000 ms.
        const double startMs = static_cast<double>(*ticks) * 1000.0 / static_cast<double>(hz);
        // A start in the future (another clock, a namespace) is not believed.
        if (startMs <= now) {
            startMs_ = startMs;
            fromProc_ = true;
        }
    }
    mark("main() entered");
}

double StartupTimings::nowMs() const { return bootClockMs(); }

double StartupTimings::elapsedMs() const { return nowMs() - startMs_; }

void StartupTimings::mark(const std::string& step) { steps_.push_back({step, elapsedMs()}); }

void StartupTimings::markFirstFrame(const std::string& step) {
    // Later calls do nothing, so it may be called after every frame.
    if (firstFrameMs_) return;
    mark(step);
    firstFrameMs_ = steps_.back().atMs;
}

void StartupTimings::addLoop(double workMs) {
    ++loops_;
    if (workMs > kFrameBudgetMs) {
        ++slowLoops_;
        // loops_ already counts this turn, so subtracting 1 is safe and turn 600 falls in stretch
        // 0, turn 601 in stretch 1. The resize below fills skipped stretches with zeros.
        const std::size_t stretch = static_cast<std::size_t>((loops_ - 1) / kLoopStretch);
        if (slowByStretch_.size() <= stretch) slowByStretch_.resize(stretch + 1);
        ++slowByStretch_[stretch];
    }
    // Once the list is full, a turn that only ties with the last one kept is dropped.
    if (slowest_.size() == kSlowestKept && workMs <= slowest_.back().ms) return;
    // Finds the first strictly faster turn and inserts before it, so the list stays sorted and
    // equal turns keep their order of arrival. With none faster, the turn goes at the end.
    auto at = std::find_if(slowest_.begin(), slowest_.end(),
                           [&](const Turn& t) { return workMs > t.ms; });
    slowest_.insert(at, {workMs, loops_});
    if (slowest_.size() > kSlowestKept) slowest_.pop_back();
}

std::string StartupTimings::report() const {
    std::string out = "start-up (ms since the process started, from ";
    out += startSource();
    out += "):\n";
    char line[160];
    // Marks hold times since the origin, so a step's own time is the gap to the mark before: marks
    // at 12 and 30 ms print 12 and 18. Starting from 0 charges the time before main() to the first
    // step.
    double previous = 0;
    for (const Step& step : steps_) {
        std::snprintf(line, sizeof line, "  %-34s %7.1f ms  (at %7.1f ms)\n", step.name.c_str(),
                      step.atMs - previous, step.atMs);
        out += line;
        previous = step.atMs;
    }
    if (firstFrameMs_) {
        std::snprintf(line, sizeof line, "first frame: %.0f ms\n", *firstFrameMs_);
        out += line;
    }
    return out;
}

std::string StartupTimings::loopSummary() const {
    char line[96];
    std::snprintf(line, sizeof line, "loops: %llu, over 16.7 ms: %llu",
                  static_cast<unsigned long long>(loops_),
                  static_cast<unsigned long long>(slowLoops_));
    return line;
}

std::string StartupTimings::slowestLoopSummary() const {
    std::string out = "slowest loops:";
    for (std::size_t i = 0; i < slowest_.size(); ++i) {
        char part[64];
        std::snprintf(part, sizeof part, "%s %.1f ms (turn %llu)", i ? "," : "", slowest_[i].ms,
                      static_cast<unsigned long long>(slowest_[i].turn));
        out += part;
    }
    if (slowest_.empty()) out += " none";
    return out;
}

std::string StartupTimings::slowLoopsByStretch() const {
    std::string out = "slow loops by turn:";
    bool any = false;
    for (std::size_t i = 0; i < slowByStretch_.size(); ++i) {
        if (slowByStretch_[i] == 0) continue;
        char part[64];
        // Index 1 prints as 601-1200, even if the run ended inside that stretch. The comma depends
        // on any rather than i, because earlier stretches may have been skipped.
        std::snprintf(part, sizeof part, "%s %llu-%llu: %u", any ? "," : "",
                      static_cast<unsigned long long>(i * kLoopStretch + 1),
                      static_cast<unsigned long long>((i + 1) * kLoopStretch), slowByStretch_[i]);
        out += part;
        any = true;
    }
    if (!any) out += " none";
    return out;
}

}  // namespace desktop
