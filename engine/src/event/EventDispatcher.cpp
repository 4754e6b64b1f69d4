/*
 * Registers listeners and delivers touch, keyboard and custom events to them, while letting
 * handlers add or remove listeners in the middle of a dispatch. During a dispatch, additions wait
 * in toAdd_ and removals only set flags; the outermost endDispatch then applies both. Touch and
 * keyboard events take their order from orderedListeners, custom events go in registration order.
 * Handlers run over a retained copy of the list, so the loops check removed_ before calling one. A
 * touch listener that claims a touch in its BEGAN phase is the one that gets the later phases.
 */
#include <engine/base/Log.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/scene/Node.h>

#include <algorithm>
#include <unordered_map>

namespace engine {

namespace {

// Keeps a listener's node alive while its handler runs (a button closing its own dialog).
class NodeHold {
public:
    // The node is null for fixed-priority listeners, and then nothing is held.
    explicit NodeHold(Node* node) : node_(node) {
        if (node_) node_->retain();
    }
    ~NodeHold() {
        if (node_) node_->release();
    }
    // A copy would release the node a second time.
    NodeHold(const NodeHold&) = delete;
    NodeHold& operator=(const NodeHold&) = delete;

private:
    Node* node_;
};

}  // namespace

EventDispatcher::~EventDispatcher() {
    for (EventListener* l : listeners_) l->release();
    // Listeners still waiting in toAdd_ carry the dispatcher's reference as well.
    for (EventListener* l : toAdd_) l->release();
}

void EventDispatcher::addListener(EventListener* listener) {
    // This is the dispatcher's own reference; endDispatch or the destructor gives it back.
    listener->retain();
    listener->registered_ = true;
    listener->removed_ = false;
    // A listener added by a handler joins listeners_ when the outermost dispatch ends, so it gets
    // neither the current event nor one dispatched from inside it.
    if (dispatching_ > 0) {
        toAdd_.push_back(listener);
    } else {
        listeners_.push_back(listener);
    }
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) return;
    if (listener->registered_) {
        log("EventDispatcher: listener is already registered; ignoring the second registration");
        return;
    }
    listener->node_ = node;
    // The place of a node listener comes from its node's position in the drawing order, not from a
    // number.
    listener->fixedPriority_ = 0;
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener) return;
    if (priority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners; using 1");
        priority = 1;
    }
    if (listener->registered_) {
        log("EventDispatcher: listener is already registered; ignoring the second registration");
        return;
    }
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    addListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, std::function<void(EventCustom*)> callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    // Registration retains the autoreleased listener, so the returned pointer stays valid until
    // the listener is removed, without the caller owning it.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_ || listener->removed_) return;
    listener->removed_ = true;
    listener->registered_ = false;
    hasRemoved_ = true;
    // Outside a dispatch, endDispatch serves as the clean-up: with the count at 0 its first test
    // fails without decrementing, and it goes straight on to the sweep.
    if (dispatching_ == 0) endDispatch();
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    bool any = false;
    // The lambda only sets flags; erasing or releasing here would disturb the list being walked.
    auto drop = [&](std::vector<EventListener*>& list) {
        for (EventListener* l : list) {
            if (l->node_ == node && !l->removed_) {
                l->removed_ = true;
                l->registered_ = false;
                any = true;
            }
        }
    };
    drop(listeners_);
    drop(toAdd_);
    if (any) {
        hasRemoved_ = true;
        if (dispatching_ == 0) endDispatch();
    }
    if (recursive)
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    auto drop = [&](std::vector<EventListener*>& list) {
        for (EventListener* l : list) {
            // The type is tested first because the cast in the next operand is valid for custom
            // listeners only.
            if (l->getType() == EventListener::Type::Custom && !l->removed_ &&
                static_cast<EventListenerCustom*>(l)->eventName_ == eventName) {
                l->removed_ = true;
                l->registered_ = false;
                hasRemoved_ = true;
            }
        }
    };
    drop(listeners_);
    drop(toAdd_);
    if (dispatching_ == 0) endDispatch();
}

void EventDispatcher::removeAllEventListeners() {
    for (auto* list : {&listeners_, &toAdd_}) {
        for (EventListener* l : *list) {
            l->removed_ = true;
            l->registered_ = false;
        }
    }
    hasRemoved_ = true;
    if (dispatching_ == 0) endDispatch();
}

// Closes one dispatch level and, at the outermost, applies the waiting removals and additions. If
// a handler dispatches another event, the count is 2; the inner call lowers it to 1 and returns,
// and the outer call lowers it to 0 and sweeps.
void EventDispatcher::endDispatch() {
    if (dispatching_ > 0 && --dispatching_ > 0) return;
    if (hasRemoved_) {
        hasRemoved_ = false;
        // Both lists are compacted before anything is released, so code that runs when a listener
        // is destroyed finds no removed listener in them.
        std::vector<EventListener*> dropped;
        auto split = [&](std::vector<EventListener*>& list) {
            std::erase_if(list, [&](EventListener* l) {
                if (!l->removed_) return false;
                // Collecting inside the predicate works because erase_if applies it exactly once
                // to each element.
                dropped.push_back(l);
                return true;
            });
        };
        split(listeners_);
        split(toAdd_);
        for (EventListener* l : dropped) {
            l->node_ = nullptr;
            if (l->getType() == EventListener::Type::TouchOneByOne) {
                auto* touchListener = static_cast<EventListenerTouchOneByOne*>(l);
                // Gives back the references that dispatchTouchEvent took when this listener
                // claimed the touches and that no ENDED or CANCELLED phase has returned.
                for (Touch* t : touchListener->claimed_) t->release();
                touchListener->claimed_.clear();
            }
            l->release();
        }
    }
    if (!toAdd_.empty()) {
        // Appending keeps the registration order, on which ties in priority and the order of
        // custom events depend.
        listeners_.insert(listeners_.end(), toAdd_.begin(), toAdd_.end());
        toAdd_.clear();
    }
}

// Decides whether a listener may be offered an event now. A node listener also needs its node to
// be running and not paused; a fixed-priority one only has to be enabled.
bool EventDispatcher::isAskable(const EventListener* l) const {
    if (l->removed_ || !l->enabled_) return false;
    if (l->node_) return l->node_->isRunning() && !l->node_->isActivityPaused();
    return true;
}

namespace {

// Where a node is drawn, as a key that compares like Node::walkInDrawOrder's order:
// the root's place, then at each level the child's slot among its parent's sorted
// children (those below zero before the parent's own slot, the rest after it), then
// the node's own slot among its children. False when the node is under none of the roots.
bool drawKey(const Node* node, const std::vector<Node*>& roots, std::vector<std::uint32_t>& key,
             std::vector<const Node*>& chain) {
    // The chain runs from the node up to its topmost ancestor, so chain.back() is the root to look
    // for. The node must not be null, or the chain would be empty.
    chain.clear();
    for (const Node* n = node; n; n = n->getParent()) chain.push_back(n);
    const auto root = std::find(roots.begin(), roots.end(), chain.back());
    if (root == roots.end()) return false;
    // Counts the leading children with a negative z. The early break relies on sorted children,
    // which orderedListeners ensures by calling sortChildrenBelow before it asks for keys.
    auto ownSlot = [](const Node* n) {
        std::uint32_t below = 0;
        for (const Node* child : n->getChildren()) {
            if (child->getLocalZOrder() >= 0) break;
            ++below;
        }
        return below;
    };
    key.clear();
    key.push_back(static_cast<std::uint32_t>(root - roots.begin()));
    for (std::size_t level = chain.size() - 1; level > 0; --level) {
        const Node* parent = chain[level];
        const Node* child = chain[level - 1];
        const Vector<Node*>& siblings = parent->getChildren();
        std::uint32_t index = 0;
        while (index < siblings.size() && siblings[index] != child) ++index;
        // The step of one leaves a gap for the parent's own slot. With children at z -1, 0 and 5,
        // the parent's slot is 1 and the children get 0, 2 and 3. Under root 0 the first child's
        // key is [0, 0, 0], the parent's [0, 1] and the second child's [0, 2, 0], which compare in
        // drawing order.
        key.push_back(child->getLocalZOrder() < 0 ? index : index + 1);
    }
    key.push_back(ownSlot(node));
    return true;
}

}  // namespace

// Fills out with the askable listeners of one type: negative priorities first, then node listeners
// from the topmost node down, then the other fixed priorities.
void EventDispatcher::orderedListeners(EventListener::Type type, std::vector<EventListener*>& out) {
    out.clear();
    std::vector<EventListener*> before, after;
    // Lets the tree sorting and the key building be skipped when no node listener is waiting for
    // this type.
    bool anyNode = false;
    for (EventListener* l : listeners_) {
        if (l->getType() != type || !isAskable(l)) continue;
        if (l->node_) {
            anyNode = true;
        } else if (l->fixedPriority_ < 0) {
            before.push_back(l);
        } else {
            after.push_back(l);
        }
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->fixedPriority_ < b->fixedPriority_;
    };
    // A stable sort keeps listeners of equal priority in the order they were registered.
    std::stable_sort(before.begin(), before.end(), byPriority);
    std::stable_sort(after.begin(), after.end(), byPriority);
    out.insert(out.end(), before.begin(), before.end());

    // Without a roots provider there is no drawing order to go by, and node listeners are left
    // out.
    if (anyNode && rootsProvider_) {
        rootScratch_.clear();
        rootsProvider_(rootScratch_);
        // Children are sorted on the way, as drawing would: the game may read them in that
        // order afterwards.
        for (Node* root : rootScratch_)
            if (root) root->sortChildrenBelow();
        // Drawing order of every node that has a listener; the topmost is asked first.
        graphScratch_.clear();
        std::size_t keys = 0;  // keyScratch_ keeps its vectors' storage between touches
        for (EventListener* l : listeners_) {
            if (l->getType() != type || !l->node_ || !isAskable(l)) continue;
            if (keys == keyScratch_.size()) keyScratch_.emplace_back();
            // For a node under none of the roots, keys is not advanced, so the next listener
            // reuses the same key slot.
            if (!drawKey(l->node_, rootScratch_, keyScratch_[keys], chainScratch_)) continue;
            // Only the index of the key is stored, so the sort moves small pairs instead of whole
            // vectors.
            graphScratch_.emplace_back(keys++, l);
        }
        std::stable_sort(graphScratch_.begin(), graphScratch_.end(),
                         [&](const auto& a, const auto& b) {
                             // The greater key is drawn later and so lies on top; the reversed
                             // comparison puts it first. Listeners on the same node have equal
                             // keys and keep their registration order.
                             return keyScratch_[a.first] > keyScratch_[b.first];
                         });
        for (auto& [index, l] : graphScratch_) out.push_back(l);
    }
    out.insert(out.end(), after.begin(), after.end());
}

std::vector<EventListener*> EventDispatcher::touchListenersInOrder() {
    std::vector<EventListener*> out;
    orderedListeners(EventListener::Type::TouchOneByOne, out);
    return out;
}

// The provider must append the roots in drawing order, because a root's index is the first element
// of each key beneath it.
void EventDispatcher::setSceneGraphRoots(std::function<void(std::vector<Node*>&)> provider) {
    rootsProvider_ = std::move(provider);
}

void EventDispatcher::dispatchTouch(EventTouch::EventCode code, Touch* touch) {
    if (!touch) return;
    // The event lives on this stack frame, so a handler must not keep the pointer after it
    // returns.
    EventTouch event(code, touch);
    dispatchTouchEvent(&event);
}

// Offers a BEGAN touch to the listeners in order and records who claims it. The other phases go
// only to listeners that hold this very Touch object in claimed_, so the caller must pass the same
// object from BEGAN to ENDED or CANCELLED.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    Touch* touch = event->getTouch();
    beginDispatch();
    std::vector<EventListener*> order;
    orderedListeners(EventListener::Type::TouchOneByOne, order);
    // Hold the listeners: a handler may remove them (and their nodes).
    for (EventListener* l : order) l->retain();

    const auto code = event->getEventCode();
    for (EventListener* base : order) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(base);
        // An earlier handler in this loop may have removed this listener; the hold above keeps it
        // alive but does not make it callable.
        if (l->removed_) continue;
        const NodeHold hold(l->node_);
        event->setCurrentTarget(l->node_);
        if (code == EventTouch::EventCode::BEGAN) {
            // Asked again because an earlier handler may have disabled this listener or paused its
            // node since the order was built.
            if (!l->onTouchBegan || !isAskable(l)) continue;
            const bool claimed = l->onTouchBegan(touch, event);
            // A listener that removes itself in its handler records no claim, yet if it swallows
            // touches the touch still stops here.
            if (claimed && !l->removed_) {
                // The claim owns a reference, so the Touch lasts until its final phase or until
                // the listener is swept.
                touch->retain();
                l->claimed_.push_back(touch);
            }
            if (claimed && l->swallow_) break;
        } else {
            auto it = std::find(l->claimed_.begin(), l->claimed_.end(), touch);
            if (it == l->claimed_.end()) continue;
            // The claim ends before the handler runs, so the handler already sees the touch as
            // finished. The reference is autoreleased, not released, because the touch is still
            // passed to the handler below.
            if (code != EventTouch::EventCode::MOVED) {
                l->claimed_.erase(it);
                touch->autorelease();
            }
            if (code == EventTouch::EventCode::MOVED && l->onTouchMoved)
                l->onTouchMoved(touch, event);
            if (code == EventTouch::EventCode::ENDED && l->onTouchEnded)
                l->onTouchEnded(touch, event);
            if (code == EventTouch::EventCode::CANCELLED && l->onTouchCancelled)
                l->onTouchCancelled(touch, event);
            // A swallowing claimant keeps this phase from the listeners after it.
            if (l->swallow_) break;
        }
        if (event->isStopped()) break;
    }
    // The dispatcher's own reference still covers removed listeners here; endDispatch drops that
    // one.
    for (EventListener* l : order) l->release();
    endDispatch();
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    EventKeyboard event(key, pressed);
    dispatchKeyboardEvent(&event);
}

void EventDispatcher::dispatchKeyboardEvent(EventKeyboard* event) {
    beginDispatch();
    std::vector<EventListener*> order;
    orderedListeners(EventListener::Type::Keyboard, order);
    for (EventListener* l : order) l->retain();
    for (EventListener* base : order) {
        if (base->removed_) continue;
        auto* l = static_cast<EventListenerKeyboard*>(base);
        const NodeHold hold(l->getSceneGraphNode());
        event->setCurrentTarget(l->getSceneGraphNode());
        // Keys have no claims: each listener in order hears the press or the release until one
        // stops the event.
        const auto& fn = event->isPressed() ? l->onKeyPressed : l->onKeyReleased;
        if (fn) fn(event->getKeyCode(), event);
        if (event->isStopped()) break;
    }
    for (EventListener* l : order) l->release();
    endDispatch();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    EventCustom event(eventName, userData);
    dispatchCustom(&event);
}

void EventDispatcher::dispatchCustom(EventCustom* event) {
    beginDispatch();
    std::vector<EventListener*> order;
    // The order is taken straight from listeners_, so priorities and drawing order play no part
    // for custom events.
    for (EventListener* l : listeners_) {
        if (l->getType() == EventListener::Type::Custom && isAskable(l) &&
            static_cast<EventListenerCustom*>(l)->eventName_ == event->getEventName()) {
            // Retained while the list is built, because a handler may remove listeners that come
            // later in it.
            l->retain();
            order.push_back(l);
        }
    }
    for (EventListener* base : order) {
        auto* l = static_cast<EventListenerCustom*>(base);
        if (l->removed_) continue;
        const NodeHold hold(l->getSceneGraphNode());
        event->setCurrentTarget(l->getSceneGraphNode());
        if (l->callback_) l->callback_(event);
        if (event->isStopped()) break;
    }
    for (EventListener* l : order) l->release();
    endDispatch();
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) return;
    // The type tag alone decides the cast, so it must match the real class of the event.
    switch (event->getType()) {
        case Event::Type::Touch:
            dispatchTouchEvent(static_cast<EventTouch*>(event));
            break;
        case Event::Type::Keyboard:
            dispatchKeyboardEvent(static_cast<EventKeyboard*>(event));
            break;
        case Event::Type::Custom:
            dispatchCustom(static_cast<EventCustom*>(event));
            break;
    }
}

// Counts waiting listeners too, and leaves out flagged ones not yet swept, so the number is right
// even when asked from inside a handler.
std::size_t EventDispatcher::getListenerCount() const {
    std::size_t n = 0;
    for (const EventListener* l : listeners_)
        if (!l->removed_) ++n;
    for (const EventListener* l : toAdd_)
        if (!l->removed_) ++n;
    return n;
}

bool EventDispatcher::hasListenersForNode(const Node* node) const {
    for (const auto* list : {&listeners_, &toAdd_})
        for (const EventListener* l : *list)
            if (l->node_ == node && !l->removed_) return true;
    return false;
}

}  // namespace engine
