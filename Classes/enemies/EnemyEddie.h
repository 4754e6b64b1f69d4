// EnemyEddie: the fighter plane, the first enemy of the stage and the longest
// staying one. It hovers on the right at height 460 and, while its attacks are
// on, fires leftwards by attackMode: single missiles with alternating rise,
// mixed volleys (gun bursts or fans of four missiles), or twin gun bursts.
// Its hazards are tag-2 projectiles registered with the run status.
//
//   EnemyEddie* eddie = EnemyEddie::create();
//   eddie->setTag(ObjectKind::kBody); objectLayer->addChild(eddie);
//   eddie->setFlagAttack(true);          // the stage's startAttack
//   eddie->setAttackMode(2);             // the narration script
#pragma once

#include "app/create_func.h"
#include "enemies/EnemySprite.h"

#include <engine/base/Types.h>

class EnemyEddie : public EnemySprite, public create_func<EnemyEddie> {
public:
    // Height the fighter is pulled back to once per updatePositionMax, design units.
    static constexpr float kHomeY = 460.0f;
    // Where a missile's smoke trail starts, in the missile picture's own
    // coordinates: at its nozzle.
    static constexpr engine::Vec2 kTrailPosition{350.0f, 200.0f};

    // The fighter with its defaults and its per-frame update scheduled;
    // autoreleased. A missing picture shows the engine's placeholder.
    using create_func<EnemyEddie>::create;
    bool init() override;

    // Sign of the next single missile's rise; flipped before each single shot.
    virtual float getMissileH() const { return missileH_; }
    virtual void setMissileH(float missileH) { missileH_ = missileH; }
    // Seconds since the last firing; advances every frame, attacks on or off.
    virtual float getUpdateMissile() const { return updateMissile_; }
    virtual void setUpdateMissile(float updateMissile) { updateMissile_ = updateMissile; }
    // Seconds between firings; each firing sets the next interval.
    virtual float getUpdateMissileMax() const { return updateMissileMax_; }
    virtual void setUpdateMissileMax(float updateMissileMax) {
        updateMissileMax_ = updateMissileMax;
    }
    // Seconds since the last height correction.
    virtual float getUpdatePosition() const { return updatePosition_; }
    virtual void setUpdatePosition(float updatePosition) { updatePosition_ = updatePosition; }
    // Seconds between height corrections.
    virtual float getUpdatePositionMax() const { return updatePositionMax_; }
    virtual void setUpdatePositionMax(float updatePositionMax) {
        updatePositionMax_ = updatePositionMax;
    }
    // 0 silent, 1 single missiles, 2 mixed volleys, 3 twin gun bursts; other values fire nothing.
    virtual int getAttackMode() const { return attackMode_; }
    virtual void setAttackMode(int attackMode) { attackMode_ = attackMode; }

    void update(float dtSec) override;

    // A burst of ten bullets 0.1 s apart, the first at once, each from the
    // fighter's position at its own moment, offsetY above (negative: below) it.
    void createGun(int offsetY);
    // One missile from position (object layer coordinates): it lunges forward
    // by (200, rise) in 0.3 s, then crosses leftwards by 800 in flightTimeSec
    // with a random slope of -49 to 50 (one random draw).
    void createMissile(const engine::Vec2& position, float rise, float flightTimeSec);

protected:
    friend class create_func<EnemyEddie>;
    EnemyEddie() = default;

private:
    void fire();
    void createGunBullet(int offsetY);

    float missileH_ = 1.0f;
    float updateMissile_ = 0.0f;
    float updateMissileMax_ = 0.5f;
    float updatePosition_ = 0.0f;
    float updatePositionMax_ = 1.0f;
    int attackMode_ = 1;
};
