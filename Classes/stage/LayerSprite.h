// LayerSprite: a sprite with a do-nothing scroll step. Declared for
// completeness; no screen makes one (strips are BackGroundSprite).
#pragma once

#include "app/create_func.h"

#include <engine/scene/Sprite.h>

class LayerSprite : public engine::Sprite, public create_func<LayerSprite> {
public:
    using create_func<LayerSprite>::create;
    bool init() override;
    virtual void move(float dx, float dy);

protected:
    friend class create_func<LayerSprite>;
    LayerSprite() = default;
};
