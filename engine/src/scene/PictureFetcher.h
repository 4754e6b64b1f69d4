// PictureFetcher: decodes a scene's pictures on worker threads ahead of need, in the
// order they will be asked for, so TextureCache::addImage finds their pixels ready
// instead of decoding on the main thread (a dropped frame in a window, most of a
// headless frame's cost when an enemy first shows).
//
// Only file reading and decoding happen off the main thread (Texture2D::decodeFile);
// textures are made by the cache on the main thread from what take() hands over.
// Decoding stays ahead by at most a list's own limit of pixels nobody has taken yet, so a long list
// cannot fill memory with pictures the scene shows minutes later; the next screen's few seconds'
// worth may all be decoded at once.
#pragma once

#include <engine/render/Texture2D.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class PictureFetcher {
public:
    static constexpr int kWorkers = 2;
    // Each fetch call's list; 0 is never one.
    using Batch = std::uint64_t;

    PictureFetcher();
    // Waits for the decodes in flight and frees everything not taken.
    ~PictureFetcher();
    PictureFetcher(const PictureFetcher&) = delete;
    PictureFetcher& operator=(const PictureFetcher&) = delete;

    // Full paths, in the order they are expected to be asked for; after what is queued.
    // Decoding of this list waits while aheadBytes or more of decoded pixels are untaken.
    Batch fetch(const std::vector<std::string>& fullPaths, std::size_t aheadBytes);
    // The decode of fullPath if it is queued: waits for it when a worker has it, decodes
    // it here when none has started it. Entries queued before it that nobody asked for are
    // dropped (the scene went another way). Nothing when fullPath is not queued.
    std::optional<Texture2D::Decoded> take(const std::string& fullPath);
    // Drops everything not yet taken (the scene that asked is going).
    void cancel();
    // Drops what is not yet taken of that one list.
    void cancel(Batch batch);

    // For tests: entries queued and not yet taken or dropped.
    std::size_t pending() const;

private:
    enum class State { Queued, Decoding, Done };
    struct Entry {
        std::string path;
        Batch batch = 0;
        std::size_t aheadLimit = 0;
        State state = State::Queued;
        bool dropped = false;  // freed by the worker that finishes it
        Texture2D::Decoded decoded;
        std::size_t bytes = 0;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    void work();
    void dropLocked(const EntryPtr& entry);
    static std::size_t bytesOf(const Texture2D::Decoded& decoded);

    mutable std::mutex mutex_;
    std::condition_variable workReady_;  // something to decode, room ahead, or stopping
    std::condition_variable decoded_;    // an entry finished
    std::deque<EntryPtr> queue_;         // not taken yet, in the order asked for
    std::size_t aheadBytes_ = 0;         // decoded and not taken
    Batch lastBatch_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace engine
