// TextureCache: loads pictures once and hands out the same Texture2D for the
// same name. Files are found through FileUtils and loaded by Image (PNG and
// JPEG only, checked against the limits of ImageCheck.h before decoding). A
// missing, refused or undecodable picture yields a visible placeholder
// (magenta and black checks) and one log line per name, however often it is
// asked for. Main thread only.
#pragma once

#include <engine/base/RefPtr.h>
#include <engine/render/Texture2D.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace engine {

class TextureCache {
public:
    static TextureCache& getInstance();
    // Drops every texture and the singleton (tests, shutdown).
    static void destroyInstance();

    // The texture for fileName (an asset name resolved through the search paths,
    // or a full path); never null: a placeholder stands in for a bad file.
    Texture2D* addImage(const std::string& fileName);
    // Keeps texture under key (textures made in code); replaces an older entry.
    void addTexture(Texture2D* texture, const std::string& key);
    // Null when nothing is cached under key; never loads.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    void removeAllTextures();
    std::size_t getTextureCount() const { return textures_.size(); }

private:
    TextureCache() = default;

    static std::unique_ptr<TextureCache> instance_;

    std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
    // Names already reported missing, so each is logged once.
    std::unordered_set<std::string> reportedMissing_;
};

}  // namespace engine
