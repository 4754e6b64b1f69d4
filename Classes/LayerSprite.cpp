/*
 * A plain sprite whose move ignores both distances, so calling it leaves the position unchanged.
 */
#include "LayerSprite.h"

#include <new>

LayerSprite* LayerSprite::create() {
    auto* sprite = new (std::nothrow) LayerSprite();
    return engine::finishCreate(sprite, sprite && sprite->init());
}

bool LayerSprite::init() { return Sprite::init(); }

void LayerSprite::move(float, float) {}
