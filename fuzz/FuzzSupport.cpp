/*
 * Gives the fuzz targets a private folder, engine file settings and a cleanup after each input.
 * The folder is created on first use and its path is shared by the setup, the input writer and the
 * exit handler.
 */
#include "FuzzSupport.h"

#include <engine/base/AutoreleasePool.h>
#include <engine/base/Log.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/AnimationCache.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/scene/TextureCache.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

namespace {

// The caches hold placeholders for missing names too; past this many textures,
// or this many inputs, they start again from empty.
constexpr std::size_t kMaxCachedTextures = 512;
constexpr unsigned kInputsPerCacheRound = 4096;

// An unset or empty TMPDIR falls back to /tmp.
std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/bellory-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("fuzz: cannot make a temporary folder");
        std::abort();
    }
    return pattern + "/";
}

void removeTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(tempDir(), ec);
}

}  // namespace

const std::string& tempDir() {
    static const std::string dir = makeTempDir();
    return dir;
}

void setUp() {
    // Logging turns on for any value that does not start with 0.
    const char* keepLog = std::getenv("BELLORY_FUZZ_LOG");
    engine::setLogToStderr(keepLog && *keepLog && *keepLog != '0');

    engine::FileUtils& files = engine::FileUtils::getInstance();
    files.setResourceRoot(BELLORY_SOURCE_RESOURCES);
    files.setWritablePath(tempDir() + "data");
    files.addSearchPath(tempDir(), true);
    // Registered after tempDir() has built its static string. Exit work runs in reverse order, so
    // the folder is removed while that string still exists.
    std::atexit(removeTempDir);
}

std::string writeInput(const std::uint8_t* data, std::size_t size, const std::string& name) {
    const std::string path = tempDir() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so the test below also catches writes that fail only then, as
    // well as a failed open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

void endInput() {
    engine::AutoreleasePool::current().clear();

    static unsigned inputs = 0;
    // Either limit triggers the purge: the 4096th input does, and so does a 513th texture after
    // only ten inputs. Both restart the count.
    if (++inputs < kInputsPerCacheRound &&
        engine::TextureCache::getInstance().getTextureCount() <= kMaxCachedTextures)
        return;
    inputs = 0;
    // Animations hold frames, frames hold textures.
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::AutoreleasePool::current().clear();
}

}  // namespace fuzz
