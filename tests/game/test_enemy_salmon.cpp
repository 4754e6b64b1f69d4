// Salmon: the attack timer and its forced roe flares, the red picture, the stop
// switch, the hazards' arming times, and the "SalmonDead" event (several at
// once, seasonal dead picture, a removed salmon that must not hear it).
#include "BareScene.h"
#include "StageFixture.h"
#include "app/CustomEvent.h"
#include "enemies/EnemySalmon.h"
#include "enemies/EnemySprite.h"
#include "stage/Player.h"

#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/platform/Audio.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Vec2;

// Drives a salmon frame by frame and checks the hazards it spawns, its picture, its sinking and
// its event listener. On the bare scene, spawned hazards first collect in the registered list,
// where their starting values can be read, and begin to move once flush() takes them out of it.
// Time is counted in steps of 1/60 s, so the checks bracket a moment from both sides or allow a
// few frames. The stage tests at the end let the real collision code show what the hazards' tags
// mean for the player's power.
std::string picture(const engine::Sprite* s) {
    return s->getTexture() ? s->getTexture()->getPath() : "";
}

// Goes through the director's shared dispatcher, so one call reaches every salmon still listening.
// The handlers run inside the call: the tests read the new picture without stepping a frame.
void raiseSalmonDead() {
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
        CustomEvent::SALMON_DEAD);
}

class Salmon : public game_test::BareSceneTest {
protected:
    // The height of 480 is the base from which the sinking distances below are measured.
    EnemySalmon* addSalmon() { return addBody<EnemySalmon>({320, 480}); }
};

TEST_F(Salmon, StartsWithItsPictureAndDefaults) {
    // Not added to a layer and not stepped, so these are the values creation alone leaves.
    EnemySalmon* s = EnemySalmon::create();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(picture(s).ends_with("enemy_salmon.png")) << picture(s);
    EXPECT_EQ(s->getHitR(), 0);
    EXPECT_EQ(s->getDamage(), 0);
    EXPECT_FALSE(s->getFlagAttack());
    EXPECT_FALSE(s->getStopAttack());
    EXPECT_FLOAT_EQ(s->getUpdateAttack(), 0);
    // A limit of 1 s with the timer at 0 is what puts the first flare one second after the switch
    // goes on.
    EXPECT_FLOAT_EQ(s->getUpdateAttackMax(), 1.0f);
    EXPECT_EQ(s->getFlareMax(), 0);
    EXPECT_EQ(s->getOldR(), 1);
}

TEST_F(Salmon, FirstThreeAttacksAreRoeFlaresOneAndAHalfSecondsApartAndTheRedStays) {
    // The limit of 5 s leaves room for flares at about 1, 2.5 and 4 s. Nothing is flushed in this
    // loop, so the list grows 8, 16, 24 and a change in its size marks a flare.
    EnemySalmon* s = addSalmon();
    s->setFlagAttack(true);
    std::vector<float> flareTimes;
    std::size_t seen = 0;
    for (int frame = 1; frame <= 60 * 5; ++frame) {
        h_.step(1);
        if (registered().size() != seen) {
            // A flare registers exactly eight disarmed roe balls at once.
            EXPECT_EQ(registered().size() - seen, 8u) << "frame " << frame;
            // Starts at the old size, so only the balls of this flare are looked at, in the same
            // frame they were registered.
            for (std::size_t i = seen; i < registered().size(); ++i) {
                auto* ball = dynamic_cast<EnemySprite*>(registered().at(i));
                ASSERT_NE(ball, nullptr);
                EXPECT_EQ(ball->getTag(), ObjectKind::kBody);
                EXPECT_EQ(ball->getHitR(), 100);
                EXPECT_EQ(ball->getDamage(), 10);
                EXPECT_FLOAT_EQ(ball->getScale(), 0.5f);
                // The spawn area is half-open in both directions: x may be 700 but not 1200, y may
                // be 510 but not 410.
                EXPECT_GE(ball->getPosition().x, 700);
                EXPECT_LT(ball->getPosition().x, 1200);
                EXPECT_GT(ball->getPosition().y, 410);
                EXPECT_LE(ball->getPosition().y, 510);
            }
            flareTimes.push_back(frame / 60.0f);
            seen = registered().size();
            // The picture must already be red with the first flare, not only after the third.
            if (flareTimes.size() == 1) {
                EXPECT_TRUE(picture(s).ends_with("enemy_salmon_red.png")) << picture(s);
            }
        }
        // Leaves before a fourth attack, which need not be a flare and would break the count of
        // eight.
        if (flareTimes.size() == 3) break;
    }
    ASSERT_EQ(flareTimes.size(), 3u);
    // The tolerance of 0.04 s allows two frames of rounding either way.
    EXPECT_NEAR(flareTimes[0], 1.0f, 0.04f);
    EXPECT_NEAR(flareTimes[1] - flareTimes[0], 1.5f, 0.04f);
    EXPECT_NEAR(flareTimes[2] - flareTimes[1], 1.5f, 0.04f);
    EXPECT_EQ(s->getFlareMax(), 3);
    EXPECT_EQ(h_.effectCount("se_maoudamashii_magical26.mp3"), 3);

    // Whatever comes next (rams, jumps, mega volleys, more flares), the picture stays red.
    for (int i = 0; i < 60 * 40; ++i) {
        // Stepping 2400 frames covers 40 s of later attacks. Flushing after each one lets the new
        // hazards run and keeps the list from piling up.
        h_.step(1);
        flush();
    }
    EXPECT_TRUE(picture(s).ends_with("enemy_salmon_red.png")) << picture(s);
}

// Both cases turn the attack switch back on, so stopAttack alone accounts for the different
// outcomes.
TEST_F(Salmon, TheTimerAdvancesOnlyWhileAttackingIsAllowed) {
    struct Case {
        const char* what;
        bool stopAttack;
        bool flagAttackAgain;
        bool resumes;
    } cases[] = {
        {"switch off, then on again: resumes where it stopped", false, true, true},
        {"stopAttack: frozen, even with the switch on again", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemySalmon* s = addSalmon();
        s->setFlagAttack(true);
        // Half of the 1 s limit: the timer has clearly moved, but no attack is due yet.
        h_.advance(0.5f);
        s->setFlagAttack(false);
        s->setStopAttack(c.stopAttack);
        const float frozen = s->getUpdateAttack();
        // Without this lower bound, a timer that never ran would also pass as frozen at 0.
        EXPECT_GT(frozen, 0.4f);
        // Five seconds would hold several attacks if the timer were still running.
        h_.advance(5.0f);
        EXPECT_FLOAT_EQ(s->getUpdateAttack(), frozen);
        EXPECT_TRUE(registered().empty());

        s->setFlagAttack(c.flagAttackAgain);
        // With the 0.5 s kept from before this makes 1.1 s, past the 1 s limit. A timer restarted
        // from 0 would reach only 0.6 s and fire nothing.
        h_.advance(0.6f);
        EXPECT_EQ(!registered().empty(), c.resumes);
        if (!c.resumes) {
            EXPECT_FLOAT_EQ(s->getUpdateAttack(), frozen);
        }
        // The next case expects an empty list, so this salmon and the eight balls it may have
        // registered must go first.
        s->removeFromParent();
        GameManager::getInstance().getGameStatus()->clearGameObjectList();
    }
}

// Each event adds its own sinking program and they run side by side. One program waits 1 s, then
// sinks 2000 in 10 s; five together sink 10000.
TEST_F(Salmon, FiveDeadEventsSinkItFiveTimesAsFarThenTagHundredIgnoresMore) {
    EnemySalmon* s = addSalmon();
    for (int i = 0; i < 5; ++i) raiseSalmonDead();
    EXPECT_TRUE(picture(s).ends_with("enemy_salmon_dead.png")) << picture(s);

    h_.advance(1.0f);
    EXPECT_NEAR(s->getPosition().y, 480, 1e-3);  // the pause
    h_.advance(5.0f);
    // Six seconds in, each program has sunk for 5 s and covered 1000. The margin of 50 is 0.05 s,
    // or three frames, at the combined speed of 1000 per second.
    EXPECT_NEAR(s->getPosition().y, 480 - 5 * 1000, 10 * 5);
    // Brings the total to 11.1 s, just past the end of the programs at 11 s.
    h_.advance(5.1f);
    EXPECT_NEAR(s->getPosition().y, 480 - 10000, 0.5);
    EXPECT_EQ(s->getTag(), ObjectKind::kRemove);
    EXPECT_EQ(s->getParent(), layer_);  // kRemove removes nothing outside the object layer

    raiseSalmonDead();
    // Longer than the 1 s pause, so a newly started program would already have moved the salmon by
    // about 200.
    h_.advance(2.0f);
    EXPECT_NEAR(s->getPosition().y, 480 - 10000, 0.5);
}

TEST_F(Salmon, TheDeadPictureFollowsTheSeasonalRule) {
    struct Case {
        const char* mantaId;
        // The two names cannot be mistaken for each other by ends_with: the plain one is not a
        // suffix of the one with _x.
        const char* image;
    } cases[] = {{"manta", "enemy_salmon_dead.png"}, {"mantax", "enemy_salmon_dead_x.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mantaId);
        RefManta* manta = create_func<RefManta>::create();
        manta->setMantaId(c.mantaId);
        // Holds the manta for the whole case, so its life does not depend on what the game status
        // does with the pointer.
        engine::RefPtr<RefManta> keep(manta);
        GameManager::getInstance().getGameStatus()->setRefManta(manta);
        EnemySalmon* s = addSalmon();
        raiseSalmonDead();
        EXPECT_TRUE(picture(s).ends_with(c.image)) << picture(s);
        s->removeFromParent();
        // Clears the status before keep lets go of the manta at the end of this pass, so no stale
        // pointer is left for the next case.
        GameManager::getInstance().getGameStatus()->setRefManta(nullptr);
    }
}

// The satellite's beams may end after the salmon has been taken off the stage:
// its listener must be gone by then, while any other salmon still hears it.
TEST_F(Salmon, ARemovedOrDestroyedSalmonNoLongerHearsTheEvent) {
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // Counts are compared with this baseline because the shared dispatcher may already hold
    // listeners of others.
    const std::size_t before = dispatcher->getListenerCount();
    EnemySalmon* survivor = addSalmon();

    EnemySalmon* removed = addSalmon();
    // The extra reference keeps the salmon readable after its removal, which is what lets the test
    // see that the event left it unchanged.
    engine::RefPtr<EnemySalmon> keepRemoved(removed);
    removed->removeFromParent();  // clean-up, but still alive here

    addSalmon()->removeFromParent();  // cleaned up and freed at the frame's end
    {
        EnemySalmon* unattached = EnemySalmon::create();  // never added, freed unretained
        (void)unattached;
    }
    // The end of a frame frees the objects nobody retains. Of the four salmons made here, only the
    // survivor's listener may remain.
    h_.step(1);
    EXPECT_EQ(dispatcher->getListenerCount(), before + 1);

    raiseSalmonDead();
    EXPECT_TRUE(picture(survivor).ends_with("enemy_salmon_dead.png")) << picture(survivor);
    EXPECT_TRUE(picture(removed).ends_with("enemy_salmon.png")) << picture(removed);
    // Zero actions shows that no sinking program was started, which the unchanged picture alone
    // would not prove.
    EXPECT_EQ(removed->getNumberOfRunningActions(), 0u);

    survivor->removeFromParent();
    h_.step(1);
    EXPECT_EQ(dispatcher->getListenerCount(), before);
    raiseSalmonDead();  // nobody left: nothing runs
    h_.step(1);
}

TEST_F(Salmon, JumpBodyIsArmedFromTheStartAndRamBodyAfterOneSecond) {
    EnemySalmon* s = addSalmon();
    s->attackJump();
    s->attackBody();
    ASSERT_EQ(registered().size(), 2u);
    // The list follows the order of the calls above, so the jump body is first. The references
    // keep both bodies readable after they leave the list.
    engine::RefPtr<EnemySprite> jump(dynamic_cast<EnemySprite*>(registered().at(0)));
    engine::RefPtr<EnemySprite> ram(dynamic_cast<EnemySprite*>(registered().at(1)));
    ASSERT_TRUE(jump && ram);
    EXPECT_EQ(jump->getTag(), ObjectKind::kLasting);
    EXPECT_EQ(jump->getHitR(), 400);
    EXPECT_EQ(jump->getDamage(), 5);
    EXPECT_EQ(jump->getPosition(), Vec2(1000, -500));
    EXPECT_EQ(ram->getTag(), ObjectKind::kBody);
    EXPECT_EQ(ram->getHitR(), 450);
    EXPECT_EQ(ram->getDamage(), 10);
    EXPECT_FLOAT_EQ(ram->getRotation(), -90);
    // The bodies' programs start running from here, so the times below count from this point.
    flush();

    // Checks at 0.95 s and 1.05 s enclose the arming moment at 1 s from both sides.
    h_.advance(0.95f);
    EXPECT_EQ(ram->getTag(), ObjectKind::kBody);
    EXPECT_EQ(h_.effectCount("se_maoudamashii_explosion05.mp3"), 0);
    h_.advance(0.1f);
    EXPECT_EQ(ram->getTag(), ObjectKind::kLasting);
    EXPECT_EQ(jump->getTag(), ObjectKind::kLasting);
    // Both bodies make their sound at 1 s: the jump as it leaps, the ram as it arms.
    EXPECT_EQ(h_.effectCount("se_maoudamashii_explosion05.mp3"), 2);
    // Now at 1.55 s, past the end of the leap at 1.4 s: from -500 up by 1000 gives 500.
    h_.advance(0.5f);
    EXPECT_NEAR(jump->getPosition().y, 500, 1);  // leapt by 1000 in 0.4 s
}

TEST_F(Salmon, MegaVolleyFiresTwoSweepsOfFiveFromTheBody) {
    EnemySalmon* s = addSalmon();
    s->attackMega();
    ASSERT_EQ(registered().size(), 1u);
    engine::RefPtr<EnemySprite> body(dynamic_cast<EnemySprite*>(registered().at(0)));
    EXPECT_EQ(body->getTag(), ObjectKind::kBody);
    // Starts the body and empties the list, so that the ten entries counted next are balls only.
    flush();
    h_.advance(0.27f);
    ASSERT_EQ(registered().size(), 10u);
    std::vector<engine::RefPtr<EnemySprite>> balls;
    for (engine::Node* n : registered()) {
        auto* ball = dynamic_cast<EnemySprite*>(n);
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->getPosition(), Vec2(600, 460));  // 200 left of the body after its move
        EXPECT_EQ(ball->getHitR(), 120);
        EXPECT_EQ(ball->getDamage(), 30);
        // Retained because flush() empties the list, while the balls are examined after their
        // flight.
        balls.emplace_back(ball);
    }
    flush();
    h_.advance(2.7f);
    // Each ball has flown its 1 s: left by 1000, up or down by sign * (j - 2) * 800.
    const float travel[10] = {-1600, -800, 0, 800, 1600, 1600, 800, 0, -800, -1600};
    // Ball k is j = k % 5 of its sweep, and the second sweep has the sign reversed. For k = 5, j
    // is 0 and -1 * -2 * 800 gives 1600 upwards, ending at y 2060; x ends at 600 - 1000 = -400.
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(balls[k]->getPosition().x, -400, 1);
        EXPECT_NEAR(balls[k]->getPosition().y, 460 + travel[k], 1);
        EXPECT_EQ(balls[k]->getTag(), ObjectKind::kRemove);
    }
    EXPECT_EQ(h_.effectCount("se_maoudamashii_battle02.mp3"), 10);
    h_.advance(1.5f);
    EXPECT_EQ(body->getTag(), ObjectKind::kRemove);
}

// On the real stage: the jump body hurts on the first frame it touches the
// player; the ram body only once armed, then on every frame of contact.
class SalmonOnStage : public stage_test::StageFixture {
protected:
    // Tells the hazards apart by hit radius, 400 for the jump body and 450 for the ram. Returns
    // the first match, or null while the hazard has not yet joined the layer.
    EnemySprite* objectWithHitR(int hitR) const {
        for (engine::Node* n : objectLayer()->getChildren()) {
            auto* e = dynamic_cast<EnemySprite*>(n);
            if (e && e->getHitR() == hitR) return e;
        }
        return nullptr;
    }
};

TEST_F(SalmonOnStage, BodiesHurtTheirWayOnlyWhenArmed) {
    useScript({{"", 100, "quiet"}});
    ASSERT_NE(start(mantaById("manta")), nullptr);
    h_.step(1);
    // With buoyancy, speed and player control out of the way, a change in power can be put down to
    // contact with the bodies.
    status()->setBuoyancy(0);
    status()->setSpeed(0);
    stage_->getPlayer()->setState(stage_test::kNoControl);
    const float power0 = status()->getPower();
    const Vec2 player(SC_Main::kPlayerX, SC_Main::kPlayerY);

    EnemySalmon* s = EnemySalmon::create();
    // The salmon sits on the background enemy layer, while the hazards it spawns join the object
    // layer that the helper searches.
    stage_->getLayer(SC_Main::kLayerBgEnemy)->addChild(s);
    s->attackJump();
    h_.step(1);  // joins the object layer
    EnemySprite* jump = objectWithHitR(400);
    ASSERT_NE(jump, nullptr);
    jump->setPosition(player);
    h_.step(1);
    EXPECT_FLOAT_EQ(status()->getPower(), power0 - 5);
    // A lasting body hurts on each frame of contact, so leaving it here would spoil the ram's
    // measurement.
    jump->setPosition(2000, 2000);  // out of reach

    s->attackBody();
    h_.step(1);
    EnemySprite* ram = objectWithHitR(450);
    ASSERT_NE(ram, nullptr);
    // Taken afresh, so the 5 points lost to the jump body do not count against the ram.
    const float power1 = status()->getPower();
    for (int i = 0; i < 50; ++i) {  // under 1 s: disarmed
        // Put back before every step, so that the ram's own movement cannot end the contact.
        ram->setPosition(player);
        h_.step(1);
    }
    EXPECT_FLOAT_EQ(status()->getPower(), power1);
    // These frames carry the ram from about 0.85 s to 1.18 s, so it is armed for roughly ten of
    // them. At 10 points each, a loss above 50 proves repeated hits and leaves room for the exact
    // arming frame.
    for (int i = 0; i < 20; ++i) {
        ram->setPosition(player);
        h_.step(1);
    }
    EXPECT_LT(status()->getPower(), power1 - 10 * 5);
    EXPECT_EQ(ram->getParent(), objectLayer());  // a ramming body is not used up by a hit
}

}  // namespace
