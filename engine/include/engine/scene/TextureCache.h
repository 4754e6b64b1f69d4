// TextureCache: loads pictures once and hands out the same Texture2D for the
// same name. Files are found through FileUtils and loaded by Image (PNG and
// JPEG only, checked against the limits of ImageCheck.h before decoding). A
// missing, refused or undecodable picture yields a visible placeholder
// (magenta and black checks) and one log line per name, however often it is
// asked for. A name asked for before is answered from the cache without
// touching the file system (a file changed or removed since is not noticed
// until the texture is removed). Main thread only; prefetch hands the decoding of
// pictures a scene will show to worker threads.
#pragma once

#include <engine/base/RefPtr.h>
#include <engine/render/Texture2D.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class PictureFetcher;

class TextureCache {
public:
    static TextureCache& getInstance();
    // The singleton if it was made, else null (never makes it).
    static TextureCache* getInstanceIfMade() { return instance_.get(); }
    // Drops every texture and the singleton (tests, shutdown).
    static void destroyInstance();
    ~TextureCache();

    // The texture for fileName (an asset name resolved through the search paths,
    // or a full path); never null: a placeholder stands in for a bad file.
    Texture2D* addImage(const std::string& fileName);
    // addImage(fileName) would answer from the cache, without the file system.
    bool hasImageNamed(const std::string& fileName) const { return byName_.count(fileName) > 0; }
    // Keeps texture under key (textures made in code); replaces an older entry.
    void addTexture(Texture2D* texture, const std::string& key);
    // Null when nothing is cached under key; never loads.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    void removeAllTextures();
    // Drops the pictures addImage loaded that nothing but the cache holds any more
    // (the director calls it when a scene has gone); asking again loads them again.
    // Textures put in with addTexture stay: they cannot be made again.
    void removeUnusedTextures();
    // The same for pictures of minBytes or more that nothing but the cache has held at
    // every call for idleSec or more (nowSec: a clock of the caller's). The director
    // calls it once a second of play, so a big enemy's pictures go some seconds after it
    // has, and a long stage does not keep every picture it ever showed; the small ones
    // that come and go (remarks, icons, sparks) stay until the scene goes.
    void removeIdleTextures(double nowSec, double idleSec, std::size_t minBytes = 0);
    std::size_t getTextureCount() const { return textures_.size(); }

    // Starts decoding these pictures (asset names, as addImage takes them) on worker
    // threads, in this order, which should be the order the scene first asks for them:
    // addImage then takes the finished pixels (or waits for the one being decoded) and
    // behaves exactly as if it had decoded the file itself, placeholder and log line
    // included. Names not found are left out; names already cached stay cached (the
    // sweeps pass them by) until the list is cancelled, so a picture the screen going
    // now shares with the next is not dropped and decoded again in between. Asking for a
    // picture further down the list drops those skipped before it. Decoding keeps at
    // most aheadBytes of pixels nobody has asked for yet (kWholeList: no limit, for a
    // next screen's list). Every list is cancelled in the end, by the scene that asked.
    using PrefetchBatch = std::uint64_t;
    static constexpr std::size_t kPrefetchAheadBytes = 4u * 1024 * 1024;
    static constexpr std::size_t kWholeList = SIZE_MAX;
    PrefetchBatch prefetch(const std::vector<std::string>& names,
                           std::size_t aheadBytes = kPrefetchAheadBytes);
    // Drops what that list decoded and nobody asked for, and lets its cached pictures go.
    void cancelPrefetch(PrefetchBatch batch);
    // The same for every list.
    void cancelPrefetch();
    // Prefetched pictures not yet asked for (tests).
    std::size_t getPrefetchPending() const;

private:
    TextureCache();
    void forgetNamesOf(const Texture2D* texture);

    static std::unique_ptr<TextureCache> instance_;

    struct Entry {
        RefPtr<Texture2D> texture;
        bool loaded = false;  // by addImage from a file: the sweeps may drop it
        bool idle = false;    // seen held by the cache alone at every sweep since idleSince
        double idleSince = 0;
    };
    // By resolved path (or key); these hold the textures. The sweeps walk this alone, so
    // a sweep costs no lookups.
    std::unordered_map<std::string, Entry> textures_;
    // By the name addImage was given; each points into textures_.
    std::unordered_map<std::string, Texture2D*> byName_;
    // Names already reported missing, so each is logged once.
    std::unordered_set<std::string> reportedMissing_;
    // Made on the first prefetch; its workers stop with the cache.
    std::unique_ptr<PictureFetcher> fetcher_;
    // Each list's pictures that were cached when it was asked for, held until it is cancelled.
    std::unordered_map<PrefetchBatch, std::vector<RefPtr<Texture2D>>> pinned_;
};

}  // namespace engine
