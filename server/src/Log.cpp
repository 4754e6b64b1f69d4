#include <cstdio>
#include <mutex>
#include <rankd/Log.h>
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

void logLine(const std::string& line) {
    const std::lock_guard lock(logMutex());
    if (logSink()) {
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
