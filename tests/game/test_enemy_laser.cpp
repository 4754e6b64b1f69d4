// Laser boss: the turret's beam timing and band, a retired turret taking its
// beam, Max's three dart phases and its creep, and the darts' flight.
#include "BareScene.h"
#include "StageFixture.h"
#include "enemies/EnemyLaser.h"
#include "enemies/EnemySprite.h"
#include "stage/Player.h"

#include <engine/base/Random.h>
#include <engine/platform/Audio.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using engine::Vec2;
using engine::testing::Harness;

constexpr char kLaserSound[] = "se_maoudamashii_magical26.mp3";

// The beam holder a turret fires: its one EnemySprite child.
EnemySprite* beamOf(engine::Node* turret) {
    // Null means no beam is out, before the shot as well as after the beam has removed itself, so
    // callers can poll it. The muzzle flash is a second child but no EnemySprite, so the cast
    // skips it.
    for (engine::Node* c : turret->getChildren())
        if (auto* e = dynamic_cast<EnemySprite*>(c)) return e;
    return nullptr;
}

// A running scene with a plain layer standing in for the object layer; the
// registry is read, not flushed, so every dart Max makes stays countable.
class LaserAlone : public ::testing::Test {
protected:
    void SetUp() override {
        GameManager::getInstance().load();
        GameManager::getInstance().getGameStatus()->startGame();
        layer_ = game_test::runBareScene();
        h_.step(1);
    }
    // The layer owns the turret once it is added, and the caller gets a plain pointer. It starts
    // tagged kBody because the beam's timing switches the tag between kBody and kBand, and the
    // tests compare against that starting value.
    EnemyLaser* place(Vec2 pos, bool max) {
        EnemyLaser* e = EnemyLaser::create();
        if (max) e->setMax();
        e->setScale(0.5f);
        e->setPosition(pos);
        e->setTag(ObjectKind::kBody);
        layer_->addChild(e);
        return e;
    }
    // This is the live list, not a copy. As nothing here flushes it, its size grows with each
    // registered dart, and an index into it stays good until a test clears the list.
    const engine::Vector<engine::Node*>& registered() const {
        return GameManager::getInstance().getGameStatus()->getAddGameObjectList();
    }

    Harness h_;
    engine::Layer* layer_ = nullptr;
};

TEST_F(LaserAlone, ATurretStartsAsThePartSaysAndMaxOnlyChangesItsPicture) {
    EnemyLaser* turret = EnemyLaser::create();
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->getHitR(), 50);
    EXPECT_EQ(turret->getDamage(), 5);
    EXPECT_FALSE(turret->getFlagAttack());
    EXPECT_FLOAT_EQ(turret->getUpdateLaser(), 0);
    EXPECT_FLOAT_EQ(turret->getUpdateLaserMax(), 5.0f);
    EXPECT_FALSE(turret->getFlagMax());
    EXPECT_FLOAT_EQ(turret->getUpdatePosition(), 0);
    EXPECT_FLOAT_EQ(turret->getUpdatePositionMax(), 0);
    EXPECT_FALSE(turret->getMini());
    EXPECT_FALSE(turret->getFlag3way());
    EXPECT_EQ(turret->getMiniCnt(), 0);
    // Kept so that setMax() can be shown to swap the texture. The log checks afterwards cover a
    // picture that failed to load, which a mere change of pointer would not reveal.
    engine::Texture2D* turretPicture = turret->getTexture();
    ASSERT_NE(turretPicture, nullptr);

    turret->setMax();
    EXPECT_TRUE(turret->getFlagMax());
    EXPECT_NE(turret->getTexture(), turretPicture);
    EXPECT_FALSE(h_.logged("enemy_max.png")) << "the picture must be in the assets";
    EXPECT_FALSE(h_.logged("enemy_rasar.png"));
}

TEST_F(LaserAlone, TheFirstBeamComesOnlyAfterMoreThanFiveSecondsWithAttacksOn) {
    EnemyLaser* turret = place({590, 400}, false);
    // Eight seconds is more than the five-second limit, so a countdown that ignored the switch
    // would have fired here.
    h_.advance(8.0f);  // switched off: the countdown does not run
    EXPECT_EQ(beamOf(turret), nullptr);
    EXPECT_FLOAT_EQ(turret->getUpdateLaser(), 0);

    turret->setFlagAttack(true);
    h_.advance(3.0f);
    turret->setFlagAttack(false);
    h_.advance(4.0f);
    turret->setFlagAttack(true);  // resumes at ~3 s
    int frames = 0;
    // The cap of 600 frames ends the loop if no beam comes, and the range check below then fails
    // instead of the test hanging.
    while (!beamOf(turret) && frames < 600) {
        h_.step(1);
        ++frames;
    }
    // 2 s more make 5 s, and the shot needs strictly more.
    EXPECT_GE(frames, 119);
    EXPECT_LE(frames, 122);
    EXPECT_EQ(h_.effectCount(kLaserSound), 1);
    EXPECT_TRUE(registered().empty()) << "the beam belongs to the turret";
    EXPECT_EQ(turret->getChildrenCount(), 2u) << "beam and muzzle flash";
}

TEST_F(LaserAlone, TheTurretIsABandOnlyWhileItsBeamIsFullyOut) {
    EnemyLaser* turret = place({590, 400}, false);
    // Starts the countdown exactly at its limit of 5. The shot needs strictly more, so the next
    // frame's 1/60 s sets it off and the test skips the wait.
    turret->setUpdateLaser(5.0f);
    turret->setFlagAttack(true);
    h_.step(1);  // fires this frame
    EnemySprite* beam = beamOf(turret);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->getTag(), ObjectKind::kBody);
    EXPECT_EQ(beam->getDamage(), 1);
    EXPECT_EQ(beam->getPosition(), Vec2(EnemyLaser::kMuzzleX, EnemyLaser::kMuzzleY));
    // The beam detaches itself during the loop below. This reference keeps it alive so that its
    // parent can still be read afterwards.
    engine::RefPtr<EnemySprite> keep(beam);

    // Time of each frame after the shot at which the turret is tagged 200.
    float firstBand = -1, lastBand = -1;
    // Frame 0 is the shot, so 150 frames make 2.5 s: long enough for the beam's whole life of 2.1
    // s and still short of the next shot.
    for (int f = 1; f <= 150; ++f) {
        h_.step(1);
        const float t = f / 60.0f;
        if (turret->getTag() == ObjectKind::kBand) {
            if (firstBand < 0) firstBand = t;
            lastBand = t;
        } else {
            EXPECT_EQ(turret->getTag(), ObjectKind::kBody) << "at " << t << " s";
        }
        if (f == 60) {
            EXPECT_FLOAT_EQ(beam->getScaleX(), 1.0f) << "fully out at 1 s";
        }
    }
    // The tolerance of 0.02 s is slightly more than one frame (0.0167 s), so a change seen one
    // frame early or late passes, but two frames off does not.
    EXPECT_NEAR(firstBand, 0.8f, 0.02f);
    EXPECT_NEAR(lastBand, 1.8f, 0.02f);
    EXPECT_EQ(beam->getParent(), nullptr) << "the beam removes itself after 2.1 s";
    EXPECT_EQ(turret->getChildrenCount(), 0u) << "the muzzle flash is gone too";
    // The countdown restarts at zero with the shot and runs on while the beam is still out: 150
    // frames / 60 = 2.5 s.
    EXPECT_NEAR(turret->getUpdateLaser(), 2.5f, 1e-3) << "the next countdown runs";
}

TEST_F(LaserAlone, ARetiringTurretIsNeverReArmedByItsBeam) {
    EnemyLaser* turret = place({590, 400}, false);
    turret->setUpdateLaser(5.0f);
    turret->setFlagAttack(true);
    h_.step(1);
    // Retires the turret between the shot and the arming at 0.8 s, so both later tag changes are
    // still to come. The checks at 1.5 s and 2.5 s fall after the arming and after the return to
    // kBody at about 1.8 s; either step could overwrite kRemove.
    h_.advance(0.5f);
    turret->setTag(ObjectKind::kRemove);
    h_.advance(1.0f);  // past the arming call-back at 0.8 s
    EXPECT_EQ(turret->getTag(), ObjectKind::kRemove);
    h_.advance(1.0f);
    EXPECT_EQ(turret->getTag(), ObjectKind::kRemove);
}

TEST_F(LaserAlone, MaxFires31DartsThen6PairsThenThreeWaySalvosForEver) {
    EnemyLaser* max = place({590, 460}, true);
    max->setFlagAttack(true);

    // Darts that appear in the same frame count as one firing, which is how single darts, pairs
    // and three-way salvos are told apart.
    struct Firing {
        int frame;
        std::vector<EnemySprite*> darts;
    };
    std::vector<Firing> firings;
    std::size_t seen = 0;
    int frame = 0;
    // The argument is total time since the start, not time to add, because frame and seen carry
    // over between calls. The later runUntil(45.0f) therefore runs 20 more seconds.
    auto runUntil = [&](float seconds) {
        for (; frame < static_cast<int>(seconds * 60); ++frame) {
            h_.step(1);
            if (registered().size() == seen) continue;
            Firing f{frame, {}};
            for (; seen < registered().size(); ++seen)
                f.darts.push_back(dynamic_cast<EnemySprite*>(registered().at(seen)));
            firings.push_back(f);
        }
    };
    runUntil(25.0f);

    // Makes sure that all three phases were reached, with more than ten salvos, before the loops
    // below index into them.
    ASSERT_GT(firings.size(), 31u + 6u + 10u);
    for (std::size_t i = 0; i < firings.size(); ++i) {
        const auto& darts = firings[i].darts;
        // Firings 0 to 30 are single darts, 31 to 36 are pairs, and from 37 on they come in
        // threes.
        const std::size_t expected = i < 31 ? 1 : i < 37 ? 2 : 3;
        ASSERT_EQ(darts.size(), expected) << "firing " << i;
        for (EnemySprite* d : darts) {
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->getTag(), ObjectKind::kProjectile);
        }
        if (i < 31) {
            EXPECT_EQ(darts[0]->getDamage(), 15);
            EXPECT_EQ(darts[0]->getHitR(), 50);
        } else if (i < 37) {
            for (EnemySprite* d : darts) EXPECT_EQ(d->getDamage(), 20) << "firing " << i;
            // The difference is signed, so it also fixes the order: the upper dart of a pair is
            // registered first.
            EXPECT_NEAR(darts[0]->getPositionY() - darts[1]->getPositionY(), 200, 1e-3);
        } else {
            EXPECT_EQ(darts[0]->getDamage(), 15);
            EXPECT_EQ(darts[1]->getDamage(), 5);
            EXPECT_EQ(darts[2]->getDamage(), 5);
            EXPECT_EQ(darts[1]->getHitR(), 30);
            EXPECT_EQ(darts[2]->getHitR(), 30);
        }
    }
    // Intervals of 0.1 s, 0.5 s and 0.2 s in frames (the float sum of 1/60 s
    // may pass the threshold one frame early).
    auto gap = [&](std::size_t i) { return firings[i].frame - firings[i - 1].frame; };
    auto expectGap = [&](std::size_t i, int frames, const char* what) {
        EXPECT_TRUE(gap(i) == frames || gap(i) == frames + 1)
            << what << " " << i << ": expected " << frames << " or " << frames + 1
            << " frames, got " << gap(i);
    };
    // The loops start one past each phase's first firing, because the gaps into firings 31 and 37
    // span a change of phase and follow no single interval. The stream also leaves out the gap
    // between its first two darts.
    for (std::size_t i = 2; i < 31; ++i) expectGap(i, 6, "stream firing");
    for (std::size_t i = 32; i < 37; ++i) expectGap(i, 30, "pair firing");
    for (std::size_t i = 38; i < firings.size(); ++i) expectGap(i, 12, "salvo");
    EXPECT_TRUE(max->getFlag3way());
    EXPECT_FALSE(max->getMini());
    EXPECT_EQ(max->getMiniCnt(), 0) << "the three-way phase counts nothing";

    const std::size_t salvos = firings.size();
    runUntil(45.0f);
    // At 12 or 13 frames a salvo, the extra 1200 frames give at least 92 salvos, so 80 leaves some
    // slack.
    EXPECT_GT(firings.size(), salvos + 80) << "the three-way phase never ends";
    EXPECT_EQ(firings.back().darts.size(), 3u);
}

TEST_F(LaserAlone, MaxCreepsLeftAndIsPulledBackToHeight460) {
    EnemyLaser* max = place({590, 300}, true);
    h_.advance(3.0f);
    EXPECT_EQ(max->getPosition(), Vec2(590, 300)) << "nothing moves with attacks off";
    EXPECT_TRUE(registered().empty());

    max->setFlagAttack(true);
    // 10.2 s are 612 frames, which hold 19 corrections of 31 frames: 19 * 4 = 76 units, so x ends
    // near 514. That lies within 5 of the formula's 512.6 and below the 520 of the last check.
    h_.advance(10.2f);
    EXPECT_NEAR(max->getPositionY(), EnemyLaser::kMaxHeight, 0.5f);
    // -4 every 0.5 s (a correction every 31 frames): about 7.7 units a second.
    EXPECT_NEAR(max->getPositionX(), 590 - 10 * 4 * 60.0f / 31, 5.0f);
    EXPECT_LT(max->getPositionX(), 590 - 70);
}

TEST_F(LaserAlone, DartsStopAfterOneAndAHalfSecondsAndAreMarked) {
    EnemyLaser* max = place({590, 460}, true);
    // Attacks stay off, so these three direct calls are the sole source of darts and the count of
    // 3 is exact.
    max->createMiniLaser({500, 400}, 15);
    max->createMiniRotateLaser({500, 400}, 5, 45);
    max->createMiniRotateLaser({500, 400}, 5, -45);
    ASSERT_EQ(registered().size(), 3u);
    EXPECT_EQ(h_.effectCount(kLaserSound), 1) << "only the straight dart sounds";
    std::vector<EnemySprite*> darts;
    for (engine::Node* n : registered()) {
        darts.push_back(dynamic_cast<EnemySprite*>(n));
        // With no stage to flush the registry, the test moves the darts itself. They join the
        // layer before the list is cleared, so the layer already holds them when the list lets go
        // and the plain pointers stay valid.
        layer_->addChild(n);
    }
    GameManager::getInstance().getGameStatus()->clearGameObjectList();

    h_.step(1);
    EXPECT_FLOAT_EQ(darts[1]->getRotation(), 45.0f) << "tilted at once";
    EXPECT_FLOAT_EQ(darts[2]->getRotation(), -45.0f);
    h_.advance(1.5f);
    for (EnemySprite* d : darts) EXPECT_TRUE(d->getFlagDelete());
    // Each dart travels 1000 to the left, from x 500 to -500. The tilt adds height: +45 ends 2700
    // above the start and -45 ends 2700 below it.
    const Vec2 expected[] = {{-500, 400}, {-500, 400 + 2700}, {-500, 400 - 2700}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(darts[i]->getPositionX(), expected[i].x, 1e-2) << "dart " << i;
        EXPECT_NEAR(darts[i]->getPositionY(), expected[i].y, 1e-2) << "dart " << i;
    }
    h_.advance(2.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(darts[i]->getParent(), layer_) << "no remove step of their own";
        EXPECT_NEAR(darts[i]->getPositionX(), expected[i].x, 1e-2) << "stopped";
    }
}

TEST_F(LaserAlone, TurretsAndMaxDrawNoRandomNumbers) {
    EnemyLaser* turret = place({590, 400}, false);
    EnemyLaser* max = place({590, 460}, true);
    turret->setFlagAttack(true);
    max->setFlagAttack(true);
    // Notes the first number after the seed, then seeds again. If a turret or Max drew even once
    // during the run, the next number would be a later one in the sequence.
    engine::Random::seed(1234);
    const int expected = engine::Random::next();
    engine::Random::seed(1234);
    h_.advance(12.0f);
    // More than 40 darts means the stream of 31 is over and at least five pairs have followed, so
    // the run covers more than the first phase. In 12 s the turret has also passed its five-second
    // countdown twice.
    EXPECT_GT(registered().size(), 40u);
    EXPECT_EQ(engine::Random::next(), expected) << "other enemies' draws stay as seeded";
}

// ---- on the stage ---------------------------------------------------------------------

class LaserOnStage : public stage_test::StageFixture {
protected:
    // Gives null when the stage does not start, so each test asserts on the result before it
    // touches stage_. The speed of 10 matters to the dart test, whose drift is half of it per
    // frame.
    SC_Main* startStill() {
        useScript({{"", 100, "quiet"}});
        SC_Main* stage = start(customManta("laser", 1000, 1.0f, 10, 0));
        if (!stage) return nullptr;
        h_.step(1);
        status()->setHeight(1000);
        status()->setBuoyancy(0);
        status()->setAcc(1);
        status()->setSpeed(10);
        stage->getPlayer()->setState(stage_test::kNoControl);
        return stage;
    }
};

TEST_F(LaserOnStage, OnlyTheTurretsBandHurtsAndOnlyWhileTagged200) {
    ASSERT_NE(startStill(), nullptr);
    const float py = stage_->getPlayer()->getPositionY();
    EnemyLaser* turret = EnemyLaser::create();
    turret->setScale(0.5f);
    turret->setPosition(590, py + 40);  // inside y +- 50
    turret->setTag(ObjectKind::kBody);
    turret->setUpdateLaser(5.0f);
    turret->setFlagAttack(true);
    putObject(turret);
    // The beam sweeps the player's row, but is an untested child.
    EnemyLaser* above = EnemyLaser::create();
    above->setScale(0.5f);
    above->setPosition(590, py + 60);  // outside the band
    above->setTag(ObjectKind::kBody);
    above->setUpdateLaser(5.0f);
    above->setFlagAttack(true);
    putObject(above);

    int bandFrames = 0;
    float power = status()->getPower();
    // Compares power frame by frame, so a loss at the wrong moment shows up even if the total came
    // out right. The turret's damage is 5 and its beam's is 1, so a beam that also hit would make
    // a loss of 1 or 6.
    for (int f = 0; f < 150; ++f) {
        h_.step(1);
        const bool banded = turret->getTag() == ObjectKind::kBand;
        bandFrames += banded;
        const float now = status()->getPower();
        EXPECT_FLOAT_EQ(power - now, banded ? 5.0f : 0.0f) << "frame " << f;
        power = now;
    }
    // The band lasts from 0.8 s to 1.8 s, which is 60 frames, give or take one at the edges.
    EXPECT_GE(bandFrames, 59);
    EXPECT_LE(bandFrames, 61);
    EXPECT_FLOAT_EQ(status()->getPower(), 1000 - 5.0f * bandFrames);
}

TEST_F(LaserOnStage, ARetiredTurretTakesItsBeamWithIt) {
    ASSERT_NE(startStill(), nullptr);
    EnemyLaser* turret = EnemyLaser::create();
    turret->setPosition(590, 300);
    turret->setTag(ObjectKind::kBody);
    turret->setUpdateLaser(5.0f);
    turret->setFlagAttack(true);
    putObject(turret);
    // The stage drops the turret once it is tagged kRemove. Without this reference, and the one on
    // the beam, the checks afterwards would read freed objects.
    engine::RefPtr<EnemyLaser> keepTurret(turret);
    h_.step(1);
    engine::RefPtr<EnemySprite> beam(beamOf(turret));
    ASSERT_NE(beam.get(), nullptr);
    h_.advance(1.0f);
    ASSERT_EQ(turret->getTag(), ObjectKind::kBand);

    turret->setTag(ObjectKind::kRemove);
    h_.step(1);
    EXPECT_EQ(turret->getParent(), nullptr);
    EXPECT_EQ(beam->getParent(), turret) << "still the turret's child, off the stage";
    const float scale = beam->getScaleX();
    // Two more seconds would have carried the beam past its end at 2.1 s and the turret past its
    // return to kBody. An unchanged scale and tag show that neither program ran on.
    h_.advance(2.0f);
    EXPECT_FLOAT_EQ(beam->getScaleX(), scale) << "its program was cleaned up";
    EXPECT_EQ(turret->getTag(), ObjectKind::kRemove);
}

TEST_F(LaserOnStage, DartsLeaveOnTheLeftAfterTheyStop) {
    ASSERT_NE(startStill(), nullptr);
    EnemyLaser* max = EnemyLaser::create();
    max->setMax();
    max->setPosition(590, 2000);  // far above the player: no hit
    max->setTag(ObjectKind::kBody);
    putObject(max);
    // Starts far enough right to be still on screen when it stops: 1700 - 1000 of flight - about
    // 96 frames * 5 of drift leaves x near 220, between the bounds of 0 and 300 below.
    max->createMiniLaser({1700, 2000}, 15);
    engine::RefPtr<EnemySprite> dart(
        dynamic_cast<EnemySprite*>(status()->getAddGameObjectList().at(0)));
    h_.step(1);  // the frame's flush puts it on the object layer
    ASSERT_EQ(dart->getParent(), objectLayer());
    h_.advance(1.6f);
    // 1000 of its own, plus the stage's drift of half the speed each frame.
    EXPECT_TRUE(dart->getFlagDelete());
    EXPECT_EQ(dart->getParent(), objectLayer());
    const float stoppedX = dart->getPositionX();
    EXPECT_LT(stoppedX, 1700 - 1000 - 400) << "1.6 s of the drift come on top";
    EXPECT_GT(stoppedX, 0);
    // The dart's own flight is over, so the movement seen here comes from the stage's drift alone.
    // That drift later takes it below 0, where the stage removes it.
    h_.advance(0.3f);
    EXPECT_LT(dart->getPositionX(), stoppedX);
    h_.advance(10.0f);
    EXPECT_EQ(dart->getParent(), nullptr) << "removed once its x is below 0";
}

}  // namespace
