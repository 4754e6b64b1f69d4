/*
 * Stacks background strips as children of one sprite and scrolls them together. addLayer tags,
 * places and attaches a strip; move then finds the strips again through the child list, so no
 * second list has to be kept in step with it.
 */
#include "LayerManager.h"

#include "BackGroundSprite.h"

#include <engine/base/Log.h>

#include <new>

LayerManager* LayerManager::create() {
    auto* manager = new (std::nothrow) LayerManager();
    return engine::finishCreate(manager, manager && manager->init());
}

bool LayerManager::init() {
    if (!Sprite::init()) return false;
    setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    return true;
}

void LayerManager::addLayer(BackGroundSprite* strip, int tag, const engine::Vec2& position) {
    if (!strip) {
        engine::log("LayerManager::addLayer: no strip for tag %d, nothing added", tag);
        return;
    }
    strip->setTag(tag);
    strip->setPosition(position);
    addChild(strip);
}

// This overload has an empty body: the sprite is neither attached nor kept.
void LayerManager::addLayer(engine::Sprite*, int, const engine::Vec2&, const engine::Vec2&, bool) {}

void LayerManager::move(float dx, float dy) {
    // By index, without a copy: a step allocates nothing, and a strip's move never
    // changes the stack it is walked from.
    const engine::Vector<engine::Node*>& children = getChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Children that are not BackGroundSprite fail the cast and stay where they are.
        if (auto* strip = dynamic_cast<BackGroundSprite*>(children.at(i))) strip->move(dx, dy);
    }
}
