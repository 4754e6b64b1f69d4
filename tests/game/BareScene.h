// BareScene: a running scene holding one plain layer, standing in for the
// stage's layers in tests of a single enemy or hazard.
#pragma once

#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "stage/GameTags.h"

#include <engine/base/Types.h>
#include <engine/base/Vector.h>
#include <engine/core/Director.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

namespace game_test {

// Runs a new scene with one layer and returns the layer (owned by the scene).
inline engine::Layer* runBareScene() {
    engine::Scene* scene = engine::Scene::create();
    engine::Layer* layer = engine::Layer::create();
    scene->addChild(layer);
    engine::Director::getInstance()->runWithScene(scene);
    return layer;
}

// A bare running scene over the loaded game data; the run status keeps what
// enemies register until flush() moves it onto the layer, as the stage would.
class BareSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameManager::getInstance().load();
        layer_ = runBareScene();
        h_.step(1);
    }
    engine::Vector<engine::Node*>& registered() {
        return GameManager::getInstance().getGameStatus()->getAddGameObjectList();
    }
    // Moves what was registered onto the layer, so the hazards' programs run.
    void flush() {
        for (engine::Node* n : registered()) layer_->addChild(n);
        GameManager::getInstance().getGameStatus()->clearGameObjectList();
    }
    // A new T on the layer at pos, tagged as an enemy body.
    template <typename T>
    T* addBody(engine::Vec2 pos) {
        T* body = T::create();
        body->setPosition(pos);
        body->setTag(ObjectKind::kBody);
        layer_->addChild(body);
        return body;
    }

    engine::testing::Harness h_;
    engine::Layer* layer_ = nullptr;
};

}  // namespace game_test
