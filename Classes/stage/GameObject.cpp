/*
 * Sets up a sprite whose deletion mark init() clears.
 */
#include "stage/GameObject.h"

#include <new>

bool GameObject::init() {
    if (!Sprite::init()) return false;
    flagDelete_ = false;
    return true;
}
