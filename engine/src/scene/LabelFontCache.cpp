#include "LabelFontCache.h"

#include <engine/base/Log.h>
#include <engine/core/Reset.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Label.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {
// Where Debian's fonts-vlgothic puts the face the game font is made from.
constexpr const char* kSystemFallbackFont =
    "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
// Larger font files are opened by SDL_ttf itself (CJK fonts are ~4-20 MB).
constexpr std::uintmax_t kMaxFontFileBytes = 32u * 1024 * 1024;
}  // namespace

LabelFontCache::Mapped LabelFontCache::mapFile(const std::string& fullPath) {
    Mapped mapped;
    const int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return mapped;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0 &&
        static_cast<std::uintmax_t>(info.st_size) <= kMaxFontFileBytes) {
        void* bytes =
            ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (bytes != MAP_FAILED) {
            mapped.bytes = bytes;
            mapped.size = static_cast<std::size_t>(info.st_size);
        }
    }
    ::close(fd);
    return mapped;
}

LabelFontCache& LabelFontCache::instance() {
    // Never destroyed: fonts stay open until the process ends, after every label.
    static LabelFontCache* cache = [] {
        // A reset forgets what was reported and what failed to open; open fonts
        // stay, as a label that outlives the reset may still draw with one.
        addResetHook("LabelFontCache", [] {
            LabelFontCache& c = instance();
            c.reported_.clear();
            std::erase_if(c.fonts_, [](const auto& entry) { return entry.second == nullptr; });
        });
        return new LabelFontCache();
    }();
    return *cache;
}

bool LabelFontCache::startTtf() {
    if (!ttfTried_) {
        ttfTried_ = true;
        // Our own reference, always: SDL_ttf counts them, and a caller that started
        // it before us and quits later would otherwise free the fonts we keep.
        ttfReady_ = TTF_Init() == 0;
        if (!ttfReady_) log("Label: SDL_ttf cannot start (%s); text is not shown", TTF_GetError());
    }
    return ttfReady_;
}

TTF_Font* LabelFontCache::openPath(const std::string& fullPath, int sizePx, int outlinePx) {
    if (fullPath.empty() || !startTtf()) return nullptr;
    const auto key = std::make_tuple(fullPath, sizePx, outlinePx);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = nullptr;
    auto mapped = files_.find(fullPath);
    if (mapped == files_.end()) mapped = files_.emplace(fullPath, mapFile(fullPath)).first;
    if (mapped->second.bytes) {
        if (SDL_RWops* rw =
                SDL_RWFromConstMem(mapped->second.bytes, static_cast<int>(mapped->second.size)))
            font = TTF_OpenFontRW(rw, 1, sizePx);
    } else {
        // Unmappable here: SDL_ttf's own opening says why, as before.
        font = TTF_OpenFont(fullPath.c_str(), sizePx);
    }
    if (font && outlinePx > 0) TTF_SetFontOutline(font, outlinePx);
    // Failures are cached too, so a missing file is looked for once.
    fonts_.emplace(key, font);
    return font;
}

LabelFontCache::Result LabelFontCache::open(const std::string& name, int sizePx, int outlinePx) {
    Result result;
    if (!startTtf()) return result;
    const FileUtils& files = FileUtils::getInstance();
    const std::string requested = name.empty() ? std::string() : files.fullPathForFilename(name);
    if ((result.font = openPath(requested, sizePx, outlinePx))) {
        result.path = requested;
        result.requestedOpened = true;
        return result;
    }
    const bool firstTime = reported_.insert(name).second;
    for (const std::string& path :
         {files.fullPathForFilename(Label::DEFAULT_FONT_FILE), std::string(kSystemFallbackFont)}) {
        if ((result.font = openPath(path, sizePx, outlinePx))) {
            result.path = path;
            break;
        }
    }
    if (firstTime && result.font) {
        log("Label: cannot open font '%s'; using %s", name.c_str(), result.path.c_str());
    } else if (firstTime) {
        log("Label: cannot open font '%s' nor the fallback %s; text is not shown", name.c_str(),
            kSystemFallbackFont);
    }
    return result;
}

}  // namespace engine
