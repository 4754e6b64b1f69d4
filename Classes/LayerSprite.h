// LayerSprite: a sprite with a do-nothing scroll step. Declared for
// completeness; no screen makes one (strips are BackGroundSprite).
#pragma once

#include <engine/scene/Sprite.h>

class LayerSprite : public engine::Sprite {
public:
    static LayerSprite* create();
    bool init() override;
    virtual void move(float dx, float dy);

protected:
    LayerSprite() = default;
};
