// Satellite: the salvo timer and its attack switch, the five beams and their
// "SalmonDead" events, and the flash band whose reach depends on the height.
#include "BareScene.h"
#include "StageFixture.h"
#include "app/CustomEvent.h"
#include "enemies/EnemySalmon.h"
#include "enemies/EnemySatellite.h"
#include "enemies/EnemySprite.h"
#include "stage/Player.h"

#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/platform/Audio.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Vec2;

class Satellite : public game_test::BareSceneTest {
protected:
    EnemySatellite* addSatellite() { return addBody<EnemySatellite>({320, 800}); }
};

TEST_F(Satellite, StartsCentredWithItsPictureAndTimer) {
    EnemySatellite* s = EnemySatellite::create();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->getTexture(), nullptr);
    EXPECT_NE(s->getTexture()->getPath().find("en_eddie.png"), std::string::npos);
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(s->getHitR(), 0);
    EXPECT_EQ(s->getDamage(), 0);
    EXPECT_FLOAT_EQ(s->getUpdateLaser(), 0);
    EXPECT_FLOAT_EQ(s->getUpdateLaserMax(), 3.0f);
}

TEST_F(Satellite, ASwitchedOffSatelliteNeverFiresAndResumesItsCountdown) {
    EnemySatellite* s = addSatellite();
    h_.advance(10.0f);
    EXPECT_FLOAT_EQ(s->getUpdateLaser(), 0);
    EXPECT_EQ(s->getChildrenCount(), 0u);
    EXPECT_TRUE(registered().empty());

    s->setFlagAttack(true);
    h_.advance(2.0f);
    s->setFlagAttack(false);
    const float frozen = s->getUpdateLaser();
    h_.advance(10.0f);
    EXPECT_FLOAT_EQ(s->getUpdateLaser(), frozen);
    EXPECT_TRUE(registered().empty());

    s->setFlagAttack(true);
    h_.advance(1.1f);  // 2 + 1.1 > 3: the salvo
    EXPECT_EQ(s->getChildrenCount(), 5u);
    EXPECT_EQ(registered().size(), 1u);  // the flash
    EXPECT_FLOAT_EQ(s->getUpdateLaserMax(), 100.0f);
}

TEST_F(Satellite, TheBeamsStartApartConvergeAndRaiseFiveEventsAtOnce) {
    EnemySatellite* s = addSatellite();
    const float w = s->getContentSize().width;
    std::vector<int> eventFrames;
    int frame = 0;
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addCustomEventListener(CustomEvent::SALMON_DEAD,
                                       [&](engine::EventCustom*) { eventFrames.push_back(frame); });

    s->createLaser({0, 0});
    ASSERT_EQ(s->getChildrenCount(), 5u);
    std::vector<engine::RefPtr<engine::Node>> beams;
    for (int i = 0; i < 5; ++i) {
        engine::Node* beam = s->getChildren().at(i);
        EXPECT_FLOAT_EQ(beam->getPosition().x, w / 2 + 100 * i - 200);
        EXPECT_EQ(beam->getAnchorPoint(), Vec2(0.5f, 1.0f));
        EXPECT_EQ(beam->getTag(), ObjectKind::kBody);
        beams.emplace_back(beam);
    }

    for (frame = 1; frame <= 60 * 4.4; ++frame) h_.step(1);  // converged and widened by 4.3 s
    for (const auto& beam : beams) {
        EXPECT_NEAR(beam->getPosition().x, w / 2, 0.5);
        EXPECT_NEAR(beam->getScaleY(), 1000, 0.5);
        EXPECT_NEAR(beam->getScaleX(), 3, 1e-3);
    }
    EXPECT_EQ(h_.effectCount("se_maoudamashii_onepoint12.mp3"), 5);
    EXPECT_TRUE(eventFrames.empty());

    for (; frame <= 60 * 6; ++frame) h_.step(1);
    ASSERT_EQ(eventFrames.size(), 5u);
    for (int f : eventFrames) EXPECT_EQ(f, eventFrames.front());
    EXPECT_NEAR(eventFrames.front() / 60.0f, 5.1f, 0.04f);
    EXPECT_EQ(s->getChildrenCount(), 0u);  // each beam removed itself
}

// The salmon's listener is gone once it has left, so the beams ending later
// touch nothing of it; a salmon still there dies as usual.
TEST_F(Satellite, BeamsEndingAfterTheSalmonLeftDoNothingToIt) {
    EnemySalmon* gone = EnemySalmon::create();
    layer_->addChild(gone);
    EnemySalmon* stays = EnemySalmon::create();
    layer_->addChild(stays);
    EnemySatellite* s = addSatellite();
    s->setFlagAttack(true);
    h_.advance(4.0f);  // salvo under way
    gone->removeFromParent();
    h_.advance(5.0f);
    EXPECT_NE(stays->getTexture()->getPath().find("enemy_salmon_dead.png"), std::string::npos);
    EXPECT_EQ(stays->getNumberOfRunningActions(), 5u);  // five sinking programs
}

class SatelliteOnStage : public stage_test::StageFixture {
protected:
    // A manta with hit factor 1 that never cures, so every lost point shows.
    RefManta* plainManta() { return customManta("manta", 1000, 1.0f, 20, 0); }
    // Fires one salvo with the flight held at `height` (0 to 2000) and returns the
    // power lost.
    float powerLostAt(float height, Vec2 satellitePos) {
        useScript({{"", 100, "quiet"}});
        EXPECT_NE(start(plainManta()), nullptr);
        h_.step(1);
        stage_->getPlayer()->setState(stage_test::kNoControl);
        status()->setHeight(height);
        status()->setBuoyancy(0);
        status()->setSpeed(0);
        status()->setAcc(0);
        const float before = status()->getPower();
        EnemySatellite* s = EnemySatellite::create();
        s->setPosition(satellitePos);
        s->setTag(ObjectKind::kBody);
        putObject(s);
        s->createLaser(satellitePos);
        h_.advance(6.0f);
        EXPECT_FLOAT_EQ(status()->getHeight(), height);
        return before - status()->getPower();
    }
};

TEST_F(SatelliteOnStage, FlashBandReachesThePlayerOnlyAtLowHeight) {
    // The band is centred at 100 - height; its upper edge at 100 - height + 1500.
    const float reach = 1500;
    struct Case {
        float height;
        bool hit;
    } cases[] = {
        {0, true},
        {100 + reach - SC_Main::kPlayerY - 20, true},   // edge just above the player
        {100 + reach - SC_Main::kPlayerY + 20, false},  // edge just below
        {2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const float lost = powerLostAt(c.height, {320, 4000 - c.height});
        if (c.hit) {
            // 3 power on each frame of the band, 4.3 s to 5.1 s.
            EXPECT_GE(lost, 3 * 46);
            EXPECT_LE(lost, 3 * 50);
        } else {
            EXPECT_FLOAT_EQ(lost, 0);
        }
        stage_->removeFromParent();
        h_.step(1);
    }
}

TEST_F(SatelliteOnStage, BeamsNeverHurtEvenAcrossThePlayer) {
    // The satellite right on the player, the flash far below: only beams are near.
    EXPECT_FLOAT_EQ(powerLostAt(2000, {SC_Main::kPlayerX, SC_Main::kPlayerY}), 0);
}

}  // namespace
