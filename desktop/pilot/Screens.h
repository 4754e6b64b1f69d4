// Screens: which of the game's screens is showing, by the layer class its scene holds.
#pragma once

#include <engine/core/Director.h>
#include <engine/scene/Scene.h>

namespace pilot {

// The running scene's layer of type T, or null.
template <typename T>
T* showing() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(child)) return layer;
    return nullptr;
}

}  // namespace pilot
