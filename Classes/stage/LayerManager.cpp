#include "stage/LayerManager.h"

#include "stage/BackGroundSprite.h"

#include <engine/base/Log.h>

#include <new>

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

void LayerManager::addLayer(engine::Sprite*, int, const engine::Vec2&, const engine::Vec2&, bool) {}

void LayerManager::move(float dx, float dy) {
    // By index, without a copy: a step allocates nothing, and a strip's move never
    // changes the stack it is walked from. Which children are strips is remembered by
    // node and arrival (a node added again, or another at the same address, arrives
    // anew), so a frame costs no casts.
    const engine::Vector<engine::Node*>& children = getChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        engine::Node* child = children.at(i);
        if (i >= strips_.size()) strips_.resize(i + 1);
        Strip& known = strips_[i];
        if (known.node != child || known.arrival != child->getOrderOfArrival())
            known = {child, child->getOrderOfArrival(), dynamic_cast<BackGroundSprite*>(child)};
        if (known.strip) known.strip->move(dx, dy);
    }
}
