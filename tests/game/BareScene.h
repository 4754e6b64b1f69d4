// BareScene: a running scene holding one plain layer, standing in for the
// stage's layers in tests of a single enemy or hazard.
#pragma once

#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "app/create_func.h"
#include "enemies/EnemySprite.h"
#include "stage/GameTags.h"

#include <engine/base/RefPtr.h>
#include <engine/base/Types.h>
#include <engine/base/Vector.h>
#include <engine/core/Director.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    GameStatus* status() const { return GameManager::getInstance().getGameStatus(); }
    engine::Vector<engine::Node*>& registered() { return status()->getAddGameObjectList(); }
    // Moves what was registered onto the layer, so the hazards' programs run, as the
    // stage's flush does. Returns them held, so one that removes itself can still be read.
    std::vector<engine::RefPtr<EnemySprite>> flush() {
        std::vector<engine::RefPtr<EnemySprite>> out;
        for (engine::Node* n : registered()) {
            out.emplace_back(dynamic_cast<EnemySprite*>(n));
            layer_->addChild(n);
        }
        status()->clearGameObjectList();
        return out;
    }
    // Makes the run's manta one with this id (and a power of 100).
    void chooseManta(const std::string& id) {
        RefManta* m = create_func<RefManta>::create();
        m->setMantaId(id);
        m->setPowerMax(100);
        manta_ = m;
        status()->setRefManta(m);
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
    engine::RefPtr<RefManta> manta_;
};

}  // namespace game_test
