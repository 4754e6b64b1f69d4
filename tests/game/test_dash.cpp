// Take-off: the run in, the footsteps that set the legs' pace, the leap in
// the 96th frame with its one splash, and the hand-over to the stage.
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "stage/LayerManager.h"
#include "stage/Player.h"
#include "stage/SC_Dash.h"
#include "stage/SC_Main.h"

#include <engine/action/Actions.h>
#include <engine/base/RefPtr.h>
#include <engine/core/Director.h>
#include <engine/platform/Audio.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using engine::testing::Harness;

class DashTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameManager::getInstance().load();
        manta_ = create_func<RefManta>::create();
        manta_->setMantaId("manta");
        manta_->setPowerMax(1000);
        manta_->setSpeedMax(30);
        manta_->setHit(1);
        GameManager::getInstance().getGameStatus()->setRefManta(manta_.get());
        engine::Scene* scene = SC_Dash::createScene("");
        dash_ = dashOf(scene);
        engine::Director::getInstance()->runWithScene(scene);
    }

    static SC_Dash* dashOf(engine::Scene* scene) {
        if (!scene || scene->getChildrenCount() != 1) return nullptr;
        return dynamic_cast<SC_Dash*>(scene->getChildren().front());
    }

    // Steps until the leap has started; the number of the scene's updates so far
    // (each running update raises the speed, the leap's clears the flag).
    int stepToLeap() {
        int updates = 0;
        for (int frame = 0; frame < 1000 && dash_->getDashFlag(); ++frame) {
            const float before = dash_->getDashSpeed();
            h_.step(1);
            if (dash_->getDashSpeed() != before || !dash_->getDashFlag()) ++updates;
        }
        return updates;
    }

    Harness h_;
    engine::RefPtr<RefManta> manta_;
    SC_Dash* dash_ = nullptr;
};

TEST_F(DashTest, TheBearRunsInFromTheLeftOverTheGround) {
    ASSERT_NE(dash_, nullptr);
    Player* player = dash_->getPlayer();
    ASSERT_NE(player, nullptr);
    engine::Node* sky = h_.find("spBgSky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(player->getParent(), sky);
    EXPECT_EQ(dash_->getBgBase()->getParent(), sky);
    EXPECT_EQ(dash_->getBgBase()->getChildrenCount(), 2u);
    EXPECT_FLOAT_EQ(player->getScale(), 0.4f);
    EXPECT_FLOAT_EQ(player->getManta()->getPositionY(), 500);  // raised above the riding place
    EXPECT_NE(player->getTrueForm()->getActionByTag(Player::kRunSpeedTag), nullptr);
    EXPECT_LT(player->getPositionX(), 0);

    h_.advance(0.75f);
    EXPECT_EQ(player->getPosition(), engine::Vec2(150, 460));
    EXPECT_TRUE(dash_->getDashFlag());
}

TEST_F(DashTest, TheLeapStartsInThe96thFrameJustPast20) {
    ASSERT_NE(dash_, nullptr);
    EXPECT_FLOAT_EQ(dash_->getDashSpeed(), 1.0f);
    EXPECT_EQ(stepToLeap(), 96);
    // 95 steps of 0.2 from 1, kept as float, end a hair above 20.
    EXPECT_GT(dash_->getDashSpeed(), 20.0f);
    EXPECT_LT(dash_->getDashSpeed(), 20.001f);
    EXPECT_EQ(h_.effectCount(SC_Dash::kLeapSound), 1);
    EXPECT_NEAR(h_.elapsed(), 96 / 60.0, 1e-6);  // 1.6 s: the scene ran from the first frame
}

TEST_F(DashTest, FootstepsSetTheLegsToAQuarterOfTheDashSpeed) {
    ASSERT_NE(dash_, nullptr);
    auto* run = dynamic_cast<engine::Speed*>(
        dash_->getPlayer()->getTrueForm()->getActionByTag(Player::kRunSpeedTag));
    ASSERT_NE(run, nullptr);
    EXPECT_FLOAT_EQ(run->getSpeed(), 1.0f);

    long steps = 0;
    for (int frame = 0; frame < 200 && dash_->getDashFlag(); ++frame) {
        h_.step(1);
        const long now = h_.effectCount(SC_Dash::kStepSound);
        if (now == steps) continue;
        steps = now;
        EXPECT_FLOAT_EQ(run->getSpeed(), dash_->getDashSpeed() / 4) << "footstep " << steps;
        EXPECT_EQ(dash_->getUpdateDashAction(), 0.0f);
    }
    ASSERT_FALSE(dash_->getDashFlag());
    // A step each time more than half a second has gathered: 30, 60 and 90 frames in.
    EXPECT_EQ(steps, 3);
}

TEST_F(DashTest, AfterTheLeapNothingSpeedsUpAndNoSoundRepeats) {
    ASSERT_NE(dash_, nullptr);
    stepToLeap();
    const float finalSpeed = dash_->getDashSpeed();
    const engine::Vec2 leapFrom = dash_->getPlayer()->getPosition();
    h_.step(50);
    EXPECT_FLOAT_EQ(dash_->getDashSpeed(), finalSpeed);
    EXPECT_EQ(h_.effectCount(SC_Dash::kLeapSound), 1);
    EXPECT_EQ(h_.effectCount(SC_Dash::kStepSound), 3);
    // Off to the upper right.
    EXPECT_GT(dash_->getPlayer()->getPositionX(), leapFrom.x);
    EXPECT_GT(dash_->getPlayer()->getPositionY(), leapFrom.y);
}

TEST_F(DashTest, TheStageReplacesTheTakeOffOneSecondAfterTheLeap) {
    ASSERT_NE(dash_, nullptr);
    engine::Scene* takeOff = h_.runningScene();
    stepToLeap();
    h_.step(58);
    EXPECT_EQ(h_.runningScene(), takeOff);
    // The 1 s move ends 60 frames after the leap; the scene changes at that frame's end.
    h_.step(3);
    engine::Scene* stage = h_.runningScene();
    ASSERT_NE(stage, takeOff);
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<SC_Main*>(stage->getChildren().front()), nullptr);
    EXPECT_EQ(h_.effectCount(SC_Dash::kLeapSound), 1);
}

TEST(DashLayout, WithoutTheSkyTheTakeOffRunsOnTheLayerAndSaysSo) {
    engine::testing::HarnessOptions options;
    options.searchPaths = {BELLORY_TEST_FIXTURES "/game/dash_without_sky"};
    Harness h(options);
    GameManager::getInstance().load();
    engine::RefPtr<RefManta> manta = create_func<RefManta>::create();
    manta->setMantaId("manta");
    GameManager::getInstance().getGameStatus()->setRefManta(manta.get());

    engine::Scene* scene = SC_Dash::createScene("");
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    auto* dash = dynamic_cast<SC_Dash*>(scene->getChildren().front());
    ASSERT_NE(dash, nullptr);
    EXPECT_TRUE(h.logged("\"spBgSky\" is missing"));
    EXPECT_EQ(dash->getPlayer()->getParent(), dash);
    engine::Director::getInstance()->runWithScene(scene);
    h.step(100);
    EXPECT_FALSE(dash->getDashFlag());
}

}  // namespace
