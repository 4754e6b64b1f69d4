/*
 * Keeps the scene tree: who is whose child, in what order siblings draw, how positions turn into
 * world coordinates, and when nodes enter and exit. Additions pass through insertChild and
 * removals through detachChild, which keep the parent pointer, the child list and the enter and
 * exit calls in step. Sorting is put off: changes set flags that climb to the ancestors, and visit
 * or walkInDrawOrder sorts a node's children before using them. Actions, timers and listeners live
 * in the Director's managers, keyed by the node, so cleanup and the destructor withdraw them
 * there.
 */
#include <engine/action/Action.h>
#include <engine/action/ActionManager.h>
#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/core/Scheduler.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/Touch.h>
#include <engine/scene/Node.h>
#include <engine/scene/Scene.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Shared by all nodes and raised on each insertion, so siblings with equal z keep the order they
// were added in. Changing z later does not renew a node's number.
std::uint64_t gNextArrival = 1;

// Calls fn for each child the parent has now, each held for the walk: fn may
// remove, move or add children. One that is no longer the parent's when its turn
// comes is skipped (its removal did what the walk would have done); one added
// meanwhile is not visited (addChild entered it if the parent runs).
template <typename Fn>
void forEachChildHeld(Node* parent, Fn&& fn) {
    if (parent->getChildren().empty()) return;
    const Vector<Node*> held = parent->getChildren();
    for (Node* child : held)
        if (child->getParent() == parent) fn(child);
}

}  // namespace

Node::Node() = default;

Node::~Node() {
    // Whatever was not cleaned up explicitly must not outlive the node.
    Director* director = Director::getInstance();
    director->getActionManager()->removeAllActionsFromTarget(this);
    director->getScheduler()->unscheduleAllForTarget(this);
    director->getEventDispatcher()->removeEventListenersForTarget(this);
    // A child that someone else still holds outlives this node, so its parent pointer must not be
    // left dangling.
    for (Node* child : children_) child->setParent(nullptr);
    if (userObject_) userObject_->release();
}

Node* Node::create() {
    auto* n = new Node();
    return finishCreate(n, n->init());
}

bool Node::init() { return true; }

// ---- transform --------------------------------------------------------------

void Node::setPosition(const Vec2& position) { position_ = position; }

void Node::setAnchorPoint(const Vec2& anchor) { anchorPoint_ = anchor; }

// The anchor is a fraction of the content size: (0.5, 0.5) on a 200 by 100 node gives (100, 50).
Vec2 Node::getAnchorPointInPoints() const {
    return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchorForPosition_ = ignore; }

void Node::setContentSize(const Size& size) { contentSize_ = size; }

void Node::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
}

void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setScaleX(float scaleX) { scaleX_ = scaleX; }
void Node::setScaleY(float scaleY) { scaleY_ = scaleY; }
void Node::setRotation(float degrees) { rotation_ = degrees; }

// ---- look -------------------------------------------------------------------

void Node::setVisible(bool visible) { visible_ = visible; }
void Node::setOpacity(std::uint8_t opacity) { opacity_ = opacity; }

// Multiplies the node's opacity by that of each ancestor, rounding down at every step: 128 under a
// parent of 128 gives 128 * 128 / 255 = 64.
std::uint8_t Node::getDisplayedOpacity() const {
    unsigned value = opacity_;
    for (const Node* p = parent_; p; p = p->parent_) value = value * p->opacity_ / 255;
    return static_cast<std::uint8_t>(value);
}

void Node::setColor(const Color3B& color) { color_ = color; }

// Works like getDisplayedOpacity, one channel at a time, so a black ancestor blackens everything
// below it.
Color3B Node::getDisplayedColor() const {
    unsigned r = color_.r, g = color_.g, b = color_.b;
    for (const Node* p = parent_; p; p = p->parent_) {
        r = r * p->color_.r / 255;
        g = g * p->color_.g / 255;
        b = b * p->color_.b / 255;
    }
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b)};
}

void Node::setUserObject(Ref* object) {
    // Retaining before releasing keeps the object alive when the same one is set again.
    if (object) object->retain();
    if (userObject_) userObject_->release();
    userObject_ = object;
}

// ---- hierarchy ----------------------------------------------------------------

void Node::setName(const std::string& name) {
    name_ = name;
    // The lowest int can never raise the z bound, so this call passes up the name flag alone.
    // Clearing a name does not take the flag back.
    if (parent_ && !name.empty()) parent_->noteBelow(std::numeric_limits<int>::min(), true);
}

// Records in this node and its ancestors that something below has the given z or a name. The bound
// only rises here: if the child with the highest z leaves or is lowered, the old value stays. It
// is therefore an upper limit, not the exact maximum.
void Node::noteBelow(int z, bool named) {
    // An ancestor's summary always covers its descendants', so the climb stops at the first
    // node that already covers this.
    for (Node* n = this; n; n = n->parent_) {
        const bool raise = z > n->zOrderBoundBelow_;
        const bool name = named && !n->namedBelow_;
        if (!raise && !name) break;
        if (raise) n->zOrderBoundBelow_ = z;
        if (name) n->namedBelow_ = true;
    }
}

// reorderChildDirty_ means this node's own children need sorting; unsortedBelow_ on an ancestor
// means that some node beneath it does.
void Node::markChildrenUnsorted() {
    reorderChildDirty_ = true;
    // Every ancestor of a flagged node is flagged, so the climb stops at the first one.
    for (Node* p = parent_; p && !p->unsortedBelow_; p = p->parent_) p->unsortedBelow_ = true;
}

void Node::setLocalZOrder(int z) {
    if (localZOrder_ == z) return;
    localZOrder_ = z;
    if (parent_) {
        parent_->markChildrenUnsorted();
        parent_->noteBelow(z, false);
    }
}

// A null child gets z 0 here so that it is not dereferenced; the overload called then ignores it.
void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder) {
    if (!child) return;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    // Set before the insertion, because insertChild may call onEnter at once and that may look at
    // the tag.
    child->setTag(tag);
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    child->setName(name);
    insertChild(child, localZOrder);
}

// Attaches the child and brings the ancestors' summaries up to date. A child that already has a
// parent is left where it is, so moving a node means removing it first.
void Node::insertChild(Node* child, int z) {
    if (child->parent_) return;  // a node has one parent
    // If the child were this node or one of its ancestors, the parent chain would become a loop
    // and every climb along it would never end.
    for (const Node* p = this; p; p = p->parent_) {
        if (p == child) {
            log("Node: \"%s\" cannot be added below itself; ignored", child->name_.c_str());
            return;
        }
    }
    children_.pushBack(child);
    child->localZOrder_ = z;
    child->orderOfArrival_ = gNextArrival++;
    child->setParent(this);
    markChildrenUnsorted();
    // A subtree built before being attached could mark ancestors only up to its own top. Its
    // pending flag is carried on from here, or sortChildrenBelow would stop short of it.
    if (child->reorderChildDirty_ || child->unsortedBelow_)
        for (Node* p = this; p && !p->unsortedBelow_; p = p->parent_) p->unsortedBelow_ = true;
    // Passes on what the child's own subtree holds as well as the child itself: a child at z 1
    // with a bound of 7 below it raises this node's bound to 7.
    noteBelow(std::max(z, child->zOrderBoundBelow_), !child->name_.empty() || child->namedBelow_);
    // Under a parent that is not running the child waits: the parent's own onEnter reaches it
    // later.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

// Unlike setLocalZOrder, this flags the list even when z is unchanged. The list itself is sorted
// at the next sorting call.
void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->parent_ != this) return;
    child->localZOrder_ = localZOrder;
    markChildrenUnsorted();
    noteBelow(localZOrder, false);
}

void Node::detachChild(Node* child, std::size_t index, bool cleanup) {
    // Keep the child alive through its exit and clean-up. Its own state decides the
    // exit: a parent that is itself exiting no longer runs, and a child not yet
    // entered (removed by a sibling's onEnter) has nothing to leave.
    child->retain();
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup the node keeps its actions, timers and listeners, so it can be added again
    // and carry on with them.
    if (cleanup) child->cleanup();
    // The exit may have changed the list (a node dismissing a sibling): find it again.
    if (index >= children_.size() || children_[index] != child) {
        const long now = children_.getIndex(child);
        index = now < 0 ? children_.size() : static_cast<std::size_t>(now);
    }
    // When the child's own exit has already led to its removal, index equals the size and there is
    // nothing left to erase.
    if (index < children_.size()) {
        child->setParent(nullptr);
        children_.erase(index);
    }
    // Balances the retain above and may destroy the child, so nothing may touch it after this.
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    // A node that is not a child of this one gives a negative index and is ignored.
    const long index = children_.getIndex(child);
    if (index >= 0) detachChild(child, static_cast<std::size_t>(index), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Reads the list afresh each time: an exit may remove a sibling or add one, and
    // what is added meanwhile goes too.
    while (!children_.empty()) detachChild(children_.back(), children_.size() - 1, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

// Looks at direct children only and returns the first match in the current list order. With
// duplicate tags the answer can therefore change once the list has been sorted.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* top = this;
    while (top->parent_) top = top->parent_;
    // Null when the topmost node is not a Scene, as in a subtree that has not been attached yet.
    return dynamic_cast<Scene*>(const_cast<Node*>(top));
}

// Sorts the whole subtree without drawing it. Branches whose unsortedBelow_ is clear are not
// entered, which is why that flag has to reach every ancestor of an unsorted node.
void Node::sortChildrenBelow() {
    sortAllChildren();
    if (!unsortedBelow_) return;
    for (Node* child : children_) child->sortChildrenBelow();
    unsortedBelow_ = false;
}

void Node::sortAllChildren() {
    if (!reorderChildDirty_) return;
    // Orders by z, then by arrival: (z 0, arrival 7), (z -1, arrival 12), (z 0, arrival 9) becomes
    // arrivals 12, 7, 9.
    children_.stableSort([](const Node* a, const Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    reorderChildDirty_ = false;
}

// ---- lifecycle -------------------------------------------------------------------

// The walks below may see the tree change under them (a child removing itself or
// a sibling, adding one); see forEachChildHeld.

void Node::onEnter() {
    // Set before the walk, so a child added by some onEnter is entered by insertChild, as the walk
    // will not visit it.
    running_ = true;
    forEachChildHeld(this, [](Node* child) {
        // A child that was removed and added again during the walk has already been entered by
        // insertChild.
        if (!child->running_) child->onEnter();
    });
}

void Node::onEnterTransitionDidFinish() {
    forEachChildHeld(this, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    forEachChildHeld(this, [](Node* child) { child->onExitTransitionDidStart(); });
}

void Node::onExit() {
    // Not running from here on: a child added while the children exit does not enter.
    running_ = false;
    forEachChildHeld(this, [](Node* child) {
        // A child that has already left through detachChild, or never entered, must not exit a
        // second time.
        if (child->running_) child->onExit();
    });
}

// Drops what the managers hold for this node and then does the same for its children. The tree and
// the running flag stay as they are.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    getEventDispatcher()->removeEventListenersForTarget(this);
    forEachChildHeld(this, [](Node* child) { child->cleanup(); });
}

void Node::pause() { paused_ = true; }
void Node::resume() { paused_ = false; }

// ---- actions -----------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    getActionManager()->addAction(action, this);
    return action;
}

void Node::runInstantMove(const Vec2& delta) { getActionManager()->addInstantMove(this, delta); }

void Node::stopAllActions() { getActionManager()->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) {
    // An action that belongs to another node is left alone.
    if (action && action->getTarget() == this) getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) { getActionManager()->removeActionByTag(tag, this); }

void Node::stopAllActionsByTag(int tag) { getActionManager()->removeAllActionsByTag(tag, this); }

Action* Node::getActionByTag(int tag) const {
    return getActionManager()->getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const { return actions_.size() + pendingMoves_; }

// ---- updates ----------------------------------------------------------------------------

void Node::scheduleUpdateWithPriority(int priority) {
    getScheduler()->scheduleUpdate(this, priority);
}

void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdate(this); }

bool Node::isScheduledUpdate() const { return getScheduler()->isScheduledUpdate(this); }

void Node::update(float) {}

void Node::schedule(ScheduleCallback callback, float intervalSec, const std::string& key) {
    // No delay and no limit on repeats; scheduleOnce below passes the delay and a repeat count of
    // 0 instead.
    getScheduler()->schedule(std::move(callback), this, intervalSec, Scheduler::REPEAT_FOREVER,
                             0.0f, key);
}

void Node::scheduleOnce(ScheduleCallback callback, float delaySec, const std::string& key) {
    getScheduler()->schedule(std::move(callback), this, 0.0f, 0, delaySec, key);
}

void Node::unschedule(const std::string& key) { getScheduler()->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const {
    return getScheduler()->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() { getScheduler()->unscheduleAllForTarget(this); }

// ---- coordinates ---------------------------------------------------------------------------

AffineTransform Node::getNodeToParentTransform() const {
    const float radians = rotation_ * std::numbers::pi_v<float> / 180.0f;
    // Most nodes never turn: cos(±0) is 1 and sin(±0) is ±0 exactly, without the calls.
    const float c = radians == 0 ? 1.0f : std::cos(radians);
    const float s = radians == 0 ? radians : std::sin(radians);
    // Clockwise rotation in a y-up space.
    AffineTransform t{c * scaleX_, -s * scaleX_, s * scaleY_,
                      c * scaleY_, position_.x,  position_.y};
    // Shifts the node so that its anchor, not its origin corner, lands on the position. A 40 by 20
    // node at (100, 100) with a middle anchor and scale 2 has its anchor at (20, 10), so tx = 100
    // - 40 = 60 and ty = 100 - 20 = 80; the point (20, 10) then maps back to (100, 100).
    if (!ignoreAnchorForPosition_) {
        const Vec2 anchor = getAnchorPointInPoints();
        t.tx -= t.a * anchor.x + t.c * anchor.y;
        t.ty -= t.b * anchor.x + t.d * anchor.y;
    }
    return t;
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().inverse();
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each parent multiplies from the left, so the node's own transform applies first and the
    // root's last. Nothing is cached, so the cost grows with depth.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// Measures from the anchor instead of the origin corner: in a 40 by 20 node with a middle anchor,
// the node point (25, 10) becomes (5, 0).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

// The box is in the parent's coordinates and covers this node's content size, not its children.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(
        Rect(0, 0, contentSize_.width, contentSize_.height));
}

// ---- drawing -------------------------------------------------------------------------------

void Node::draw(DrawList&, const AffineTransform&) {}

// Draws children with negative z, then the node, then the rest: z -1, 0 and 2 give -1, node, 0, 2.
// An invisible node hides its whole subtree.
void Node::visit(DrawList& list, const AffineTransform& parentTransform) {
    if (!visible_) return;
    const AffineTransform world = parentTransform * getNodeToParentTransform();
    // The first loop stops at the first child whose z is not negative, so an unsorted list would
    // put children on the wrong side of the node.
    sortAllChildren();
    std::size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->visit(list, world);
    draw(list, world);
    for (; i < children_.size(); ++i) children_[i]->visit(list, world);
}

// Follows the order of visit but includes invisible nodes. Unlike forEachChildHeld, it still
// visits a child that fn has removed meanwhile.
void Node::walkInDrawOrder(const std::function<void(Node*)>& fn) {
    sortAllChildren();
    // Hold the children: fn may change the tree.
    Vector<Node*> children = children_;
    std::size_t i = 0;
    for (; i < children.size() && children[i]->localZOrder_ < 0; ++i)
        children[i]->walkInDrawOrder(fn);
    fn(this);
    for (; i < children.size(); ++i) children[i]->walkInDrawOrder(fn);
}

EventDispatcher* Node::getEventDispatcher() const {
    return Director::getInstance()->getEventDispatcher();
}

ActionManager* Node::getActionManager() const {
    return Director::getInstance()->getActionManager();
}

Scheduler* Node::getScheduler() const { return Director::getInstance()->getScheduler(); }

}  // namespace engine
