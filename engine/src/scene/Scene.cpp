/*
 * Makes scenes that fill the director's window size, with a middle anchor that positioning
 * ignores; the physics variant only sets a flag before running the same setup.
 */
#include <engine/core/Director.h>
#include <engine/scene/Scene.h>

namespace engine {

Scene* Scene::create() {
    auto* n = new Scene();
    return finishCreate(n, n->init());
}

Scene* Scene::createWithPhysics() {
    auto* n = new Scene();
    return finishCreate(n, n->initWithPhysics());
}

bool Scene::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

bool Scene::initWithPhysics() {
    physicsWorld_ = true;
    return init();
}

}  // namespace engine
