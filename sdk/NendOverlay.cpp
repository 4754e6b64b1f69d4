/*
 * Everything here goes through the Director singleton: its notification node, its event dispatcher
 * and its scheduler. The class keeps no state of its own. Timers are registered with a null
 * target, so the key alone tells them apart, and cancel() needs the very key that later() was
 * given.
 */
#include "NendOverlay.h"

#include "NendResult.h"

#include <engine/core/Director.h>
#include <engine/core/Scheduler.h>
#include <engine/event/EventDispatcher.h>
#include <engine/scene/Node.h>

#include <charconv>

engine::Node* NendOverlay::root() {
    engine::Director* director = engine::Director::getInstance();
    if (engine::Node* node = director->getNotificationNode()) return node;
    engine::Node* node = engine::Node::create();
    node->setName("overlay");
    node->setContentSize(director->getWinSize());
    director->setNotificationNode(node);
    return node;
}

int NendOverlay::spotNumber(const std::string& spotId) {
    int value = 0;
    const char* end = spotId.data() + spotId.size();
    const auto [ptr, ec] = std::from_chars(spotId.data(), end, value);
    // The whole text must be used up: "12a" stops at the "a" and gives 0, as do "", "-5" and a
    // number too big for int.
    return ec == std::errc() && ptr == end && value >= 0 ? value : 0;
}

void NendOverlay::post(const char* name, int status, int spotId) {
    NendResult result;
    result.status = status;
    result.spotId = spotId;
    // The event carries the address of a local, so no listener may keep the pointer after post()
    // returns.
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(name, &result);
}

void NendOverlay::later(const std::string& key, float delaySec, void (*fn)()) {
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    scheduler->unschedule(key, nullptr);
    scheduler->schedule([fn](float) { fn(); }, nullptr, 0.0f, 0, delaySec, key);
}

void NendOverlay::cancel(const std::string& key) {
    engine::Director::getInstance()->getScheduler()->unschedule(key, nullptr);
}
