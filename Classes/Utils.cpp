/*
 * Wires touch handling onto nodes made elsewhere: a blocking listener for dialogs and a release
 * callback for buttons.
 */
#include "Utils.h"

#include <engine/base/Log.h>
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
    // Returning true claims the touch. Swallowing applies to claimed touches only, so false here
    // would let them through to the nodes beneath.
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    dialog->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, dialog);
}

void Utils::onReleased(engine::ui::Button* button, std::function<void()> fn) {
    if (!button) return;
    // fn is moved into the listener, so it outlives this call. It is called unchecked and must not
    // be empty.
    button->addTouchEventListener(
        [fn = std::move(fn)](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            if (type == engine::ui::Widget::TouchEventType::ENDED) fn();
        });
}
