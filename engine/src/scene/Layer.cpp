/*
 * Makes a window-sized node whose position places its origin corner; the middle anchor still
 * shifts the anchor-relative conversions.
 */
#include <engine/core/Director.h>
#include <engine/scene/Layer.h>

namespace engine {

Layer* Layer::create() {
    auto* n = new Layer();
    return finishCreate(n, n->init());
}

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace engine
