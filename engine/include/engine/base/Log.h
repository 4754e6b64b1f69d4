// log(): the engine's one log channel. Lines go to stderr and to every sink
// that is installed (the harness keeps them for tests).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// printf-style; a trailing newline is not needed.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogSink = std::function<void(std::string_view line)>;
// Returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);
// Silences stderr output (the sinks still get every line); tests use it.
void setLogToStderr(bool enabled);

// While one is alive on a thread, that thread's lines are held in it instead of
// logged: work on a worker thread keeps its lines for the main thread to log (the
// sinks are the main thread's), in order, with logHeld.
class HeldLogLines {
public:
    HeldLogLines();
    ~HeldLogLines();
    HeldLogLines(const HeldLogLines&) = delete;
    HeldLogLines& operator=(const HeldLogLines&) = delete;

    std::vector<std::string> take() { return std::move(lines_); }

private:
    friend void log(const char* format, ...);
    std::vector<std::string> lines_;
    HeldLogLines* outer_;
};

void logHeld(const std::vector<std::string>& lines);

}  // namespace engine
