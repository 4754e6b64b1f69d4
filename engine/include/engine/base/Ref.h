// Ref: the intrusive reference count every engine object carries.
//
// create() functions return objects with a count of 1 that are already in the
// frame's autorelease pool, so an object nobody retains is deleted when the
// pool drains at the end of the frame. Parents and Vector retain what they hold.
#pragma once

#include <cassert>
#include <cstdint>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    // Inline: every hold of a node, action or texture goes through these.
    void retain() {
        assert(referenceCount_ > 0 && "retain of a deleted object");
        ++referenceCount_;
    }
    // Deletes the object when the count reaches zero.
    void release() {
        assert(referenceCount_ > 0 && "release of a deleted object");
        if (--referenceCount_ == 0) delete this;
    }
    // Hands one reference to the current autorelease pool; returns this for chaining.
    Ref* autorelease();

    unsigned getReferenceCount() const { return referenceCount_; }

    // Number of Ref objects alive in the process; tests use it to prove lifetimes.
    static std::int64_t liveCount();

protected:
    Ref();

private:
    unsigned referenceCount_ = 1;
};

// The end of every create(): the object autoreleased when its init succeeded,
// otherwise deleted and null.   auto* n = new Node(); return finishCreate(n, n->init());
template <typename T>
T* finishCreate(T* object, bool initialised) {
    if (!object) return nullptr;
    if (!initialised) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace engine
