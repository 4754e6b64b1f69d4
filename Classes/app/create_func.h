// create_func<T>: the creation pattern of the game's engine objects. create()
// allocates a T, runs T::init with the same arguments and returns the object
// autoreleased when init succeeds; otherwise it deletes it and returns null.
// An allocation failure also gives null instead of throwing. T's default
// constructor must be reachable from here (public, or befriend create_func<T>).
//
//   class SC_Story : public engine::Layer, public create_func<SC_Story> { bool init(int mode); };
//   auto* layer = SC_Story::create(1);   // with `using create_func<SC_Story>::create;`
//
// sceneWithLayer<T>: what every screen's createScene makes, a scene holding one
// layer from T::create.
#pragma once

#include <engine/base/Log.h>
#include <engine/base/Ref.h>
#include <engine/scene/Scene.h>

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

// Adds a T made with args to scene and returns the scene. A layer that cannot be
// made leaves the scene empty, with a log line naming `what`: the flow never
// replaces a scene with nothing. Null only when scene is null.
template <typename T, typename... Args>
engine::Scene* sceneWithLayer(engine::Scene* scene, const char* what, Args&&... args) {
    if (!scene) return nullptr;
    if (T* layer = T::create(std::forward<Args>(args)...))
        scene->addChild(layer);
    else
        engine::log("%s: the layer could not be made", what);
    return scene;
}
