// BackGroundSprite: one parallax strip. Two copies of a picture side by side
// (Bg1 left, Bg2 right, both anchored bottom left) move by SpeedRatio times the
// scene's scroll step and leapfrog each other when scrolling left, so the strip
// never ends. A strip made with the picture "" has no copies: the stage uses it
// as a container for its game objects, moved only when SelfMove is set.
//
//   auto* sea = BackGroundSprite::create("bg_sea_s_00.png", 1, 0.6f, false);
//   layers->addLayer(sea, 0, engine::Vec2(0, -150));
//   layers->move(-speed, -buoyancy);   // once per frame
#pragma once

#include "app/create_func.h"

#include <engine/base/Types.h>
#include <engine/scene/Sprite.h>

#include <string>

class BackGroundSprite : public engine::Sprite, public create_func<BackGroundSprite> {
public:
    // (picture, x ratio, y ratio, self-move); ratios may be ints or floats.
    using create_func<BackGroundSprite>::create;

    // Fraction of the scroll step applied to this strip, per axis.
    virtual engine::Vec2 getSpeedRatio() const { return speedRatio_; }
    virtual void setSpeedRatio(const engine::Vec2& ratio) { speedRatio_ = ratio; }
    // When true the strip node itself also moves by the scaled step (through a
    // zero-length move-by, applied at the next action step).
    virtual bool getSelfMove() const { return selfMove_; }
    virtual void setSelfMove(bool selfMove) { selfMove_ = selfMove; }
    // The copy currently on the left; null for a picture-less strip. A child.
    virtual engine::Sprite* getBg1() const { return bg1_; }
    virtual void setBg1(engine::Sprite* sprite) { bg1_ = sprite; }
    // The copy currently on the right; null for a picture-less strip. A child.
    virtual engine::Sprite* getBg2() const { return bg2_; }
    virtual void setBg2(engine::Sprite* sprite) { bg2_ = sprite; }

    // picture "" makes a picture-less strip. Always true once the sprite is set up.
    using engine::Sprite::init;
    bool init(const std::string& picture, float ratioX, float ratioY, bool selfMove);
    // One scroll step in design units (normally dx < 0: the world moves left).
    virtual void move(float dx, float dy);

protected:
    friend class create_func<BackGroundSprite>;
    BackGroundSprite() = default;

private:
    engine::Vec2 speedRatio_;
    bool selfMove_ = false;
    engine::Sprite* bg1_ = nullptr;
    engine::Sprite* bg2_ = nullptr;
};
