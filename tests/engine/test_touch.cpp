// Touch dispatch: the topmost listener first (reverse drawing order),
// claiming and swallowing, a modal root shielding what lies beneath it,
// listeners of nodes that are not running, and changes made during a dispatch.
#include "EngineSpies.h"

#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace engine;
using namespace enginetest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Builds small node trees in a running scene, hangs logging listeners on chosen nodes and checks
// which of them a simulated touch reaches, and in what order. The listeners append to one shared
// log, so the order of its entries is the order of dispatch, and an "ended" entry shows who
// claimed the touch. A tap clears that log, sends a begin and an end at one point and returns a
// copy. Tests that drag or press keys drive the harness directly and read the log themselves.
class Touches : public ::testing::Test {
protected:
    void SetUp() override { scene = runEmptyScene(); }

    // The parent is what keeps the node alive, so a test that takes it out of the tree and uses it
    // later must retain it first. Nodes with equal z are drawn in the order they were added, the
    // last one on top.
    SpyNode* add(Node* parent, const std::string& name, int z = 0) {
        SpyNode* n = SpyNode::create(name);
        parent->addChild(n, z);
        return n;
    }
    // Logs "<name>:began|moved|ended"; claims when `claims` says so.
    EventListenerTouchOneByOne* listen(Node* node, bool swallow = false,
                                       std::function<bool(Touch*)> claims = nullptr) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The name is copied at registration, so the callbacks need no access to the node and a
        // later rename does not change what they log.
        const std::string name = node->getName();
        // Without a predicate the listener is asked but never claims, so it logs "began" and gets
        // neither moves nor the end.
        l->onTouchBegan = [this, name, claims](Touch* t, Event*) {
            log.push_back(name + ":began");
            return claims ? claims(t) : false;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    static bool always(Touch*) { return true; }
    // Claims a touch inside the node's rectangle (as buttons do).
    static std::function<bool(Touch*)> inside(Node* node) {
        // Converting to node space takes the node's position and its parents into account: for a
        // node at (100, 100) sized 50 x 50, a touch at (120, 120) becomes (20, 20) and is inside.
        // The lambda keeps a bare pointer, so the node must outlive the listener.
        return [node](Touch* t) {
            const Vec2 p = node->convertToNodeSpace(t->getLocation());
            const Size s = node->getContentSize();
            return Rect(0, 0, s.width, s.height).containsPoint(p);
        };
    }
    Log tap(Vec2 p = {10, 10}) {
        log.clear();
        h.touchBegin(p);
        h.touchEnd(p);
        return log;
    }
    static EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    engine::testing::Harness h;
    Scene* scene = nullptr;
    Log log;
};

}  // namespace

TEST_F(Touches, TopmostListenerIsAskedFirst) {
    SpyNode* back = add(scene, "back");
    SpyNode* under = add(back, "under", -1);
    SpyNode* over = add(back, "over", 1);
    SpyNode* front = add(scene, "front");
    SpyNode* low = add(scene, "low", -3);
    // Registration order differs from drawing order on purpose, so a dispatcher that simply
    // followed or reversed it would fail.
    for (Node* n : {static_cast<Node*>(low), static_cast<Node*>(under), static_cast<Node*>(back),
                    static_cast<Node*>(front), static_cast<Node*>(over)})
        listen(n);
    // Drawn: low, under, back, over, front.
    EXPECT_THAT(tap(),
                ElementsAre("front:began", "over:began", "back:began", "under:began", "low:began"));

    // Nothing is registered again; the new order must come from the tree alone. Drawing now runs
    // front (-10), low (-3), back, over (1), under (2), and the touch goes through it backwards.
    front->setLocalZOrder(-10);
    back->reorderChild(under, 2);
    EXPECT_THAT(tap(),
                ElementsAre("under:began", "over:began", "back:began", "low:began", "front:began"));
}

TEST_F(Touches, OverlayNodeIsAboveEveryScene) {
    // The overlay is not a child of the scene, so even a very high z inside the scene leaves this
    // listener second.
    listen(add(scene, "modalInScene", 6000000));
    Node* overlay = SpyNode::create("overlay");
    Director::getInstance()->setNotificationNode(overlay);
    listen(overlay);
    EXPECT_THAT(tap(), ElementsAre("overlay:began", "modalInScene:began"));
}

TEST_F(Touches, SwallowingClaimStopsTheTouchOtherwiseItGoesOn) {
    struct Case {
        bool claims, swallows, bottomAsked;
    };
    // Only a listener that both claims and swallows keeps the touch from the one below. Swallowing
    // without a claim has no effect.
    const Case cases[] = {
        {true, true, false}, {true, false, true}, {false, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "claims " << c.claims << " swallows " << c.swallows);
        // Clears the previous case's nodes along with their listeners, which would otherwise add
        // to the counts below.
        scene->removeAllChildren();
        listen(add(scene, "bottom"));
        listen(add(scene, "top"), c.swallows, [&](Touch*) { return c.claims; });
        const Log got = tap();
        EXPECT_EQ(std::count(got.begin(), got.end(), "bottom:began"), c.bottomAsked ? 1 : 0);
        // The end depends on the claim alone, whether or not the touch was swallowed.
        EXPECT_EQ(std::count(got.begin(), got.end(), "top:ended"), c.claims ? 1 : 0);
    }
}

TEST_F(Touches, ModalRootShieldsWhatLiesBeneathWhileItsButtonsGetTouchesFirst) {
    SpyNode* game = add(scene, "game");
    SpyNode* gameButton = add(game, "gameButton");
    // Covers (400, 400), so the button would claim that tap if the modal let it through, as the
    // last check shows.
    gameButton->setContentSize({640, 960});
    listen(gameButton, true, inside(gameButton));
    SpyNode* modal = add(scene, "modal", 6000000);
    // Claims and swallows wherever the touch lands, which is what makes it a shield. Its own
    // button is drawn above it and is asked before it.
    listen(modal, true, always);
    SpyNode* ok = add(modal, "ok");
    ok->setPosition(100, 100);
    ok->setContentSize({50, 50});
    listen(ok, true, inside(ok));
    listen(add(scene, "hud", 100));  // added after the modal, drawn beneath it

    EXPECT_THAT(tap({120, 120}), ElementsAre("ok:began", "ok:ended"));
    // The point is outside the 50 x 50 button at (100, 100), so ok declines and the modal claims.
    // Neither hud nor gameButton is asked.
    EXPECT_THAT(tap({400, 400}), ElementsAre("ok:began", "modal:began", "modal:ended"));

    modal->removeFromParent();
    // With the modal gone, hud is asked first because of its z of 100, declines, and the touch
    // goes on to the button.
    EXPECT_THAT(tap({400, 400}), ElementsAre("hud:began", "gameButton:began", "gameButton:ended"));
}

TEST_F(Touches, MovesAndEndsGoOnlyToTheClaimers) {
    listen(add(scene, "bottom"), false, always);
    listen(add(scene, "middle"), false, always);
    // Asked first but declines, so it appears once in the log and misses both moves and the end.
    // The two claimers below do not swallow, so they share the touch, the upper one first each
    // time.
    listen(add(scene, "top"));
    h.touchBegin({1, 1});
    h.touchMove({5, 5});
    h.touchMove({9, 9});
    h.touchEnd({9, 9});
    EXPECT_THAT(log, ElementsAre("top:began", "middle:began", "bottom:began", "middle:moved",
                                 "bottom:moved", "middle:moved", "bottom:moved", "middle:ended",
                                 "bottom:ended"));
}

TEST_F(Touches, ListenersOfNodesNotRunningAreSkippedAndCleanedOnesAreGone) {
    SpyNode* detached = add(scene, "detached");
    SpyNode* cleaned = add(scene, "cleaned");
    SpyNode* child = add(cleaned, "child");
    listen(detached);
    listen(cleaned);
    listen(child);
    // Removal drops the parent's hold, and both nodes are added again further down. The releases
    // at the end balance these calls.
    detached->retain();
    cleaned->retain();
    // Without clean-up the listener stays registered and is merely skipped while the node is not
    // running. With clean-up, on the next line, it is removed for good.
    detached->removeFromParentAndCleanup(false);
    cleaned->removeFromParentAndCleanup(true);
    EXPECT_THAT(tap(), IsEmpty());
    EXPECT_FALSE(dispatcher()->hasListenersForNode(child)) << "clean-up is recursive";

    scene->addChild(detached);
    scene->addChild(cleaned);
    // Being back in the scene is enough for detached to hear touches again, while cleaned would
    // need a new listener.
    EXPECT_THAT(tap(), ElementsAre("detached:began"));
    detached->release();
    cleaned->release();
}

TEST_F(Touches, PausedDirectorStillDispatchesTouchesButPausedNodesAreSkipped) {
    SpyNode* paused = add(scene, "paused");
    listen(add(scene, "normal"));
    listen(paused);
    Director::getInstance()->pause();
    paused->pause();
    // Runs a frame with the director already paused, so the tap is tested in that state. The
    // paused node is drawn on top and would be asked first if it were not skipped.
    h.step();
    EXPECT_THAT(tap(), ElementsAre("normal:began"));
}

TEST_F(Touches, ListenerRemovedDuringDispatchIsNotCalledAfterwards) {
    SpyNode* bottom = add(scene, "bottom");
    SpyNode* middle = add(scene, "middle");
    auto* bottomListener = listen(bottom);
    listen(middle);
    auto* top = EventListenerTouchOneByOne::create();
    // The flag limits the changes to the first touch. After that bottomListener and middle may
    // point to freed objects, so the second tap must not reach those lines.
    top->onTouchBegan = [&, first = true](Touch*, Event*) mutable {
        log.push_back("top:began");
        if (first) {
            // Both victims lie below top and have not been asked yet when they go, so the running
            // dispatch must notice the change and not work from a stale list.
            dispatcher()->removeEventListener(bottomListener);
            middle->removeFromParent();  // frees the node and its listener
        }
        first = false;
        return false;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(top, add(scene, "top"));
    h.step();  // drain: the scene is the nodes' only holder
    EXPECT_THAT(tap(), ElementsAre("top:began"));
    EXPECT_THAT(tap(), ElementsAre("top:began"));
}

TEST_F(Touches, ListenerAddedDuringDispatchIsFirstAskedOnTheNextTouch) {
    SpyNode* bottom = add(scene, "bottom");
    listen(bottom, false, [&](Touch*) {
        // The name check keeps a second touch from adding another listener.
        if (!scene->getChildByName("late")) listen(add(scene, "late"));
        return true;
    });
    EXPECT_THAT(tap(), ElementsAre("bottom:began", "bottom:ended"));
    // Added last at the same z, late is drawn over bottom and is now asked before it. It declines,
    // so only bottom gets the end.
    EXPECT_THAT(tap(), ElementsAre("late:began", "bottom:began", "bottom:ended"));
}

TEST_F(Touches, ButtonThatClosesItsOwnDialogFinishesItsHandler) {
    SpyNode* dialog = add(scene, "dialog", 6000000);
    SpyNode* close = add(dialog, "close");
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchEnded = [close](Touch*, Event*) {
        close->getParent()->removeFromParent();
        close->setName("closed");  // the handler still owns its node until it returns
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, close);
    listen(add(scene, "below"));
    // Drains the pool, so the tree alone holds the dialog and its button. Removing the dialog in
    // the handler would then free them unless the dispatch keeps the node.
    h.step();
    // The button's callbacks log nothing and it swallows the touch, so any entry here would mean
    // that below was reached.
    EXPECT_THAT(tap(), IsEmpty());
    EXPECT_EQ(scene->getChildByName("dialog"), nullptr);
    EXPECT_THAT(tap(), ElementsAre("below:began"));
}

TEST_F(Touches, KeyListenersOfNodesNotRunningAreNotAsked) {
    SpyNode* onStage = add(scene, "onStage");
    SpyNode* offStage = SpyNode::create("offStage");
    // This node has no parent to hold it, so the test keeps it alive until the release at the end.
    // Without a parent it is also never running, though its listener is registered like the other.
    offStage->retain();
    for (Node* n : {static_cast<Node*>(onStage), static_cast<Node*>(offStage)}) {
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [this, n](KeyCode key, Event*) {
            if (key == KeyCode::Back) log.push_back(n->getName() + ":back");
        };
        dispatcher()->addEventListenerWithSceneGraphPriority(keys, n);
    }
    h.keyRelease(KeyCode::Back);
    EXPECT_THAT(log, ElementsAre("onStage:back"));
    offStage->release();
}

// The game reads children in order after a touch, as after a drawn frame: a touch sorts
// every list, also in subtrees without listeners, one built off-stage and one reordered deep.
TEST_F(Touches, ATouchLeavesEveryChildListInDrawingOrder) {
    // Reads the children as they are stored, without sorting them, so the checks see only what the
    // touch itself did.
    auto names = [](const Node* parent) {
        std::vector<std::string> out;
        for (const Node* child : parent->getChildren()) out.push_back(child->getName());
        return out;
    };
    Node* deep = add(add(scene, "a"), "deep");
    // Added in the wrong order, 5 before 0. The only listener sits on button in another branch, so
    // sorting just the branches with listeners would leave this list as it is.
    add(deep, "d5", 5);
    SpyNode* d0 = add(deep, "d0");
    listen(add(scene, "button"));
    tap();
    EXPECT_THAT(names(deep), ElementsAre("d0", "d5"));

    // Puts d0 behind d5 while the next line adds a child that belongs in front, so one touch has
    // to settle both changes.
    deep->reorderChild(d0, 9);
    add(deep, "d_1", -1);
    tap();
    EXPECT_THAT(names(deep), ElementsAre("d_1", "d5", "d0"));

    // Out of order before it joins, two levels down, into a tree the last touch left sorted.
    Node* branch = SpyNode::create("branch");
    Node* twig = add(branch, "twig");
    // Added as 2 then 1 while branch is still outside the scene, so no earlier touch could have
    // sorted this list.
    add(twig, "t2", 2);
    add(twig, "t1", 1);
    add(scene, "holder")->addChild(branch);
    tap();
    EXPECT_THAT(names(twig), ElementsAre("t1", "t2"));
}
