/*
 * Runs one job at a time by publishing it under a mutex with a new generation number, then letting
 * threads claim its bands from a single atomic word without that mutex. The caller claims bands
 * too, and returns once the count of finished bands reaches the total. The generation in the claim
 * word turns away a worker still holding the details of an earlier run.
 */
#include "BandPool.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::software {

namespace {

// How long the caller spins for the last bands before it sleeps: bands end within
// microseconds of each other when the split is even, and a sleep costs a wake-up.
constexpr int kSpins = 2000;

void pause() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

BandPool::BandPool(int workers) {
    // A negative count becomes 0 here, since cast to size_t it would ask for a huge reserve.
    threads_.reserve(static_cast<std::size_t>(std::max(0, workers)));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

BandPool::~BandPool() {
    {
        // Set under the lock, so a worker between testing the flag and falling asleep cannot miss
        // the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

int BandPool::defaultWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when unknown, which also gives no workers; 2 cores give 1,
    // 8 give 3.
    return cores <= 1 ? 0 : static_cast<int>(std::min(3u, cores - 1));
}

void BandPool::runJob(int bands, JobFn fn, void* context) {
    if (bands <= 1 || threads_.empty()) {
        for (int band = 0; band < bands; ++band) fn(context, band);
        return;
    }
    std::uint32_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fn_ = fn;
        context_ = context;
        bands_ = bands;
        // No late increment can follow this reset: the previous run returned only after its last
        // band was counted.
        done_.store(0, std::memory_order_relaxed);
        generation = ++generation_;
        next_.store(static_cast<std::uint64_t>(generation) << 32, std::memory_order_release);
    }
    wake_.notify_all();
    takeBands(generation, fn, context, bands);
    for (int spin = 0; spin < kSpins && done_.load(std::memory_order_acquire) < bands; ++spin)
        pause();
    if (done_.load(std::memory_order_acquire) < bands) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) >= bands; });
    }
}

void BandPool::takeBands(std::uint32_t generation, JobFn fn, void* context, int bands) {
    std::uint64_t next = next_.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<std::uint32_t>(next >> 32) != generation) return;
        const int band = static_cast<int>(next & 0xffffffffu);
        if (band >= bands) return;
        // Claims by adding 1 to the low half: at generation 5, band 2 becomes band 3. On failure
        // `next` is reloaded, so generation and range are tested again.
        if (!next_.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            continue;
        fn(context, band);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) {
            // Without the lock, this notify could fall between the caller's test of done_ and its
            // sleep, and be lost.
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_all();
        }
        next = next_.load(std::memory_order_acquire);
    }
}

void BandPool::work() {
    std::uint32_t seen = 0;
    for (;;) {
        JobFn fn = nullptr;
        void* context = nullptr;
        int bands = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A worker that slept through several runs joins only the latest.
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            fn = fn_;
            context = context_;
            bands = bands_;
        }
        // The job lives until its run returns, which waits for every band it hands out.
        takeBands(seen, fn, context, bands);
    }
}

}  // namespace engine::software
