// FileUtils: where files come from and where the game may write. Asset names
// resolve through the search paths (below the resource root); saved data goes to
// the writable path. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils& getInstance();
    // Drops the singleton so the next getInstance() starts from defaults (tests, shutdown).
    static void destroyInstance();

    // --- Reading assets -----------------------------------------------------------------

    // Directory that relative search paths and bare names are resolved against. The
    // desktop host sets it from --resources; empty means the current directory.
    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const { return resourceRoot_; }

    // A relative path is taken below the resource root, an absolute one as it is. Paths
    // are kept with a trailing '/'. Adding a path that is already present changes
    // nothing (it keeps its place, also when front is true).
    void addSearchPath(const std::string& path, bool front = false);
    // Replaces the list; duplicates after the first are dropped.
    void setSearchPaths(const std::vector<std::string>& paths);
    // As given (with the trailing '/'), in lookup order.
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // An absolute name is returned unchanged. Otherwise the first regular file found
    // under each search path in order, then under the resource root; "" if none.
    // Finds are cached until the search paths or the resource root change (or
    // purgeCachedPaths), so a found file that goes away keeps its path until then.
    std::string fullPathForFilename(const std::string& name) const;
    void purgeCachedPaths();
    bool isFileExist(const std::string& name) const;

    // Missing or unreadable files read as empty, with a log line.
    std::string getStringFromFile(const std::string& name) const;
    std::vector<std::uint8_t> getDataFromFile(const std::string& name) const;

    // The size cap of every data file the game parses: JSON data, layouts, sprite-sheet
    // and particle property lists. The shipped ones are below 20 KB.
    static constexpr std::size_t kMaxDataFileBytes = 4u * 1024u * 1024u;
    // The checked read for files the game parses. The size is looked at before anything
    // is read: a file over maxBytes is not read at all. Missing, unreadable or over-size:
    // false, out empty and one log line naming the file (and its size).
    bool readString(const std::string& name, std::string& out, std::size_t maxBytes) const;

    // --- Writing ------------------------------------------------------------------------

    // Where saved data lives; always ends with '/', created on first use. Defaults to
    // $XDG_DATA_HOME/<app id>/, else $HOME/.local/share/<app id>/.
    std::string getWritablePath() const;
    // Overrides the default (the --data-dir flag). "" goes back to the default.
    void setWritablePath(const std::string& dir);
    void setAppId(const std::string& id) { appId_ = id; }
    const std::string& getAppId() const { return appId_; }

    // Writes through a temporary file and a rename, so a crash never leaves half a
    // file behind. fullPath is used as given; false (and a log line) on failure.
    bool writeStringToFile(const std::string& data, const std::string& fullPath) const;
    bool writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& fullPath) const;

private:
    FileUtils() = default;

    std::string resolveSearchPath(const std::string& searchPath) const;
    bool readFile(const std::string& name, std::string& out, std::size_t maxBytes) const;
    bool writeBytes(const char* data, std::size_t size, const std::string& fullPath) const;

    static std::unique_ptr<FileUtils> instance_;

    std::string resourceRoot_;
    std::vector<std::string> searchPaths_;
    // Name -> full path of the files found (fullPathForFilename).
    mutable std::unordered_map<std::string, std::string> fullPathCache_;
    std::string writablePathOverride_;
    std::string appId_ = "bellory";
};

}  // namespace engine
