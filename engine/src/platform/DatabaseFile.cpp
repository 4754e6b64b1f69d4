#include <engine/platform/DatabaseFile.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace engine {

namespace {

constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

std::string moveDatabaseAside(const std::string& path) {
    const std::string stem = path + ".corrupt-" + std::to_string(std::time(nullptr));
    std::string aside = stem;
    // Two recoveries within a second must not overwrite the first copy.
    for (int n = 2; exists(aside); ++n) aside = stem + "-" + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) != 0) return {};
    for (const char* suffix : kCompanionSuffixes) {
        const std::string companion = path + suffix;
        if (exists(companion) && std::rename(companion.c_str(), (aside + suffix).c_str()) != 0) {
            std::remove(companion.c_str());
        }
    }
    return aside;
}

}  // namespace engine
