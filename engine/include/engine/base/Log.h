// log(): the engine's one log channel. Lines go to stderr and to every sink
// that is installed (the harness keeps them for tests).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// printf-style; a trailing newline is not needed.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogSink = std::function<void(std::string_view line)>;
// Returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);
// Silences stderr output (the sinks still get every line); tests use it.
void setLogToStderr(bool enabled);

}  // namespace engine
