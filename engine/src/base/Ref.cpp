/*
 * Counts the live Ref objects and lets one be handed to the autorelease pool.
 */
#include <engine/base/AutoreleasePool.h>
#include <engine/base/Ref.h>

#include <atomic>
#include <cassert>

namespace engine {

namespace {
std::atomic<std::int64_t> gLiveRefs{0};
}

// Relaxed: only tests read the count.
Ref::Ref() { gLiveRefs.fetch_add(1, std::memory_order_relaxed); }

Ref::~Ref() { gLiveRefs.fetch_sub(1, std::memory_order_relaxed); }

// Leaves the reference count as it is; the pool's clear does the matching release later.
Ref* Ref::autorelease() {
    AutoreleasePool::current().addObject(this);
    return this;
}

std::int64_t Ref::liveCount() { return gLiveRefs.load(); }

}  // namespace engine
