// EnemySprite: the base of every enemy body and every hazard an enemy throws.
// An engine sprite with the four values the stage's hit tests read: the attack
// switch, the deletion mark, the hit radius and the damage of one hit. Hazards
// are plain instances, moved only by actions, tagged by what they do now (see
// ObjectKind) and handed to the stage through GameStatus::addGameObjectList.
//
//   auto* ball = EnemySprite::create();
//   ball->setTexture("enemy_ball.png");
//   ball->setPosition(pos); ball->setTag(ObjectKind::kBody); ball->setHitR(40);
//   ball->runAction(...);               // call-backs arm (2/200/300) and retire (100)
//   EnemySprite::registerHazard(ball);
#pragma once

#include "app/create_func.h"
#include "stage/GameTags.h"

#include <engine/scene/Sprite.h>

#include <string>

namespace engine {
class Node;
}

class EnemySprite : public engine::Sprite, public create_func<EnemySprite> {
public:
    // An empty sprite with every value at its default; autoreleased.
    using create_func<EnemySprite>::create;
    bool init() override;

    // Deletion mark. Nothing reads it: removal goes through tags and actions.
    virtual bool getFlagDelete() const { return flagDelete_; }
    virtual void setFlagDelete(bool flagDelete) { flagDelete_ = flagDelete; }
    // Attack switch; an enemy's per-frame attacks fire only while it is true.
    virtual bool getFlagAttack() const { return flagAttack_; }
    virtual void setFlagAttack(bool flagAttack) { flagAttack_ = flagAttack; }
    // Hit radius in design units (times the manta's hit factor in the stage's tests).
    virtual int getHitR() const { return hitR_; }
    virtual void setHitR(int hitR) { hitR_ = hitR; }
    // Power taken from the player by one hit (one frame of contact).
    virtual int getDamage() const { return damage_; }
    virtual void setDamage(int damage) { damage_ = damage; }

    // The seasonal image rule: "name.png" becomes "name_x.png" while the run's
    // manta is the Christmas manta; any other name is returned unchanged.
    static std::string seasonalImage(const std::string& plainFile);
    // Hands a hazard to the stage (GameStatus::addGameObjectList): it joins the
    // object layer at the end of the frame. A null node or a missing run status
    // is refused with a log line.
    static void registerHazard(engine::Node* node);

protected:
    friend class create_func<EnemySprite>;
    EnemySprite() = default;
    // For enemy classes' init, after EnemySprite::init: shows the picture. A
    // missing picture shows the engine's placeholder (and its log line) instead
    // of failing, so a caller that uses the enemy unchecked cannot crash.
    bool initWithImage(const std::string& file);

private:
    bool flagDelete_ = false;
    bool flagAttack_ = false;
    int hitR_ = 0;
    int damage_ = 0;
};
