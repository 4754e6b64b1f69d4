/*
 * Flattens each message to one line, then hands it to the sink or stderr under one mutex, so lines
 * from several threads cannot mix.
 */
#include <rankd/Log.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace rankd {

namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& logSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void logLine(const std::string& text) {
    // One line per event, whatever the message holds (libpq's span several).
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        // The cast keeps UTF-8 bytes, negative where char is signed, from counting as control
        // characters.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        if (!control) {
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            // A run of breaks gives one space: "a\r\nb" becomes "a b".
            line += ' ';
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const std::lock_guard lock(logMutex());
    if (logSink()) {
        // Runs with the mutex held: a sink that calls logLine() or setLogSink() would deadlock.
        logSink()(line);
        return;
    }
    std::fprintf(stderr, "bellory-rankd: %s\n", line.c_str());
    std::fflush(stderr);
}

void setLogSink(std::function<void(const std::string&)> sink) {
    const std::lock_guard lock(logMutex());
    logSink() = std::move(sink);
}

}  // namespace rankd
