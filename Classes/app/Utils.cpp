#include "app/Utils.h"

#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/Node.h>
#include <engine/ui/Button.h>

void Utils::modalNode(engine::Node* dialog) {
    if (!dialog) {
        engine::log("Utils::modalNode: no dialog given");
        return;
    }
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    dialog->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, dialog);
}

void Utils::onReleased(engine::ui::Button* button, std::function<void()> fn) {
    if (!button) return;
    button->addTouchEventListener(
        [fn = std::move(fn)](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            if (type == engine::ui::Widget::TouchEventType::ENDED) fn();
        });
}

void Utils::replaceSceneOnce(const std::function<engine::Scene*()>& make) {
    engine::Director* director = engine::Director::getInstance();
    // The switch empties the slot once a frame: a scene waiting there was asked for
    // earlier in this same frame, and that first request stands.
    if (director->getNextScene() || !make) return;
    director->replaceScene(make());
}
