// Node: the element of the scene graph. It carries the transform (position,
// anchor, size, scale, rotation), the look that cascades to its children
// (opacity, colour, visibility), identity (tag, name), ordered children, and the
// node's running state, which decides whether its actions, updates and
// listeners are active. Nodes are reference counted: a parent retains its children.
#pragma once

#include <engine/base/Ref.h>
#include <engine/base/Types.h>
#include <engine/base/Vector.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class Scene;
class Scheduler;
class Touch;
class DrawList;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    virtual bool init();
    ~Node() override;

    // ---- transform -------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    // Normalised: (0, 0) bottom left, (1, 1) top right of the content size.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const;
    // Scenes and layers place their bottom-left corner at the position.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorForPosition_; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // The x scale; meaningful when both scales are equal.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Degrees; positive turns clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    // ---- look --------------------------------------------------------------
    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    virtual void setOpacity(std::uint8_t opacity);
    std::uint8_t getOpacity() const { return opacity_; }
    // Own opacity times the parent's displayed opacity.
    std::uint8_t getDisplayedOpacity() const;

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    // Own colour modulated by the parent's displayed colour.
    Color3B getDisplayedColor() const;

    // ---- identity ------------------------------------------------------------
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name);
    const std::string& getName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    // Retained while set.
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return userObject_; }

    // ---- hierarchy -------------------------------------------------------------
    // Children draw in local z-order, ties in the order they were added; negative
    // z draws before the parent itself.
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }

    // A node already in a tree, or one this node is below, is not added (log line for the latter).
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // cleanup stops the child's actions, updates and listeners, recursively.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    void reorderChild(Node* child, int localZOrder);

    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    const Vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // The scene this node is in, or null.
    Scene* getScene() const;

    // Puts children in drawing order (z, then arrival); cheap when nothing changed.
    void sortAllChildren();
    // sortAllChildren on this node and every node below whose children may be out of
    // order, skipping subtrees where none can be (each node knows whether one below
    // may be): what sorting the whole tree does, at the cost of what changed.
    void sortChildrenBelow();
    std::uint64_t getOrderOfArrival() const { return orderOfArrival_; }
    // What may lie below, for searches that skip whole subtrees (the desktop's input map
    // looks for dialogs and controls by name every frame the player steers): at least the
    // z-order of every node below, and whether one may have a name. Never lowered, so a
    // dialog's going leaves them, and a search only skips what cannot hold a match.
    int getZOrderBoundBelow() const { return zOrderBoundBelow_; }
    bool mayHaveNamedBelow() const { return namedBelow_; }

    // ---- lifecycle ---------------------------------------------------------------
    // These walk a held copy of the children, so a callback may remove itself or a
    // sibling, move or add one: a child gone when its turn comes is skipped, one
    // added meanwhile is not visited (docs/architecture.md, "Running state").
    // Called when the node joins the running scene (recursively, parent first).
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    // Called when the node leaves the running scene (recursively, children first);
    // the node no longer counts as running from its start.
    virtual void onExit();
    // Stops actions, updates and listeners of this node and its descendants.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // Pauses this node's actions, updates and listeners until resume().
    void pause();
    void resume();
    // True while the node's actions and updates must not run.
    bool isActivityPaused() const { return !running_ || paused_; }

    // ---- actions -------------------------------------------------------------------
    // Starts the action on this node; it waits while the node is not running.
    Action* runAction(Action* action);
    // runAction(MoveBy::create(0, delta)) without an action object, the same positions
    // (ActionManager::addInstantMove).
    void runInstantMove(const Vec2& delta);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // ---- per-frame updates ----------------------------------------------------------
    // Calls update(dt) every frame; lower priority runs first.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    bool isScheduledUpdate() const;
    // dtSec: the frame's elapsed time in seconds (usually 1/60).
    virtual void update(float dtSec);

    using ScheduleCallback = std::function<void(float dtSec)>;
    // Calls callback every intervalSec seconds (0: every frame) while running.
    void schedule(ScheduleCallback callback, float intervalSec, const std::string& key);
    void scheduleOnce(ScheduleCallback callback, float delaySec, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // ---- coordinates ----------------------------------------------------------------
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point instead of the bottom-left corner.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The content rectangle in the parent's space.
    Rect getBoundingBox() const;

    // ---- drawing ----------------------------------------------------------------------
    // Adds this node's own primitives to the draw list; the base node draws nothing.
    // worldTransform maps node space to design space.
    virtual void draw(DrawList& list, const AffineTransform& worldTransform);
    // Walks children in drawing order, drawing visible nodes.
    virtual void visit(DrawList& list, const AffineTransform& parentTransform);

    // Calls fn(node) for this node and its descendants in drawing order
    // (negative-z children, the node, the rest). Hidden subtrees are included.
    void walkInDrawOrder(const std::function<void(Node*)>& fn);

    EventDispatcher* getEventDispatcher() const;
    ActionManager* getActionManager() const;
    Scheduler* getScheduler() const;

protected:
    Node();

    void setParent(Node* parent) { parent_ = parent; }
    // Detaches child at index: exit/cleanup as asked, then release.
    void detachChild(Node* child, std::size_t index, bool cleanup);
    void insertChild(Node* child, int z);
    // Raises this node's and its ancestors' summaries of what lies below.
    void noteBelow(int z, bool named);
    // Children may be out of order: this node's flag, and its ancestors' note of it.
    void markChildrenUnsorted();

private:
    friend class ActionManager;

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    bool ignoreAnchorForPosition_ = false;

    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    Color3B color_ = Color3B::WHITE;

    int tag_ = INVALID_TAG;
    std::string name_;
    void* userData_ = nullptr;
    Ref* userObject_ = nullptr;

    int localZOrder_ = 0;
    std::uint64_t orderOfArrival_ = 0;
    bool reorderChildDirty_ = false;
    int zOrderBoundBelow_ = std::numeric_limits<int>::min();
    bool namedBelow_ = false;
    bool unsortedBelow_ = false;  // a node below may have unsorted children (may be stale)
    Node* parent_ = nullptr;
    Vector<Node*> children_;

    bool running_ = false;
    bool paused_ = false;

    // Actions running on this node, in the order they were started (owned by the manager).
    std::vector<Action*> actions_;
    // Instant moves waiting for their step (ActionManager::addInstantMove).
    std::uint32_t pendingMoves_ = 0;
};

}  // namespace engine
