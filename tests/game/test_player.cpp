// Player: sheets and animations by manta, postures, the tilt switch between
// flying and diving, and the remark bubbles.
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "stage/Player.h"
#include "stage/SC_Main.h"

#include <engine/action/Actions.h>
#include <engine/base/RefPtr.h>
#include <engine/core/Director.h>
#include <engine/scene/AnimationCache.h>
#include <engine/scene/Scene.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

using engine::testing::Harness;

// A running scene with the run's manta set, ready for a player.
class PlayerTest : public ::testing::Test {
protected:
    // The manager's data is loaded before a test makes a player, and one frame is stepped so that
    // the scene is already running when a test adds nodes to it.
    void SetUp() override {
        GameManager::getInstance().load();
        scene_ = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene_);
        h_.step(1);
    }

    // A player of the manta with this id, added to the running scene.
    void setRunManta(const std::string& mantaId) {
        // The fixture keeps its own reference in manta_, so a test can still change the object
        // after this call, as the stage test does with power, speed and hit. Only the id is filled
        // in here.
        manta_ = create_func<RefManta>::create();
        manta_->setMantaId(mantaId);
        GameManager::getInstance().getGameStatus()->setRefManta(manta_.get());
    }

    // The run's manta has to be set before Player::create(), because creation picks the sheets,
    // the animation names and the manta's place and size from it. The pointer is null when
    // creation fails, so callers assert on it before use.
    Player* makePlayer(const std::string& mantaId) {
        setRunManta(mantaId);
        Player* player = Player::create();
        if (player) scene_->addChild(player);
        return player;
    }

    // A frame name missing from the cache fails the test here with its own message and returns
    // false, so a wrong name can be told apart from a sprite that shows another picture.
    static bool shows(engine::Sprite* sprite, const std::string& frameName) {
        engine::SpriteFrame* frame =
            engine::SpriteFrameCache::getInstance().findSpriteFrame(frameName);
        EXPECT_NE(frame, nullptr) << "no frame " << frameName << " in the cache";
        return frame && sprite->isFrameDisplayed(frame);
    }

    // Whether the sprite shows one of the frames of the cached animation.
    static bool playing(engine::Sprite* sprite, const std::string& animationName) {
        // Matching any frame of the animation frees the caller from knowing how far it has run.
        // Use shows() where the exact picture matters.
        engine::Animation* animation =
            engine::AnimationCache::getInstance().getAnimation(animationName);
        EXPECT_NE(animation, nullptr) << "no animation " << animationName;
        if (!animation) return false;
        const auto& frames = animation->getFrames();
        return std::any_of(frames.begin(), frames.end(), [sprite](engine::SpriteFrame* f) {
            return sprite->isFrameDisplayed(f);
        });
    }

    // A bubble counts from the moment it is added until it is removed, the shrinking time
    // included. If the player gains or loses a fixed child, the 3 must change with it.
    static int bubbleCount(Player* p) {
        // The bear, the manta and the spray are the player's other children.
        return static_cast<int>(p->getChildrenCount()) - 3;
    }

    // Members are destroyed in reverse order, so the harness, declared first, is built before
    // manta_ and outlives the reference it holds.
    Harness h_;
    // A plain pointer that owns nothing. The stage test replaces this scene and does not touch it
    // afterwards.
    engine::Scene* scene_ = nullptr;
    engine::RefPtr<RefManta> manta_;
};

// ---- sheets and animations by manta --------------------------------------------------------

TEST_F(PlayerTest, EachMantaGetsItsSheetPlaceAndSize) {
    struct Case {
        const char* id;
        const char* sheet;
        const char* fly;
        float mantaY;
        float mantaScale;
    };
    // The rows differ in more than the sheet: mantabig shares sheet and animation with manta and
    // is told apart only by its scale of 2, and the last four sit at 350 instead of 450.
    const Case cases[] = {
        {"manta", "sprites_manta.plist", "manta_fly", 450, 1},
        {"mantabig", "sprites_manta.plist", "manta_fly", 450, 2},
        {"mantared", "sprites_mantared.plist", "mantared_fly", 450, 1},
        {"mantablack", "sprites_mantablack.plist", "mantablack_fly", 350, 1},
        {"mantagreen", "sprites_mantagreen.plist", "mantagreen_fly", 350, 1},
        {"mantax", "sprites_mantax.plist", "mantax_fly", 350, 1},
        {"mantany", "sprites_mantany.plist", "mantany_fly", 350, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Player* p = makePlayer(c.id);
        ASSERT_NE(p, nullptr);
        // The posture starts the animation, and the step after it puts the first frame on the
        // sprite. Without that step the _00 check below would look too early.
        p->actionNormal();
        h_.step(1);
        EXPECT_TRUE(engine::SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded(c.sheet));
        // The animation names are static, shared by all players, so they describe the player
        // created last. They are checked here before the next row creates another.
        EXPECT_EQ(Player::FrameMantaFly, c.fly);
        // The down name comes from the fly name by cutting its last three letters: "manta_fly" has
        // 9, the first 6 give "manta_", and adding "down" makes "manta_down".
        EXPECT_EQ(Player::FrameMantaDown, std::string(c.fly, std::strlen(c.fly) - 3) + "down");
        EXPECT_TRUE(shows(p->getManta(), std::string(c.fly) + "_00.png"));
        EXPECT_FLOAT_EQ(p->getManta()->getPositionY(), c.mantaY);
        EXPECT_FLOAT_EQ(p->getManta()->getScale(), c.mantaScale);
        // The common geometry the pictures are drawn for.
        EXPECT_FLOAT_EQ(p->getScale(), 0.3f);
        EXPECT_EQ(p->getContentSize().width, 700);
        EXPECT_FLOAT_EQ(p->getTrueForm()->getScale(), 2);
        EXPECT_FLOAT_EQ(p->getTrueForm()->getPositionY(), 350);
        EXPECT_FALSE(p->getSeaSpeed()->isVisible());
    }
}

TEST_F(PlayerTest, TheChristmasMantasBearWearsTheFestiveSheet) {
    Player* p = makePlayer("mantax");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded(
        "sprites_wuzo_s_x.plist"));
    EXPECT_EQ(Player::FrameWuzoFly, "wuzo_fly_x");
    EXPECT_EQ(Player::FrameWuzoRun, "wuzo_dash_x");
    EXPECT_EQ(Player::FrameWuzoDown, "wuzo_down_x");

    // Pointers to members let one loop run the three postures on the same player, each paired with
    // the first frame its animation should show.
    struct Posture {
        void (Player::*action)();
        const char* bearFrame;
    };
    const Posture postures[] = {{&Player::actionNormal, "wuzo_fly_x_00.png"},
                                {&Player::actionRun, "wuzo_dash_x_00.png"},
                                {&Player::actionDown, "wuzo_down_x_00.png"}};
    for (const Posture& posture : postures) {
        (p->*posture.action)();
        h_.step(1);
        EXPECT_TRUE(shows(p->getTrueForm(), posture.bearFrame)) << posture.bearFrame;
    }
}

TEST_F(PlayerTest, AnOrdinaryMantasBearUsesThePlainSheet) {
    Player* p = makePlayer("mantared");
    ASSERT_NE(p, nullptr);
    // Since these names are static, an ordinary manta must set them too. When the festive test has
    // run earlier in the same process, this also shows that its _x names do not linger.
    EXPECT_EQ(Player::FrameWuzoFly, "wuzo_fly");
    EXPECT_EQ(Player::FrameWuzoRun, "wuzo_dash");
    EXPECT_EQ(Player::FrameWuzoDown, "wuzo_down");
    p->actionNormal();
    h_.step(1);
    EXPECT_TRUE(shows(p->getTrueForm(), "wuzo_fly_00.png"));
}

TEST_F(PlayerTest, WithoutARunMantaThePlayerShowsTheBasicMantaAndSaysWhy) {
    // The run status belongs to a singleton and may still hold a manta set earlier, so the missing
    // manta is made explicit.
    GameManager::getInstance().getGameStatus()->setRefManta(nullptr);
    Player* p = Player::create();
    ASSERT_NE(p, nullptr);
    scene_->addChild(p);
    p->actionNormal();
    h_.step(1);
    EXPECT_TRUE(shows(p->getManta(), "manta_fly_00.png"));
    EXPECT_TRUE(h_.logged("no manta in the run status"));
    // Its remarks fall back to the common list too.
    p->showMsgNormal(FASE_CALM);
    // rfind with start position 0 can match only at the very beginning, so it returns 0 exactly
    // when the text starts with the prefix.
    EXPECT_EQ(p->getBelloryMsg().rfind("str_posi_", 0), 0u) << p->getBelloryMsg();
}

// ---- postures ------------------------------------------------------------------------------

TEST_F(PlayerTest, PosturesTiltBothSpritesTheWayTheyName) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    struct Case {
        void (Player::*action)();
        float rotation;  // after the action's time
        const char* mantaFrame;
    };
    // The rows run in order on one player, and each starts from the angle the last one left: 0 to
    // -45, back to 0, then 45, 90 and back to 0. Reordering them changes the expected angles. The
    // tilt check is not switched on here, so it does not cut the turns short.
    const Case cases[] = {
        {&Player::actionUp, -45, "manta_fly_00.png"},
        {&Player::actionNormal, 0, "manta_fly_00.png"},
        {&Player::actionDown, 45, "manta_down_00.png"},
        {&Player::actionDown, 90, "manta_down_00.png"},  // "by", not "to": it adds up
        {&Player::actionNormal, 0, "manta_fly_00.png"},
    };
    for (const Case& c : cases) {
        (p->*c.action)();
        h_.step(1);
        EXPECT_TRUE(shows(p->getManta(), c.mantaFrame)) << c.mantaFrame;
        // Long enough for the turn to finish, so the final angle is compared and not one on the
        // way.
        h_.advance(0.35f);
        EXPECT_NEAR(p->getTrueForm()->getRotation(), c.rotation, 1e-3);
        EXPECT_NEAR(p->getManta()->getRotation(), c.rotation, 1e-3);
    }
}

TEST_F(PlayerTest, TheRunPutsTheBearInATaggedSpeedControlAndSpinsTheMantaFast) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    p->actionRun();
    h_.step(1);
    // The cast gives null both when no action carries the tag and when the tagged action is not a
    // Speed, so the assertion below covers the two cases.
    auto* run =
        dynamic_cast<engine::Speed*>(p->getTrueForm()->getActionByTag(Player::kRunSpeedTag));
    ASSERT_NE(run, nullptr);
    EXPECT_FLOAT_EQ(run->getSpeed(), 1.0f);
    EXPECT_TRUE(shows(p->getTrueForm(), "wuzo_dash_00.png"));
    // At ten times speed the manta's 0.2 s frame has passed after two more steps.
    h_.step(2);
    // Two steps are 2/60 s, which ten times speed turns into about 0.33 s: past the first 0.2 s
    // frame and short of the third at 0.4 s. The bear, at speed 1, has used only 0.03 s and still
    // shows its first frame.
    EXPECT_TRUE(shows(p->getManta(), "manta_fly_01.png"));
    EXPECT_TRUE(shows(p->getTrueForm(), "wuzo_dash_00.png"));
    h_.advance(0.3f);
    EXPECT_NEAR(p->getManta()->getRotation(), -20, 1e-3);
    EXPECT_FLOAT_EQ(p->getTrueForm()->getRotation(), 0);
}

TEST_F(PlayerTest, SeaSprayShowsOnlyWhenAsked) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    p->setSeaSpeed(true);
    h_.step(1);
    EXPECT_TRUE(p->getSeaSpeed()->isVisible());
    EXPECT_TRUE(shows(p->getSeaSpeed(), "sea_speed_00.png"));
    h_.advance(0.1f);
    EXPECT_TRUE(shows(p->getSeaSpeed(), "sea_speed_01.png"));
    p->setSeaSpeed(false);
    // Hiding takes effect at once, with no step in between.
    EXPECT_FALSE(p->getSeaSpeed()->isVisible());
}

// ---- the tilt switch ---------------------------------------------------------------------

// The stage's slider turns both sprites to percent - 50 degrees each event.
void slide(Player* p, int percent) {
    p->getTrueForm()->setRotation(static_cast<float>(percent - 50));
    p->getManta()->setRotation(static_cast<float>(percent - 50));
}

TEST_F(PlayerTest, TheSliderDivesPast30DegreesAndLevelsBackBelow) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    p->actionNormal();
    // The tilt check runs only while this flag is set. Without it the player would never start to
    // dive, whatever the slider says.
    p->setFlagUpdate(true);
    // Lets the turn begun by actionNormal finish. One still running would write its own angle over
    // the one slide() sets.
    h_.advance(0.4f);

    struct Case {
        int percent;
        bool diving;
    };
    // The rows depend on each other, since the state is kept between them. 81 gives 31 degrees and
    // dives, 79 gives 29 and levels off, while 80 gives exactly 30 and keeps what was there: level
    // in the first row, diving in the fourth.
    const Case cases[] = {
        {80, false},                           // exactly 30 degrees is not past it
        {81, true},  {100, true}, {80, true},  // neither above nor below: no change
        {79, false}, {0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        slide(p, c.percent);
        h_.step(1);
        // The flag already changes in the first step, while the new animation's picture needs the
        // second.
        EXPECT_EQ(p->getFlagDown(), c.diving);
        h_.step(1);  // a swapped animation shows its first frame on its first step
        EXPECT_TRUE(playing(p->getManta(), c.diving ? "manta_down" : "manta_fly"));
        EXPECT_TRUE(playing(p->getTrueForm(), c.diving ? "wuzo_down" : "wuzo_fly"));
        // The switch leaves the slider's angle alone.
        EXPECT_FLOAT_EQ(p->getTrueForm()->getRotation(), c.percent - 50.0f);
    }
}

TEST_F(PlayerTest, OnTheStageTheSliderAt81DivesAt80DoesNotAndAt79LevelsBack) {
    setRunManta("manta");
    // The manta made by the fixture has only an id, so the values for the stage run are filled in
    // before the scene is created.
    manta_->setPowerMax(1000);
    manta_->setSpeedMax(30);
    manta_->setHit(1);
    GameManager::getInstance().setControlType(1);
    engine::Scene* stageScene = SC_Main::createScene("");
    // The stage layer is expected to be the scene's first child. If another node came first, the
    // cast would give null and the test would stop at the assertion.
    auto* stage = dynamic_cast<SC_Main*>(stageScene->getChildren().front());
    ASSERT_NE(stage, nullptr);
    engine::Director::getInstance()->replaceScene(stageScene);
    h_.advance(0.5f);
    Player* p = stage->getPlayer();
    ASSERT_NE(p, nullptr);

    const std::pair<int, bool> moves[] = {{80, false}, {81, true}, {79, false}};
    for (const auto& [percent, diving] : moves) {
        // Calls the slider's handler directly, so the whole way from the percentage to the
        // player's posture is tested, not just slide() above. The two steps are one for the tilt
        // check and one for the new picture.
        stage->onSliderPercent(percent);
        h_.step(2);
        EXPECT_EQ(p->getFlagDown(), diving) << percent << " %";
        EXPECT_TRUE(playing(p->getManta(), diving ? "manta_down" : "manta_fly")) << percent;
        EXPECT_TRUE(playing(p->getTrueForm(), diving ? "wuzo_down" : "wuzo_fly")) << percent;
    }
}

TEST_F(PlayerTest, TheTiltCheckWaitsForFlagUpdate) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    p->actionNormal();
    h_.advance(0.4f);
    // 100 percent is 50 degrees, well past the limit of 30, so only the unset flag can explain why
    // no dive follows.
    slide(p, 100);
    h_.step(5);
    EXPECT_FALSE(p->getFlagDown());
    EXPECT_TRUE(playing(p->getManta(), "manta_fly"));
    p->setFlagUpdate(true);
    h_.step(1);
    EXPECT_TRUE(p->getFlagDown());
}

TEST_F(PlayerTest, WithTheButtonsTheTiltStopsJustPast30AndComesBackJustUnder) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    // With the tilt check on, it ends the turn on crossing the limit. The posture test leaves it
    // off, and there the same actions reach the full 45 and 0 degrees.
    p->setFlagUpdate(true);
    p->actionDown();
    h_.advance(1.0f);
    EXPECT_TRUE(p->getFlagDown());
    const float down = p->getTrueForm()->getRotation();
    // The check runs once a frame, so the turn stops on the first frame beyond 30 and overshoots a
    // little. The 5-degree window allows for that overshoot.
    EXPECT_GT(down, 30.0f);
    EXPECT_LT(down, 35.0f);  // the 45-degree turn was cut short
    // Both sprites have to stop at the same angle, or the bear and the manta would come apart.
    EXPECT_FLOAT_EQ(p->getManta()->getRotation(), down);
    EXPECT_TRUE(playing(p->getManta(), "manta_down"));

    p->actionNormal();
    h_.advance(1.0f);
    EXPECT_FALSE(p->getFlagDown());
    const float back = p->getTrueForm()->getRotation();
    EXPECT_LT(back, 30.0f);
    EXPECT_GT(back, 25.0f);  // the pair stays there until the next posture
    EXPECT_TRUE(playing(p->getManta(), "manta_fly"));
    EXPECT_TRUE(playing(p->getTrueForm(), "wuzo_fly"));
}

// ---- remarks -------------------------------------------------------------------------------

TEST_F(PlayerTest, ARemarkWhileABubbleHoldsIsDroppedNotQueued) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    p->showMsgOkiami(FASE_CALM);
    EXPECT_EQ(p->getBelloryMsg(), "str_okiami.png");
    EXPECT_EQ(bubbleCount(p), 1);

    // Grow (0.2 s) and hold (1 s): every request in that time is dropped.
    h_.step(70);
    p->showMsgOkiami(FASE_BATTLE);
    p->showMsgDamage(FASE_BATTLE);
    EXPECT_EQ(p->getBelloryMsg(), "str_okiami.png");
    EXPECT_EQ(bubbleCount(p), 1);

    // The hold ends after 1.2 s: nothing was queued meanwhile.
    h_.step(3);
    // The message text is what blocks new remarks, not the bubble node: it is emptied when the
    // hold ends, although the bubble is still a child while it shrinks.
    EXPECT_EQ(p->getBelloryMsg(), "");
    EXPECT_EQ(bubbleCount(p), 1);  // still shrinking

    // A new bubble may grow while the old one shrinks; the shrunk one goes.
    p->showMsgOkiami(FASE_BATTLE);
    EXPECT_EQ(p->getBelloryMsg(), "str_okiami_must.png");
    EXPECT_EQ(bubbleCount(p), 2);
    // Time for the old bubble to shrink and be removed, while the new one is still within its own
    // 1.2 s. The one left is therefore the new one.
    h_.advance(0.3f);
    EXPECT_EQ(bubbleCount(p), 1);
}

TEST_F(PlayerTest, ABubbleGrowsAboveThePairAndShrinksAway) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    p->setPosition(320, 480);  // mid-screen at the stage's scale: the bubble fits as placed
    p->setScale(0.4f);
    p->showMsgDamage(FASE_CALM);
    // The bubble is the child added last, so back() finds it as long as it is fetched right after
    // the request.
    engine::Node* bubble = p->getChildren().back();
    EXPECT_EQ(bubble->getPosition(), engine::Vec2(250, 600));
    EXPECT_FLOAT_EQ(bubble->getScale(), 0);
    h_.advance(0.25f);
    EXPECT_FLOAT_EQ(bubble->getScale(), 1);
    // Together with the 0.25 s above this makes 1.25 s, just past the 1.2 s of growing and
    // holding, so the shrinking has begun.
    h_.advance(1.0f);
    EXPECT_LT(bubble->getScale(), 1);
}

// The bubble's full-size box on the screen.
engine::Rect screenBox(Player* p, engine::Node* bubble) {
    // The content size ignores the bubble's own scale, so the box is full size even while the
    // bubble is still at scale 0. The player's scale enters through the conversion of the two
    // corners. The corners are taken around the position, which is treated as the bubble's centre.
    const engine::Size size = bubble->getContentSize();
    const engine::Vec2 lo = p->convertToWorldSpace(bubble->getPosition() -
                                                   engine::Vec2(size.width / 2, size.height / 2));
    const engine::Vec2 hi = p->convertToWorldSpace(bubble->getPosition() +
                                                   engine::Vec2(size.width / 2, size.height / 2));
    return engine::Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

TEST_F(PlayerTest, TheBubbleStaysOnScreenWhereverThePairIs) {
    const struct {
        const char* where;
        engine::Vec2 at;
    } cases[] = {
        {"stage place (far left)", {SC_Main::kPlayerX, SC_Main::kPlayerY}},
        {"left edge", {0, 480}},
        {"right edge", {640, 480}},
        {"top", {320, 960}},
        {"bottom", {320, 0}},
        {"top left corner", {0, 960}},
        {"bottom right corner", {640, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Player* p = makePlayer("manta");
        ASSERT_NE(p, nullptr);
        p->setPosition(c.at);
        p->setScale(0.4f);
        p->showMsgDamage(FASE_BATTLE);
        engine::Node* bubble = p->getChildren().back();
        // Measured without a step after the request, so the bubble must already be placed inside
        // the screen when it is created. With a box of 208 x 104 on a 640 x 960 screen, its centre
        // has to lie between 104 and 536 across and between 52 and 908 up.
        const engine::Rect box = screenBox(p, bubble);
        EXPECT_GE(box.getMinX(), 0.0f);
        EXPECT_LE(box.getMaxX(), 640.0f);
        EXPECT_GE(box.getMinY(), 0.0f);
        EXPECT_LE(box.getMaxY(), 960.0f);
        // Still 208 x 104: only moved.
        EXPECT_NEAR(box.size.width, 520 * 0.4f, 0.01f);
        EXPECT_NEAR(box.size.height, 260 * 0.4f, 0.01f);
        p->removeFromParent();
    }
}

TEST_F(PlayerTest, ABubbleFollowsThePairBackToItsPlaceAndStaysInWhenItLeaves) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    p->setScale(0.4f);
    p->setPosition(SC_Main::kPlayerX, SC_Main::kPlayerY);
    p->showMsgDamage(FASE_BATTLE);
    engine::Node* bubble = p->getChildren().back();
    EXPECT_GT(bubble->getPositionX(), Player::kBubblePlace.x);  // pushed right, off the edge

    p->setPosition(320, 480);
    h_.step(1);
    // The bubble returns exactly to its usual place, so a push is not carried over from frame to
    // frame: the position follows from where the pair is now.
    EXPECT_EQ(bubble->getPosition(), Player::kBubblePlace);

    p->setPosition(320, 960);
    h_.step(1);
    EXPECT_LE(screenBox(p, bubble).getMaxY(), 960.0f);
    EXPECT_LT(bubble->getPositionY(), Player::kBubblePlace.y);
}

// Remarks drawn over many requests, each let through by clearing the holder.
std::set<std::string> drawRemarks(Player* p, void (Player::*op)(BELLORY_FASE), BELLORY_FASE fase) {
    std::set<std::string> seen;
    // No frame is stepped here, so the bubbles pile up as children of the player. If ten pictures
    // are equally likely, 200 draws miss a given one with a chance of 0.9 to the power 200, less
    // than one in a billion.
    for (int i = 0; i < 200; ++i) {
        // An emptied text lets the next request through at once. Without this line only the first
        // of the 200 would be drawn.
        p->setBelloryMsg("");
        (p->*op)(fase);
        seen.insert(p->getBelloryMsg());
    }
    return seen;
}

// Order and repeats drop out, so lists can be compared with what was drawn.
std::set<std::string> asSet(const Player::StrList& list) { return {list.begin(), list.end()}; }

TEST_F(PlayerTest, EachSituationDrawsFromItsList) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    const auto posi = asSet(p->getStrPosiList());
    const auto nega = asSet(p->getStrNegaList());
    // A picture listed twice would collapse in the set, so the exact sizes also show that the
    // lists hold at least this many different pictures.
    ASSERT_EQ(posi.size(), 4u);
    ASSERT_EQ(nega.size(), 10u);
    EXPECT_EQ(p->getStrDamageList(), p->getStrNegaList());

    struct Case {
        const char* name;
        void (Player::*op)(BELLORY_FASE);
        BELLORY_FASE fase;
        std::set<std::string> expected;
    };
    // Only normal, up and down change lists between calm and battle. High speed stays with the
    // positive list and damage with the negative one, while krill has one fixed picture for each.
    const Case cases[] = {
        {"normal calm (ordinary manta)", &Player::showMsgNormal, FASE_CALM, posi},
        {"normal battle", &Player::showMsgNormal, FASE_BATTLE, nega},
        {"up calm", &Player::showMsgUp, FASE_CALM, posi},
        {"up battle", &Player::showMsgUp, FASE_BATTLE, nega},
        {"down calm", &Player::showMsgDown, FASE_CALM, posi},
        {"down battle", &Player::showMsgDown, FASE_BATTLE, nega},
        {"high speed calm", &Player::showMsgHighSpeed, FASE_CALM, posi},
        {"high speed battle", &Player::showMsgHighSpeed, FASE_BATTLE, posi},
        {"damage calm", &Player::showMsgDamage, FASE_CALM, nega},
        {"damage battle", &Player::showMsgDamage, FASE_BATTLE, nega},
        {"krill calm", &Player::showMsgOkiami, FASE_CALM, {"str_okiami.png"}},
        {"krill battle", &Player::showMsgOkiami, FASE_BATTLE, {"str_okiami_must.png"}},
    };
    for (const Case& c : cases) {
        // Over 200 draws every picture of a list of at most ten turns up.
        EXPECT_EQ(drawRemarks(p, c.op, c.fase), c.expected) << c.name;
    }
}

TEST_F(PlayerTest, CalmIdleRemarksMixTheCommonListWithTheMantasOwn) {
    struct Case {
        const char* id;
        std::set<std::string> own;
    };
    const Case cases[] = {
        {"mantared", {"str_redmanta_onsoku.png"}},
        {"mantabig", {"str_bigmanta_dekai.png", "str_bigmanta_mienai.png"}},
        {"mantablack", {"str_blackmanta_yami.png"}},
        {"mantagreen", {"str_greenmanta_karada.png", "str_greenmanta_manta.png"}},
        {"mantax", {"str_mantax_xmas.png", "str_mantax_nana.png"}},
        {"mantany", {"str_mantany_kotoyoro.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Player* p = makePlayer(c.id);
        ASSERT_NE(p, nullptr);
        // The expected set is the union of both lists, and the comparison is exact: a missing
        // picture of the manta's own fails, and so does one belonging to another manta.
        std::set<std::string> expected = asSet(p->getStrPosiList());
        expected.insert(c.own.begin(), c.own.end());
        EXPECT_EQ(drawRemarks(p, &Player::showMsgNormal, FASE_CALM), expected);
    }
}

TEST_F(PlayerTest, TheClearGreetingCutsInForTheNewYearMantaOnly) {
    Player* ordinary = makePlayer("mantax");
    ASSERT_NE(ordinary, nullptr);
    ordinary->showMsgOkiami(FASE_CALM);
    // The first bubble still holds, so for this manta the greeting leaves both the text and the
    // number of bubbles as they were.
    ordinary->showMsgClear();
    EXPECT_EQ(ordinary->getBelloryMsg(), "str_okiami.png");
    EXPECT_EQ(bubbleCount(ordinary), 1);

    Player* newYear = makePlayer("mantany");
    ASSERT_NE(newYear, nullptr);
    newYear->showMsgOkiami(FASE_CALM);
    newYear->showMsgClear();
    // The greeting replaces the text during the hold, where an ordinary remark would be dropped.
    // The krill bubble is not removed at once, which is why two are counted.
    EXPECT_EQ(newYear->getBelloryMsg(), "str_mantany_kotoyoro.png");
    EXPECT_EQ(bubbleCount(newYear), 2);
}

TEST_F(PlayerTest, AnEmptyRemarkListIsRefusedWithALogLine) {
    Player* p = makePlayer("manta");
    ASSERT_NE(p, nullptr);
    p->setStrOkiamiList({});
    p->showMsgOkiami(FASE_CALM);
    // The refusal leaves the text empty and adds no bubble, so it does not block a later remark
    // from another list.
    EXPECT_EQ(p->getBelloryMsg(), "");
    EXPECT_EQ(bubbleCount(p), 0);
    EXPECT_TRUE(h_.logged("empty remark list"));
}

}  // namespace
