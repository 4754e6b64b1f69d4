/*
 * Gives enemy bodies and hazards their starting values, picks their picture by the run's manta and
 * passes hazards on to the run status, with a log line when it must refuse.
 */
#include "enemies/EnemySprite.h"

#include "app/GameManager.h"
#include "app/GameStatus.h"

#include <engine/base/Log.h>

#include <new>

bool EnemySprite::init() {
    if (!Sprite::init()) return false;
    flagDelete_ = false;
    hitR_ = 0;
    damage_ = 0;
    flagAttack_ = false;
    return true;
}

// Only an empty name fails; call it after init, which resets the four values.
bool EnemySprite::initWithImage(const std::string& file) {
    if (file.empty()) {
        engine::log("EnemySprite: no image name given");
        return false;
    }
    setTexture(file);
    return true;
}

std::string EnemySprite::seasonalImage(const std::string& plainFile) {
    static const std::string kSuffix = ".png";
    if (!GameManager::getInstance().isXmasManta()) return plainFile;
    // The length test keeps the subtraction below from wrapping. "enemy_ball.png" is cut to its
    // first 10 characters and becomes "enemy_ball_x.png"; a bare ".png" is returned as it is.
    if (plainFile.size() <= kSuffix.size() ||
        plainFile.compare(plainFile.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        return plainFile;
    }
    return plainFile.substr(0, plainFile.size() - kSuffix.size()) + "_x" + kSuffix;
}

void EnemySprite::registerHazard(engine::Node* node) {
    if (!node) {
        engine::log("EnemySprite::registerHazard: null node ignored");
        return;
    }
    GameStatus* status = GameManager::getInstance().getGameStatus();
    if (!status) {
        engine::log(
            "EnemySprite::registerHazard: no run status (game data not loaded); "
            "hazard dropped");
        return;
    }
    status->addGameObjectList(node);
}
