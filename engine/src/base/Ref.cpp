#include <engine/base/Ref.h>

#include <engine/base/AutoreleasePool.h>

#include <atomic>
#include <cassert>

namespace engine {

namespace {
std::atomic<std::int64_t> gLiveRefs{0};
}

Ref::Ref() { ++gLiveRefs; }

Ref::~Ref() { --gLiveRefs; }

void Ref::retain() {
    assert(referenceCount_ > 0 && "retain of a deleted object");
    ++referenceCount_;
}

void Ref::release() {
    assert(referenceCount_ > 0 && "release of a deleted object");
    if (--referenceCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().addObject(this);
    return this;
}

std::int64_t Ref::liveCount() { return gLiveRefs.load(); }

}  // namespace engine
