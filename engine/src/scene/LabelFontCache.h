// LabelFontCache: the TrueType fonts labels draw with, opened once per (file,
// pixel size, outline) and kept for the life of the process. It starts SDL_ttf on
// first use and resolves names through FileUtils, falling back to the game font
// (then the system VL Gothic) with one log line per missing file name.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace engine {

class LabelFontCache {
public:
    static LabelFontCache& instance();

    struct Result {
        TTF_Font* font = nullptr;      // null only when no font at all can be opened
        std::string path;              // the file actually opened
        bool requestedOpened = false;  // false when a fallback is in use
    };
    // name: as the game gives it (resolved through FileUtils) or an absolute path.
    Result open(const std::string& name, int sizePx, int outlinePx);
    // A file already resolved; null when it cannot be opened (not logged).
    TTF_Font* openPath(const std::string& fullPath, int sizePx, int outlinePx);

private:
    LabelFontCache() = default;
    bool startTtf();

    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;
    // Each font file mapped once and shared by its sizes: FreeType then reads glyphs
    // from memory instead of seeking in the file for each (a label's layout seeked and
    // read the file for every character), and only the pages it touches are loaded.
    // Kept as long as the fonts (never unmapped: fonts stay open for the process).
    struct Mapped {
        const void* bytes = nullptr;  // null: not mappable, SDL_ttf opens the file itself
        std::size_t size = 0;
    };
    std::map<std::string, Mapped> files_;
    // The whole file mapped read-only, or nothing.
    static Mapped mapFile(const std::string& fullPath);
    std::set<std::string> reported_;
    bool ttfTried_ = false;
    bool ttfReady_ = false;
};

}  // namespace engine
