/*
 * A plain sprite whose scroll step ignores its distances and moves nothing.
 */
#include "stage/LayerSprite.h"

#include <new>

bool LayerSprite::init() { return Sprite::init(); }

void LayerSprite::move(float, float) {}
