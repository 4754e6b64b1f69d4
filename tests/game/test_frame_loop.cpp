// Frame loop: flight physics (controls, speed and altitude limits), krill
// groups and pick-up, the object layer's hit rules by tag, removal of tag-100
// nodes, the registry flush, the power bar, and the frame of the defeat.
#include "StageFixture.h"
#include "enemies/EnemySprite.h"
#include "stage/Player.h"

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/platform/Audio.h>
#include <engine/scene/Scene.h>
#include <engine/ui/Text.h>

#include <cstdlib>
#include <string>

namespace {

// Most tests here follow one pattern: build a stage whose script stays quiet, overwrite the flight
// values or put hand-made nodes into the object layer, step a counted number of frames, then read
// status() and the layers back. Because frames are counted exactly, the expected numbers depend on
// how many h_.step() calls ran before the check, so adding a step changes the results.
class FrameLoop : public stage_test::StageFixture {
protected:
    // A stage whose script stays quiet for 100 s.
    SC_Main* startQuiet(RefManta* manta, int controlType = 0) {
        useScript({{"", 100, "quiet"}});
        SC_Main* stage = start(manta, controlType);
        // EXPECT is used because the ASSERT macros return void and cannot stand in a function that
        // returns a pointer. Callers therefore check the result again with ASSERT_NE before they
        // go on.
        EXPECT_NE(stage, nullptr);
        return stage;
    }
    // Writes all four flight values and runs no frame, so the next h_.step(1) computes from
    // exactly these numbers.
    void setFlight(float height, float buoyancy, float acc, float speed) {
        status()->setHeight(height);
        status()->setBuoyancy(buoyancy);
        status()->setAcc(acc);
        status()->setSpeed(speed);
    }
    // The node comes back without a parent, and the caller decides where it goes. A test that
    // looks at a node after the stage has removed it must hold it in a RefPtr first.
    EnemySprite* hazard(int tag, engine::Vec2 pos, int hitR, int damage) {
        EnemySprite* e = EnemySprite::create();
        e->setTag(tag);
        e->setPosition(pos);
        e->setHitR(hitR);
        e->setDamage(damage);
        return e;
    }
    // A fresh stage added to the running scene (one is made when none runs), for
    // tests that try several mantas in one process. Remove it when done.
    SC_Main* hostStage(RefManta* manta, int controlType = 0) {
        // The manta, the control type and the script are all in place before SC_Main::create()
        // runs below, so keep that order when adding settings.
        GameManager::getInstance().getGameStatus()->setRefManta(manta);
        GameManager::getInstance().setControlType(controlType);
        useScript({{"", 100, "quiet"}});
        // Only the first call in a process gets here with no scene. The step lets the director
        // take the scene up, so that runningScene() is not null when the stage is added to it.
        if (!h_.runningScene()) {
            engine::Director::getInstance()->runWithScene(engine::Scene::create());
            h_.step(1);
        }
        stage_ = SC_Main::create();
        if (stage_) h_.runningScene()->addChild(stage_);
        return stage_;
    }
    // Looks at the direct parent, so a node nested deeper in the layer counts as outside. The node
    // must still be alive when this is called.
    bool inObjectLayer(engine::Node* n) const { return n->getParent() == objectLayer(); }
    int krillCount() const {
        int n = 0;
        // The comparison adds 1 for a krill and 0 for anything else.
        for (engine::Node* c : objectLayer()->getChildren()) n += c->getTag() == ObjectKind::kKrill;
        return n;
    }
    static constexpr engine::Vec2 kPlayer{SC_Main::kPlayerX, SC_Main::kPlayerY};
};

// Each frame changes the vertical speed by twice the acceleration: from 20 with -1 it goes to 18,
// 16 and so on down to -4 in frame 12. Frame 13 would give -6 but is held at -5, and the last
// entry shows that it stays there.
TEST_F(FrameLoop, WithNoButtonTheAccelerationCountsTwiceDownToMinusFive) {
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    setFlight(1000, 20, -1, 10);
    const float expected[] = {18, 16, 14, 12, 10, 8, 6, 4, 2, 0, -2, -4, -5, -5};
    for (float b : expected) {
        h_.step(1);
        EXPECT_FLOAT_EQ(status()->getBuoyancy(), b);
        EXPECT_FLOAT_EQ(status()->getAcc(), -1);
    }
    // From rest the acceleration settles at -1 too.
    setFlight(1000, 0, 0, 10);
    h_.step(30);
    EXPECT_FLOAT_EQ(status()->getAcc(), -1);
    EXPECT_FLOAT_EQ(status()->getBuoyancy(), -5);
}

// The button state is set once and holds for all 60 frames. Starting at height 0 with everything
// at rest, both values have time to reach their upper bounds.
TEST_F(FrameLoop, HoldingUpClimbsToAccelerationOneAndVerticalSpeedTwenty) {
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    h_.step(1);
    setFlight(0, 0, 0, 10);
    stage_->getPlayer()->setState(PlayerState::kUp);
    h_.step(60);
    EXPECT_FLOAT_EQ(status()->getAcc(), 1);
    EXPECT_FLOAT_EQ(status()->getBuoyancy(), 20);
}

// The numbers 10 and speedMax are the two ends of the speed range, whichever is larger. With
// speedMax 30, slowing ends at 10 and speeding up at 30; with speedMax 5, slowing ends at 5 and
// speeding up at 10.
TEST_F(FrameLoop, SpeedStaysWithinTenAndSpeedMaxWhicheverIsLarger) {
    struct Case {
        const char* what;
        int controlType;
        int control;  // button state, or slider percent
        float speedMax, startSpeed;
        float expected;
    };
    const Case cases[] = {
        {"up slows to the floor of 10", 0, PlayerState::kUp, 30, 12, 10},
        {"down speeds up to speedMax", 0, PlayerState::kDown, 30, 10, 30},
        {"no button, speedMax 5", 0, PlayerState::kNone, 5, 0, 5},
        {"slider speeding up, speedMax 5", 1, 100, 5, 0, 10},
        {"slider slowing down, speedMax 5", 1, 0, 5, 8, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One stage per case: rebuilt in place so each starts from a fresh run.
        SC_Main* stage = hostStage(customManta("manta", 1000, 1, c.speedMax, 20), c.controlType);
        ASSERT_NE(stage, nullptr);
        setFlight(1000, 0, 0, c.startSpeed);
        // The control value has two meanings: with control type 0 it is the player's button state,
        // otherwise it is a percentage passed to the slider handler.
        if (c.controlType == 0)
            stage->getPlayer()->setState(c.control);
        else
            stage->onSliderPercent(c.control);
        // Long enough for the slowest case, the climb from 10 to 30, to arrive at its bound and
        // rest there.
        h_.step(100);
        EXPECT_FLOAT_EQ(status()->getSpeed(), c.expected);
        // The scene stays and is reused by the next hostStage(), so a stage left in it would keep
        // running beside the new one.
        stage->removeFromParent();
    }
}

// A step that would pass a limit is cut to the distance left, and the vertical speed becomes that
// distance. From 1990 at 20 the manta lands on 2000 with 10 left as its speed; from 5 at -20 it
// lands on 0 with -5.
TEST_F(FrameLoop, AltitudeLandsExactlyOnItsLimits) {
    struct Case {
        int state;
        float height, buoyancy, acc;
        float expectedHeight, expectedBuoyancy;
    };
    const Case cases[] = {
        {PlayerState::kUp, 1990, 20, 1, 2000, 10},
        {PlayerState::kDown, 5, -20, -1, 0, -5},
    };
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    h_.step(1);
    for (const Case& c : cases) {
        stage_->getPlayer()->setState(c.state);
        setFlight(c.height, c.buoyancy, c.acc, 10);
        h_.step(1);
        EXPECT_FLOAT_EQ(status()->getHeight(), c.expectedHeight) << c.height;
        EXPECT_FLOAT_EQ(status()->getBuoyancy(), c.expectedBuoyancy) << c.height;
    }
}

// The comparison is strict. With factor 1 the reach is 100, so 99 collects and 100 does not; with
// 0.5 the reach is 50, so 49 collects and 50 does not.
TEST_F(FrameLoop, KrillIsCollectedCloserThanHundredTimesTheHitFactor) {
    struct Case {
        float hit, offset;
        bool collected;
    };
    const Case cases[] = {{1, 99, true}, {1, 100, false}, {0.5f, 49, true}, {0.5f, 50, false}};
    for (const Case& c : cases) {
        SC_Main* stage = hostStage(customManta("manta", 1000, c.hit, 30, 20));
        ASSERT_NE(stage, nullptr);
        h_.step(1);
        engine::Sprite* krill = engine::Sprite::create("okiami.png");
        krill->setTag(ObjectKind::kKrill);
        // The offset is purely vertical, so it is the whole distance between krill and player.
        krill->setPosition(kPlayer + engine::Vec2(0, c.offset));
        // A collected krill loses its parent and could be destroyed with it, yet its parent is
        // read after the frame.
        engine::RefPtr<engine::Sprite> keep(krill);
        putObject(krill);
        // Taken before the frame, so the check measures the change and does not depend on the
        // starting count.
        const int okiami = status()->getOkiami();
        h_.step(1);
        EXPECT_EQ(!inObjectLayer(krill), c.collected) << c.hit << " at " << c.offset;
        EXPECT_EQ(status()->getOkiami(), okiami + (c.collected ? 1 : 0));
        stage->removeFromParent();
    }
}

// Power is already at its maximum of 1000, so the pick-up cannot raise it. The count, the label
// and the sound must follow all the same.
TEST_F(FrameLoop, CollectingKrillAtFullPowerStillCountsPlaysAndUpdatesTheCounter) {
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    h_.step(1);
    ASSERT_FLOAT_EQ(status()->getPower(), 1000);
    engine::Sprite* krill = engine::Sprite::create("okiami.png");
    krill->setTag(ObjectKind::kKrill);
    krill->setPosition(kPlayer);
    putObject(krill);
    // Sounds started earlier are left out by comparing with this number, so exactly one new effect
    // is expected.
    const auto effects = h_.audio().effectsStarted;
    h_.step(1);
    EXPECT_EQ(status()->getOkiami(), 1);
    EXPECT_FLOAT_EQ(status()->getPower(), 1000);
    EXPECT_EQ(stage_->getLbOkiamiNum()->getString(), "x0001");
    EXPECT_EQ(h_.audio().effectsStarted, effects + 1);
    EXPECT_EQ(h_.audio().effects.back().file, SC_Main::kKrillSound);
    // The bar is a quarter of the power wide here: 1000 gives 250.
    EXPECT_FLOAT_EQ(stage_->getSpPower()->getTextureRect().size.width, 250);
}

// After one frame the power is 1000 - 7 - 11 - 3 = 979. Two frames later the projectile has not
// struck again, while the other two have struck three times each: 1000 - 7 - 33 - 9 = 951.
TEST_F(FrameLoop, ProjectilesHitOnceLastingOnesAndBeamsEveryFrame) {
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    h_.step(1);
    setFlight(1000, 0, 1, 10);
    stage_->getPlayer()->setState(stage_test::kNoControl);
    EnemySprite* once = hazard(ObjectKind::kProjectile, kPlayer, 50, 7);
    EnemySprite* lasting = hazard(ObjectKind::kLasting, kPlayer, 50, 11);
    // With a hit radius of 50, the beam 40 above the player strikes and the one 60 above misses.
    // The second carries 1000 damage, so a wrong hit would empty the power at once.
    EnemySprite* beam = hazard(ObjectKind::kBand, {600, SC_Main::kPlayerY + 40}, 50, 3);
    EnemySprite* missBeam = hazard(ObjectKind::kBand, {600, SC_Main::kPlayerY + 60}, 50, 1000);
    engine::RefPtr<EnemySprite> keep(once);
    for (EnemySprite* e : {once, lasting, beam, missBeam}) putObject(e);

    h_.step(1);
    EXPECT_FLOAT_EQ(status()->getPower(), 1000 - 7 - 11 - 3);
    EXPECT_FALSE(inObjectLayer(once));
    EXPECT_TRUE(inObjectLayer(lasting));
    h_.step(2);
    EXPECT_FLOAT_EQ(status()->getPower(), 1000 - 7 - 3 * 11 - 3 * 3);
    EXPECT_TRUE(inObjectLayer(beam));
    // A power of 951 gives a width of 237.75, so the bar is compared as a fraction and not as
    // whole pixels.
    EXPECT_FLOAT_EQ(stage_->getSpPower()->getTextureRect().size.width,
                    static_cast<float>(status()->getPower() * 0.25));
}

// The nested hazards sit on the player with a radius of 1000 and would cost 50 power each if
// children of children were tested. The body itself has 500 damage and overlaps the player too,
// but its tag causes no hit.
TEST_F(FrameLoop, OnlyDirectChildrenOfTheObjectLayerAreHitTested) {
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    h_.step(1);
    EnemySprite* body = hazard(ObjectKind::kBody, kPlayer, 500, 500);
    body->addChild(hazard(ObjectKind::kBand, {0, 0}, 1000, 50));
    body->addChild(hazard(ObjectKind::kProjectile, {0, 0}, 1000, 50));
    putObject(body);
    h_.step(5);
    EXPECT_FLOAT_EQ(status()->getPower(), 1000);
    EXPECT_TRUE(inObjectLayer(body));
}

TEST_F(FrameLoop, TagHundredLeavesTheObjectLayerAndLayerTwoOnly) {
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    h_.step(1);
    // The two marked nodes are neighbours in the child list, so a removal loop that skipped the
    // node following an erased one would leave the second behind.
    engine::Node* a = hazard(ObjectKind::kRemove, {500, 500}, 0, 0);
    engine::Node* b = hazard(ObjectKind::kRemove, {510, 500}, 0, 0);
    engine::Node* keepMe = hazard(ObjectKind::kBody, {520, 500}, 0, 0);
    engine::Node* inTwo = hazard(ObjectKind::kRemove, {0, 0}, 0, 0);
    engine::Node* inThree = hazard(ObjectKind::kRemove, {0, 0}, 0, 0);
    engine::RefPtr<engine::Node> ra(a), rb(b), r2(inTwo);
    putObject(a);
    putObject(b);
    putObject(keepMe);
    stage_->getLayer(SC_Main::kLayerFollow)->addChild(inTwo);
    // This layer is not swept, so the marked node must keep its parent here. That is also why no
    // RefPtr is needed for it.
    stage_->getLayer(SC_Main::kLayerBgEnemy)->addChild(inThree);
    h_.step(1);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(inTwo->getParent(), nullptr);
    EXPECT_TRUE(inObjectLayer(keepMe));
    EXPECT_EQ(inThree->getParent(), stage_->getLayer(SC_Main::kLayerBgEnemy));
}

// A node leaves once its x is below minus its content width, here -100. At -90 it stays and at
// -101 it goes, although its drawn width of 300 would still reach past the edge.
TEST_F(FrameLoop, ObjectsLeaveAtTheLeftEdgeByTheirUnscaledWidth) {
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    h_.step(1);
    setFlight(1000, 0, 1, 10);
    stage_->getPlayer()->setState(stage_test::kNoControl);
    // Content width 100, drawn 300 wide: the unscaled width counts.
    EnemySprite* cloud = hazard(ObjectKind::kHarmless, {-90, 900}, 0, 0);
    cloud->setTextureRect(engine::Rect(0, 0, 100, 10));
    cloud->setScale(3);
    EnemySprite* gone = hazard(ObjectKind::kHarmless, {-101, 900}, 0, 0);
    gone->setTextureRect(engine::Rect(0, 0, 100, 10));
    gone->setScale(3);
    EnemySprite* body = hazard(ObjectKind::kBody, {-5000, 900}, 0, 0);
    engine::RefPtr<EnemySprite> keep(gone);
    for (EnemySprite* e : {cloud, gone, body}) putObject(e);
    h_.step(1);
    EXPECT_TRUE(inObjectLayer(cloud));
    EXPECT_FALSE(inObjectLayer(gone));
    EXPECT_TRUE(inObjectLayer(body));  // bodies never leave by the edge
    // At speed 10 the drift is 5 per frame. After two frames one such drift shows in the position,
    // from -90 to -95.
    h_.step(1);
    EXPECT_NEAR(cloud->getPositionX(), -90 - 5, 0.01);  // drifts by half the speed
}

// An even draw at 480 gives a climbing group and an odd draw at 1000 a descending one; even at
// 1200 and odd at 900 give level groups. Each shape also sets the flight distance to the next
// group.
TEST_F(FrameLoop, KrillGroupsFollowTheRandomParityAndTheirHeight) {
    struct Case {
        bool even;
        float height;
        float dx;  // spacing along x
        float dh;  // height step between krill
        float meterMax;
    };
    const Case cases[] = {
        {true, 480, 80, 150, 1000},
        {false, 1000, 150, -100, 2000},
        {true, 1200, 150, 0, 1500},
        {false, 900, 150, 0, 1500},
    };
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    h_.step(1);
    status()->setHeight(300);
    for (const Case& c : cases) {
        // A seed whose first number has the wanted parity.
        unsigned seed = 1;
        for (;; ++seed) {
            engine::Random::seed(seed);
            if ((engine::Random::next() % 2 == 0) == c.even) break;
        }
        // Trying the seed used up its first number, so the generator is seeded again for
        // appendOkiami() to draw the number with the wanted parity.
        engine::Random::seed(seed);
        status()->clearGameObjectList();
        stage_->setOkiamiHeight(c.height);
        // One more than the maximum, since a meter that merely equals it brings no group.
        stage_->setMeterOkiami(stage_->getMeterOkiamiMax() + 1);
        stage_->appendOkiami();
        auto& list = status()->getAddGameObjectList();
        ASSERT_EQ(list.size(), 5u) << c.height;
        for (std::size_t i = 0; i < 5; ++i) {
            const float fi = static_cast<float>(i);
            EXPECT_FLOAT_EQ(list.at(i)->getPositionX(), 1000 + c.dx * fi) << c.height;
            // Heights are world heights, and the player's 300 is subtracted for the position. In
            // the first case krill 2 has world height 480 + 2 * 150 = 780 and is placed at y 480.
            EXPECT_FLOAT_EQ(list.at(i)->getPositionY(), c.height + c.dh * fi - 300) << c.height;
            EXPECT_EQ(list.at(i)->getTag(), ObjectKind::kKrill);
        }
        // The height carries over to the next group: the first case ends at 480 + 5 * 150 = 1230.
        EXPECT_FLOAT_EQ(stage_->getOkiamiHeight(), c.height + 5 * c.dh);
        EXPECT_FLOAT_EQ(stage_->getMeterOkiamiMax(), c.meterMax);
        EXPECT_FLOAT_EQ(stage_->getMeterOkiami(), 0);
    }
    // During a conversation the meter restarts and no krill come.
    status()->clearGameObjectList();
    stage_->setOkiamiEnabled(false);
    // Far above every maximum in the table, so a missing group can only come from the disabled
    // flag.
    stage_->setMeterOkiami(5000);
    stage_->appendOkiami();
    EXPECT_EQ(status()->getAddGameObjectList().size(), 0u);
    EXPECT_FLOAT_EQ(stage_->getMeterOkiami(), 0);
}

TEST_F(FrameLoop, KrillGroupsJoinTheObjectLayerAfterAThousandUnitsOfFlight) {
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    h_.step(1);
    setFlight(1000, 0, 1, 10);
    stage_->getPlayer()->setState(stage_test::kNoControl);
    // The frame already run has added to the meter, so it is cleared to make the count of 100
    // frames exact.
    stage_->setMeterOkiami(0);
    h_.step(100);  // 100 frames at speed 10 reach the meter's 1000, not more
    EXPECT_EQ(krillCount(), 0);
    h_.step(1);
    EXPECT_EQ(krillCount(), 5);
}

// The projectile's 10 damage against 5 power must end at 0, not -5. The same frame still has to
// take out the marked node and move the registered one into the object layer, although it also
// clears the update flag.
TEST_F(FrameLoop, TheDefeatFrameStillRemovesAndFlushesThenNothingMoves) {
    ASSERT_NE(startQuiet(mantaById("manta")), nullptr);
    h_.step(1);
    status()->setPower(5);
    putObject(hazard(ObjectKind::kProjectile, kPlayer, 50, 10));
    engine::Node* marked = hazard(ObjectKind::kRemove, {500, 500}, 0, 0);
    engine::RefPtr<engine::Node> keepMarked(marked);
    putObject(marked);
    EnemySprite* late = hazard(ObjectKind::kHarmless, {400, 700}, 0, 0);
    engine::RefPtr<EnemySprite> keepLate(late);  // outlives the stage's replacement
    status()->addGameObjectList(late);
    h_.step(1);
    EXPECT_FLOAT_EQ(status()->getPower(), 0);
    EXPECT_FALSE(stage_->getUpdateFlag());
    EXPECT_EQ(marked->getParent(), nullptr);
    EXPECT_TRUE(inObjectLayer(late));
    EXPECT_EQ(status()->getAddGameObjectList().size(), 0u);

    h_.step(1);  // the flush's zero-length move lands now; then all stands still
    const engine::Vec2 at = late->getPosition();
    const float height = status()->getHeight();
    h_.step(5);
    EXPECT_EQ(late->getPosition(), at);
    EXPECT_FLOAT_EQ(status()->getHeight(), height);
}

// The width is checked straight after create() and again after updatePower(), so both the first
// drawing of the bar and a later refresh meet the bad maximum. No scene or frame is needed for
// this.
TEST_F(FrameLoop, APowerMaxOfZeroOrLessGivesAnEmptyBarInsteadOfADivisionByZero) {
    for (int powerMax : {0, -5}) {
        GameManager::getInstance().getGameStatus()->setRefManta(
            customManta("manta", powerMax, 1, 30, 20));
        useScript({{"", 100, "quiet"}});
        SC_Main* stage = SC_Main::create();
        ASSERT_NE(stage, nullptr);
        EXPECT_FLOAT_EQ(stage->getSpPower()->getTextureRect().size.width, 0) << powerMax;
        stage->updatePower();
        EXPECT_FLOAT_EQ(stage->getSpPower()->getTextureRect().size.width, 0) << powerMax;
    }
    EXPECT_TRUE(h_.logged("has powerMax 0; the power bar stays empty"));
    EXPECT_TRUE(h_.logged("has powerMax -5; the power bar stays empty"));
}

}  // namespace
