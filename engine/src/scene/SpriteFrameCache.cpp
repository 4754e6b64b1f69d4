/*
 * Reads sprite sheets in XML property list form and keeps their frames by name. Loading goes
 * through loadSheet, which parses the whole sheet into temporary records, then finds the texture,
 * and only then changes the cache, so a sheet that cannot be read adds nothing. sheets_ remembers
 * which names came from which sheet, so that they can be removed together. A lookup may either
 * report a miss with null or give a shared placeholder, logging a missing name once.
 */
#include <engine/base/Log.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/scene/TextureCache.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace engine {

std::unique_ptr<SpriteFrameCache> SpriteFrameCache::instance_;

SpriteFrameCache& SpriteFrameCache::getInstance() {
    if (!instance_) instance_.reset(new SpriteFrameCache());
    return *instance_;
}

void SpriteFrameCache::destroyInstance() { instance_.reset(); }

// ---- reading XML property lists ---------------------------------------------------------------
namespace {

// The value element that follows <key>name</key> in a <dict>, or an empty node.
pugi::xml_node dictValue(pugi::xml_node dict, const char* name) {
    // Keys and values are siblings in a property list, so the value is the element right after its
    // key. Only direct children are searched; a key inside a nested dictionary is not found.
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        if (std::strcmp(key.child_value(), name) == 0) return key.next_sibling();
    }
    return {};
}

// Every number in text such as "{{12,3},{40,20}}", in order; none when one is not finite.
std::vector<float> numbersIn(const char* text) {
    std::vector<float> out;
    const char* p = text;
    while (p && *p) {
        // Braces, commas and spaces only separate numbers: "{{12,3},{40,20}}" gives 12, 3, 40, 20.
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            const float value = std::strtof(p, &end);
            // A sign or dot with no digits, where strtof consumes nothing. Stepping over it keeps
            // the loop from standing still.
            if (end == p) {
                ++p;
                continue;
            }
            // Past the float range (strtof gives infinity): no frame can be that big.
            if (!std::isfinite(value)) return {};
            out.push_back(value);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

std::optional<Rect> rectValue(pugi::xml_node node) {
    // A missing key arrives here as an empty node, whose name is "", so it fails the same test as
    // a value of the wrong type.
    if (std::strcmp(node.name(), "string") != 0) return std::nullopt;
    const std::vector<float> n = numbersIn(node.child_value());
    // The four numbers are x, y, width and height. A negative position or a zero size passes; a
    // negative size does not.
    if (n.size() != 4 || n[2] < 0 || n[3] < 0) return std::nullopt;
    return Rect(n[0], n[1], n[2], n[3]);
}

std::optional<Vec2> pairValue(pugi::xml_node node) {
    if (std::strcmp(node.name(), "string") != 0) return std::nullopt;
    const std::vector<float> n = numbersIn(node.child_value());
    if (n.size() != 2) return std::nullopt;
    return Vec2(n[0], n[1]);
}

// Booleans are written as empty <true/> or <false/> elements, so the value is in the element's
// name.
bool boolValue(pugi::xml_node node) { return std::strcmp(node.name(), "true") == 0; }

// Keeps the trailing slash, so a file name can be appended directly: "ui/menu.plist" gives "ui/".
// A path without a slash gives an empty string.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct ParsedFrame {
    std::string name;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size sourceSize;
};

// One frame dictionary, in the classic keys (frame/offset/rotated/sourceSize, or
// sourceColorRect in place of offset) or the newer ones (textureRect/spriteOffset/...).
std::optional<ParsedFrame> parseFrame(const std::string& name, pugi::xml_node dict) {
    ParsedFrame f;
    f.name = name;
    pugi::xml_node rectNode = dictValue(dict, "frame");
    if (!rectNode) rectNode = dictValue(dict, "textureRect");
    const auto rect = rectValue(rectNode);
    // The rectangle is the one required entry; the others have fallbacks.
    if (!rect) return std::nullopt;
    f.rect = *rect;

    pugi::xml_node rotatedNode = dictValue(dict, "rotated");
    if (!rotatedNode) rotatedNode = dictValue(dict, "textureRotated");
    f.rotated = rotatedNode && boolValue(rotatedNode);

    pugi::xml_node sizeNode = dictValue(dict, "sourceSize");
    if (!sizeNode) sizeNode = dictValue(dict, "spriteSourceSize");
    // Without a readable source size the frame counts as untrimmed. This must be settled before
    // the offset, which may be worked out from it.
    if (const auto size = pairValue(sizeNode))
        f.sourceSize = Size(size->x, size->y);
    else
        f.sourceSize = f.rect.size;

    pugi::xml_node offsetNode = dictValue(dict, "offset");
    if (!offsetNode) offsetNode = dictValue(dict, "spriteOffset");
    // An explicit offset wins over sourceColorRect; with neither, the offset stays as Vec2 makes
    // it. For a 100x80 source and a colour rectangle {{10,20},{40,30}}, the centre is (30,35), so
    // the offset is (30 - 50, 40 - 35) = (-20, 5).
    if (const auto offset = pairValue(offsetNode)) {
        f.offset = *offset;
    } else if (const auto colorRect = rectValue(dictValue(dict, "sourceColorRect"))) {
        // The trimmed rectangle inside the source, origin top left: its centre
        // against the source's centre, with y turned up.
        f.offset = Vec2(colorRect->getMidX() - f.sourceSize.width / 2,
                        f.sourceSize.height / 2 - colorRect->getMidY());
    }
    return f;
}

}  // namespace

// ---- the cache ----------------------------------------------------------------------------------

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile) {
    return loadSheet(plistFile, nullptr, {});
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile,
                                               const std::string& textureFile) {
    return loadSheet(plistFile, nullptr, textureFile);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile, Texture2D* texture) {
    return loadSheet(plistFile, texture, {});
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plistFile) const {
    return sheets_.count(plistFile) > 0;
}

// Shared by the three public overloads. A texture that is passed in wins over textureFile, which
// wins over what the sheet itself names.
bool SpriteFrameCache::loadSheet(const std::string& plistFile, Texture2D* texture,
                                 const std::string& textureFile) {
    // Sheets are known by the name as asked, not by the resolved path. A second load under that
    // name returns at once and does not look at the texture arguments.
    if (sheets_.count(plistFile)) return true;
    FileUtils& files = FileUtils::getInstance();
    const std::string fullPath = files.fullPathForFilename(plistFile);
    if (fullPath.empty() || !files.isFileExist(fullPath)) {
        log("SpriteFrameCache: sheet not found: \"%s\"", plistFile.c_str());
        return false;
    }
    // Over the size cap or unreadable: FileUtils says which.
    std::string text;
    if (!files.readString(fullPath, text, FileUtils::kMaxDataFileBytes)) {
        log("SpriteFrameCache: sheet \"%s\" could not be read; nothing added", plistFile.c_str());
        return false;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        log("SpriteFrameCache: sheet \"%s\" is not valid XML (%s at byte %lld); nothing added",
            plistFile.c_str(), parsed.description(), static_cast<long long>(parsed.offset));
        return false;
    }
    const pugi::xml_node root = doc.child("plist").child("dict");
    const pugi::xml_node framesDict = dictValue(root, "frames");
    if (!root || std::strcmp(framesDict.name(), "dict") != 0) {
        log("SpriteFrameCache: sheet \"%s\" has no \"frames\" dictionary; nothing added",
            plistFile.c_str());
        return false;
    }

    std::vector<ParsedFrame> frames;
    // A bad entry costs only that frame; the rest of the sheet is still loaded.
    for (pugi::xml_node key = framesDict.child("key"); key; key = key.next_sibling("key")) {
        const std::string name = key.child_value();
        const pugi::xml_node dict = key.next_sibling();
        std::optional<ParsedFrame> frame;
        if (std::strcmp(dict.name(), "dict") == 0) frame = parseFrame(name, dict);
        if (!frame) {
            log("SpriteFrameCache: sheet \"%s\": frame \"%s\" has no usable rectangle; skipped",
                plistFile.c_str(), name.c_str());
            continue;
        }
        frames.push_back(*frame);
    }

    if (!texture) {
        std::string textureName = textureFile;
        if (textureName.empty()) {
            const pugi::xml_node metadata = dictValue(root, "metadata");
            textureName = dictValue(metadata, "textureFileName").child_value();
            if (textureName.empty())
                textureName = dictValue(metadata, "realTextureFileName").child_value();
        }
        if (textureName.empty()) {
            // No metadata: the picture of the same name beside the sheet.
            const auto dot = fullPath.find_last_of('.');
            // For example, "/res/menu.plist" leads to "/res/menu.png".
            textureName = fullPath.substr(0, dot) + ".png";
            log("SpriteFrameCache: sheet \"%s\" names no texture; trying \"%s\"", plistFile.c_str(),
                textureName.c_str());
        } else if (textureName.front() != '/') {
            // A relative name counts from the sheet's folder, whether it came from the metadata or
            // from the caller. With the sheet at "/res/ui/menu.plist", "menu.png" becomes
            // "/res/ui/menu.png".
            textureName = folderOf(fullPath) + textureName;
        }
        texture = TextureCache::getInstance().addImage(textureName);
    }

    // The entry is made even when no frame was usable, so the sheet still counts as loaded and is
    // not parsed again.
    std::vector<std::string>& names = sheets_[plistFile];
    for (const ParsedFrame& f : frames) {
        // A frame already cached under this name is replaced.
        frames_[f.name] =
            SpriteFrame::createWithTexture(texture, f.rect, f.rotated, f.offset, f.sourceSize);
        names.push_back(f.name);
        // The name exists now; if it is removed later, a new miss is logged again.
        reportedMissing_.erase(f.name);
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    frames_[name] = frame;
    reportedMissing_.erase(name);
}

// The quiet lookup: null for an unknown name, with no log and no placeholder.
SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    if (SpriteFrame* frame = findSpriteFrame(name)) return frame;
    // insert reports whether the name is new, which limits the log to one line for each missing
    // name.
    if (reportedMissing_.insert(name).second)
        log("SpriteFrameCache: no sprite frame named \"%s\"; showing a placeholder", name.c_str());
    // Made at the first miss and shared by all missing names. It is not stored in frames_, so a
    // frame added later under the name is found normally.
    if (!placeholder_) placeholder_ = SpriteFrame::createPlaceholder();
    return placeholder_.get();
}

// The sheet's list keeps the name; erasing a name that is no longer in the map does nothing.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plistFile) {
    auto it = sheets_.find(plistFile);
    if (it == sheets_.end()) return;
    for (const std::string& name : it->second) frames_.erase(name);
    // Without its entry the sheet can be loaded again.
    sheets_.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    // The sheets must go with the frames, or loadSheet would take them for loaded and add nothing.
    // The placeholder and the list of reported names stay.
    sheets_.clear();
}

}  // namespace engine
