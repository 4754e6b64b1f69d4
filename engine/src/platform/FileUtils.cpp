/*
 * Finds and reads asset files by relative name, and writes files so that a half-written one does
 * not take the place of a good one. Reads go through fullPathForFilename, which tries the search
 * paths in order, then the resource root, and remembers what it finds; changing the root or the
 * paths clears that memory. The read functions share readFile, with its size limit, and the write
 * functions share writeBytes. Writers take a full path, which callers can build from
 * getWritablePath.
 */
#include <engine/base/Log.h>
#include <engine/platform/FileUtils.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

std::unique_ptr<FileUtils> FileUtils::instance_;

namespace {

std::string withTrailingSlash(std::string path) {
    // An empty path stays empty, as adding a slash would turn it into the file system root.
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be looked at counts as no file, and
    // so does a directory.
    return fs::is_regular_file(path, ec);
}

std::string absoluteDir(const std::string& dir) {
    if (dir.empty() || isAbsolute(dir)) return withTrailingSlash(dir);
    std::error_code ec;
    // Fixed against the current directory at the time of the call, so a later change of directory
    // does not move it. If that fails, the path is kept as given.
    const fs::path abs = fs::absolute(dir, ec);
    return withTrailingSlash(ec ? dir : abs.lexically_normal().string());
}

}  // namespace

FileUtils& FileUtils::getInstance() {
    if (!instance_) instance_.reset(new FileUtils());
    return *instance_;
}

void FileUtils::destroyInstance() { instance_.reset(); }

// --- Reading assets -----------------------------------------------------------------------

void FileUtils::setResourceRoot(const std::string& dir) {
    resourceRoot_ = absoluteDir(dir);
    purgeCachedPaths();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    const std::string entry = withTrailingSlash(path);
    // Compared with the slash added, so "img" and "img/" are one entry. A repeat keeps its old
    // place, even when front is set.
    if (std::find(searchPaths_.begin(), searchPaths_.end(), entry) != searchPaths_.end()) return;
    purgeCachedPaths();
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), entry);
    } else {
        searchPaths_.push_back(entry);
    }
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    purgeCachedPaths();
    searchPaths_.clear();
    for (const std::string& p : paths) addSearchPath(p);
}

std::string FileUtils::resolveSearchPath(const std::string& searchPath) const {
    // Resolved at lookup time, so setting the root after the paths still works.
    return isAbsolute(searchPath) ? searchPath : resourceRoot_ + searchPath;
}

// With root "/data/" and search path "img/", the name "a.png" is tried as "/data/img/a.png" and
// then as "/data/a.png". An absolute name comes back unchecked, and a cached one is not looked up
// on disk again, so isFileExist and readFile test the result themselves. Empty means not found.
std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    if (isAbsolute(name)) return name;
    if (auto it = fullPathCache_.find(name); it != fullPathCache_.end()) return it->second;
    std::string found;
    for (const std::string& searchPath : searchPaths_) {
        std::string candidate = resolveSearchPath(searchPath) + name;
        if (isRegularFile(candidate)) {
            found = std::move(candidate);
            break;
        }
    }
    if (found.empty()) {
        std::string candidate = resourceRoot_ + name;
        if (isRegularFile(candidate)) found = std::move(candidate);
    }
    // Only finds are kept: a file that appears later is still found.
    if (!found.empty()) fullPathCache_.emplace(name, found);
    return found;
}

void FileUtils::purgeCachedPaths() { fullPathCache_.clear(); }

bool FileUtils::isFileExist(const std::string& name) const {
    const std::string path = fullPathForFilename(name);
    return !path.empty() && isRegularFile(path);
}

bool FileUtils::readFile(const std::string& name, std::string& out, std::size_t maxBytes) const {
    out.clear();
    const std::string path = fullPathForFilename(name);
    if (path.empty() || !isRegularFile(path)) {
        log("FileUtils: file not found: '%s'", name.c_str());
        return false;
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > maxBytes) {
        log("FileUtils: '%s' is %ju bytes, more than the %zu allowed; not read", path.c_str(), size,
            maxBytes);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log("FileUtils: cannot read '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // On an error size holds the maximum value, not a length, so it must not be reserved.
    if (!ec) out.reserve(static_cast<std::size_t>(size));
    // In blocks, and never more than maxBytes + 1: a file that grew after the size was
    // looked at is still refused without reading it all.
    char block[64 * 1024];
    while (in) {
        const std::size_t left = maxBytes - out.size();  // out never holds more than maxBytes here
        // Asking for one byte more than is left shows whether the file goes over. With maxBytes
        // 100000 the first block takes 65536, leaving 34464, so 34465 are asked for; if all
        // arrive, out holds 100001 and the file is refused. With SIZE_MAX, left + 1 could
        // overflow, but the full block is chosen instead.
        const std::size_t want = left < sizeof block ? left + 1 : sizeof block;
        in.read(block, static_cast<std::streamsize>(want));
        // The last, short read sets the stream's fail bit but still delivers bytes, so they are
        // added before the loop tests the stream.
        out.append(block, static_cast<std::size_t>(in.gcount()));
        if (out.size() > maxBytes) {
            log("FileUtils: '%s' is more than the %zu bytes allowed; not read", path.c_str(),
                maxBytes);
            out.clear();
            return false;
        }
    }
    // Reaching the end sets eof and fail, which is normal here; only bad means a real read error.
    if (in.bad()) {
        log("FileUtils: read error in '%s'", path.c_str());
        out.clear();
        return false;
    }
    return true;
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string text;
    // The result can be ignored because readFile leaves text empty on failure. Callers cannot tell
    // that from an empty file; readString can.
    readFile(name, text, SIZE_MAX);
    return text;
}

std::vector<std::uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
    std::string bytes;
    if (!readFile(name, bytes, SIZE_MAX)) return {};
    return {bytes.begin(), bytes.end()};
}

bool FileUtils::readString(const std::string& name, std::string& out, std::size_t maxBytes) const {
    return readFile(name, out, maxBytes);
}

// --- Writing ------------------------------------------------------------------------------

void FileUtils::setWritablePath(const std::string& dir) {
    writablePathOverride_ = absoluteDir(dir);
}

std::string FileUtils::getWritablePath() const {
    std::string path = writablePathOverride_;
    if (path.empty()) {
        // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && isAbsolute(xdg)) {
            path = withTrailingSlash(xdg) + appId_ + "/";
        } else if (home && isAbsolute(home)) {
            path = withTrailingSlash(home) + ".local/share/" + appId_ + "/";
        } else {
            path = absoluteDir(".local/share/" + appId_);
        }
    }
    std::error_code ec;
    // The directory is made on demand. If that fails, the path is still returned, and the failure
    // shows up again when something is written there.
    if (!fs::is_directory(path, ec)) {
        fs::create_directories(path, ec);
        if (ec) {
            log("FileUtils: cannot create writable path '%s': %s", path.c_str(),
                ec.message().c_str());
        }
    }
    return path;
}

// Writes a temporary file beside the target and renames it over the target only once every step
// has worked, so until then the old file stays as it was. The directory of fullPath must already
// exist.
bool FileUtils::writeBytes(const char* data, std::size_t size, const std::string& fullPath) const {
    // One temporary name per write: screenshots are written on workers, and two of the
    // same file may be under way at once.
    static std::atomic<unsigned> writes{0};
    const std::string tmpPath = fullPath + ".tmp-" + std::to_string(::getpid()) + "-" +
                                std::to_string(writes.fetch_add(1, std::memory_order_relaxed));
    std::FILE* f = std::fopen(tmpPath.c_str(), "wb");
    if (!f) {
        log("FileUtils: cannot write '%s': %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    // ok stands last in these lines so that the call on the left runs even after a failure;
    // otherwise a failed write would leave f open.
    ok = std::fflush(f) == 0 && ok;
    // The data must reach the disk before the rename, or a power cut could leave the new name on a
    // file with missing contents.
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(tmpPath.c_str(), fullPath.c_str()) == 0;
    if (!ok) {
        log("FileUtils: writing '%s' failed: %s", fullPath.c_str(), std::strerror(errno));
        std::remove(tmpPath.c_str());
    }
    return ok;
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) const {
    return writeBytes(data.data(), data.size(), fullPath);
}

bool FileUtils::writeDataToFile(const std::vector<std::uint8_t>& data,
                                const std::string& fullPath) const {
    return writeBytes(reinterpret_cast<const char*>(data.data()), data.size(), fullPath);
}

}  // namespace engine
