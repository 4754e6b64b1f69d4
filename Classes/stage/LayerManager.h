// LayerManager: a scene's stack of parallax strips. Strips draw in the order
// they were added (later on top), each carries the tag the scene finds it by,
// and one move() forwards the scroll step to every strip in child order.
#pragma once

#include "app/create_func.h"

#include <engine/base/Types.h>
#include <engine/scene/Sprite.h>

#include <cstdint>
#include <vector>

class BackGroundSprite;

class LayerManager : public engine::Sprite, public create_func<LayerManager> {
public:
    // Initialised and autoreleased; anchor bottom left.
    using create_func<LayerManager>::create;
    bool init() override;

    // Sets the strip's tag and position and adds it as the next child. A null
    // strip is refused with a log line.
    void addLayer(BackGroundSprite* strip, int tag, const engine::Vec2& position);
    // Kept for callers of the older form; does nothing.
    void addLayer(engine::Sprite* sprite, int tag, const engine::Vec2& position,
                  const engine::Vec2& ratio, bool selfMove);
    // Calls move(dx, dy) on every strip, in child order; other children are skipped.
    void move(float dx, float dy);

protected:
    friend class create_func<LayerManager>;
    LayerManager() = default;

private:
    struct Strip {
        const engine::Node* node = nullptr;
        std::uint64_t arrival = 0;
        BackGroundSprite* strip = nullptr;  // null: a child that is not a strip
    };
    std::vector<Strip> strips_;  // by child index, as last seen
};
