// The service's log: one line per start, stop and error, to stderr. Never given a
// token or a database password.
#pragma once

#include <functional>
#include <string>

namespace rankd {

// Control characters (a message's own line breaks) become spaces: one event, one line.
void logLine(const std::string& text);

// Where lines go instead of stderr (tests read them); nullptr goes back to stderr.
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace rankd
