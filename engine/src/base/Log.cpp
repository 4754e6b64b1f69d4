/*
 * Formats printf-style messages into lines and sends them to stderr and the registered sinks.
 * While a HeldLogLines exists on a thread, log stores that thread's lines in it instead, and
 * logHeld can send such lines on later.
 */
#include <engine/base/Log.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace engine {

namespace {

struct SinkEntry {
    int id;
    LogSink sink;
};

struct LogState {
    std::vector<SinkEntry> sinks;
    int nextId = 1;
    bool toStderr = true;
};

LogState& state() {
    static LogState s;
    return s;
}

thread_local HeldLogLines* tHeld = nullptr;

void emit(const std::string& line) {
    LogState& s = state();
    if (s.toStderr) std::fprintf(stderr, "%s\n", line.c_str());
    // Copy so a sink may remove itself while being called.
    const std::vector<SinkEntry> sinks = s.sinks;
    for (const SinkEntry& e : sinks) e.sink(line);
}

}  // namespace

// Holders nest: the newest one receives the lines, and its destructor hands back to outer_, so
// they must be destroyed in reverse order of creation.
HeldLogLines::HeldLogLines() : outer_(tHeld) { tHeld = this; }
HeldLogLines::~HeldLogLines() { tHeld = outer_; }

void logHeld(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) emit(line);
}

void log(const char* format, ...) {
    char stackBuf[1024];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass over a long message needs its own copy.
    va_copy(copy, args);
    const int n = std::vsnprintf(stackBuf, sizeof stackBuf, format, args);
    va_end(args);
    std::string line;
    if (n < 0) {
        line = format;
    } else if (static_cast<std::size_t>(n) < sizeof stackBuf) {
        line.assign(stackBuf, static_cast<std::size_t>(n));
    } else {
        // n leaves out the terminating zero: a message of 1024 characters does not fit the buffer,
        // gets 1025 here and is cut back to 1024.
        line.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), format, copy);
        line.resize(static_cast<std::size_t>(n));
    }
    va_end(copy);
    while (!line.empty() && line.back() == '\n') line.pop_back();

    if (tHeld) {
        tHeld->lines_.push_back(std::move(line));
        return;
    }
    emit(line);
}

int addLogSink(LogSink sink) {
    LogState& s = state();
    s.sinks.push_back({s.nextId, std::move(sink)});
    return s.nextId++;
}

void removeLogSink(int id) {
    auto& sinks = state().sinks;
    std::erase_if(sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void setLogToStderr(bool enabled) { state().toStderr = enabled; }

}  // namespace engine
