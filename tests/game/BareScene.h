// BareScene: a running scene holding one plain layer, standing in for the
// stage's layers in tests of a single enemy or hazard.
#pragma once

#include <engine/core/Director.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>

namespace game_test {

// Runs a new scene with one layer and returns the layer (owned by the scene).
inline engine::Layer* runBareScene() {
    engine::Scene* scene = engine::Scene::create();
    engine::Layer* layer = engine::Layer::create();
    scene->addChild(layer);
    engine::Director::getInstance()->runWithScene(scene);
    return layer;
}

}  // namespace game_test
