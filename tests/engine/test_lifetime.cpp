// Lifetime of engine objects: the autorelease pool, parents and Vector; what
// removal with and without clean-up does to a node's actions, updates and
// listeners; and the waiting of actions and updates on a node that is not running.
#include "EngineSpies.h"

#include <engine/action/Actions.h>
#include <engine/base/RefPtr.h>
#include <engine/base/Vector.h>
#include <engine/core/Director.h>
#include <engine/core/Scheduler.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/Node.h>
#include <engine/scene/Scene.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;
using ::testing::ElementsAre;

TEST(Lifetime, UnretainedObjectIsGoneAfterTheFrame) {
    // The spy is given this counter's address and reports its destruction through it, so the test
    // can see a death without touching the dead node.
    int deaths = 0;
    // The returned pointer is dropped, which leaves the autorelease pool as the one holder. The
    // node can therefore only die when the frame drains that pool.
    SpyNode::create("", nullptr, &deaths);
    EXPECT_EQ(deaths, 0) << "alive until the frame ends";
    frame();
    EXPECT_EQ(deaths, 1);
}

TEST(Lifetime, ObjectInVectorOrParentSurvivesTheFrame) {
    int deaths = 0;
    Vector<Node*> list;
    // The list takes a reference of its own. Once the frame has drained the pool, that reference
    // alone keeps the node alive.
    list.pushBack(SpyNode::create("", nullptr, &deaths));
    Node* parent = Node::create();
    // The parent is autoreleased as well. Without this retain it would go at the end of the frame
    // and take its child along, and deaths would be 1 instead of 0.
    parent->retain();
    parent->addChild(SpyNode::create("", nullptr, &deaths));
    frame();
    EXPECT_EQ(deaths, 0);

    // The pool let go during the frame, so the list's reference is the last one and the node dies
    // inside clear(). No further frame is needed.
    list.clear();
    EXPECT_EQ(deaths, 1) << "leaving the list releases";
    parent->removeAllChildren();
    EXPECT_EQ(deaths, 2) << "leaving the parent releases";
    // Balances the retain above; the pool gave up its own reference in the frame.
    parent->release();
}

TEST(Lifetime, RefPtrKeepsAliveAcrossFramesAndReleasesOnReset) {
    int deaths = 0;
    RefPtr<SpyNode> held = SpyNode::create("", nullptr, &deaths);
    // The first frame drops the pool's reference. The two after it show that nothing goes on
    // releasing an object the pool has already let go.
    frame(3);
    EXPECT_EQ(deaths, 0);
    // The last reference goes here, so the death is counted at once and not at the next drain.
    held.reset();
    EXPECT_EQ(deaths, 1);
}

TEST(Lifetime, ObjectsAutoreleasedByDestructorsDuringTheDrainAreDrainedToo) {
    Log log;
    struct Chain : Ref {
        explicit Chain(Log* l) : log(l) {}
        ~Chain() override {
            // The marker enters the pool while the pool is being drained. It is created before
            // "first" is logged, so the expected order also shows that it outlives this destructor
            // and is not destroyed on the spot.
            DrainMarker::create("second", log);
            log->push_back("first");
        }
        Log* log;
    };
    (new Chain(&log))->autorelease();
    // One frame has to free both objects. If the drain only covered what was in the pool when it
    // began, "second" would be missing here.
    frame();
    EXPECT_THAT(log, ElementsAre("first", "second"));
}

TEST(Lifetime, ReplacedSceneAndItsTreeAreFreedWhenNothingElseHoldsThem) {
    int deaths = 0;
    Scene* first = runEmptyScene("first");
    first->addChild(SpyNode::create("", nullptr, &deaths));
    // The scene was empty before, so front() is the spy just added. The second spy is thus a
    // grandchild of the scene, and freeing the scene must reach two levels down.
    first->getChildren().front()->addChild(SpyNode::create("", nullptr, &deaths));
    frame();
    // Counted after a frame, when the pool no longer holds the scene or the spies. What remains is
    // held by the running tree, so the difference below comes from the replacement alone.
    const auto liveBefore = Ref::liveCount();
    Director::getInstance()->replaceScene(Scene::create());
    frame();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(Ref::liveCount(), liveBefore - 3 + 1) << "old scene and two nodes gone, new scene in";
}

// ---- removal with and without clean-up ---------------------------------------------

namespace {

// A running parent with one child; both move, update and listen for touches.
class Removal : public ::testing::Test {
protected:
    // Builds the tree bottom up, child into parent and then parent into the scene, and registers
    // the actions, updates and listeners once both nodes are running.
    void SetUp() override {
        scene = runEmptyScene();
        parent = SpyNode::create("parent");
        child = SpyNode::create("child");
        parent->addChild(child);
        scene->addChild(parent);
        for (SpyNode* n : {parent, child}) {
            // 60 units in one second is one unit a frame at 60 frames a second, so in these tests
            // a position reads as the number of frames the action has counted.
            n->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
            n->scheduleUpdate();
            // An interval of 0 fires on each frame. Both nodes add to the same counter, so ten
            // running frames raise ticks by 20.
            n->schedule([this](float) { ++ticks; }, 0.0f, "tick");
            auto* listener = EventListenerTouchOneByOne::create();
            // No test here sends a touch; the listener only has to be registered. The dispatcher
            // needs a callback, and returning false claims nothing.
            listener->onTouchBegan = [](Touch*, Event*) { return false; };
            Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
                listener, n);
        }
        parent->retain();  // the test keeps both nodes alive while detached
        frame(11);         // first step counts no time, then 10 frames: x = 10
    }
    void TearDown() override {
        // Balances the retain in SetUp. A test that leaves the parent detached has no other holder
        // for it, so the parent and its child go here.
        parent->release();
        Director::destroyInstance();
    }

    // Tells whether all four kinds of registration still exist for a node. It says nothing about
    // their progress, so paused ones count too; the tests check positions and counters for that.
    bool stillRegistered(SpyNode* n) const {
        return n->getNumberOfRunningActions() == 1 && n->isScheduledUpdate() &&
               n->isScheduled("tick") &&
               Director::getInstance()->getEventDispatcher()->hasListenersForNode(n);
    }

    Scene* scene = nullptr;
    // Shared by the "tick" callbacks of both nodes, unlike SpyNode's own updates counter.
    int ticks = 0;
    SpyNode* parent = nullptr;
    SpyNode* child = nullptr;
};

}  // namespace

TEST_F(Removal, WithCleanupStopsActionsUpdatesAndListenersOfTheNodeAndItsChildren) {
    parent->removeFromParent();
    // The child was not removed itself and still hangs on the parent, so its empty registrations
    // show that the clean-up goes down the tree.
    for (SpyNode* n : {parent, child}) {
        SCOPED_TRACE(n->getName());
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        EXPECT_FALSE(n->isScheduledUpdate());
        EXPECT_FALSE(n->isScheduled("tick"));
        EXPECT_FALSE(Director::getInstance()->getEventDispatcher()->hasListenersForNode(n));
    }
    // Re-adding does not bring them back.
    scene->addChild(parent);
    // Snapshots are taken after the node is back in the scene, so any callback that survived the
    // removal would show up as a difference after the ten frames.
    const int updates = child->updates;
    const int ticksBefore = ticks;
    frame(10);
    // Positions are relative to the parent, so this 10 is the child's own movement before the
    // removal; the parent's movement does not add to it.
    EXPECT_NEAR(child->getPositionX(), 10.0f, 1e-3f);
    EXPECT_EQ(child->updates, updates);
    EXPECT_EQ(ticks, ticksBefore);
}

TEST_F(Removal, WithoutCleanupPausesEverythingAndReaddingResumesIt) {
    parent->removeFromParentAndCleanup(false);
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());
    const int updates = child->updates;
    const int ticksBefore = ticks;
    // Long enough to notice a leak of time: had the moves gone on, both nodes would stand at 30
    // instead of 10.
    frame(20);
    for (SpyNode* n : {parent, child}) {
        SCOPED_TRACE(n->getName());
        EXPECT_TRUE(stillRegistered(n));
        EXPECT_NEAR(n->getPositionX(), 10.0f, 1e-3f) << "no time passes while detached";
    }
    EXPECT_EQ(child->updates, updates);
    EXPECT_EQ(ticks, ticksBefore);

    scene->addChild(parent);
    // Ten frames give exactly ten more units, from 10 to 20. A resumed action does not spend
    // another first step without time, or the result would be 19.
    frame(10);
    for (SpyNode* n : {parent, child}) {
        SCOPED_TRACE(n->getName());
        EXPECT_NEAR(n->getPositionX(), 20.0f, 1e-3f) << "the move goes on where it stopped";
    }
    EXPECT_EQ(child->updates, updates + 10);
    EXPECT_EQ(ticks, ticksBefore + 20) << "both nodes' timed callbacks resumed";
}

TEST_F(Removal, RemovingAChildWhoseExitRemovesASiblingDetachesTheRightNodes) {
    SpyNode* sibling = SpyNode::create("sibling");
    SpyNode* third = SpyNode::create("third");
    parent->addChild(sibling);
    parent->addChild(third);
    // The remover's exit takes the sibling away first (a node dismissing its partner).
    sibling->retain();
    // Changes the parent's child list from inside the removal of one of its children. The partner
    // is a plain pointer, so the test must keep it alive.
    struct Remover : Node {
        Node* partner = nullptr;
        void onExit() override {
            // Runs before the base class's exit, so the sibling is gone from the list while the
            // parent is still busy removing this node.
            if (partner) partner->removeFromParent();
            Node::onExit();
        }
    };
    auto* remover = new Remover();
    remover->autorelease();
    remover->partner = sibling;
    parent->addChild(remover);  // children: child, sibling, third, remover

    // The remover starts at index 3. Its exit takes out the sibling at index 1, which moves the
    // remover to index 2 in a list of three. An index remembered from before the exit would point
    // past the end.
    parent->removeChild(remover);
    std::vector<std::string> names;
    for (Node* n : parent->getChildren()) names.push_back(n->getName());
    EXPECT_THAT(names, ElementsAre("child", "third"));
    EXPECT_EQ(remover->getParent(), nullptr);
    EXPECT_EQ(sibling->getParent(), nullptr);
    EXPECT_FALSE(sibling->isRunning());
    sibling->release();
}

TEST_F(Removal, NodeRemovingItselfInItsUpdateFinishesTheUpdateAndIsThenFreed) {
    int deaths = 0;
    SpyNode* leaver = SpyNode::create("leaver", nullptr, &deaths);
    scene->addChild(leaver);
    leaver->scheduleUpdate();
    frame();  // drains the pool: the scene is the leaver's only holder
    // The callback is stored in the node it removes. If the node died inside removeFromParent(),
    // the running lambda would be destroyed with it, so the engine has to hold the node until the
    // update returns.
    leaver->onUpdate = [leaver](float) {
        leaver->removeFromParent();
        // Still usable until the update returns.
        leaver->setName("gone");
        EXPECT_EQ(leaver->getParent(), nullptr);
    };
    frame();
    // The same frame that ran the update also frees the node; staying alive during the call must
    // not turn into a leak.
    EXPECT_EQ(deaths, 1);
}

// ---- waiting until the node runs -----------------------------------------------------

TEST(Running, ActionsAndUpdatesOfANodeNotRunningWaitUntilItEnters) {
    Scene* scene = runEmptyScene();
    SpyNode* node = SpyNode::create();
    // Nothing else would keep the node through the frames it spends outside a scene.
    node->retain();
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    node->scheduleUpdate();
    // Had the action run here, the node would already be about halfway along, near 29 or 30.
    frame(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(node->updates, 0);

    scene->addChild(node);
    frame();
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f) << "the first step after entering counts no time";
    // The update comes on the very first frame after entering, while the action spends that frame
    // on its step without time.
    EXPECT_EQ(node->updates, 1);
    frame(30);
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3f);
    node->release();
}

TEST(Running, ActionStartedBeforeEnteringStartsFromTheStateTheNodeEntersWith) {
    // As a hazard is built: program first, then placed, then it joins its layer.
    Scene* scene = runEmptyScene();
    Node* node = Node::create();
    node->retain();
    // At this moment the node is not yet at (40, 0) and not yet at opacity 155. An action that
    // read its start values here would begin from the wrong state.
    node->runAction(MoveTo::create(0.5f, Vec2(100, 100)));
    node->runAction(FadeTo::create(0.5f, 55));
    node->setPosition(40, 0);
    node->setOpacity(155);
    // This frame must not use up the action's first step. If it did, the 16 frames below would all
    // count and x would be 40 + 60 * 16 / 30 = 72.
    frame();
    scene->addChild(node);
    // One step without time and then 15 of the 30 frames, which is half the duration: x = 40 +
    // (100 - 40) / 2 = 70, and opacity = (155 + 55) / 2 = 105.
    frame(16);
    EXPECT_NEAR(node->getPositionX(), 70.0f, 1e-2f) << "halfway from where it entered";
    EXPECT_NEAR(node->getOpacity(), 105, 1);
    // The 15 frames left of the half second. The end values must be reached exactly, so opacity is
    // compared without a tolerance.
    frame(15);
    EXPECT_NEAR(node->getPositionX(), 100.0f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 100.0f, 1e-3f);
    EXPECT_EQ(node->getOpacity(), 55);
    node->release();
}
