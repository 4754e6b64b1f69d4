// EventDispatcher: hands touches, keys and custom events to listeners.
//
// Order for touches and keys: fixed priorities below zero (lowest first), then
// listeners bound to nodes in reverse drawing order (the topmost node first),
// then fixed priorities above zero. Custom events go to every listener of the
// name in the order they were added. Listeners added or removed while an event
// is being dispatched take effect after that dispatch.
#pragma once

#include <engine/event/Event.h>
#include <engine/event/EventListener.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class EventListener;
class EventListenerCustom;
class EventListenerTouchOneByOne;
class Node;
class Touch;

class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    ~EventDispatcher();

    // The listener lives until it is removed or the node is cleaned up.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
    // Touch phases for one touch; the director or the harness calls these.
    void dispatchTouch(EventTouch::EventCode code, Touch* touch);
    void dispatchKey(KeyCode key, bool pressed);

    // The root nodes whose trees decide scene-graph order (scene, then overlay).
    void setSceneGraphRoots(std::function<void(std::vector<Node*>&)> provider);

    // The touch listeners a touch beginning now would ask, in the order it would ask them
    // (checks of what covers what read it; dispatching is unchanged).
    std::vector<EventListener*> touchListenersInOrder();

    std::size_t getListenerCount() const;
    bool hasListenersForNode(const Node* node) const;

private:
    void addListener(EventListener* listener);
    void orderedListeners(EventListener::Type type, std::vector<EventListener*>& out);
    void dispatchTouchEvent(EventTouch* event);
    void dispatchKeyboardEvent(EventKeyboard* event);
    void dispatchCustom(EventCustom* event);
    bool isAskable(const EventListener* listener) const;
    void beginDispatch() { ++dispatching_; }
    void endDispatch();

    std::vector<EventListener*> listeners_;
    std::vector<EventListener*> toAdd_;
    int dispatching_ = 0;
    bool hasRemoved_ = false;
    std::function<void(std::vector<Node*>&)> rootsProvider_;
    // orderedListeners' working lists, kept so a touch allocates nothing for them.
    std::vector<std::pair<std::size_t, EventListener*>> graphScratch_;
    std::vector<std::vector<std::uint32_t>> keyScratch_;
    std::vector<const Node*> chainScratch_;
    std::vector<Node*> rootScratch_;
};

}  // namespace engine
