// EnemyShip: the battleship's gunnery. An invisible logic node on the object
// layer (no picture, hitR 0, damage 0); the ship the player sees is a plain
// sprite the stage places alongside it. While its attacks are on it shells
// five random spots every updateMissileMax seconds: each target mark shrinks
// into place harmless (tag 10), explodes and stays dangerous for 0.4 s (tag 2),
// then retires (tag 100).
#pragma once

#include "app/create_func.h"
#include "enemies/EnemySprite.h"

class EnemyShip : public EnemySprite, public create_func<EnemyShip> {
public:
    // Targets per shelling.
    static constexpr int kTargetsPerShelling = 5;

    // An empty, invisible ship with its defaults and its per-frame update
    // scheduled; autoreleased.
    using create_func<EnemyShip>::create;
    bool init() override;

    // Kept for the data layout; the shelling does not use it.
    virtual float getMissileH() const { return missileH_; }
    virtual void setMissileH(float missileH) { missileH_ = missileH; }
    // Seconds since the last shelling; advances only while flagAttack is true.
    virtual float getUpdateMissile() const { return updateMissile_; }
    virtual void setUpdateMissile(float updateMissile) { updateMissile_ = updateMissile; }
    // Seconds between shellings.
    virtual float getUpdateMissileMax() const { return updateMissileMax_; }
    virtual void setUpdateMissileMax(float updateMissileMax) {
        updateMissileMax_ = updateMissileMax;
    }

    void update(float dtSec) override;
    // One shelling: five target marks registered with the run status. Draws
    // three random draws per target, in the order x, y, delay.
    void attackRandomTarget();

protected:
    friend class create_func<EnemyShip>;
    EnemyShip() = default;

private:
    // The target's explosion: armed, a sound and a growing flash centred on it.
    static void explode(EnemySprite* target);

    float missileH_ = 100.0f;
    float updateMissile_ = 0.0f;
    float updateMissileMax_ = 0.3f;
};
