// EnemySalmon: the giant salmon of the stage's last part. It stands in the
// background layer (tag 3) and throws hazards onto the object layer: roe
// flares, a ram from the right, a jump from below and a mega roe volley. It
// turns red at its first flare and stays red. The "SalmonDead" custom event
// (raised by the satellite's beams) shows its dead picture and sinks it.
//
//   EnemySalmon* salmon = EnemySalmon::create();
//   layer3->addChild(salmon);
//   salmon->setFlagAttack(true);      // attacks start 1 s later
//   salmon->setStopAttack(true);      // and never again
#pragma once

#include "app/create_func.h"
#include "enemies/EnemySprite.h"

#include <engine/base/RefPtr.h>
#include <engine/base/Types.h>

namespace engine {
class EventListenerCustom;
}

class EnemySalmon : public EnemySprite, public create_func<EnemySalmon> {
public:
    using create_func<EnemySalmon>::create;
    // Where a roe flare's launch glow stands, in the salmon's own unscaled
    // coordinates: at its mouth.
    static constexpr engine::Vec2 kRoeGlowPosition{295.0f, 780.0f};
    bool init() override;
    ~EnemySalmon() override;

    // Seconds since the last attack; advances only while attacking is allowed.
    virtual float getUpdateAttack() const { return updateAttack_; }
    virtual void setUpdateAttack(float v) { updateAttack_ = v; }
    // Seconds to the next attack; each attack sets it.
    virtual float getUpdateAttackMax() const { return updateAttackMax_; }
    virtual void setUpdateAttackMax(float v) { updateAttackMax_ = v; }
    // True: the salmon attacks no more.
    virtual bool getStopAttack() const { return stopAttack_; }
    virtual void setStopAttack(bool v) { stopAttack_ = v; }
    // Forced repeats of the roe flare so far.
    virtual int getFlareMax() const { return flareMax_; }
    virtual void setFlareMax(int v) { flareMax_ = v; }
    // Kept for the data shape; the update does not use it.
    virtual float getUpdateFlare() const { return updateFlare_; }
    virtual void setUpdateFlare(float v) { updateFlare_ = v; }
    // The previous attack choice (0 ram, 1 flare, 2 jump, 3 mega).
    virtual int getOldR() const { return oldR_; }
    virtual void setOldR(int v) { oldR_ = v; }

    void update(float dtSec) override;
    // Stops listening for "SalmonDead" as well: a removed salmon never dies again.
    void cleanup() override;

    // The red picture; nothing turns it back.
    void transRed();
    // Dead picture, then wait 1 s, sink 2000 in 10 s, tag 100. Each call before
    // the tag is 100 starts another sinking program, and their moves add up.
    void transDead();

    // One roe ball flying from `position` (object-layer units); its launch glow
    // at the salmon's mouth starts after `delaySec`.
    void attackIkuraFlare(const engine::Vec2& position, float delaySec);
    void attackBody();
    void attackJump();
    void attackMega();
    // One unregistered roe ball of three dots at `position`; the caller sets its
    // hit values, tag and scale.
    static EnemySprite* createIkura(const engine::Vec2& position);

protected:
    friend class create_func<EnemySalmon>;
    EnemySalmon() = default;

private:
    void stopListening();

    float updateAttack_ = 0;
    float updateAttackMax_ = 1.0f;
    bool stopAttack_ = false;
    int flareMax_ = 0;
    float updateFlare_ = 0;
    int oldR_ = 1;
    // Held so it can be removed even after the dispatcher has dropped it.
    engine::RefPtr<engine::EventListenerCustom> deadListener_;
};
