// Fighter: its defaults, the firing timer and the attack switch, the four
// attack modes and their hazards, the missile's course and random slope, gun
// bursts that follow the fighter, and the height correction.
#include "BareScene.h"
#include "StageFixture.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "enemies/EnemyEddie.h"
#include "enemies/EnemySprite.h"

#include <engine/base/Random.h>
#include <engine/base/RefPtr.h>
#include <engine/core/Director.h>
#include <engine/platform/Audio.h>
#include <engine/scene/Layer.h>
#include <engine/scene/ParticleSystem.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using engine::Vec2;

constexpr const char* kMissileSound = "se_maoudamashii_battle03.mp3";
constexpr const char* kGunSound = "se_maoudamashii_battle_gun04.mp3";
// The y of 460 is the height the fighter is pulled back to, so a fighter at home is already where
// a correction would take it.
const Vec2 kHome{500.0f, 460.0f};
// A hazard's program starts on the step after it joins the layer, which counts
// no time; the 0.3 s lunge then takes 18 frames.
constexpr int kLungeDone = 1 + 18;

// A bare scene with one layer standing in for the object layer.
class Fighter : public game_test::BareSceneTest {
protected:
    // The base fixture must be set up first, because the run is started on the status object it
    // provides.
    void SetUp() override {
        BareSceneTest::SetUp();
        status()->startGame();
    }

    // A fighter on the layer at home, its height correction out of the way.
    EnemyEddie* addFighter() {
        EnemyEddie* eddie = EnemyEddie::create();
        eddie->setPosition(kHome);
        eddie->setTag(ObjectKind::kBody);
        // A correction begins once the position timer passes this limit. At 1000 s none begins
        // during a test, so positions and running actions come from the code under test alone.
        eddie->setUpdatePositionMax(1000.0f);
        layer_->addChild(eddie);
        return eddie;
    }
    // One firing on the next step, then attacks off again.
    void fireOnce(EnemyEddie* eddie) {
        // 100 s is beyond every interval used here (0.5, 1 and 2 s), so exactly one step is enough
        // to fire in whatever mode is set. The firing puts the timer back to 0, and switching
        // attacks off afterwards keeps later steps from firing again while the timer runs on.
        eddie->setFlagAttack(true);
        eddie->setUpdateMissile(100.0f);
        h_.step(1);
        eddie->setFlagAttack(false);
    }
};

TEST_F(Fighter, AFreshFighterHasItsPictureAndDefaults) {
    // The fighter joins no layer here, so the RefPtr is what holds it for the length of the test.
    engine::RefPtr<EnemyEddie> eddie(EnemyEddie::create());
    ASSERT_NE(eddie.get(), nullptr);
    EXPECT_NE(eddie->getTexture(), nullptr);
    EXPECT_GT(eddie->getContentSize().width, 0);
    EXPECT_EQ(eddie->getHitR(), 50);
    EXPECT_EQ(eddie->getDamage(), 0);
    EXPECT_FALSE(eddie->getFlagAttack());
    EXPECT_FLOAT_EQ(eddie->getMissileH(), 1.0f);
    EXPECT_FLOAT_EQ(eddie->getUpdateMissile(), 0.0f);
    EXPECT_FLOAT_EQ(eddie->getUpdateMissileMax(), 0.5f);
    EXPECT_FLOAT_EQ(eddie->getUpdatePosition(), 0.0f);
    EXPECT_FLOAT_EQ(eddie->getUpdatePositionMax(), 1.0f);
    EXPECT_EQ(eddie->getAttackMode(), 1);
}

TEST_F(Fighter, TimersRunWhileAttacksAreOffAndAHeldFighterFiresOnTheFirstFrameBack) {
    EnemyEddie* eddie = addFighter();
    // 60 steps of 1/60 s make 1.0 s. A timer reading 1.0 rather than something below 0.5 shows
    // that passing the interval does not reset it while attacks are off.
    h_.step(60);
    EXPECT_EQ(registered().size(), 0u) << "nothing fired while attacks are off";
    EXPECT_NEAR(eddie->getUpdateMissile(), 1.0f, 1e-3) << "the firing timer still runs";
    EXPECT_NEAR(eddie->getUpdatePosition(), 1.0f, 1e-3);

    eddie->setFlagAttack(true);
    h_.step(1);
    EXPECT_EQ(registered().size(), 1u) << "fires at once: 1.0 s is already past the 0.5 s interval";
    EXPECT_FLOAT_EQ(eddie->getUpdateMissile(), 0.0f);
}

TEST_F(Fighter, TheIntervalMustBeStrictlyExceeded) {
    EnemyEddie* eddie = addFighter();
    eddie->setFlagAttack(true);
    eddie->setUpdateMissileMax(0.25f);
    // One frame short of the interval: the first step brings the timer to 0.25, which is equal and
    // so does not fire, and the second brings it to about 0.267, which does.
    eddie->setUpdateMissile(0.25f - 1.0f / 60.0f);
    h_.step(1);
    EXPECT_EQ(registered().size(), 0u) << "reaching the interval is not enough";
    h_.step(1);
    EXPECT_EQ(registered().size(), 1u);
}

TEST_F(Fighter, SingleMissilesStartDownwardsAndAlternate) {
    EnemyEddie* eddie = addFighter();
    // The sign starts at 1 and is turned over at each firing before it is used, giving -1, 1, -1.
    // That is why the first missile goes down and an odd number of firings leaves the sign at -1.
    for (int i = 0; i < 3; ++i) fireOnce(eddie);
    EXPECT_FLOAT_EQ(eddie->getMissileH(), -1.0f);
    EXPECT_FLOAT_EQ(eddie->getUpdateMissileMax(), 0.5f);
    EXPECT_EQ(h_.effectCount(kMissileSound), 3);

    // Fired missiles wait in the registry and do not move until flush() puts them on the layer. So
    // all three are still at the fighter's position here, although they were fired on different
    // frames, and from here on they lunge in step with one another.
    auto missiles = flush();
    ASSERT_EQ(missiles.size(), 3u);
    for (auto& m : missiles) {
        EXPECT_EQ(m->getPosition(), kHome) << "fired from the fighter's position";
        ASSERT_NE(m->getTexture(), nullptr);
        EXPECT_FLOAT_EQ(m->getScaleX(), 0.25f);
        EXPECT_FLOAT_EQ(m->getScaleY(), 0.2f);
        EXPECT_EQ(m->getTag(), ObjectKind::kProjectile);
        EXPECT_EQ(m->getHitR(), 50);
        EXPECT_EQ(m->getDamage(), 20);
        ASSERT_EQ(m->getChildrenCount(), 1u);
        auto* trail = dynamic_cast<engine::ParticleSystem*>(m->getChildren().at(0));
        ASSERT_NE(trail, nullptr) << "a smoke trail";
        EXPECT_EQ(trail->getPosition(), Vec2(350, 200));
        EXPECT_EQ(trail->getPositionType(), engine::ParticleSystem::PositionType::RELATIVE);
        EXPECT_NE(trail->getFilePath().find("particle_misile5.plist"), std::string::npos);
    }
    // Measured at the very end of the lunge, before the crossing can add its random slope to the
    // height.
    h_.step(kLungeDone);
    const float rises[] = {-50, 50, -50};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("missile " + std::to_string(i));
        EXPECT_NEAR(missiles[i]->getPositionX(), kHome.x + 200, 0.01);
        EXPECT_NEAR(missiles[i]->getPositionY(), kHome.y + rises[i], 0.01);
    }
}

TEST_F(Fighter, AMissileLungesThenCrossesLeftwardsAndRemovesItself) {
    const unsigned seed = 777;
    engine::Random::seed(seed);
    // Repeats the missile's own slope formula on the first number of the seeded sequence. Seeding
    // again with the same value hands that number to createMissile, so the prediction holds only
    // while nothing else draws between the second seeding and the missile.
    const int slope = 50 - engine::Random::next() % 100;
    engine::Random::seed(seed);
    engine::RefPtr<EnemyEddie> eddie(EnemyEddie::create());
    const Vec2 from{900, 300};
    eddie->createMissile(from, 120, 4.0f);
    // The returned references keep the missile readable after it has removed itself from the
    // layer, which the last checks depend on.
    auto missiles = flush();
    ASSERT_EQ(missiles.size(), 1u);
    EnemySprite* m = missiles[0].get();

    h_.step(kLungeDone);
    EXPECT_NEAR(m->getPositionX(), from.x + 200, 0.01);
    EXPECT_NEAR(m->getPositionY(), from.y + 120, 0.01);
    // The crossing covers 800 to the left and climbs by the slope over its whole time, so after 2
    // of 4 s it has done 400 and half the slope.
    h_.step(120);  // half of the 4 s crossing
    EXPECT_NEAR(m->getPositionX(), from.x + 200 - 400, 0.5);
    EXPECT_NEAR(m->getPositionY(), from.y + 120 + slope / 2.0f, 0.5);
    EXPECT_EQ(m->getParent(), layer_);
    // 120 + 125 = 245 frames, five more than the 240 of the crossing, so the removal that follows
    // it has run too. The final x is 900 + 200 - 800 = 300, which is from.x - 600.
    h_.step(125);
    EXPECT_EQ(m->getParent(), nullptr) << "removed at the end of its program";
    EXPECT_NEAR(m->getPositionX(), from.x - 600, 0.01);
    EXPECT_NEAR(m->getPositionY(), from.y + 120 + slope, 0.01);
}

TEST_F(Fighter, TheMissileSlopeRunsFromMinus49To50) {
    struct Case {
        int draw;  // draw % 100
        int slope;
    };
    // The two ends of the range and its middle, by 50 - draw % 100: 0 gives 50, 99 gives -49 and
    // 50 gives 0.
    for (const Case c : {Case{0, 50}, Case{99, -49}, Case{50, 0}}) {
        SCOPED_TRACE("draw " + std::to_string(c.draw));
        // With one scripted number, an empty script right after createMissile proves that the draw
        // is made there and not later, when the crossing begins.
        engine::Random::script({c.draw});
        engine::RefPtr<EnemyEddie> eddie(EnemyEddie::create());
        eddie->createMissile({800, 400}, 0, 3.0f);
        EXPECT_EQ(engine::Random::scriptedLeft(), 0u)
            << "the slope is drawn when the missile is made";
        auto missiles = flush();
        ASSERT_EQ(missiles.size(), 1u);
        // The 3 s crossing takes 180 frames; two more let the removal run. With a rise of 0, the
        // final height differs from 400 by the slope alone.
        h_.step(kLungeDone + 182);
        EXPECT_EQ(missiles[0]->getParent(), nullptr);
        EXPECT_NEAR(missiles[0]->getPositionY(), 400.0f + c.slope, 0.01);
    }
}

// What one firing of a mode must produce.
struct Volley {
    const char* name;
    int mode;
    int draw;                     // draw % 3 for mode 2, unused otherwise
    std::vector<int> gunOffsets;  // one burst per offset, in order
    std::vector<float> rises;     // missiles, in order
    // Seconds each missile takes for the 800 wide crossing, matched to rises by index, so both
    // lists need the same length.
    std::vector<float> flightSec;
    // The value the firing must leave in the fighter's interval, which decides when the next one
    // is due.
    float interval;
    const char* sound;  // nullptr: silent
};

TEST_F(Fighter, EachModeFiresItsPatternAndSetsTheNextInterval) {
    const std::vector<Volley> volleys = {
        {"mode 2, guns", 2, 0, {-25, 25}, {}, {}, 1.0f, kGunSound},
        {"mode 2, narrow fan", 2, 1, {}, {120, 50, -50, -120}, {4, 3, 3, 4}, 1.0f, kMissileSound},
        {"mode 2, wide fan",
         2,
         2,
         {},
         {200, 50, -50, -200},
         {4.5f, 3, 3, 4.5f},
         1.0f,
         kMissileSound},
        {"mode 3, twin guns", 3, -1, {-50, 50}, {}, {}, 2.0f, nullptr},
    };
    for (const Volley& v : volleys) {
        SCOPED_TRACE(v.name);
        // Only the choice of pattern is scripted. The missiles' slopes may take any value, because
        // heights are read at the end of the lunge and only x is read during the crossing. Mode 3
        // has a draw of -1 and scripts nothing.
        if (v.draw >= 0) engine::Random::script({v.draw});
        EnemyEddie* eddie = addFighter();
        eddie->setAttackMode(v.mode);
        // Sound counts add up over the whole test, so each volley is judged by the difference from
        // its own start.
        const int gun0 = h_.effectCount(kGunSound);
        const int missile0 = h_.effectCount(kMissileSound);
        fireOnce(eddie);
        EXPECT_FLOAT_EQ(eddie->getUpdateMissileMax(), v.interval);
        // This compares pointers, not text. It works because the table holds these same two
        // constants; the nullptr of the silent mode equals neither, so both differences must be 0.
        EXPECT_EQ(h_.effectCount(kGunSound) - gun0, v.sound == kGunSound ? 1 : 0);
        EXPECT_EQ(h_.effectCount(kMissileSound) - missile0, v.sound == kMissileSound ? 1 : 0);

        if (!v.gunOffsets.empty()) {
            // One second is enough for ten shots 0.1 s apart. The bullets stay unflushed
            // meanwhile, so they still stand where they were shot when their positions are
            // compared.
            h_.step(60);
            auto bullets = flush();
            ASSERT_EQ(bullets.size(), 10 * v.gunOffsets.size());
            for (std::size_t i = 0; i < bullets.size(); ++i) {
                // Bursts are ordered together: each 0.1 s step adds one shot of each.
                const int offset = v.gunOffsets[i % v.gunOffsets.size()];
                EXPECT_EQ(bullets[i]->getPosition(), Vec2(kHome.x, kHome.y + offset)) << i;
                EXPECT_EQ(bullets[i]->getDamage(), 8);
            }
        } else {
            auto missiles = flush();
            ASSERT_EQ(missiles.size(), v.rises.size());
            h_.step(kLungeDone);
            for (std::size_t i = 0; i < missiles.size(); ++i)
                EXPECT_NEAR(missiles[i]->getPositionY(), kHome.y + v.rises[i], 0.01) << i;
            // For example, a 4 s flight has covered 800 * 1.5 / 4 = 300 by now and stands at 500 +
            // 200 - 300 = 400, while a 3 s flight has covered 400 and stands at 300.
            h_.step(90);  // 1.5 s into the crossing
            for (std::size_t i = 0; i < missiles.size(); ++i)
                EXPECT_NEAR(missiles[i]->getPositionX(),
                            kHome.x + 200 - 800 * 1.5f / v.flightSec[i], 0.5)
                    << i;
        }
        eddie->removeFromParent();
        // Missiles may still be in flight, so the layer is emptied for the next volley. The loop
        // runs over a copy because each removal changes the layer's own list of children.
        for (engine::Node* n :
             std::vector<engine::Node*>(layer_->getChildren().begin(), layer_->getChildren().end()))
            n->removeFromParent();
    }
}

TEST_F(Fighter, AModeChangeWaitsForTheIntervalOfThePreviousFiring) {
    EnemyEddie* eddie = addFighter();
    fireOnce(eddie);  // mode 1: the next firing is due 0.5 s later
    // Drops the mode 1 missile, so that whatever is registered below comes from mode 3.
    status()->clearGameObjectList();
    eddie->setAttackMode(3);
    eddie->setFlagAttack(true);
    // 29 frames are 0.483 s, still under the interval. The two further steps reach 0.517 s and
    // pass over frame 30, where the timer is level with 0.5 and rounding would decide.
    h_.step(29);
    EXPECT_EQ(registered().size(), 0u);
    EXPECT_FLOAT_EQ(eddie->getUpdateMissileMax(), 0.5f) << "the running interval stays";
    h_.step(2);
    EXPECT_EQ(registered().size(), 2u) << "the twin gun bursts begin after 0.5 s, not 2 s";
    EXPECT_FLOAT_EQ(eddie->getUpdateMissileMax(), 2.0f);
}

TEST_F(Fighter, SilentAndUnknownModesRestartTheTimerAndKeepTheInterval) {
    for (int mode : {0, 4, -1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        EnemyEddie* eddie = addFighter();
        eddie->setAttackMode(mode);
        // 0.26 lies between 15 frames (0.25 s) and 16 frames (0.267 s), so the restart falls on
        // the 16th step whatever the rounding.
        eddie->setUpdateMissileMax(0.26f);
        eddie->setFlagAttack(true);
        const auto effects0 = h_.audio().effectsStarted;
        h_.step(15);
        EXPECT_NEAR(eddie->getUpdateMissile(), 0.25f, 1e-4);
        h_.step(1);
        EXPECT_FLOAT_EQ(eddie->getUpdateMissile(), 0.0f) << "the timer restarts";
        // Long enough for three more intervals, so a mode that fired only on a later round would
        // be caught too.
        h_.step(60);
        EXPECT_EQ(registered().size(), 0u);
        EXPECT_EQ(eddie->getNumberOfRunningActions(), 0u) << "no burst ordered";
        EXPECT_EQ(h_.audio().effectsStarted, effects0);
        EXPECT_FLOAT_EQ(eddie->getUpdateMissileMax(), 0.26f);
        eddie->removeFromParent();
    }
}

TEST_F(Fighter, BurstBulletsStartFromWhereTheFighterIsAtEachShot) {
    EnemyEddie* eddie = addFighter();
    eddie->createGun(20);
    std::vector<Vec2> expected;
    std::vector<engine::RefPtr<EnemySprite>> bullets;
    for (int frame = 0; frame < 60; ++frame) {
        const Vec2 at{kHome.x + 3.0f * frame, kHome.y - 2.0f * frame};
        // The fighter is moved before the step, so a shot taken in that step must start from this
        // position. At frame 6 it stands at (518, 448), and with the offset of 20 the second
        // bullet starts at (518, 468).
        eddie->setPosition(at);
        const std::size_t before = bullets.size();
        h_.step(1);
        // Flushing on every frame sends each bullet off at once. Its start can then no longer be
        // read from the bullet itself, so it is kept in expected for the checks on the end of the
        // flight.
        for (auto& b : flush()) bullets.push_back(b);
        if (bullets.size() > before) {
            ASSERT_EQ(bullets.size(), before + 1) << "one shot per 0.1 s";
            expected.push_back({at.x, at.y + 20});
            // 0.1 s apart: frames 0, 6, 12, …
            EXPECT_EQ(frame, 6 * static_cast<int>(before)) << "shot " << before;
        }
    }
    ASSERT_EQ(bullets.size(), 10u);
    for (std::size_t i = 0; i < bullets.size(); ++i) {
        SCOPED_TRACE("bullet " + std::to_string(i));
        // Each joined the layer the frame it was shot, so it has begun its flight.
        EnemySprite* b = bullets[i].get();
        EXPECT_FLOAT_EQ(b->getScaleX(), 0.1f);
        EXPECT_FLOAT_EQ(b->getScaleY(), 0.1f);
        EXPECT_EQ(b->getTag(), ObjectKind::kProjectile);
        EXPECT_EQ(b->getHitR(), 30);
        EXPECT_EQ(b->getDamage(), 8);
        EXPECT_NE(b->getTexture(), nullptr);
    }
    // The first bullet was shot 54 frames before the last: it is gone after its
    // 0.5 s flight, 800 to the left of where it started.
    EXPECT_EQ(bullets[0]->getParent(), nullptr);
    EXPECT_NEAR(bullets[0]->getPositionX(), expected[0].x - 800, 0.01);
    EXPECT_NEAR(bullets[0]->getPositionY(), expected[0].y, 0.01);
    // The tenth bullet left on frame 54, so with these 40 steps it has had well over the 30 frames
    // its flight needs.
    h_.step(40);
    EXPECT_EQ(bullets[9]->getParent(), nullptr);
    EXPECT_NEAR(bullets[9]->getPositionX(), expected[9].x - 800, 0.01);
}

TEST_F(Fighter, HeightIsPulledBackTo460WhetherAttacksAreOnOrOff) {
    for (bool attacking : {false, true}) {
        SCOPED_TRACE(attacking ? "attacking" : "holding");
        EnemyEddie* eddie = addFighter();
        // Mode 0 fires nothing and orders no bursts, so the attack switch is the only difference
        // between the two rounds.
        eddie->setAttackMode(0);
        eddie->setFlagAttack(attacking);
        eddie->setPosition(kHome.x, 300);
        eddie->setUpdatePositionMax(0.26f);
        h_.step(16);
        EXPECT_FLOAT_EQ(eddie->getUpdatePosition(), 0.0f) << "a correction has begun";
        // The limit is raised once the correction is under way. At 0.26 s a second one would begin
        // before the 31 steps below are over.
        eddie->setUpdatePositionMax(1000.0f);
        h_.step(31);
        EXPECT_NEAR(eddie->getPositionY(), 460.0f, 0.01);
        EXPECT_FLOAT_EQ(eddie->getPositionX(), kHome.x);
        eddie->removeFromParent();
    }
}

// On the running stage: the stage's attack switch drives the fighter and its
// missiles join the object layer as projectiles.
class FighterOnStage : public stage_test::StageFixture {};

TEST_F(FighterOnStage, TheStageSwitchesItsAttacksAndTakesInItsMissiles) {
    // One long line keeps the narration from moving on to another event while the test runs.
    useScript({{"", 100, "quiet"}});
    ASSERT_NE(start("manta"), nullptr);
    h_.step(1);
    EnemyEddie* eddie = EnemyEddie::create();
    eddie->setTag(ObjectKind::kBody);
    eddie->setPosition(kHome);
    putObject(eddie);

    // Both tests are needed: the tag alone would count other kinds of projectile, and the type
    // alone would count the fighter's fellow enemies. The condition adds 0 or 1.
    const auto missilesOnLayer = [this] {
        int n = 0;
        for (engine::Node* child : objectLayer()->getChildren())
            n += child->getTag() == ObjectKind::kProjectile && dynamic_cast<EnemySprite*>(child);
        return n;
    };
    h_.step(60);
    EXPECT_EQ(missilesOnLayer(), 0) << "attacks start switched off";

    stage_->startAttack();
    EXPECT_TRUE(eddie->getFlagAttack());
    h_.step(2);
    EXPECT_EQ(missilesOnLayer(), 1) << "held past its interval: fires at once";
    // One more second holds at least one further 0.5 s interval.
    h_.step(60);
    EXPECT_GE(missilesOnLayer(), 2);

    stage_->stopAttack({0, 0}, 0.1f);
    EXPECT_FALSE(eddie->getFlagAttack());
    // Sounds are counted instead of missiles, because missiles fired earlier may leave the layer
    // during these 90 frames and hide a new one. 1.5 s would be time for several firings.
    const std::int64_t sounds = h_.audio().effectsStarted;
    h_.step(90);
    EXPECT_EQ(h_.audio().effectsStarted, sounds) << "no firing while stopped";
}

}  // namespace
