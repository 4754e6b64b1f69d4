// EnemyRobot: the large robot of the stage's second half. It stands in the
// background layer tagged 3, which the stage never tests, so its body is
// harmless; it hurts by throwing hazards onto the object layer. While its
// attacks are on it picks one of three attacks every updateAttackMax seconds
// (a pick that repeats the previous one is drawn once more). Mode 2 is the
// normal form (energy ball, missile rain, side ram), mode 3 the max form
// (five balls, a denser rain, the mega beam); any other mode idles.
#pragma once

#include "app/create_func.h"
#include "enemies/EnemySprite.h"

#include <engine/base/RefPtr.h>
#include <engine/base/Types.h>

#include <vector>

// Forms of the robot. An integer enumeration: the narration script sets 3.
enum ROBOT_MODE : int {
    ROBOT_MODE_NORMAL = 2,
    ROBOT_MODE_MAX = 3,
};

class EnemyRobot : public EnemySprite, public create_func<EnemyRobot> {
public:
    // The robot ("enemy_robot.png", hitR 0, damage 0, mode 2) with its
    // per-frame update scheduled; autoreleased.
    using create_func<EnemyRobot>::create;
    bool init() override;
    ~EnemyRobot() override;

    virtual ROBOT_MODE getMode() const { return mode_; }
    virtual void setMode(ROBOT_MODE mode) { mode_ = mode; }
    // Plain integers as the narration script passes them; unknown values idle.
    void setMode(int mode) { setMode(static_cast<ROBOT_MODE>(mode)); }
    // Seconds since the last attack; advances only while flagAttack is true.
    virtual float getUpdateAttack() const { return updateAttack_; }
    virtual void setUpdateAttack(float updateAttack) { updateAttack_ = updateAttack; }
    // Seconds to the next attack; each attack sets it.
    virtual float getUpdateAttackMax() const { return updateAttackMax_; }
    virtual void setUpdateAttackMax(float updateAttackMax) { updateAttackMax_ = updateAttackMax; }
    // The previous attack choice (0, 1 or 2), -1 before the first.
    virtual int getOldR() const { return oldR_; }
    virtual void setOldR(int oldR) { oldR_ = oldR; }

    void update(float dtSec) override;

    // Shows the max-form picture (seasonal) and plays its roar. Mode and the
    // attack switch are the caller's.
    void transMax();

    // Normal form. One energy ball flying to target (object-layer units),
    // a band hazard from 0.8 s to 1.6 s after the order.
    void attackRasar(const engine::Vec2& target);
    // One falling missile launched from `from` (the robot's own unscaled
    // units) towards `to` (object-layer units), after delaySec seconds.
    void attackMissile(const engine::Vec2& from, const engine::Vec2& to, float delaySec);
    // The robot leaves upwards for 3 s while its side view rams across.
    void attackBody();

    // Max form. Five balls to (100, 460), one armed every 0.1 s.
    void attackRasarRenzoku();
    // The robot leaves for 4 s; its side view slides in and fires a beam.
    void attackMegaRasar();

    // n pairs of missiles, closing in from both sides of the robot; draws one
    // one random draw per missile (left then right of each pair).
    void attackMissileRain(int pairs);

protected:
    friend class create_func<EnemyRobot>;
    EnemyRobot() = default;

private:
    // The glow that gathers on the robot before a ball flies.
    void addChargeGlow(const engine::Color4F& color);
    // A ball at the robot's position, scale 0, disarmed; not yet registered.
    EnemySprite* makeBall(const engine::Color4F& outer, const engine::Color4F& inner, int damage);
    // Puts a ball on the robot, lifted by 0.3 of the flight height, now.
    void snapBall(EnemySprite* ball);
    // The robot leaves upwards for awaySec (plus the two 0.5 s moves).
    void runAway(float awaySec);

    ROBOT_MODE mode_ = ROBOT_MODE_NORMAL;
    float updateAttack_ = 0.0f;
    float updateAttackMax_ = 3.0f;
    int oldR_ = -1;
    // Balls whose snap call-back (which reads this robot) has not run yet.
    std::vector<engine::RefPtr<EnemySprite>> unsnapped_;
};
