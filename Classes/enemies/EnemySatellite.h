// EnemySatellite: the finale's satellite. Once its attack switch is on it fires
// one salvo after 3 s: five white beams (its own children, never hit-tested)
// that converge and end by raising "SalmonDead", and a white flash near sea
// level that is a band hazard from 4.3 s to 5.1 s. The next salvo would come
// 100 s later.
#pragma once

#include "app/create_func.h"
#include "enemies/EnemySprite.h"

#include <engine/base/Types.h>

class EnemySatellite : public EnemySprite, public create_func<EnemySatellite> {
public:
    using create_func<EnemySatellite>::create;
    bool init() override;

    // Seconds since the last salvo; advances only while the attack switch is on.
    virtual float getUpdateLaser() const { return updateLaser_; }
    virtual void setUpdateLaser(float v) { updateLaser_ = v; }
    // Seconds to the next salvo (100 once one has fired).
    virtual float getUpdateLaserMax() const { return updateLaserMax_; }
    virtual void setUpdateLaserMax(float v) { updateLaserMax_ = v; }

    void update(float dtSec) override;

    // The salvo: beams, then the flash at (320, 100 - height) on the object
    // layer. The position is not used.
    void createLaser(const engine::Vec2& position);

protected:
    friend class create_func<EnemySatellite>;
    EnemySatellite() = default;

private:
    float updateLaser_ = 0;
    float updateLaserMax_ = 3.0f;
};
