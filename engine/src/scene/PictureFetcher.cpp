#include "PictureFetcher.h"

#include <SDL.h>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

PictureFetcher::PictureFetcher() {
#if defined(__GLIBC__)
    // The workers' pixels are freed on the main thread; in an arena of their own glibc
    // kept that memory (the headless run's peak 88 -> 97 MB). One arena for all.
    mallopt(M_ARENA_MAX, 1);
#endif
    workers_.reserve(kWorkers);
    for (int i = 0; i < kWorkers; ++i)
        workers_.emplace_back([this] {
            work();
            // SDL keeps a thread's error text in storage of its own, freed only for
            // threads it started: a failed decode's would outlive this one.
            SDL_TLSCleanup();
        });
}

PictureFetcher::~PictureFetcher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const EntryPtr& entry : queue_) dropLocked(entry);
        queue_.clear();
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::size_t PictureFetcher::bytesOf(const Texture2D::Decoded& decoded) {
    if (!decoded.surface) return 0;
    return static_cast<std::size_t>(decoded.surface->pitch) *
           static_cast<std::size_t>(decoded.surface->h);
}

PictureFetcher::Batch PictureFetcher::fetch(const std::vector<std::string>& fullPaths,
                                            std::size_t aheadBytes) {
    Batch batch = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch = ++lastBatch_;
        for (const std::string& path : fullPaths) {
            if (path.empty()) continue;
            auto entry = std::make_shared<Entry>();
            entry->path = path;
            entry->batch = batch;
            entry->aheadLimit = aheadBytes;
            queue_.push_back(std::move(entry));
        }
    }
    workReady_.notify_all();
    return batch;
}

// Called with the lock held; the entry leaves the queue with the caller.
void PictureFetcher::dropLocked(const EntryPtr& entry) {
    if (entry->state == State::Done) {
        aheadBytes_ -= entry->bytes;
        if (entry->decoded.surface) SDL_FreeSurface(entry->decoded.surface);
        entry->decoded.surface = nullptr;
    } else if (entry->state == State::Decoding) {
        entry->dropped = true;
    }
}

void PictureFetcher::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        EntryPtr next;
        workReady_.wait(lock, [&] {
            if (stopping_) return true;
            for (const EntryPtr& entry : queue_) {
                if (entry->state == State::Queued) {
                    if (aheadBytes_ >= entry->aheadLimit) return false;
                    next = entry;
                    return true;
                }
            }
            return false;
        });
        if (stopping_) return;
        next->state = State::Decoding;
        lock.unlock();
        Texture2D::Decoded decoded = Texture2D::decodeFile(next->path);
        lock.lock();
        if (next->dropped) {
            if (decoded.surface) SDL_FreeSurface(decoded.surface);
        } else {
            next->bytes = bytesOf(decoded);
            next->decoded = std::move(decoded);
            aheadBytes_ += next->bytes;
        }
        next->state = State::Done;
        decoded_.notify_all();
    }
}

std::optional<Texture2D::Decoded> PictureFetcher::take(const std::string& fullPath) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto found = std::find_if(queue_.begin(), queue_.end(),
                                    [&](const EntryPtr& e) { return e->path == fullPath; });
    if (found == queue_.end()) return std::nullopt;
    // The scene has moved past what it skipped: those would only hold memory.
    for (auto it = queue_.begin(); it != found; ++it) dropLocked(*it);
    const EntryPtr entry = *found;
    queue_.erase(queue_.begin(), found + 1);

    if (entry->state == State::Queued) {
        // No worker has it: decoding here is quicker than waiting for one to be free.
        entry->state = State::Decoding;
        lock.unlock();
        workReady_.notify_all();
        return Texture2D::decodeFile(fullPath);
    }
    decoded_.wait(lock, [&] { return entry->state == State::Done; });
    aheadBytes_ -= entry->bytes;
    Texture2D::Decoded decoded = std::move(entry->decoded);
    entry->decoded.surface = nullptr;
    lock.unlock();
    workReady_.notify_all();  // room ahead again
    return decoded;
}

void PictureFetcher::cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const EntryPtr& entry : queue_) dropLocked(entry);
        queue_.clear();
    }
    workReady_.notify_all();
}

void PictureFetcher::cancel(Batch batch) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto kept = std::remove_if(queue_.begin(), queue_.end(), [&](const EntryPtr& entry) {
            if (entry->batch != batch) return false;
            dropLocked(entry);
            return true;
        });
        queue_.erase(kept, queue_.end());
    }
    workReady_.notify_all();
}

std::size_t PictureFetcher::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

}  // namespace engine
