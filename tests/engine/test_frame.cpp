// The frame: input, action step, updates, scene replacement, draw,
// after-draw callbacks, pool drain - in that order, and a scene change
// requested mid-frame taking effect between the updates and the draw.
#include "EngineSpies.h"

#include <engine/action/Actions.h>
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace enginetest;
using ::testing::ElementsAre;

namespace {

// A director wired to log input, draws and after-draw work into one log.
class FrameOrder : public ::testing::Test {
protected:
    void SetUp() override {
        director->setInputPump([this] { log.push_back("input"); });
        director->setFrameRenderer(&renderer);
    }
    // The director holds the input pump and the renderer, which point into this fixture, so it is
    // destroyed while they still exist.
    void TearDown() override { Director::destroyInstance(); }

    // Forgets what the set-up logged.
    void clearLog() { log.clear(); }

    Director* director = Director::getInstance();
    Log log;
    // Declared after log, whose address it takes, so it is built later and destroyed earlier.
    LogRenderer renderer{&log};
};

}  // namespace

TEST_F(FrameOrder, OneFrameRunsInputActionsUpdatesDrawAfterDrawThenDrain) {
    SpyScene* scene = SpyScene::create("A", &log);
    director->runWithScene(scene);
    SpyNode* node = SpyNode::create("node", &log);
    scene->addChild(node);
    node->runAction(LogAction::create("action", &log));
    node->scheduleUpdate();
    // Both requests are made in the update, yet they show up after the draw: the queued callback
    // runs once the frame is drawn, and the marker logs only when the pool is drained at the end.
    node->onUpdate = [&](float) {
        DrainMarker::create("drain", &log);
        director->runAfterDraw([&] { log.push_back("after-draw"); });
    };
    clearLog();

    frame();

    EXPECT_THAT(log,
                ElementsAre("input", "action", "node:update", "draw:A", "after-draw", "drain"));
}

TEST_F(FrameOrder, InputIsDispatchedWhilePausedButActionsAndUpdatesWait) {
    Scene* scene = runEmptyScene("A");
    SpyNode* node = SpyNode::create("node", &log);
    scene->addChild(node);
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    node->scheduleUpdate();
    int touches = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        ++touches;
        return false;
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    // Replaces the pump from SetUp, so it has to log "input" itself as well as send one touch per
    // frame.
    director->setInputPump([&] {
        log.push_back("input");
        director->getEventDispatcher()->dispatchTouch(EventTouch::EventCode::BEGAN,
                                                      Touch::create(1, Vec2::ZERO));
    });
    frame(11);  // the move's first step counts no time, then 10 frames
    const float xBeforePause = node->getPositionX();
    const int updatesBeforePause = node->updates;
    // The move covers 60 units in one second, so ten counted frames of a sixtieth of a second give
    // 10 units.
    EXPECT_NEAR(xBeforePause, 10.0f, 1e-3f);

    director->pause();
    clearLog();
    frame(30);
    EXPECT_EQ(std::count(log.begin(), log.end(), "input"), 30);
    // One touch per frame: 11 before the pause and 30 during it.
    EXPECT_EQ(touches, 41) << "touches are dispatched while paused";
    EXPECT_EQ(node->updates, updatesBeforePause);
    EXPECT_FLOAT_EQ(node->getPositionX(), xBeforePause);
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw:A"), 30) << "a paused game still draws";

    director->resume();
    frame(10);
    // Ten more frames take the move from 10 to 20; had the 30 paused frames counted, it would be
    // at 50.
    EXPECT_NEAR(node->getPositionX(), 20.0f, 1e-3f) << "paused time is not counted";
    EXPECT_EQ(node->updates, updatesBeforePause + 10);
}

TEST_F(FrameOrder, HeadlessDrawHappensOnlyWhenAfterDrawWorkWaits) {
    LogRenderer offscreen(&log, /*everyFrame=*/false);
    director->setFrameRenderer(&offscreen);
    runEmptyScene("A");
    frame(3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw:A"), 0);

    clearLog();
    // The outer callback makes the next frame draw and queues another while it runs. That one
    // causes a draw of its own a frame later, and with nothing left waiting the third frame logs
    // input alone.
    director->runAfterDraw([&] {
        log.push_back("capture written");
        // Work queued from an after-draw callback waits for the next frame.
        director->runAfterDraw([&] { log.push_back("second capture"); });
    });
    frame();
    EXPECT_THAT(log, ElementsAre("input", "draw:A", "capture written"));
    clearLog();
    frame();
    EXPECT_THAT(log, ElementsAre("input", "draw:A", "second capture"));
    clearLog();
    frame();
    EXPECT_THAT(log, ElementsAre("input"));
}

// Scene A holds "requester" (asks for B from an update or an action call-back)
// and "later" (updated after it); B holds "newcomer" with an action and an update.
class SceneReplacement : public FrameOrder {
protected:
    // Leaves A running and B fully prepared but not entered, with the log empty. The request then
    // fires on the next frame when it comes from the update, or on the second one when it comes
    // from the action.
    void build(bool fromActionCallback) {
        a = SpyScene::create("A", &log);
        director->runWithScene(a);
        SpyNode* requester = SpyNode::create("requester", &log);
        SpyNode* later = SpyNode::create("later", &log);
        a->addChild(requester);
        a->addChild(later);
        later->scheduleUpdateWithPriority(1);

        b = SpyScene::create("B", &log);
        SpyNode* newcomer = SpyNode::create("newcomer", &log);
        b->addChild(newcomer);
        newcomer->runAction(LogAction::create("newcomer:action", &log));
        newcomer->scheduleUpdate();
        // B would otherwise be freed by the pool drain in the frame below. A gets no such hold, so
        // that its destruction shows in the log as soon as the director lets go of it.
        b->retain();  // kept out of the director until the request
        frame();      // drains the pool: from here A lives only through the director

        // Records the running scene straight after the request, to show that replaceScene has not
        // switched yet. The callbacks below take copies of this lambda because they run after
        // build has returned.
        auto request = [this] {
            director->replaceScene(b);
            runningAfterRequest = director->getRunningScene();
            log.push_back("requested");
        };
        if (fromActionCallback) {
            requester->runAction(
                Sequence::create(DelayTime::create(kFrame), CallFunc::create(request)));
        } else {
            requester->scheduleUpdate();
            // done lives inside the mutable lambda and keeps its value between updates, so the
            // request is made once.
            requester->onUpdate = [request, done = false](float) mutable {
                if (!done) request();
                done = true;
            };
        }
        clearLog();
    }
    // Gives back the hold taken in build, which each test must therefore call first. If B is
    // running, the director still keeps it alive until the base tear-down.
    void TearDown() override {
        b->release();
        FrameOrder::TearDown();
    }

    // Not retained, so after the replacement it may only be compared as an address, never
    // followed.
    SpyScene* a = nullptr;
    SpyScene* b = nullptr;
    Scene* runningAfterRequest = nullptr;
};

TEST_F(SceneReplacement, RequestedFromAnUpdateTakesEffectAfterTheUpdates) {
    build(/*fromActionCallback=*/false);
    frame();
    EXPECT_EQ(runningAfterRequest, a) << "code after the request still runs on the old scene";
    // The old scene is left and freed before the new one enters. Exit runs from the scene down to
    // its children, while enter runs from the children up to the scene. B is drawn in the same
    // frame, but its action and update, though set up long before, do not run yet.
    EXPECT_THAT(log,
                ElementsAre("input", "requester:update", "requested", "later:update", "A:exit",
                            "requester:exit", "later:exit", "A:destroyed", "requester:destroyed",
                            "later:destroyed", "newcomer:enter", "B:enter", "draw:B"));
    EXPECT_EQ(director->getRunningScene(), b);

    clearLog();
    frame();
    EXPECT_THAT(log, ElementsAre("input", "newcomer:action", "newcomer:update", "draw:B"))
        << "the new scene's actions and updates start on the frame after it entered";
}

TEST_F(SceneReplacement, RequestedFromAnActionCallbackTakesEffectAfterTheUpdates) {
    // The delay lasts one frame and the first step counts no time, so the request comes in the
    // second frame; the log of the first is dropped.
    build(/*fromActionCallback=*/true);
    frame();  // the sequence's first step counts no time
    clearLog();
    frame();
    EXPECT_EQ(runningAfterRequest, a);
    // There is no "requester:update" here, since in this variant the requester runs an action and
    // is not scheduled for updates.
    EXPECT_THAT(log, ElementsAre("input", "requested", "later:update", "A:exit", "requester:exit",
                                 "later:exit", "A:destroyed", "requester:destroyed",
                                 "later:destroyed", "newcomer:enter", "B:enter", "draw:B"));

    clearLog();
    frame();
    EXPECT_THAT(log, ElementsAre("input", "newcomer:action", "newcomer:update", "draw:B"));
}

TEST_F(SceneReplacement, LastRequestOfAFrameWinsAndTheOtherIsFreed) {
    build(/*fromActionCallback=*/false);
    // C logs into a list of its own, so that a stray enter or exit would be seen apart from what A
    // and B log.
    Log unused;
    SpyScene* c = SpyScene::create("C", &unused);
    director->replaceScene(c);
    // This drops C while it is still pending. B is then requested twice in a row, here and from
    // the update, which leaves it as the scene to enter.
    director->replaceScene(b);  // requested again from the update below, b wins
    frame();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_THAT(unused, ElementsAre("C:destroyed")) << "C never entered and was freed";
}
