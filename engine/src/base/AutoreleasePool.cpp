/*
 * Collects references in one shared pool and releases them when clear is called, once per
 * addObject.
 */
#include <engine/base/AutoreleasePool.h>
#include <engine/base/Ref.h>

#include <algorithm>

namespace engine {

AutoreleasePool& AutoreleasePool::current() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::addObject(Ref* object) { objects_.push_back(object); }

void AutoreleasePool::clear() {
    // Destructors may autorelease more objects; keep draining until quiet.
    while (!objects_.empty()) {
        // The swap leaves objects_ free to grow during the loop without invalidating the iteration
        // over draining_.
        draining_.swap(objects_);
        for (Ref* object : draining_) object->release();
        draining_.clear();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine
