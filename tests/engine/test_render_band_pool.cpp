// The worker pool behind the software back ends' bands: every band of every run is
// run exactly once, and all have ended when run returns, for any mix of workers and
// bands, run after run (a worker late from one run must not take a band of the next).
#include "render/BandPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::software::BandPool;

TEST(BandPool, RunsEveryBandOnceAndReturnsWhenAllHaveEnded) {
    for (int workers : {0, 1, 3}) {
        BandPool pool(workers);
        EXPECT_EQ(pool.workers(), workers);
        for (int bands : {1, 2, 4, 7}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(bands) + " bands");
            std::vector<std::atomic<int>> ran(bands);
            std::vector<int> written(bands, 0);  // plain ints: run must publish them
            for (int round = 1; round <= 300; ++round) {
                pool.run(bands, [&](int band) {
                    ran[band].fetch_add(1);
                    written[band] = round;
                });
                for (int band = 0; band < bands; ++band) {
                    ASSERT_EQ(ran[band].load(), round) << "band " << band;
                    ASSERT_EQ(written[band], round) << "band " << band;
                }
            }
        }
    }
}

TEST(BandPool, WorkersTakeBandsBesideTheCaller) {
    BandPool pool(3);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    // Bands that take a while, so the workers, once awake, find some left.
    for (int round = 0; round < 20 && threads.size() < 2; ++round)
        pool.run(8, [&](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
    EXPECT_GE(threads.size(), 2u) << "every band ran on the calling thread";
}

}  // namespace
