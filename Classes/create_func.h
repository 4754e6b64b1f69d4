// create_func<T>: the creation pattern of the game's engine objects. create()
// allocates a T, runs T::init with the same arguments and returns the object
// autoreleased when init succeeds; otherwise it deletes it and returns null.
// An allocation failure also gives null instead of throwing. T's default
// constructor must be reachable from here (public, or befriend create_func<T>).
//
//   class SC_Story : public engine::Layer, public create_func<SC_Story> { bool init(int mode); };
//   auto* layer = create_func<SC_Story>::create(1);
#pragma once

#include <engine/base/Ref.h>

#include <new>
#include <utility>

template <typename T>
class create_func {
public:
    template <typename... Args>
    static T* create(Args&&... args) {
        T* object = new (std::nothrow) T();
        if (!object) return nullptr;
        return engine::finishCreate(object, object->init(std::forward<Args>(args)...));
    }
};
