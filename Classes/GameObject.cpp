/*
 * Builds the sprite in two phases, a non-throwing allocation and then init, and passes
 * finishCreate the outcome of both.
 */
#include "GameObject.h"

#include <new>

GameObject* GameObject::create() {
    auto* object = new (std::nothrow) GameObject();
    return engine::finishCreate(object, object && object->init());
}

bool GameObject::init() {
    if (!Sprite::init()) return false;
    flagDelete_ = false;
    return true;
}
