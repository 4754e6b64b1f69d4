// bellory_store_dump: prints a settings store as "key=value" lines, one per key in
// byte order of the keys, read through the store itself (UserDefault::entries()),
// so a check sees what the game would see. tools/kill_check.sh reads stores with it
// (the machines it runs on have no sqlite3 program).
//
//   bellory_store_dump COPY_OF_DATA_DIR/settings.sqlite
//
// Opening is the game's own: a store that cannot be used is moved aside, so give it
// a copy of the files when the original must stay as it is. Exit status: 0 with the
// lines; 3 when the store did not open cleanly (moved aside, or kept in memory),
// with the store's log line on stderr; 2 for a bad command line or no such file.
#include <engine/base/Log.h>
#include <engine/platform/UserDefault.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// One line per key whatever the text holds.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bellory_store_dump SETTINGS_FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::fprintf(stderr, "bellory_store_dump: '%s' is not a file\n", path.c_str());
        return 2;
    }

    engine::setLogToStderr(false);
    std::string trouble;
    const int sink = engine::addLogSink([&trouble](std::string_view line) {
        if (line.find("UserDefault:") == 0 && trouble.empty()) trouble = line;
    });
    int status = 0;
    {
        engine::UserDefault store(path);
        if (!trouble.empty() || !store.isPersistent()) {
            std::fprintf(stderr, "bellory_store_dump: the store did not open cleanly: %s\n",
                         trouble.empty() ? "it is kept in memory" : trouble.c_str());
            status = 3;
        } else {
            using Type = engine::UserDefault::Entry::Type;
            for (const engine::UserDefault::Entry& e : store.entries()) {
                switch (e.type) {
                    case Type::Bool:
                    case Type::Int:
                        std::printf("%s=%lld\n", escaped(e.key).c_str(), e.integer);
                        break;
                    case Type::Float:
                    case Type::Double:
                        std::printf("%s=%.17g\n", escaped(e.key).c_str(), e.real);
                        break;
                    case Type::Text:
                        std::printf("%s=%s\n", escaped(e.key).c_str(), escaped(e.text).c_str());
                        break;
                }
            }
        }
    }
    engine::removeLogSink(sink);
    return status;
}
