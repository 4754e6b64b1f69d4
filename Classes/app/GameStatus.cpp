/*
 * Resets a run, bounds the power changes made through addPower, and holds nodes for the stage;
 * setPower bypasses those bounds.
 */
#include "app/GameStatus.h"

#include "app/RefManta.h"

#include <engine/base/Log.h>

#include <algorithm>

GameStatus::~GameStatus() = default;

void GameStatus::startGame() {
    distance_ = 0;
    power_ = 0.0f;
    speed_ = 0.0f;
    buoyancy_ = 0.0f;
    acc_ = 0.0f;
    height_ = 0.0f;
    okiami_ = 0;
    power_ = kStartPower;
    // Nodes still waiting from the previous run are released here, so they cannot join the new
    // one.
    clearGameObjectList();
}

void GameStatus::addPower(int n) {
    float upper = kStartPower;
    if (refManta_) {
        upper = static_cast<float>(refManta_->getPowerMax());
    } else if (!reportedNoManta_) {
        reportedNoManta_ = true;
        engine::log("GameStatus: addPower(%d) with no manta set; power kept within 0..%g", n,
                    static_cast<double>(kStartPower));
    }
    // A manta whose powerMax is below 0 must not turn the clamp upside down.
    upper = std::max(upper, 0.0f);
    // With powerMax 120 and power 110, n = 20 gives 120, not 130; n = -200 gives 0.
    power_ = std::clamp(power_ + static_cast<float>(n), 0.0f, upper);
}

void GameStatus::addGameObjectList(engine::Node* node) {
    if (!node) return;
    addGameObjectList_.pushBack(node);
}

void GameStatus::clearGameObjectList() { addGameObjectList_.clear(); }
