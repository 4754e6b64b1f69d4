// BandPool: a few worker threads, made once, that run the bands of a job (rows of a
// frame) alongside the calling thread. Whichever thread is free takes the next band,
// the caller included, so a worker slow to wake on a busy machine costs only the
// bands the others pick up; with no workers everything runs on the caller.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace engine::software {

class BandPool {
public:
    // workers threads besides the caller; 0 runs everything on the caller.
    explicit BandPool(int workers);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int workers() const { return static_cast<int>(threads_.size()); }

    // Calls job(band) once for each band 0..bands-1, on the workers and the calling
    // thread, and returns when all have returned. One caller at a time.
    template <class Job>
    void run(int bands, Job&& job) {
        using Plain = std::remove_reference_t<Job>;
        runJob(
            bands, [](void* context, int band) { (*static_cast<Plain*>(context))(band); },
            const_cast<void*>(static_cast<const void*>(&job)));
    }

    // min(3, hardware threads - 1): with the caller at most four threads, and no more
    // than there are cores (none on one core).
    static int defaultWorkers();

private:
    using JobFn = void (*)(void* context, int band);
    void runJob(int bands, JobFn fn, void* context);
    // Runs unclaimed bands of run `generation` until none is left (or another run began).
    void takeBands(std::uint32_t generation, JobFn fn, void* context, int bands);
    void work();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    bool stopping_ = false;
    // The latest run, written under mutex_ before workers are woken.
    JobFn fn_ = nullptr;
    void* context_ = nullptr;
    int bands_ = 0;
    std::uint32_t generation_ = 0;
    // The run's generation (high half) and its next band (low half): a worker late from
    // an earlier run cannot take a band of this one.
    std::atomic<std::uint64_t> next_{0};
    std::atomic<int> done_{0};
};

}  // namespace engine::software
