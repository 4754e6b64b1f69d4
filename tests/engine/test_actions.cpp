// Action timing and the behaviour of each timed action: first step counts no
// time, sequences hit their offsets exactly, moves stack, repeat-forever
// carries leftovers, speed scales time, rotate-to takes the short way, blink
// restores visibility, and stopping or removing from inside a call-back is safe.
#include "EngineSpies.h"

#include <engine/action/ActionManager.h>
#include <engine/action/Actions.h>
#include <engine/base/RefPtr.h>
#include <engine/core/Director.h>
#include <engine/scene/Node.h>
#include <engine/scene/Scene.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace engine;
using namespace enginetest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// One running node; frames are counted from 1 (the first step of a new action).
class Actions : public ::testing::Test {
protected:
    // The scene is running before the node is added, so actions given to the node in a test step
    // from the very next frame. Neither pointer is retained here: the node lives as long as the
    // scene holds it.
    void SetUp() override {
        scene = runEmptyScene();
        node = SpyNode::create("node");
        scene->addChild(node);
    }
    // Takes the action manager and the running scene down with the director, so nothing one test
    // leaves running is stepped in the next.
    void TearDown() override { Director::destroyInstance(); }

    // Steps one frame and returns its number.
    int step(float dtSec = kFrame) {
        // The frame runs before the counter is raised, so code called from inside it still sees
        // the previous number.
        frame(1, dtSec);
        return ++frames;
    }
    // A call-back that records the number of the frame it ran in.
    CallFunc* recordFrame(std::vector<int>* into) {
        // The counter is one behind while a frame runs, hence the + 1: in the first frame it still
        // reads 0 and 1 is recorded. The vector is held by pointer and must outlive the action.
        return CallFunc::create([this, into] { into->push_back(frames + 1); });
    }

    Scene* scene = nullptr;
    SpyNode* node = nullptr;
    // Frames stepped since SetUp. It is not reset within a test, so a test that runs several
    // actions in turn measures from a saved start.
    int frames = 0;
};

}  // namespace

// ---- timing ------------------------------------------------------------------------

TEST_F(Actions, DelayedCallbackRunsOnTheFrameWhoseTimeReachesTheDelay) {
    // Delay d at 1/60 s: the call-back runs on frame 1 + 60 d.
    const float delays[] = {0.0f, kFrame, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 10.0f};
    // The delays run one after another on the same node, so each sequence must be over before the
    // next one starts.
    for (float delay : delays) {
        SCOPED_TRACE(::testing::Message() << "delay " << delay);
        std::vector<int> fired;
        node->runAction(Sequence::create(DelayTime::create(delay), recordFrame(&fired)));
        // Frames are counted from here for this delay. With 0.25 s the call-back is due on start +
        // 1 + 15: one step that counts no time, then 15 frames of 1/60 s. The limit of 2000 ends
        // the wait if it never fires; the longest delay, 10 s, needs 601.
        const int start = frames;
        while (fired.empty() && frames - start < 2000) step();
        EXPECT_THAT(fired, ElementsAre(start + 1 + static_cast<int>(std::lround(delay * 60))));
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << "the sequence ended with it";
    }
}

TEST_F(Actions, SequenceRunsEachCallbackAtItsOffset) {
    std::vector<int> a, b, c, end;
    // At 60 frames a second the delays are 15, 30 and 15 frames long, so the call-backs fall on
    // frames 1, 1 + 15 = 16 and 16 + 30 = 46, and the trailing delay ends on 61.
    node->runAction(Sequence::create(recordFrame(&a), DelayTime::create(0.25f), recordFrame(&b),
                                     DelayTime::create(0.5f), recordFrame(&c),
                                     DelayTime::create(0.25f)));
    // A single delay of the same total length. Ending on the same frame as the three parts shows
    // that no frame is lost where one child hands over to the next.
    node->runAction(Sequence::create(DelayTime::create(1.0f), recordFrame(&end)));
    // Ends up as the number of the step after which no action was left, which also times the
    // trailing delay that has no call-back of its own.
    int last = 0;
    while (node->getNumberOfRunningActions() > 0 && last < 200) last = step();
    EXPECT_THAT(a, ElementsAre(1)) << "a leading call-back runs on the first step";
    EXPECT_THAT(b, ElementsAre(16));
    EXPECT_THAT(c, ElementsAre(46));
    EXPECT_THAT(end, ElementsAre(61));
    EXPECT_EQ(last, 61);
}

// The children last 0.7 s together and the second step is 1 s long, so that one step has to finish
// all six. Each look records the position at its own place in the sequence, which shows that a
// move is completed before the call-back after it runs.
TEST_F(Actions, OneBigStepFinishesEveryChildItPassesInOrder) {
    std::vector<Vec2> seen;
    auto look = [&] { seen.push_back(node->getPosition()); };
    node->runAction(Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), CallFunc::create(look),
                                     MoveBy::create(0.1f, Vec2(0, 10)), CallFunc::create(look),
                                     DelayTime::create(0.5f), CallFunc::create(look)));
    // The new sequence's first step counts no time, so it stays inside the first move and reaches
    // no call-back.
    step();
    EXPECT_TRUE(seen.empty());
    step(1.0f);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].equals({10, 0})) << seen[0].x << "," << seen[0].y;
    EXPECT_TRUE(seen[1].equals({10, 10})) << seen[1].x << "," << seen[1].y;
    EXPECT_TRUE(seen[2].equals({10, 10}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, SpawnLastsAsLongAsItsLongestChild) {
    std::vector<int> done;
    // The move is over after 0.5 s, but the spawn holds the sequence until its 1 s delay ends, so
    // the call-back comes on frame 61 and not on 31.
    node->runAction(
        Sequence::create(Spawn::create(MoveBy::create(0.5f, Vec2(30, 0)), DelayTime::create(1.0f)),
                         recordFrame(&done)));
    while (frames < 31) step();
    // After 31 frames, 30 of them counted, the move has its full 30 units. The same check after
    // frame 61 shows that the finished child adds nothing while the spawn waits for the longer
    // one.
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3f);
    while (done.empty() && frames < 200) step();
    EXPECT_THAT(done, ElementsAre(61));
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3f);
}

TEST_F(Actions, RunningActionsStepInTheOrderTheyWereStartedAndNewOnesWaitAStep) {
    Log log;
    SpyNode* other = SpyNode::create("other");
    // The lower z-order puts this node before the other one in the scene, so a manager that
    // stepped in drawing order would log "second" first.
    scene->addChild(other, -5);  // drawn first, started second
    node->runAction(LogAction::create("first", &log));
    other->runAction(LogAction::create("second", &log));
    // Starts an action while the manager is in the middle of its pass. The new action must not be
    // stepped in that same pass, even though its node already has an action running.
    node->runAction(CallFunc::create([&] {
        log.push_back("callback");
        other->runAction(LogAction::create("third", &log));
    }));
    step();
    EXPECT_THAT(log, ElementsAre("first", "second", "callback"));
    log.clear();
    step();
    EXPECT_THAT(log, ElementsAre("first", "second", "third"));
}

// Ten counted frames at 60 units a second give 10. The 30 paused frames add nothing, and the ten
// after the resume bring it to exactly 20, so resuming does not cost another step without time.
TEST_F(Actions, PausedNodeKeepsItsActionsWithoutCountingTime) {
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    for (int i = 0; i < 11; ++i) step();
    node->pause();
    for (int i = 0; i < 30; ++i) step();
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-3f);
    node->resume();
    for (int i = 0; i < 10; ++i) step();
    EXPECT_NEAR(node->getPositionX(), 20.0f, 1e-3f);
}

// ---- the interval actions ------------------------------------------------------------

TEST_F(Actions, IntervalActionsReachHalfwayAndTheirEnd) {
    // One row per action: the start state, how to build the action for a given length, the value
    // to watch, and what that value must be at half time and at the end.
    struct Case {
        const char* name;
        std::function<void(Node*)> setUp;
        std::function<Action*(float duration)> make;
        std::function<float(Node*)> read;
        float half, end;
    };
    // The halves lie midway between start and end value. Scale by 3 from 2 ends at 6 and passes 4;
    // rotate by 90 from 10 ends at 100 and passes 55; the y scale going from 1 to 0 passes 0.5.
    const Case cases[] = {
        {"move to", [](Node* n) { n->setPosition(10, 0); },
         [](float d) {
             return MoveTo::create(d, {50, 0});
         },
         [](Node* n) { return n->getPositionX(); }, 30, 50},
        {"scale to", [](Node* n) { n->setScale(1); }, [](float d) { return ScaleTo::create(d, 2); },
         [](Node* n) { return n->getScaleX(); }, 1.5f, 2},
        {"scale to x,y (y)", [](Node* n) { n->setScale(1); },
         [](float d) { return ScaleTo::create(d, -1, 0); }, [](Node* n) { return n->getScaleY(); },
         0.5f, 0},
        {"scale by", [](Node* n) { n->setScale(2); }, [](float d) { return ScaleBy::create(d, 3); },
         [](Node* n) { return n->getScaleY(); }, 4, 6},
        {"rotate by", [](Node* n) { n->setRotation(10); },
         [](float d) { return RotateBy::create(d, 90); }, [](Node* n) { return n->getRotation(); },
         55, 100},
        {"fade out", [](Node* n) { n->setOpacity(255); },
         [](float d) { return FadeOut::create(d); }, [](Node* n) { return float(n->getOpacity()); },
         127.5f, 0},
        {"fade in", [](Node* n) { n->setOpacity(0); }, [](float d) { return FadeIn::create(d); },
         [](Node* n) { return float(n->getOpacity()); }, 127.5f, 255},
        {"fade to", [](Node* n) { n->setOpacity(200); },
         [](float d) { return FadeTo::create(d, 100); },
         [](Node* n) { return float(n->getOpacity()); }, 150, 100},
    };
    // All rows share one node, so each begins by setting the property it reads and must leave no
    // action behind for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(node);
        node->runAction(c.make(0.5f));
        for (int i = 0; i < 16; ++i) step();  // 0.25 s
        // The wide tolerance is for the fades: halfway is 127.5, and a whole-number opacity of
        // either 127 or 128 has to pass.
        EXPECT_NEAR(c.read(node), c.half, 0.6f);
        for (int i = 0; i < 15; ++i) step();
        EXPECT_NEAR(c.read(node), c.end, 1e-3f);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

        // Zero length: done on the first step ("fade out at once").
        c.setUp(node);
        // With no length there is no time to divide by, and the end value must still be set on the
        // step that normally counts no time.
        node->runAction(c.make(0.0f));
        step();
        EXPECT_NEAR(c.read(node), c.end, 1e-3f);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

// Each move adds only its own share to the position the node has at that moment. Five moves of
// -100 are therefore at -250 halfway and at -500 at the end; moves that wrote absolute positions
// would overwrite one another and end at -100.
TEST_F(Actions, FiveStackedMoveBysAddUp) {
    for (int i = 0; i < 5; ++i) node->runAction(MoveBy::create(1.0f, Vec2(0, -100)));
    for (int i = 0; i < 31; ++i) step();
    EXPECT_NEAR(node->getPositionY(), -250.0f, 1e-2f);
    for (int i = 0; i < 30; ++i) step();
    EXPECT_NEAR(node->getPositionY(), -500.0f, 1e-2f);
}

// The move-to also works by adding its share of the way. If it wrote absolute positions it would
// pull y back to 0 on each step, and both the 50 of the move-by and the outside jump of 1000 would
// be lost.
TEST_F(Actions, MovesStackWithOutsideChangesAndWithMoveTo) {
    node->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    node->runAction(MoveBy::create(1.0f, Vec2(0, 50)));
    for (int i = 0; i < 31; ++i) step();
    node->setPosition(node->getPosition() + Vec2(0, 1000));  // a jump from outside is kept
    for (int i = 0; i < 30; ++i) step();
    EXPECT_NEAR(node->getPositionX(), 100.0f, 1e-2f);
    EXPECT_NEAR(node->getPositionY(), 1050.0f, 1e-2f);
}

TEST_F(Actions, ZeroLengthMoveByFromAnUpdateAddsToARunningMove) {
    // The stage's drift: every frame's update gives each object a zero-length move-by,
    // applied at the next action step on top of the object's own flight.
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    node->scheduleUpdate();
    // Update comes after the action step within a frame, so a drift queued here is applied one
    // frame later.
    node->onUpdate = [this](float) { node->runAction(MoveBy::create(0.0f, Vec2(-0.5f, 0))); };
    for (int i = 0; i < 61; ++i) step();
    // 60 frames of flight (60) and 60 drifts (-30): the drift queued on frame 61 is still pending.
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-2f);
    // With no new drifts coming, the next step applies just the one still waiting: 30 - 0.5 =
    // 29.5.
    node->onUpdate = nullptr;
    step();
    EXPECT_NEAR(node->getPositionX(), 29.5f, 1e-2f);
}

// Twins: each frame both get the same actions, one its drift as a zero-length MoveBy,
// the other as an instant move; awkward floats, so any change in the order of the
// additions shows in the bits.
TEST_F(Actions, AnInstantMoveGivesTheZeroLengthMoveBysPositionsBitForBit) {
    SpyNode* twin = SpyNode::create("twin");
    scene->addChild(twin);
    // Around 3.3 million neighbouring floats are 0.25 apart, so nearly every addition to y is
    // rounded, and adding the same amounts in another order gives other bits.
    node->setPosition(0.1f, 1e7f / 3);
    twin->setPosition(node->getPosition());
    int frame = 0;
    // Queues one frame's actions for one twin. Both calls in a frame see the same frame number, so
    // the twins differ only in how the drift is handed over.
    auto programme = [&](Node* n, bool instant) {
        const float k = static_cast<float>(frame);
        if (frame % 7 == 0) n->runAction(MoveBy::create(0.3f, Vec2(k / 3, -k / 7)));
        if (frame % 11 == 0) n->runAction(MoveTo::create(0.2f, Vec2(k * 1.1f, 0.7f)));
        const Vec2 drift(-k / 13 - 0.1f, 1.0f / (k + 3));
        if (instant)
            n->runInstantMove(drift);
        else
            n->runAction(MoveBy::create(0, drift));
        // Queued after the drift on purpose: the instant move has to keep its place between the
        // longer moves started before it and this one.
        if (frame % 5 == 0) n->runAction(MoveBy::create(0, Vec2(0.01f, -0.03f)));
    };
    node->scheduleUpdate();
    // One node's update feeds both twins, so both get their actions at the same point of the
    // frame.
    node->onUpdate = [&](float) {
        ++frame;
        programme(node, false);
        programme(twin, true);
    };
    for (int i = 0; i < 200; ++i) {
        step();
        // Compares the bytes, because a comparison of values would let 0 and -0 pass as equal.
        ASSERT_EQ(std::memcmp(&node->getPosition(), &twin->getPosition(), sizeof(Vec2)), 0)
            << "frame " << i << ": (" << node->getPositionX() << ", " << node->getPositionY()
            << ") and (" << twin->getPositionX() << ", " << twin->getPositionY() << ")";
        // An instant move still waiting must be counted as a running action, or the twin would
        // show one fewer here.
        ASSERT_EQ(twin->getNumberOfRunningActions(), node->getNumberOfRunningActions());
    }
    // Guards against an empty success: two twins that never moved would match as well.
    EXPECT_NE(node->getPosition(), Vec2(0.1f, 1e7f / 3)) << "they moved";
}

// An instant move has to follow the rules of a queued action: it waits for the next step, for a
// paused node and for a node not yet in the scene, and it is dropped when the node's actions are
// stopped.
TEST_F(Actions, AnInstantMoveWaitsLikeAnActionAndGoesWithTheNodesActions) {
    auto* manager = Director::getInstance()->getActionManager();
    struct Case {
        const char* name;
        std::function<void(Node*)> meanwhile;  // between the move and the next step
        Vec2 after;                            // the position after two steps
        bool entersLater;                      // added to the scene after the first step
    };
    const Case cases[] = {
        {"applied on the next step", [](Node*) {}, Vec2(5, 7), false},
        {"waits while paused", [](Node* n) { n->pause(); }, Vec2(0, 0), false},
        {"waits until the node runs", [](Node*) {}, Vec2(5, 7), true},
        {"dropped by stopAllActions", [](Node* n) { n->stopAllActions(); }, Vec2(0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpyNode* n = SpyNode::create();
        const RefPtr<SpyNode> hold(n);  // outside the scene, it would go with the frame
        if (!c.entersLater) scene->addChild(n);
        n->runInstantMove(Vec2(5, 7));
        // The waiting move is visible to both counts, the node's and the manager's, before it has
        // been applied.
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 1u);
        c.meanwhile(n);
        step();
        if (c.entersLater) {
            EXPECT_EQ(n->getPosition(), Vec2(0, 0)) << "not yet";
            scene->addChild(n);
        }
        // The second step also shows that the move is used up: applied twice it would give (10,
        // 14) instead of (5, 7).
        step();
        EXPECT_EQ(n->getPosition(), c.after);
        n->resume();
        // In the paused row the move may still be waiting at this point. The clean-up has to drop
        // it, since the manager's total is expected to be 0 after the loop.
        n->removeFromParentAndCleanup(true);
    }
    // Removed with clean-up before its step, the node goes and its move with it.
    int deaths = 0;
    // Unlike the nodes in the loop it is not held by the test, so the scene's reference is the one
    // that keeps it alive across frames.
    SpyNode* doomed = SpyNode::create("doomed", nullptr, &deaths);
    scene->addChild(doomed);
    doomed->runInstantMove(Vec2(1, 1));
    doomed->removeFromParentAndCleanup(true);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0u);
    step();
    EXPECT_EQ(deaths, 1);
    // One more step after the node's death: a move still queued for it would now be applied to
    // freed memory.
    step();
}

TEST_F(Actions, RotateToTakesTheShortWay) {
    struct Case {
        float from, to, turn;
    };
    // The end is start plus turn and is not brought back into one circle: 350 to 10 ends at 370,
    // -170 to 170 at -190, and 720 to 90 at 810. For 0 to 180 both ways are equally long and the
    // positive one is taken.
    const Case cases[] = {{350, 10, 20}, {10, 350, -20}, {0, 90, 90},      {0, -90, -90},
                          {0, 180, 180}, {720, 90, 90},  {-170, 170, -20}, {45, 45, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        node->setRotation(c.from);
        node->runAction(RotateTo::create(0.5f, c.to));
        for (int i = 0; i < 16; ++i) step();
        EXPECT_NEAR(node->getRotation(), c.from + c.turn / 2, 1e-2f);
        for (int i = 0; i < 15; ++i) step();
        EXPECT_NEAR(node->getRotation(), c.from + c.turn, 1e-2f);
    }
}

// After step n the time is 0.1 (n - 1). The second round is due at 0.25 and starts on step 4, at
// 0.3, already 0.05 old. That keeps later rounds on 0.5, 0.75 and 1.0, which are steps 6, 9 and
// 11; without the leftover they would slip to 7 and 10.
TEST_F(Actions, RepeatForeverCarriesTheLeftoverIntoTheNextRound) {
    // Rounds of 0.25 s stepped at 0.1 s: round k starts on the step whose time passes 0.25 k.
    std::vector<int> roundStarts;
    node->runAction(RepeatForever::create(
        Sequence::create(recordFrame(&roundStarts), DelayTime::create(0.25f))));
    SpyNode* mover = SpyNode::create();
    scene->addChild(mover);
    // The move covers 100 in 0.25 s, so 40 a step. Step 4 crosses a round's end: 20 finish the
    // first round and 20 belong to the next, so the pace never dips.
    mover->runAction(RepeatForever::create(MoveBy::create(0.25f, Vec2(100, 0))));
    std::vector<float> x;
    for (int i = 0; i < 11; ++i) {
        step(0.1f);
        x.push_back(mover->getPositionX());
    }
    EXPECT_THAT(roundStarts, ElementsAre(1, 4, 6, 9, 11));  // t = 0, .3, .5, .8, 1.0
    const float expected[] = {0, 40, 80, 120, 160, 200, 240, 280, 320, 360, 400};
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], expected[i], 1e-2f) << "after step " << i + 1;
}

// A round without length uses up no time, so carrying the leftover on would start rounds without
// end inside a single step. One round per step is the limit, the first step included.
TEST_F(Actions, RepeatForeverOfAZeroLengthRoundRunsOncePerStep) {
    int calls = 0;
    node->runAction(RepeatForever::create(Sequence::create(CallFunc::create([&] { ++calls; }))));
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(calls, 5);
}

// The rounds are 15 frames apart. Just the first has the extra step that counts no time; a fresh
// start for each round would give 16, 32 and 48.
TEST_F(Actions, RepeatRunsItsRoundsBackToBack) {
    std::vector<int> rounds;
    node->runAction(
        Repeat::create(Sequence::create(DelayTime::create(0.25f), recordFrame(&rounds)), 3));
    while (node->getNumberOfRunningActions() > 0 && frames < 200) step();
    EXPECT_THAT(rounds, ElementsAre(16, 31, 46));
}

TEST_F(Actions, SpeedFoundByTagScalesTimeAndTakesNewSpeedsAtOnce) {
    // The inner move goes at 60 units a second, so the distance covered shows how much inner time
    // has passed.
    auto* speed = Speed::create(MoveBy::create(2.0f, Vec2(120, 0)), 1.0f);
    speed->setTag(7);
    node->runAction(speed);
    ASSERT_EQ(node->getActionByTag(7), speed);
    for (int i = 0; i < 31; ++i) step();
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-2f);

    static_cast<Speed*>(node->getActionByTag(7))->setSpeed(2.0f);
    for (int i = 0; i < 15; ++i) step();
    EXPECT_NEAR(node->getPositionX(), 60.0f, 1e-2f) << "0.25 s at double speed";

    speed->setSpeed(0.0f);
    for (int i = 0; i < 15; ++i) step();
    EXPECT_NEAR(node->getPositionX(), 60.0f, 1e-2f) << "speed 0 holds it";

    // The move has 60 of its 120 units left, which is 1 s of inner time: 15 frames at four times
    // the speed finish it exactly.
    speed->setSpeed(4.0f);
    for (int i = 0; i < 15; ++i) step();  // 1 s of inner time finishes it
    EXPECT_NEAR(node->getPositionX(), 120.0f, 1e-2f);
    EXPECT_EQ(node->getActionByTag(7), nullptr) << "gone when its inner action is done";
}

TEST_F(Actions, BlinkTogglesAndRestoresTheVisibilityItFound) {
    for (bool visibleAtStart : {true, false}) {
        SCOPED_TRACE(visibleAtStart ? "started visible" : "started hidden");
        node->setVisible(visibleAtStart);
        // Five blinks in 0.5 s are 6 frames each. After 30 steps, 29 of them counted, the blink is
        // still running, and the 31st step ends it and puts the visibility back.
        node->runAction(Blink::create(0.5f, 5));
        int shown = 0, hidden = 0;
        for (int i = 0; i < 30; ++i) {
            step();
            (node->isVisible() ? shown : hidden)++;
        }
        EXPECT_GT(shown, 5);
        EXPECT_GT(hidden, 5);
        step();
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        EXPECT_EQ(node->isVisible(), visibleAtStart);
    }
}

TEST_F(Actions, BlinkStoppedEarlyRestoresVisibilityTooAlsoInsideASequence) {
    // Each blink lasts 0.5 s with the first 0.25 s hidden. The first step counts no time, so the
    // second is the first one sure to be inside the hidden half.
    node->runAction(Blink::create(1.0f, 2));
    step();
    step();
    ASSERT_FALSE(node->isVisible()) << "the first half of a blink is hidden";
    node->stopAllActions();
    EXPECT_TRUE(node->isVisible());

    // The delay takes 6 frames, so the blink begins on the seventh step and is 3 frames into its
    // hidden half on the tenth.
    auto* seq = Sequence::create(DelayTime::create(0.1f), Blink::create(1.0f, 2));
    node->runAction(seq);
    for (int i = 0; i < 10; ++i) step();
    ASSERT_FALSE(node->isVisible());
    // Only the sequence is known to the manager, so it has to pass the stop on to the child it is
    // running, or the node would stay hidden.
    node->stopAction(seq);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(Actions, InstantActionsShowHideAndCallWithTheTarget) {
    Node* seen = nullptr;
    node->runAction(
        Sequence::create(Hide::create(), CallFuncN::create([&](Node* n) { seen = n; })));
    step();
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(seen, node);
    node->runAction(Show::create());
    step();
    EXPECT_TRUE(node->isVisible());
}

// ---- stopping and removing ----------------------------------------------------------

TEST_F(Actions, StopByTagAndByPointerStopOnlyThatAction) {
    // All three advance 1 a frame, so each stands at 10 after 11 steps. The two that are stopped
    // must stay there while the first goes on to 20.
    auto* a = MoveBy::create(1.0f, Vec2(60, 0));
    auto* b = MoveBy::create(1.0f, Vec2(0, 60));
    auto* c = RotateBy::create(1.0f, 60);
    b->setTag(3);
    node->runAction(a);
    node->runAction(b);
    node->runAction(c);
    for (int i = 0; i < 11; ++i) step();
    node->stopActionByTag(3);
    node->stopAction(c);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    for (int i = 0; i < 10; ++i) step();
    EXPECT_NEAR(node->getPositionX(), 20.0f, 1e-2f);
    EXPECT_NEAR(node->getPositionY(), 10.0f, 1e-2f);
    EXPECT_NEAR(node->getRotation(), 10.0f, 1e-2f);
}

TEST_F(Actions, RemoveSelfInsideASequenceRemovesAndCleansTheNode) {
    int deaths = 0;
    int after = 0;
    SpyNode* hazard = SpyNode::create("hazard", nullptr, &deaths);
    SpyNode* glow = SpyNode::create("glow", nullptr, &deaths);
    hazard->addChild(glow);
    scene->addChild(hazard);
    // The child gets an endless action and an update of its own, so the clean-up has to reach down
    // the tree: otherwise the manager's total would not come to 0.
    glow->runAction(RepeatForever::create(RotateBy::create(1.0f, 360)));
    glow->scheduleUpdate();
    // The sequence takes its own node away in mid-step, on frame 7. It has to notice that it was
    // stopped and not go on to the call-back behind the removal.
    hazard->runAction(Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), RemoveSelf::create(),
                                       CallFunc::create([&] { ++after; })));
    hazard->runAction(MoveBy::create(1.0f, Vec2(0, 10)));
    for (int i = 0; i < 7; ++i) step();
    EXPECT_EQ(scene->getChildByName("hazard"), nullptr);
    EXPECT_EQ(deaths, 2) << "nothing else held the hazard, its child went with it";
    EXPECT_EQ(after, 0) << "clean-up stopped the rest of the sequence";
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActions(), 0u);
    // Steps once more with both nodes destroyed, so that an action or update left behind for them
    // would show.
    step();
}

TEST_F(Actions, StopAllActionsFromACallbackOfTheRunningSequenceIsSafe) {
    int after = 0;
    node->runAction(MoveBy::create(1.0f, Vec2(0, 60)));
    // The call-back stops the sequence it is called from and then starts a new move on the same
    // node. The old sequence must end there, and the new move must not be swept away with it.
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
                                         node->stopAllActions();
                                         node->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
                                     }),
                                     CallFunc::create([&] { ++after; }), DelayTime::create(1.0f)));
    for (int i = 0; i < 7; ++i) step();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u) << "only the move started in the call-back";
    const float y = node->getPositionY();
    // One step without time and 30 counted ones complete the 0.5 s move, while y stays where the
    // stop left it.
    for (int i = 0; i < 31; ++i) step();
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-2f) << "the new move started on the next step";
    EXPECT_FLOAT_EQ(node->getPositionY(), y);
}

TEST_F(Actions, StoppingAnotherNodesActionsFromACallbackIsSafe) {
    SpyNode* other = SpyNode::create("other");
    scene->addChild(other);
    int otherSteps = 0;
    // The delay of one frame makes each round start on the next step, so the counter goes up once
    // per step.
    other->runAction(RepeatForever::create(
        Sequence::create(CallFunc::create([&] { ++otherSteps; }), DelayTime::create(kFrame))));
    // 0.05 s is 3 frames, so the call-back runs on step 4. It empties and removes a node whose
    // actions were already stepped in the same pass.
    node->runAction(Sequence::create(DelayTime::create(0.05f), CallFunc::create([&] {
                                         other->stopAllActions();
                                         other->removeFromParent();
                                     })));
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(otherSteps, 4) << "steps 1 to 4: on step 4 the stop came after its turn";
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, AnActionStoppedAndRestartedInOneStepRunsOncePerFrame) {
    MoveBy* drift = MoveBy::create(1.0f, Vec2(60, 0));
    // Stopping drops the reference held for the running action. Without this one it could be
    // destroyed between the stop and the restart.
    drift->retain();
    node->runAction(drift);
    // Stop and restart fall within one pass of the manager. The action must not end up listed
    // twice, once from the old entry and once from the new.
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
                                         node->stopAction(drift);
                                         node->runAction(drift);
                                     })));
    for (int i = 0; i < 7; ++i) step();
    const float x = node->getPositionX();
    // The restarted move begins afresh, so this step counts no time and the next one adds the
    // single unit that is checked.
    step();
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step();
    EXPECT_NEAR(node->getPositionX() - x, 1.0f, 1e-3f) << "one step of 1 unit per frame, not two";
    drift->release();
}
