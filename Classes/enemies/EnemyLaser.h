// EnemyLaser: the laser turret and, after setMax(), the boss Max.
//
// A turret hangs on the right of the screen and, while its attack switch is on,
// fires a beam every updateLaserMax seconds. The beam itself is an untested
// child; the damage comes from the turret, which is a horizontal band (tag 200)
// from 0.8 s to 1.8 s after the shot.
//
// Max hovers at height 460, creeps left and fires darts in three phases:
// 31 single darts 0.1 s apart, 6 pairs 0.5 s apart, then three-way salvos every
// 0.2 s until the script removes it. The phase counters count firings.
//
// No random draws: the process-wide generator is left untouched.
#pragma once

#include "app/create_func.h"
#include "enemies/EnemySprite.h"

#include <engine/base/Types.h>

class EnemyLaser : public EnemySprite, public create_func<EnemyLaser> {
public:
    // A turret ("enemy_rasar.png", hitR 50, damage 5); the update is scheduled.
    using create_func<EnemyLaser>::create;
    bool init() override;

    // Seconds since the last shot.
    virtual float getUpdateLaser() const { return updateLaser_; }
    virtual void setUpdateLaser(float v) { updateLaser_ = v; }
    // Turret: seconds between beams (5.0).
    virtual float getUpdateLaserMax() const { return updateLaserMax_; }
    virtual void setUpdateLaserMax(float v) { updateLaserMax_ = v; }
    // True once the node is the boss Max.
    virtual bool getFlagMax() const { return flagMax_; }
    virtual void setFlagMax(bool v) { flagMax_ = v; }
    // Max: seconds since the last height correction.
    virtual float getUpdatePosition() const { return updatePosition_; }
    virtual void setUpdatePosition(float v) { updatePosition_ = v; }
    // Kept as a value only: Max corrects its height every 0.5 s whatever it holds.
    virtual float getUpdatePositionMax() const { return updatePositionMax_; }
    virtual void setUpdatePositionMax(float v) { updatePositionMax_ = v; }
    // Max: paired-dart phase.
    virtual bool getMini() const { return mini_; }
    virtual void setMini(bool v) { mini_ = v; }
    // Max: three-way phase (has no end).
    virtual bool getFlag3way() const { return flag3way_; }
    virtual void setFlag3way(bool v) { flag3way_ = v; }
    // Max: firings in the current phase.
    virtual int getMiniCnt() const { return miniCnt_; }
    virtual void setMiniCnt(int v) { miniCnt_ = v; }

    // Turns this node into Max ("enemy_max.png").
    void setMax();
    // The turret's beam, placed in the turret's own coordinates; position is unused.
    void createLaser(const engine::Vec2& position);
    // One straight dart at position (object-layer coordinates), registered.
    void createMiniLaser(const engine::Vec2& position, int damage);
    // One dart tilted by angle degrees that climbs 60 * angle while crossing 1000.
    void createMiniRotateLaser(const engine::Vec2& position, int damage, int angle);

    void update(float dtSec) override;

    // Height Max is pulled back to, and where the beam and flash start (turret units).
    static constexpr float kMaxHeight = 460.0f;
    static constexpr float kMuzzleX = 0.0f;
    static constexpr float kMuzzleY = 200.0f;

protected:
    friend class create_func<EnemyLaser>;
    EnemyLaser() = default;

private:
    void updateTurret(float dtSec);
    void updateMax(float dtSec);
    // Sets the turret's own tag from a beam call-back, unless it is being retired.
    void setBandTag(int tag);

    float updateLaser_ = 0.0f;
    float updateLaserMax_ = 5.0f;
    bool flagMax_ = false;
    float updatePosition_ = 0.0f;
    float updatePositionMax_ = 0.0f;
    bool mini_ = false;
    bool flag3way_ = false;
    int miniCnt_ = 0;
};
