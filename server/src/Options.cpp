/*
 * Turns the argument list into a CommandLine in one pass, starting from the struct's defaults and
 * overwriting them as options appear. Flags are handled first; any other option must be in a table
 * of names that take a value, and consumes the next argument. The first bad argument ends the
 * parse with an error, and a repeated option keeps its last value. Whether --db was given is
 * checked only after the loop.
 */
#include <rankd/Options.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

namespace rankd {

const char* const kUsage =
    "usage: bellory-rankd --db URL [--listen ADDRESS:PORT] [options]\n"
    "  --db URL                  sqlite:PATH or postgresql://USER@HOST:PORT/DB\n"
    "  --listen ADDRESS:PORT     where to listen (default 127.0.0.1:8080; port 0 picks one)\n"
    "  --rate-per-token N        score submissions per player per minute (default 120; 0 = off)\n"
    "  --rate-per-address N      requests per client address per minute (default 600; 0 = off)\n"
    "  --signups-per-address N   sign-ups per client address per hour (default 20; 0 = off)\n"
    "  --threads N               worker threads (default 16)\n"
    "  --trust-forwarded-for     take the client address from X-Forwarded-For (behind a proxy)\n";

namespace {

// Accepts only a whole decimal number within low..high: "80x", " 80", "+80" and "" all fail. value
// is written on success alone, so a refused argument leaves the default in place.
bool parseInt(const std::string& text, int low, int high, int& value) {
    int parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

// "127.0.0.1:8080", "[::1]:8080", "localhost:0".
bool parseListen(const std::string& text, std::string& host, int& port) {
    // The last colon splits off the port, since an IPv6 address has colons itself: "[::1]:8080"
    // splits into "[::1]" and "8080", and the brackets are then stripped to leave "::1".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string address = text.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    // "[]:80" is refused here, its address being empty once the brackets are gone. host is set
    // only after the port has parsed, so a failure changes neither.
    if (address.empty() || !parseInt(text.substr(colon + 1), 0, 65535, port)) return false;
    host = address;
    return true;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
    CommandLine line;
    constexpr int kMaxRate = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") {
            // Parsing goes on after --help, so a bad argument later in the list is still an error.
            line.help = true;
            continue;
        }
        if (option == "--trust-forwarded-for") {
            line.http.trustForwardedFor = true;
            continue;
        }
        static constexpr const char* kWithValue[] = {"--db",
                                                     "--listen",
                                                     "--rate-per-token",
                                                     "--rate-per-address",
                                                     "--signups-per-address",
                                                     "--threads"};
        if (std::find(std::begin(kWithValue), std::end(kWithValue), option) ==
            std::end(kWithValue)) {
            error = "unknown option " + option;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = option + " needs a value";
            return std::nullopt;
        }
        // Stepping i here keeps the loop from reading the value as an option. The value may look
        // like one: "--db --help" sets db to "--help".
        const std::string& value = args[++i];
        bool ok = true;
        if (option == "--db") {
            line.db = value;
        } else if (option == "--listen") {
            ok = parseListen(value, line.host, line.port);
        } else if (option == "--rate-per-token") {
            ok = parseInt(value, 0, kMaxRate, line.service.ratePerToken);
        } else if (option == "--rate-per-address") {
            ok = parseInt(value, 0, kMaxRate, line.service.ratePerAddress);
        } else if (option == "--signups-per-address") {
            ok = parseInt(value, 0, kMaxRate, line.service.signupsPerAddress);
        } else {
            // Reached only for --threads, the one name left in kWithValue. A name added there
            // needs its own branch above, or its value would set the thread count.
            ok = parseInt(value, 1, 1024, line.http.threads);
        }
        if (!ok) {
            // --db never gets here, as its branch leaves ok true, so echoing the value cannot
            // reveal a database URL.
            error = option == "--listen"
                        ? "--listen wants ADDRESS:PORT (port 0 to 65535), got " + value
                        : option + " wants a whole number, got " + value;
            return std::nullopt;
        }
    }
    if (line.db.empty() && !line.help) {
        error = "--db URL is required (sqlite:PATH or postgresql://…)";
        return std::nullopt;
    }
    return line;
}

}  // namespace rankd
