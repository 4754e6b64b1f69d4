// Per-frame updates: order by priority then scheduling order, changes made
// during an update pass taking effect on the next frame, and timed callbacks.
#include "EngineSpies.h"

#include <engine/core/Director.h>
#include <engine/core/Scheduler.h>
#include <engine/scene/Scene.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;
using ::testing::ElementsAre;

namespace {

// Runs an empty scene for each test and adds spy nodes to it that all write to one log. The order
// of the lines in that log is the order in which the scheduler called the nodes.
class Updates : public ::testing::Test {
protected:
    void SetUp() override { scene = runEmptyScene(); }
    // Runs while the fixture's log still exists, so nodes freed along with the Director can still
    // write to it.
    void TearDown() override { Director::destroyInstance(); }

    SpyNode* add(const std::string& name) {
        SpyNode* n = SpyNode::create(name, &log);
        scene->addChild(n);
        return n;
    }
    // Only the update lines of the last frame.
    Log frameUpdates() {
        // Clearing first drops the lines left from setting up the nodes. Whatever else happens
        // during the frame is kept too, such as a node's exit and destruction.
        log.clear();
        frame();
        return log;
    }

    Scene* scene = nullptr;
    Log log;
};

}  // namespace

TEST_F(Updates, RunByPriorityThenInTheOrderTheyWereScheduled) {
    SpyNode* a = add("a");
    SpyNode* b = add("b");
    SpyNode* c = add("c");
    SpyNode* d = add("d");
    SpyNode* e = add("e");
    // Scheduled in a different order from the one the nodes were added in, so c before a can only
    // come from the scheduling order. By priority: b and e at -1, c and a at 0, d at 5.
    c->scheduleUpdateWithPriority(0);
    a->scheduleUpdateWithPriority(0);
    d->scheduleUpdateWithPriority(5);
    b->scheduleUpdateWithPriority(-1);
    e->scheduleUpdateWithPriority(-1);
    EXPECT_THAT(frameUpdates(),
                ElementsAre("b:update", "e:update", "c:update", "a:update", "d:update"));
    EXPECT_FLOAT_EQ(a->lastDt, kFrame);

    // Scheduling again with the same priority keeps the place; a new priority moves it.
    c->scheduleUpdateWithPriority(0);
    // Moving from 5 to -1 puts d behind b and e, which held that priority first.
    d->scheduleUpdateWithPriority(-1);
    EXPECT_THAT(frameUpdates(),
                ElementsAre("b:update", "e:update", "d:update", "c:update", "a:update"));
}

TEST_F(Updates, ScheduledDuringAPassRunsFromTheNextFrame) {
    SpyNode* a = add("a");
    SpyNode* late = add("late");
    SpyNode* early = add("early");
    a->scheduleUpdate();
    a->onUpdate = [&](float) {
        // Schedules the two only once. Their priorities lie on either side of a's: late, at 10,
        // would still have its turn in this same pass if additions took effect at once.
        if (!late->isScheduledUpdate()) {
            late->scheduleUpdateWithPriority(10);
            early->scheduleUpdateWithPriority(-10);
        }
    };
    EXPECT_THAT(frameUpdates(), ElementsAre("a:update"));
    EXPECT_THAT(frameUpdates(), ElementsAre("early:update", "a:update", "late:update"));
}

TEST_F(Updates, UnschedulingDuringAPassIsSafeAndTakesEffectAtOnce) {
    SpyNode* a = add("a");
    SpyNode* b = add("b");
    SpyNode* c = add("c");
    for (SpyNode* n : {a, b, c}) n->scheduleUpdate();
    // c comes after a in the pass, so it is dropped before its turn and never updates. b removes
    // itself from inside its own update, which is therefore logged once.
    a->onUpdate = [&](float) { c->unscheduleUpdate(); };
    b->onUpdate = [&](float) { b->unscheduleUpdate(); };
    EXPECT_THAT(frameUpdates(), ElementsAre("a:update", "b:update"));
    EXPECT_THAT(frameUpdates(), ElementsAre("a:update"));
}

TEST_F(Updates, NodeFreedDuringAPassIsNotCalled) {
    SpyNode* a = add("a");
    SpyNode* b = add("b");
    a->scheduleUpdate();
    b->scheduleUpdate();
    frame();  // from here the scene is b's only holder
    // The removal frees b in the middle of the pass, before its turn, with its update still
    // scheduled. Clearing the pointer keeps the second frame from touching the freed node.
    a->onUpdate = [&](float) {
        if (b) b->removeFromParentAndCleanup(false);  // freed, not cleaned
        b = nullptr;
    };
    EXPECT_THAT(frameUpdates(), ElementsAre("a:update", "b:exit", "b:destroyed"));
    EXPECT_THAT(frameUpdates(), ElementsAre("a:update"));
}

TEST_F(Updates, TimedCallbacksFireAfterTheirIntervalAndOnceCallbacksOnce) {
    SpyNode* n = add("n");
    std::vector<int> every, once;
    int frameNo = 0;
    // The callbacks capture frameNo by reference and so note the frame they fire in. At 1/60 s a
    // frame, 0.25 s is 15 frames and 0.5 s is 30.
    n->schedule([&](float) { every.push_back(frameNo); }, 0.25f, "every");
    n->scheduleOnce([&](float) { once.push_back(frameNo); }, 0.5f, "once");
    for (frameNo = 1; frameNo <= 60; ++frameNo) frame();
    EXPECT_THAT(every, ElementsAre(15, 30, 45, 60));
    EXPECT_THAT(once, ElementsAre(30));
    EXPECT_TRUE(n->isScheduled("every"));
    EXPECT_FALSE(n->isScheduled("once"));
    n->unschedule("every");
    // Goes on from frame 61 for another 60 frames, in which the callback would have fired four
    // more times had it stayed scheduled.
    for (; frameNo <= 120; ++frameNo) frame();
    EXPECT_EQ(every.size(), 4u);
}

TEST_F(Updates, TimeScaleMultipliesTheDtHandedToUpdates) {
    SpyNode* n = add("n");
    n->scheduleUpdate();
    Director::getInstance()->getScheduler()->setTimeScale(0.5f);
    frame();
    EXPECT_FLOAT_EQ(n->lastDt, kFrame * 0.5f);
}
