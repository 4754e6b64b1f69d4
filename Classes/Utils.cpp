#include "Utils.h"

#include <engine/base/Log.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/Node.h>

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
