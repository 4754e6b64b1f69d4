/*
 * Keeps one texture for each picture and hands it out again on later requests. textures_ holds the
 * references under resolved paths or caller-given keys, while byName_ is a shortcut from names as
 * asked to the same textures and holds no reference, so its entries must go before a texture is
 * dropped. Pictures can be decoded ahead through the fetcher, whose results addImage then picks
 * up. Textures loaded here may be swept out when unused; those added by the caller stay until
 * removed explicitly.
 */
#include "PictureFetcher.h"

#include <engine/base/Log.h>
#include <engine/platform/FileUtils.h>
#include <engine/render/Image.h>
#include <engine/scene/TextureCache.h>

#include <optional>

namespace engine {

std::unique_ptr<TextureCache> TextureCache::instance_;

TextureCache& TextureCache::getInstance() {
    if (!instance_) instance_.reset(new TextureCache());
    return *instance_;
}

void TextureCache::destroyInstance() { instance_.reset(); }

// Defined here, where PictureFetcher is a complete type, because destroying its owning pointer
// needs that.
TextureCache::TextureCache() = default;
TextureCache::~TextureCache() = default;

namespace {

// The cache key: the resolved file when there is one, so two names of one file share it.
std::string keyFor(const std::string& name) {
    const std::string full = FileUtils::getInstance().fullPathForFilename(name);
    return full.empty() ? name : full;
}

}  // namespace

// Several names can lead to one texture, so the whole map is walked.
void TextureCache::forgetNamesOf(const Texture2D* texture) {
    for (auto it = byName_.begin(); it != byName_.end();) {
        if (it->second == texture)
            it = byName_.erase(it);
        else
            ++it;
    }
}

Texture2D* TextureCache::addImage(const std::string& fileName) {
    // By the name as asked first: a cached picture costs no path search.
    if (auto it = byName_.find(fileName); it != byName_.end()) return it->second;
    FileUtils& files = FileUtils::getInstance();
    const std::string key = keyFor(fileName);
    if (auto it = textures_.find(key); it != textures_.end()) {
        // Another name for a file already loaded; noting it makes the next request a direct hit.
        byName_[fileName] = it->second.texture.get();
        return it->second.texture.get();
    }

    Texture2D* texture = nullptr;
    // A prefetched picture comes decoded; one that was missing then goes the usual way.
    std::optional<Texture2D::Decoded> fetched;
    // prefetch queues pictures by resolved path, so the key is what finds them again.
    if (fetcher_ && !fileName.empty()) fetched = fetcher_->take(key);
    if (fetched && fetched->missing) fetched.reset();
    const bool exists = fetched || (!fileName.empty() && files.isFileExist(key));
    if (!exists) {
        if (reportedMissing_.insert(key).second)
            log("TextureCache: picture not found: \"%s\"; showing a placeholder", fileName.c_str());
    } else {
        // Image reads and checks the file before any decoder sees it (ImageCheck.h).
        std::string why;
        texture = fetched ? Texture2D::createFromDecoded(std::move(*fetched), why)
                          : Texture2D::createFromFile(key, why);
        // The name is marked as reported only when loading really failed, because the null test
        // comes first.
        if (!texture && reportedMissing_.insert(key).second)
            log("TextureCache: cannot load \"%s\": %s; showing a placeholder", fileName.c_str(),
                why.c_str());
    }
    // The placeholder is cached too, so asking again neither retries nor logs.
    if (!texture) texture = Texture2D::createPlaceholder();
    texture->setPath(key);
    Entry& entry = textures_[key];
    entry.texture = texture;
    // Marks the texture as made by the cache itself, which lets the two sweeps below drop it.
    entry.loaded = true;
    byName_[fileName] = texture;
    return texture;
}

TextureCache::PrefetchBatch TextureCache::prefetch(const std::vector<std::string>& names,
                                                   std::size_t aheadBytes) {
    FileUtils& files = FileUtils::getInstance();
    std::vector<std::string> paths;
    std::vector<RefPtr<Texture2D>> cached;
    paths.reserve(names.size());
    for (const std::string& name : names) {
        if (name.empty()) continue;
        if (auto it = byName_.find(name); it != byName_.end()) {
            // A picture already here is held by reference until its batch is cancelled, so that a
            // sweep does not drop it before it is wanted.
            cached.emplace_back(it->second);
            continue;
        }
        // Resolved here: the search paths are the main thread's.
        const std::string full = files.fullPathForFilename(name);
        // An unresolved name is left out quietly; addImage logs it if it is asked for.
        if (full.empty()) continue;
        if (auto it = textures_.find(full); it != textures_.end()) {
            cached.push_back(it->second.texture);
            continue;
        }
        paths.push_back(full);
    }
    if (!fetcher_) fetcher_ = std::make_unique<PictureFetcher>();
    // Called even when no path is left, so the caller gets a batch to cancel and the pins have a
    // key.
    const PrefetchBatch batch = fetcher_->fetch(paths, aheadBytes);
    if (!cached.empty()) pinned_[batch] = std::move(cached);
    return batch;
}

void TextureCache::cancelPrefetch(PrefetchBatch batch) {
    if (fetcher_) fetcher_->cancel(batch);
    pinned_.erase(batch);
}

void TextureCache::cancelPrefetch() {
    if (fetcher_) fetcher_->cancel();
    pinned_.clear();
}

std::size_t TextureCache::getPrefetchPending() const { return fetcher_ ? fetcher_->pending() : 0; }

// The key is used as given, without a path search, so it need not name a file.
void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (!texture || key.empty()) return;
    Entry& slot = textures_[key];
    // Names leading to the replaced texture go first, as the next assignment may release its last
    // reference.
    if (slot.texture && slot.texture.get() != texture) forgetNamesOf(slot.texture.get());
    slot.texture = texture;
    // Not loaded by the cache, so neither sweep touches it.
    slot.loaded = false;
    slot.idle = false;
    if (texture->getPath().empty()) texture->setPath(key);
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    // The key as given comes first, to find textures from addTexture; then the resolved path, to
    // find loaded files.
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.texture.get();
    if (auto it = textures_.find(keyFor(key)); it != textures_.end())
        return it->second.texture.get();
    return nullptr;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = textures_.find(key);
    if (it == textures_.end()) it = textures_.find(keyFor(key));
    if (it == textures_.end()) return;
    forgetNamesOf(it->second.texture.get());
    textures_.erase(it);
}

void TextureCache::removeTexture(Texture2D* texture) {
    forgetNamesOf(texture);
    // One texture can sit under several keys. The first erase may free it, so from here on its
    // address is only compared.
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.texture.get() == texture)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeAllTextures() {
    // Also lets go of the textures pinned for batches.
    cancelPrefetch();
    byName_.clear();
    textures_.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // One reference: the cache's own.
        if (!it->second.loaded || it->second.texture->getReferenceCount() > 1) {
            ++it;
            continue;
        }
        forgetNamesOf(it->second.texture.get());
        it = textures_.erase(it);
    }
}

// Works over repeated calls: the first sweep that finds a texture unused starts its clock, and a
// later one drops it. With idleSec 30, a texture first seen idle at 100 stays at 120 and goes at
// 130. One found in use by a sweep starts afresh.
void TextureCache::removeIdleTextures(double nowSec, double idleSec, std::size_t minBytes) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        Entry& entry = it->second;
        if (!entry.loaded) {
            ++it;
            continue;
        }
        const Texture2D* texture = entry.texture.get();
        // Counted at four bytes a pixel, widened before multiplying: 64x64 is 16384 bytes, so it
        // is kept when minBytes is 65536.
        const bool small = static_cast<std::size_t>(texture->getPixelsWide()) *
                               static_cast<std::size_t>(texture->getPixelsHigh()) * 4 <
                           minBytes;
        if (small || texture->getReferenceCount() > 1) {
            entry.idle = false;
            ++it;
            continue;
        }
        if (!entry.idle) {
            entry.idle = true;
            entry.idleSince = nowSec;
            ++it;
            continue;
        }
        if (nowSec - entry.idleSince < idleSec) {
            ++it;
            continue;
        }
        forgetNamesOf(texture);
        it = textures_.erase(it);
    }
}

}  // namespace engine
