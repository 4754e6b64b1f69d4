// Robot: its defaults, the attack choice (draws, redraw, table of attacks and
// timers), the timer and the attack switch, the body attacks that take it away
// and bring it back, missiles and stars in both seasons and forms, the energy
// balls and the mega beam as band hazards, and a ball hurting on the stage.
#include "BareScene.h"
#include "StageFixture.h"
#include "enemies/EnemyRobot.h"
#include "enemies/EnemySprite.h"
#include "stage/Player.h"

#include <engine/base/Random.h>
#include <engine/base/RefPtr.h>
#include <engine/core/Director.h>
#include <engine/platform/Audio.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using engine::Vec2;

// Accepts a null sprite or one without a texture and gives "(none)", so it can be used in failure
// messages without a check first.
std::string texturePath(const engine::Sprite* s) {
    return s && s->getTexture() ? s->getTexture()->getPath() : std::string("(none)");
}
// Compares the end of the path, so the folder in front does not matter. The length test comes
// first because the subtraction would wrap round for a path shorter than the name.
// "enemy_robot.png" does not match "enemy_robot_max.png", as the endings differ.
bool shows(const engine::Sprite* s, const std::string& file) {
    const std::string path = texturePath(s);
    return path.size() >= file.size() &&
           path.compare(path.size() - file.size(), file.size(), file) == 0;
}

// The first seed from 1 whose first draw % 3 gives r.
unsigned seedForFirstDraw(int r) {
    // r must be 0, 1 or 2: the loop has no upper bound, and a remainder of 3 would never turn up.
    // It leaves the generator one draw past the seed, so the caller has to seed again before using
    // the result.
    for (unsigned seed = 1;; ++seed) {
        engine::Random::seed(seed);
        if (engine::Random::next() % 3 == r) return seed;
    }
}

// A bare scene: the layer stands in for the object layer, with one for the robot beneath it.
class Robot : public game_test::BareSceneTest {
protected:
    // The base set-up has to run first, as it provides layer_, whose parent takes the robot's
    // layer. Keeping robots apart from hazards lets a test empty either layer alone.
    void SetUp() override {
        BareSceneTest::SetUp();
        status()->startGame();
        robotLayer_ = engine::Layer::create();
        layer_->getParent()->addChild(robotLayer_, -1);
    }
    // Reads the registry without flushing it, so the hazards stay registered and in the order they
    // were made. An entry that is no EnemySprite comes out as null.
    std::vector<EnemySprite*> registeredHazards() {
        std::vector<EnemySprite*> out;
        for (engine::Node* n : registered()) out.push_back(dynamic_cast<EnemySprite*>(n));
        return out;
    }
    // Leaves the attack switch off, so a placed robot does nothing until a test turns it on or
    // calls an attack directly. The energy ball tests rely on the position (320, 480).
    EnemyRobot* placeRobot() {
        EnemyRobot* robot = EnemyRobot::create();
        robot->setPosition(320, 480);
        robot->setScale(0.7f);
        robotLayer_->addChild(robot);
        return robot;
    }
    engine::Layer* robotLayer_ = nullptr;
};

TEST_F(Robot, AFreshRobotIsTheHarmlessNormalFormWithItsTimer) {
    EnemyRobot* robot = EnemyRobot::create();
    ASSERT_NE(robot, nullptr);
    EXPECT_TRUE(shows(robot, "enemy_robot.png")) << texturePath(robot);
    EXPECT_EQ(robot->getHitR(), 0);
    EXPECT_EQ(robot->getDamage(), 0);
    EXPECT_EQ(robot->getMode(), ROBOT_MODE_NORMAL);
    EXPECT_FLOAT_EQ(robot->getUpdateAttack(), 0.0f);
    EXPECT_FLOAT_EQ(robot->getUpdateAttackMax(), 3.0f);
    // -1 matches none of the choices 0, 1 and 2, and so stands for no attack yet.
    EXPECT_EQ(robot->getOldR(), -1);
    robot->setMode(3);  // as the narration script passes it
    EXPECT_EQ(robot->getMode(), ROBOT_MODE_MAX);
}

TEST_F(Robot, TransMaxShowsTheMaxPictureOfTheSeasonAndRoars) {
    for (const char* manta : {"manta", "mantax"}) {
        SCOPED_TRACE(manta);
        chooseManta(manta);
        EnemyRobot* robot = EnemyRobot::create();
        // The harness's count runs on through both passes of the loop, so the check uses the
        // difference from here.
        const int roars = h_.effectCount("se_maoudamashii_battle02.mp3");
        robot->transMax();
        EXPECT_TRUE(shows(robot, std::string(manta) == "mantax" ? "enemy_robot_max_x.png"
                                                                : "enemy_robot_max.png"))
            << texturePath(robot);
        EXPECT_EQ(h_.effectCount("se_maoudamashii_battle02.mp3") - roars, 1);
        EXPECT_EQ(robot->getMode(), ROBOT_MODE_NORMAL) << "the caller sets the mode";
        EXPECT_FALSE(robot->getFlagAttack()) << "the caller sets the switch";
    }
}

// What each choice does, in each form.
struct Choice {
    int mode, r;
    float nextMax;
    std::size_t hazards;   // registered by the attack
    int damage;            // of the first hazard
    int tag;               // of the first hazard
    int drawsAfterChoice;  // draws made by the attack itself
};

TEST_F(Robot, EachChoiceFiresItsAttackAndSetsTheNextTimer) {
    const std::vector<Choice> table = {
        {2, 0, 3.0f, 1, 10, ObjectKind::kBody, 0},          // energy ball
        {2, 1, 2.0f, 10, 20, ObjectKind::kProjectile, 10},  // 5 pairs of missiles
        {2, 2, 4.0f, 1, 5, ObjectKind::kBody, 0},           // side body
        {3, 0, 3.0f, 5, 5, ObjectKind::kBody, 0},           // five balls
        {3, 1, 2.0f, 20, 20, ObjectKind::kProjectile, 20},  // 10 pairs
        {3, 2, 5.0f, 1, 0, ObjectKind::kBody, 0},           // mega body, unarmed until 1.5 s
    };
    for (const Choice& c : table) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", r " + std::to_string(c.r));
        // Without this the hazards of the row before would still be registered, and both the count
        // and the first hazard would be wrong.
        status()->clearGameObjectList();
        EnemyRobot* robot = EnemyRobot::create();
        robot->setMode(c.mode);
        robot->setFlagAttack(true);
        // The timer sits exactly on its limit, and the single update of 1/60 s below takes it
        // strictly past.
        robot->setUpdateAttack(robot->getUpdateAttackMax());

        // Rehearses the sequence to learn which number should come next, then seeds again and lets
        // the robot draw. For mode 2 with r 1 that is 1 draw for the choice and 10 for the
        // missiles, so the twelfth number is compared. One draw too many or too few gives a
        // different number.
        const unsigned seed = seedForFirstDraw(c.r);
        engine::Random::seed(seed);
        engine::Random::next();
        for (int i = 0; i < c.drawsAfterChoice; ++i) engine::Random::next();
        const int nextDraw = engine::Random::next();

        engine::Random::seed(seed);
        robot->update(1.0f / 60);
        EXPECT_EQ(engine::Random::next(), nextDraw)
            << "one draw for the choice, then the attack's own";
        EXPECT_EQ(robot->getOldR(), c.r);
        EXPECT_FLOAT_EQ(robot->getUpdateAttack(), 0.0f);
        EXPECT_FLOAT_EQ(robot->getUpdateAttackMax(), c.nextMax);
        const std::vector<EnemySprite*> hazards = registeredHazards();
        ASSERT_EQ(hazards.size(), c.hazards);
        EXPECT_EQ(hazards.front()->getDamage(), c.damage);
        EXPECT_EQ(hazards.front()->getTag(), c.tag);
    }
}

TEST_F(Robot, TheFirstChoiceCanBeAnyOfTheThree) {
    // oldR starts at -1, so no first draw is ever redrawn.
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE("first draw " + std::to_string(r));
        EnemyRobot* robot = EnemyRobot::create();
        robot->setFlagAttack(true);
        // 3.5 is already past the limit of 3, so update(0) attacks without adding any time.
        robot->setUpdateAttack(3.5f);
        engine::Random::script({r});
        robot->update(0);
        EXPECT_EQ(robot->getOldR(), r);
    }
}

TEST_F(Robot, ARepeatedDrawIsDrawnOnceMoreAndTheSecondStands) {
    // With oldR 0 and draws 0 and 2, the first repeats the last attack, so the second is drawn and
    // 2 stands. With oldR 1 the first draw, 0, is no repeat and the 2 stays unused. The expected
    // results are just 0 and 2, attacks that draw nothing themselves, so scriptedLeft() counts the
    // draws for the choice alone.
    struct Case {
        const char* name;
        long first, second;  // the next two draws
        int oldR, expected;
        std::size_t drawsLeft;
    } cases[] = {
        {"both draws repeat: the repeat stands", 0, 0, 0, 0, 0},
        {"the first repeats: the second is taken", 0, 2, 0, 2, 0},
        {"no repeat: the first is taken, no second draw", 0, 2, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status()->clearGameObjectList();
        EnemyRobot* robot = EnemyRobot::create();
        robot->setFlagAttack(true);
        robot->setOldR(c.oldR);
        robot->setUpdateAttack(3.5f);
        engine::Random::seed(1);  // drops what a case before left scripted
        engine::Random::script({c.first, c.second});
        robot->update(0);
        EXPECT_EQ(robot->getOldR(), c.expected);
        EXPECT_EQ(engine::Random::scriptedLeft(), c.drawsLeft);
    }
}

TEST_F(Robot, TheTimerFreezesWhileAttacksAreOffAndFiresStrictlyAfterItsMax) {
    EnemyRobot* robot = placeRobot();
    // 15 frames are 0.25 s and 16 are 0.267 s. A limit between the two keeps small rounding errors
    // in the summed time from moving the shot to another frame.
    robot->setUpdateAttackMax(0.26f);  // off the frame grid
    h_.step(60);
    EXPECT_FLOAT_EQ(robot->getUpdateAttack(), 0.0f) << "frozen while off";
    EXPECT_TRUE(registered().empty());

    robot->setFlagAttack(true);
    h_.step(10);
    const float kept = robot->getUpdateAttack();
    EXPECT_NEAR(kept, 10.0f / 60, 1e-4);
    robot->setFlagAttack(false);
    h_.step(120);
    EXPECT_FLOAT_EQ(robot->getUpdateAttack(), kept);

    robot->setFlagAttack(true);
    // The timer kept its 10 frames through the pause, so 5 more make 15 and one further frame
    // crosses the limit.
    h_.step(5);
    EXPECT_EQ(robot->getOldR(), -1) << "0.25 s is not past 0.26 s";
    EXPECT_TRUE(registered().empty());
    h_.step(1);
    EXPECT_NE(robot->getOldR(), -1) << "fires on the 16th frame of attack";
    EXPECT_FALSE(registered().empty());
}

TEST_F(Robot, AnUnknownModeIdlesWhileItsTimerGrows) {
    EnemyRobot* robot = placeRobot();
    // Mode 4 has no attacks, yet the timer is neither stopped nor reset. It therefore stands far
    // past its limit when the mode becomes a known one, and the next frame attacks.
    robot->setMode(4);
    robot->setFlagAttack(true);
    h_.advance(10.0f);
    EXPECT_GT(robot->getUpdateAttack(), 9.9f);
    EXPECT_EQ(robot->getOldR(), -1);
    EXPECT_TRUE(registered().empty());
    // Turning into a known form fires at once on the grown timer.
    robot->setMode(ROBOT_MODE_MAX);
    h_.step(1);
    EXPECT_NE(robot->getOldR(), -1);
    EXPECT_FLOAT_EQ(robot->getUpdateAttack(), 0.0f);
}

// ---------------------------------------------------------------------------
// Body attacks: away, and back before the next attack

TEST_F(Robot, TheRobotIsBackInPlaceBeforeItsNextAttack) {
    struct Case {
        int mode;
        // Has to stay below the time to the next attack, which the body attack sets to 4 s in mode
        // 2 and 5 s in mode 3. That leaves one second at home in both forms.
        float awaySec;  // from leaving (0.5 s up) to being back
    } cases[] = {{2, 3.0f}, {3, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        robotLayer_->removeAllChildren();
        layer_->removeAllChildren();
        status()->clearGameObjectList();
        EnemyRobot* robot = placeRobot();
        robot->setMode(c.mode);
        robot->setUpdateAttack(robot->getUpdateAttackMax());
        robot->setFlagAttack(true);
        const Vec2 home = robot->getPosition();
        // Forces the body attack. oldR is still -1, so the 2 cannot count as a repeat and one
        // scripted draw is enough.
        engine::Random::script({2});
        h_.step(1);
        ASSERT_EQ(robot->getOldR(), 2) << "the body attack";

        h_.advance(1.0f);
        EXPECT_GT(robot->getPositionY(), home.y + 1900) << "gone upwards";
        // Walk to the frame of the next attack; it must find the robot home.
        bool attacked = false;
        float elapsed = 1.0f;
        // Six seconds is more than the longest timer of 5 s, so the loop finds the next attack or
        // ends and fails the assertion after it.
        for (int frame = 0; frame < 6 * 60 && !attacked; ++frame) {
            const float before = robot->getUpdateAttack();
            h_.step(1);
            elapsed += 1.0f / 60;
            // The timer grows from frame to frame and falls back to zero with an attack, so a drop
            // marks the frame of the attack.
            attacked = robot->getUpdateAttack() < before;
            // Allows two frames of slack after the nominal return. From then until the attack, the
            // robot must stand exactly where it started.
            if (elapsed > c.awaySec + 1.0f / 30 && !attacked) {
                EXPECT_EQ(robot->getPosition(), home) << "back after " << c.awaySec << " s";
            }
        }
        ASSERT_TRUE(attacked);
        EXPECT_EQ(robot->getPosition(), home);
        EXPECT_GT(elapsed, c.awaySec) << "the next attack comes after the return";
    }
}

TEST_F(Robot, TheSideBodyRamsAcrossAndStaysHarmfulUntilTheStageDropsIt) {
    EnemyRobot* robot = placeRobot();
    const int dashes = h_.effectCount("se_maoudamashii_element_water08.mp3");
    // Called directly, past the timer and the draw, so the hazard's own program is tested by
    // itself. The flush below puts it on the layer, where it starts to run.
    robot->attackBody();
    EXPECT_EQ(h_.effectCount("se_maoudamashii_element_water08.mp3") - dashes, 1);
    const auto hazards = flush();
    ASSERT_EQ(hazards.size(), 1u);
    EnemySprite* side = hazards.front();
    EXPECT_TRUE(shows(side, "enemy_robot_side.png")) << texturePath(side);
    EXPECT_EQ(side->getPosition(), Vec2(1000, 460));
    EXPECT_EQ(side->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(side->getHitR(), 500);

    h_.advance(1.5f);
    EXPECT_EQ(side->getPosition(), Vec2(800, 460)) << "slid in and waits";
    EXPECT_EQ(side->getTag(), ObjectKind::kBody);
    // 2.1 s in total, just after the ram begins at 2 s. The later check at 3.6 s finds it 2000
    // further left, from 800 to -1200.
    h_.advance(0.6f);
    EXPECT_EQ(side->getTag(), ObjectKind::kLasting) << "rams after 2 s";
    h_.advance(1.5f);
    EXPECT_NEAR(side->getPositionX(), -1200, 1e-2);
    EXPECT_EQ(side->getTag(), ObjectKind::kLasting) << "no retiring step of its own";
    EXPECT_NE(side->getParent(), nullptr);
}

TEST_F(Robot, TheMegaBodyIsABandWhileItsBeamShinesAndRetiresAfterSlidingBack) {
    chooseManta("mantax");
    EnemyRobot* robot = placeRobot();
    robot->setMode(ROBOT_MODE_MAX);
    robot->attackMegaRasar();
    const auto hazards = flush();
    ASSERT_EQ(hazards.size(), 1u) << "the beam holder is not registered";
    // The body ends up tagged kRemove while the test still reads it, so a reference is held from
    // the start.
    engine::RefPtr<EnemySprite> mega(hazards.front());
    EXPECT_TRUE(shows(mega.get(), "enemy_robot_max_side_x.png")) << texturePath(mega.get());
    ASSERT_EQ(mega->getChildrenCount(), 1u);
    // The beam holder is a child of the body and is not registered by itself. It is the body that
    // turns into the band, so hits go through the body's tag, radius and damage.
    auto* holder = dynamic_cast<EnemySprite*>(mega->getChildren().at(0));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getPosition(), Vec2(0, 460));
    EXPECT_EQ(holder->getChildrenCount(), 2u);

    // Tag over time, sampled every frame; the program starts on the next step.
    struct Span {
        float fromSec, toSec;
        int tag;
    } spans[] = {{0.05f, 1.45f, ObjectKind::kBody},
                 {1.55f, 3.05f, ObjectKind::kBand},
                 {3.15f, 3.95f, ObjectKind::kBody},
                 {4.05f, 4.5f, ObjectKind::kRemove}};
    for (int frame = 1; frame <= 270; ++frame) {
        h_.step(1);
        // The first step merely starts the program without counting time, so frame 1 is at 0 s and
        // frame 91 at 1.5 s.
        const float t = (frame - 1) / 60.0f;
        for (const Span& s : spans)
            if (t >= s.fromSec && t <= s.toSec) {
                ASSERT_EQ(mega->getTag(), s.tag) << "at " << t << " s";
            }
        if (t > 1.55f && t < 3.05f) {
            ASSERT_EQ(mega->getHitR(), 200);
            ASSERT_EQ(mega->getDamage(), 5);
        }
    }
    EXPECT_EQ(mega->getPosition(), Vec2(1000, 460)) << "slid back out";
    EXPECT_EQ(mega->getChildrenCount(), 0u) << "the beam removed itself";
}

// ---------------------------------------------------------------------------
// Missiles

TEST_F(Robot, MissileRainLaunchesPairsClosingInWithFreshHeights) {
    EnemyRobot* robot = placeRobot();
    // Draws the ten heights in advance and seeds again, so the rain must use the same numbers in
    // the same order, one per missile. An extra draw anywhere would shift the heights after it.
    engine::Random::seed(77);
    std::vector<int> heights;
    for (int i = 0; i < 10; ++i) heights.push_back(engine::Random::next() % 2000);
    engine::Random::seed(77);
    robot->attackMissileRain(5);
    const std::vector<EnemySprite*> missiles = registeredHazards();
    ASSERT_EQ(missiles.size(), 10u);
    for (std::size_t k = 0; k < missiles.size(); ++k)
        EXPECT_EQ(missiles[k]->getPosition(), Vec2(2000, heights[k])) << "missile " << k;

    // Flashes on the robot, in its own units: left from 50 upwards, right from 590 down.
    std::vector<Vec2> launches;
    for (engine::Node* child : robot->getChildren()) launches.push_back(child->getPosition());
    ASSERT_EQ(launches.size(), 10u);
    // Pair i adds two children, the left one first. Pair 0 is at x 50 and 590, pair 4 at 250 and
    // 390, so the pairs close in on the middle.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(launches[2 * i], Vec2(50.0f * (i + 1), 600));
        EXPECT_EQ(launches[2 * i + 1], Vec2(590.0f - 50.0f * i, 600));
    }

    // The last pair leaves 0.4 s after the first: still waiting at 0.35 s + 0.7 s.
    flush();
    // A missile waits for its own delay plus 0.7 s: the first pair moves from 0.7 s, the last from
    // 0.4 + 0.7 = 1.1 s. At 1.05 s the last must still be at its start. Were i / 10 an integer
    // division, every delay would be 0 and it would have left already.
    h_.advance(1.05f);
    EXPECT_EQ(missiles[9]->getPosition(), Vec2(2000, heights[9])) << "delay i / 10 is real";
    EXPECT_NE(missiles[0]->getPosition(), Vec2(2000, heights[0]));
}

TEST_F(Robot, MissilesAreStarsThatSpinOnlyInTheChristmasMaxForm) {
    struct Case {
        const char* manta;
        int mode;
        bool star;
    } cases[] = {
        {"manta", 2, false}, {"manta", 3, false}, {"mantax", 2, false}, {"mantax", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.manta) + ", mode " + std::to_string(c.mode));
        chooseManta(c.manta);
        robotLayer_->removeAllChildren();
        layer_->removeAllChildren();
        status()->clearGameObjectList();
        EnemyRobot* robot = placeRobot();
        robot->setMode(c.mode);
        // The first point is where the flash appears on the robot, the second is where the missile
        // starts its fall, and 0.2 is the delay in seconds that both of them wait.
        robot->attackMissile({100, 600}, {2000, 1500}, 0.2f);
        const std::string image = c.star ? "en_star.png" : "en_missile.png";

        ASSERT_EQ(robot->getChildrenCount(), 1u);
        // The flash removes itself within the test, and this reference lets its parent be checked
        // afterwards.
        engine::RefPtr<engine::Sprite> flash(
            dynamic_cast<engine::Sprite*>(robot->getChildren().at(0)));
        ASSERT_NE(flash.get(), nullptr);
        EXPECT_EQ(dynamic_cast<EnemySprite*>(flash.get()), nullptr) << "a plain sprite";
        EXPECT_TRUE(shows(flash.get(), image)) << texturePath(flash.get());
        EXPECT_EQ(flash->getOpacity(), 0);

        const auto hazards = flush();
        ASSERT_EQ(hazards.size(), 1u);
        EnemySprite* missile = hazards.front();
        EXPECT_TRUE(shows(missile, image)) << texturePath(missile);
        EXPECT_EQ(missile->getTag(), ObjectKind::kProjectile);
        EXPECT_EQ(missile->getHitR(), 50);
        EXPECT_EQ(missile->getDamage(), 20);
        EXPECT_FLOAT_EQ(missile->getScaleX(), 0.25f);
        EXPECT_FLOAT_EQ(missile->getScaleY(), 0.2f);

        h_.advance(0.3f);
        EXPECT_EQ(flash->getOpacity(), 255) << "shown after its delay";
        // 1.1 s in total, less the delay of 0.2 s and the wait of 0.7 s, leaves 0.2 s of falling.
        h_.advance(0.8f);  // 0.2 s into the fall
        EXPECT_EQ(flash->getParent(), nullptr) << "the flash is gone";
        EXPECT_LT(missile->getPositionX(), 2000);
        if (c.star) {
            EXPECT_GT(missile->getRotation(), -45 + 1) << "spinning";
        } else {
            EXPECT_FLOAT_EQ(missile->getRotation(), -45) << "no spin";
        }

        // Taken before the fall ends, because the missile then leaves its parent and could be
        // freed before the last checks.
        engine::RefPtr<EnemySprite> held(missile);
        h_.advance(3.0f);
        // From (2000, 1500) the fall of (-2000, -2000) ends at (0, -500). The star turns by 5 *
        // 360 = 1800 degrees on top of its starting -45.
        EXPECT_EQ(held->getPosition(), Vec2(0, -500)) << "fell by (-2000, -2000)";
        EXPECT_FLOAT_EQ(held->getRotation(), c.star ? -45 + 1800 : -45) << "five full turns";
        EXPECT_EQ(held->getParent(), nullptr) << "removed after the fall";
    }
}

// ---------------------------------------------------------------------------
// Energy balls

TEST_F(Robot, AnEnergyBallSnapsOntoTheRobotFliesAndIsABandFromPoint8ToPoint16) {
    status()->setHeight(1000);
    EnemyRobot* robot = placeRobot();
    robot->attackRasar({100, 460});
    ASSERT_EQ(robot->getChildrenCount(), 1u) << "the charge glow";
    EXPECT_EQ(robot->getChildren().at(0)->getPosition(), Vec2(320, 480));
    const auto hazards = flush();
    ASSERT_EQ(hazards.size(), 1u);
    engine::RefPtr<EnemySprite> ball(hazards.front());
    EXPECT_EQ(ball->getPosition(), Vec2(320, 480));
    EXPECT_FLOAT_EQ(ball->getScale(), 0);
    EXPECT_EQ(ball->getHitR(), 200);
    EXPECT_EQ(ball->getDamage(), 10);
    EXPECT_EQ(ball->getChildrenCount(), 2u);

    // The robot moves before the snap: the ball takes its position at 0.5 s.
    // Its program starts on the next step, which counts no time: step k is at (k - 1) / 60 s.
    robot->setPosition(400, 900);
    status()->setHeight(500);
    // Step 30 is at 29 / 60 = 0.483 s, just before the snap, and the next step is at 0.5 s
    // exactly.
    h_.step(30);
    EXPECT_EQ(ball->getPosition(), Vec2(320, 480)) << "waits on the robot's old place";
    h_.step(1);
    EXPECT_NEAR(ball->getPositionX(), 400, 1e-3) << "snapped on the robot";
    EXPECT_NEAR(ball->getPositionY(), 900 - 0.3f * 500, 1e-3) << "lifted by 0.3 x height";

    // Brings the count to step 48, at 0.783 s, one frame before the ball is armed. The 47 steps
    // further down reach step 96 in the same way, one frame before it retires at 1.6 s.
    h_.step(17);
    EXPECT_EQ(ball->getTag(), ObjectKind::kBody);
    h_.step(1);  // 0.8 s
    EXPECT_EQ(ball->getTag(), ObjectKind::kBand);
    EXPECT_EQ(ball->getPosition(), Vec2(100, 460));
    EXPECT_FLOAT_EQ(ball->getScale(), 1);
    h_.step(47);  // 1.583 s
    EXPECT_EQ(ball->getTag(), ObjectKind::kBand) << "armed while it shrinks";
    EXPECT_LT(ball->getScale(), 0.1f);
    EXPECT_EQ(ball->getHitR(), 200);
    h_.step(1);  // 1.6 s
    EXPECT_EQ(ball->getTag(), ObjectKind::kRemove);
}

TEST_F(Robot, ABallWhoseRobotIsGoneBeforeTheSnapIsDroppedNotFlown) {
    engine::RefPtr<EnemySprite> ball;
    {
        // The robot joins no layer, so leaving this block drops the test's hold on it while the
        // ball lives on outside. The ball needs the robot's position at the snap. Once the robot
        // is gone, the ball gets kRemove, and its scale stays 0 because it never began to grow.
        engine::RefPtr<EnemyRobot> robot(EnemyRobot::create());
        robot->attackRasar({100, 460});
        ball = flush().at(0);
        h_.step(10);
    }  // the robot is released here, 0.5 s before the ball's snap
    h_.advance(1.0f);
    EXPECT_EQ(ball->getTag(), ObjectKind::kRemove);
    EXPECT_FLOAT_EQ(ball->getScale(), 0) << "its program stopped with the robot";
}

TEST_F(Robot, TheFiveBallsAreArmedOneAfterAnotherForFourTenthsEach) {
    EnemyRobot* robot = placeRobot();
    robot->setMode(ROBOT_MODE_MAX);
    robot->attackRasarRenzoku();
    const auto balls = flush();
    ASSERT_EQ(balls.size(), 5u);
    // -1 means not seen yet, so the loop records just the first frame with each tag. The last ball
    // is armed near frame 73 and retires near 97, well within the 150 frames.
    std::vector<int> armed(5, -1), retired(5, -1);
    for (int frame = 1; frame <= 150; ++frame) {
        h_.step(1);
        for (int i = 0; i < 5; ++i) {
            if (armed[i] < 0 && balls[i]->getTag() == ObjectKind::kBand) armed[i] = frame;
            if (retired[i] < 0 && balls[i]->getTag() == ObjectKind::kRemove) retired[i] = frame;
        }
    }
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("ball " + std::to_string(i));
        EXPECT_EQ(balls[i]->getDamage(), 5);
        EXPECT_EQ(balls[i]->getPosition(), Vec2(100, 460));
        // The leading 1 is the step that starts the program without counting time. Then come 0.8 s
        // = 48 frames and 6 more per ball, so ball 2 is armed at about frame 61.
        EXPECT_NEAR(armed[i], 1 + 48 + 6 * i, 1) << "0.8 s + 0.1 s per ball";
        EXPECT_NEAR(retired[i] - armed[i], 24, 1) << "armed for 0.4 s";
    }
}

// ---------------------------------------------------------------------------
// On the stage

class RobotOnStage : public stage_test::StageFixture {};

TEST_F(RobotOnStage, AnEnergyBallHurtsAcrossTheWholeWidthOfItsBand) {
    useScript({{"", 100, "quiet"}});
    ASSERT_NE(start("manta"), nullptr);
    h_.step(1);
    status()->setHeight(1000);
    status()->setBuoyancy(0);
    status()->setAcc(1);
    status()->setSpeed(10);
    stage_->getPlayer()->setState(stage_test::kNoControl);
    // Enough to outlast the few frames in the band at the end of the test, at 10 each, so the
    // power does not reach zero before it is checked.
    status()->setPower(100);

    EnemyRobot* robot = EnemyRobot::create();
    robot->setPosition(320, 480);
    stage_->getLayer(SC_Main::kLayerBgEnemy)->addChild(robot);

    engine::RefPtr<EnemyRobot> held(robot);
    // Far right of the player: a circle of radius 200 could never reach it.
    // Out of the band first, then in it (one frame in the band costs 10).
    robot->attackRasar({620, SC_Main::kPlayerY + 600});
    // Longer than the ball's life of 1.6 s, so the first ball is spent before the second one is
    // launched and cannot affect its result.
    h_.advance(1.7f);
    EXPECT_FLOAT_EQ(status()->getPower(), 100) << "a band far above misses";

    robot->attackRasar({620, SC_Main::kPlayerY + 40});
    // Stops shortly before the ball is armed at 0.8 s. The 0.1 s after that takes it just past the
    // change.
    h_.advance(0.75f);
    EXPECT_FLOAT_EQ(status()->getPower(), 100) << "harmless while it flies";
    h_.advance(0.1f);
    EXPECT_LT(status()->getPower(), 100) << "armed: hurts across the whole width";
    // Whole multiples of 10 mean that the ball's own damage is the one thing taking power here. A
    // loss from something else would leave a remainder.
    EXPECT_EQ(static_cast<int>(100 - status()->getPower()) % 10, 0) << "10 a frame";
}

}  // namespace
