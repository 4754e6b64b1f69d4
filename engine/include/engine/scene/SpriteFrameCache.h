// SpriteFrameCache: named sprite frames, mostly read from sprite sheets (XML
// property lists; the format is in docs/sheets.md). A sheet's texture is named
// by its metadata and found next to the sheet. A missing name yields a
// placeholder frame and one log line per name; a missing or malformed sheet
// adds nothing and logs why. Main thread only.
#pragma once

#include <engine/base/RefPtr.h>
#include <engine/scene/SpriteFrame.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class Texture2D;

class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();
    static void destroyInstance();

    // Reads every frame of the sheet. True when the sheet was read (an already
    // loaded sheet is not read again); false and a log line otherwise.
    bool addSpriteFramesWithFile(const std::string& plistFile);
    // The same with the texture given by name (metadata ignored).
    bool addSpriteFramesWithFile(const std::string& plistFile, const std::string& textureFile);
    bool addSpriteFramesWithFile(const std::string& plistFile, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plistFile) const;
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    // Never null: a placeholder frame (and one log line per name) when missing.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    // Null when missing, without a log line.
    SpriteFrame* findSpriteFrame(const std::string& name) const;
    bool hasSpriteFrame(const std::string& name) const { return findSpriteFrame(name); }

    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames that the sheet added.
    void removeSpriteFramesFromFile(const std::string& plistFile);
    void removeSpriteFrames();
    std::size_t getSpriteFrameCount() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;
    bool loadSheet(const std::string& plistFile, Texture2D* texture,
                   const std::string& textureFile);

    static std::unique_ptr<SpriteFrameCache> instance_;

    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
    // Sheet (as named by the caller) -> the frame names it added.
    std::map<std::string, std::vector<std::string>> sheets_;
    std::unordered_set<std::string> reportedMissing_;
    RefPtr<SpriteFrame> placeholder_;
};

}  // namespace engine
