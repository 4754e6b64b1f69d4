// Ship: the invisible gunnery node, its shelling timer and the attack switch,
// the five target marks of a shelling (draws, values, program, explosion), the
// mark's picture in both seasons, and the targets on the running stage.
#include "BareScene.h"
#include "StageFixture.h"
#include "enemies/EnemyShip.h"
#include "enemies/EnemySprite.h"
#include "stage/Player.h"

#include <engine/base/Random.h>
#include <engine/base/RefPtr.h>
#include <engine/core/Director.h>
#include <engine/platform/Audio.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using engine::Vec2;

// Predicts a shelling by replaying its random draws from a known seed, then compares the target
// marks the ship really makes with that prediction. The bare-scene tests read new marks from the
// registered list and flush them onto a layer to watch them shrink, arm, flash and retire. The
// stage tests add what needs a running game: scrolling, the stage's attack switch and collisions
// with the player. The random generator is shared, so it has to be seeded again between the
// prediction and the shelling.
constexpr const char* kBoom = "se_maoudamashii_battle03.mp3";

// What one target's three draws must give.
struct Draw {
    // The place where a mark appears, and the wait between the end of its closing in and its
    // explosion.
    float x, y, delaySec;
};
// The draws must be taken in the order x, y, delay for each target, as the shelling does, or the
// values shift. The generator is left just behind the last draw, and one caller uses that to learn
// the draw that follows.
std::vector<Draw> replayDraws(unsigned seed, int targets) {
    engine::Random::seed(seed);
    std::vector<Draw> out;
    for (int i = 0; i < targets; ++i) {
        Draw d{};
        // Whole numbers from 200 to 1479; the y below runs from 200 to 759.
        d.x = static_cast<float>(200 + engine::Random::next() % 1280);
        d.y = static_cast<float>(200 + engine::Random::next() % 560);
        // Steps of a tenth from 0.2 to 1.1 s. A draw ending in 7 gives 0.7 + 0.2 = 0.9 s.
        d.delaySec = static_cast<float>(engine::Random::next() % 10) / 10.0f + 0.2f;
        out.push_back(d);
    }
    return out;
}

// Null means that the mark shows no explosion, either not yet or no longer; the tests rely on both
// answers.
engine::DrawNode* flashOf(engine::Node* target) {
    for (engine::Node* child : target->getChildren())
        if (auto* dn = dynamic_cast<engine::DrawNode*>(child)) return dn;
    return nullptr;
}

// A bare scene with one layer standing in for the object layer.
class Ship : public game_test::BareSceneTest {
protected:
    void SetUp() override {
        BareSceneTest::SetUp();
        status()->startGame();
    }
};

TEST_F(Ship, AFreshShipIsAnInvisibleHarmlessLogicNode) {
    EnemyShip* ship = EnemyShip::create();
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->getTexture(), nullptr);
    EXPECT_FLOAT_EQ(ship->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(ship->getContentSize().height, 0);
    EXPECT_EQ(ship->getHitR(), 0);
    EXPECT_EQ(ship->getDamage(), 0);
    EXPECT_FALSE(ship->getFlagAttack());
    EXPECT_FLOAT_EQ(ship->getMissileH(), 100.0f);
    EXPECT_FLOAT_EQ(ship->getUpdateMissile(), 0.0f);
    EXPECT_FLOAT_EQ(ship->getUpdateMissileMax(), 0.3f);

    // The values differ from the defaults above, so a setter without effect would be noticed.
    ship->setMissileH(12.5f);
    ship->setUpdateMissile(0.2f);
    ship->setUpdateMissileMax(2.0f);
    EXPECT_FLOAT_EQ(ship->getMissileH(), 12.5f);
    EXPECT_FLOAT_EQ(ship->getUpdateMissile(), 0.2f);
    EXPECT_FLOAT_EQ(ship->getUpdateMissileMax(), 2.0f);
}

TEST_F(Ship, ShellingsFollowTheAttackSwitchAndKeepTheElapsedTimeWhileOff) {
    EnemyShip* ship = EnemyShip::create();
    // Off the frame grid, so "strictly more than" is unambiguous: 15 frames
    // (0.25 s) are not enough, the 16th (0.267 s) is.
    ship->setUpdateMissileMax(0.26f);
    layer_->addChild(ship);

    // A whole second, several times the period, so a timer running while switched off would have
    // fired.
    h_.step(60);
    EXPECT_EQ(registered().size(), 0u) << "no shelling while attacks are off";
    EXPECT_FLOAT_EQ(ship->getUpdateMissile(), 0.0f) << "the timer stands still while off";

    ship->setFlagAttack(true);
    // Ten frames make 0.167 s, short of the 0.26 s limit.
    h_.step(10);
    EXPECT_EQ(registered().size(), 0u);
    const float kept = ship->getUpdateMissile();
    EXPECT_NEAR(kept, 10.0f / 60.0f, 1e-4);

    ship->setFlagAttack(false);
    // Two seconds off would bring several shellings if the time still counted.
    h_.step(120);
    EXPECT_FLOAT_EQ(ship->getUpdateMissile(), kept) << "switching off keeps the elapsed time";
    EXPECT_EQ(registered().size(), 0u);

    ship->setFlagAttack(true);
    h_.step(5);
    EXPECT_EQ(registered().size(), 0u) << "15 frames of attack in all: 0.25 s is not past 0.26 s";
    h_.step(1);
    EXPECT_EQ(registered().size(), 5u) << "the remaining time only, not a fresh 0.26 s";
    // The timer restarts from 0 and does not carry over the excess of 0.267 - 0.26 s, which is why
    // the next shelling again needs 16 frames.
    EXPECT_FLOAT_EQ(ship->getUpdateMissile(), 0.0f);

    h_.step(15);
    EXPECT_EQ(registered().size(), 5u);
    h_.step(1);
    EXPECT_EQ(registered().size(), 10u) << "the next shelling a full period later";
}

TEST_F(Ship, EachShellingMakesFiveTargetsFromThreeDrawsApiece) {
    const unsigned kSeed = 4242;
    const std::vector<Draw> expected = replayDraws(kSeed, EnemyShip::kTargetsPerShelling);
    // Must be read right after the replay, before the generator is seeded again.
    const int nextDraw = engine::Random::next();  // the draw that must come after the shelling's 15

    // Seeded before the ship is created, so a draw made during creation would also shift the
    // results and be caught.
    engine::Random::seed(kSeed);
    // Called directly on a ship that is on no layer, so the timer and the attack switch play no
    // part.
    EnemyShip::create()->attackRandomTarget();
    EXPECT_EQ(engine::Random::next(), nextDraw) << "exactly three draws per target";

    const auto& list = status()->getAddGameObjectList();
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("target " + std::to_string(i));
        auto* t = dynamic_cast<EnemySprite*>(list.at(i));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getPosition(), Vec2(expected[i].x, expected[i].y));
        EXPECT_GE(t->getPositionX(), 200);
        EXPECT_LE(t->getPositionX(), 1479);
        EXPECT_GE(t->getPositionY(), 200);
        EXPECT_LE(t->getPositionY(), 759);
        EXPECT_EQ(t->getAnchorPoint(), Vec2(0.5f, 0.5f));
        // A mark starts harmless, seven times its size and fully transparent; its program then
        // shrinks it and fades it in.
        EXPECT_EQ(t->getTag(), ObjectKind::kHarmless);
        EXPECT_EQ(t->getHitR(), 100);
        EXPECT_EQ(t->getDamage(), 15);
        EXPECT_FLOAT_EQ(t->getScale(), 7.0f);
        EXPECT_EQ(t->getOpacity(), 0);
        ASSERT_NE(t->getTexture(), nullptr);
        EXPECT_GT(t->getContentSize().width, 0);
    }
}

TEST_F(Ship, ATargetClosesInHarmlessExplodesArmedForFourTenthsAndRetires) {
    const unsigned kSeed = 99;
    const std::vector<Draw> draws = replayDraws(kSeed, EnemyShip::kTargetsPerShelling);
    engine::Random::seed(kSeed);
    EnemyShip::create()->attackRandomTarget();
    // Puts the marks on the layer, where their programs can run, and returns them in the order
    // they were drawn, so that targets[i] belongs to draws[i].
    const auto targets = flush();
    ASSERT_EQ(targets.size(), draws.size());

    // Its program starts on the next step, which counts no time; the call-back
    // at t runs in the first step whose elapsed time reaches t.
    const auto stepOf = [](float sec) { return static_cast<int>(std::lround(sec * 60)) + 1; };
    // -1 stands for not seen yet, so only the first frame with the new tag is recorded.
    std::vector<int> armedAt(targets.size(), -1), retiredAt(targets.size(), -1);
    const int sounds0 = h_.effectCount(kBoom);
    // The longest wait arms a mark at 0.3 + 1.1 = 1.4 s, frame 85, and retires it 24 frames later
    // at 109, so 120 frames cover every draw.
    for (int frame = 1; frame <= 120; ++frame) {
        h_.step(1);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            EnemySprite* t = targets[i];
            // Frame 20, one after closing in ends. The earliest explosion comes at 0.5 s, frame
            // 31, so the mark is still whole here.
            if (frame == stepOf(0.3f) + 1) {
                EXPECT_FLOAT_EQ(t->getScale(), 1.0f) << "target " << i << " shrunk into place";
                EXPECT_EQ(t->getOpacity(), 255);
            }
            if (armedAt[i] < 0 && t->getTag() == ObjectKind::kProjectile) {
                armedAt[i] = frame;
                // Looked for in the very frame the tag changes: the flash has to appear together
                // with the arming, while it is still tiny.
                engine::DrawNode* flash = flashOf(t);
                ASSERT_NE(flash, nullptr) << "target " << i << " shows its explosion";
                const engine::Size size = t->getContentSize();
                // A child's position is measured from its parent's lower left corner, so half the
                // content size is the middle.
                EXPECT_EQ(flash->getPosition(), Vec2(size.width / 2, size.height / 2))
                    << "centred on the mark, whatever its size";
                EXPECT_LT(flash->getScale(), 0.1f) << "the flash starts from nothing";
            }
            if (retiredAt[i] < 0 && t->getTag() == ObjectKind::kRemove) retiredAt[i] = frame;
        }
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE("target " + std::to_string(i) + ", delay " +
                     std::to_string(draws[i].delaySec));
        // For a delay of 0.5 s the mark arms at 0.8 s, frame 49, and retires near frame 73. One
        // frame either way absorbs rounding.
        EXPECT_NEAR(armedAt[i], stepOf(0.3f + draws[i].delaySec), 1);
        // 24 frames are the 0.4 s during which the mark can hurt.
        EXPECT_NEAR(retiredAt[i], armedAt[i] + 24, 1);
        EXPECT_EQ(flashOf(targets[i]), nullptr) << "the flash removes itself after growing";
    }
    EXPECT_EQ(h_.effectCount(kBoom) - sounds0, 5) << "one blast per target";
}

TEST_F(Ship, TheMarkIsTheSamePictureInEverySeason) {
    // The mark has no Christmas variant (no "target_x.png" is shipped).
    for (const char* manta : {"manta", "mantax"}) {
        SCOPED_TRACE(manta);
        chooseManta(manta);
        // Drops the marks of the previous pass, or the second count would be 10.
        status()->clearGameObjectList();
        EnemyShip::create()->attackRandomTarget();
        ASSERT_EQ(registered().size(), 5u);
        for (engine::Node* n : status()->getAddGameObjectList()) {
            auto* t = dynamic_cast<EnemySprite*>(n);
            ASSERT_NE(t->getTexture(), nullptr);
            const std::string path = t->getTexture()->getPath();
            // The search would not accept a seasonal name, since target_x.png does not contain
            // target.png.
            EXPECT_NE(path.find("target.png"), std::string::npos) << path;
        }
    }
    // A picture that could not be found would be named in the log, so the log has to stay free of
    // it.
    EXPECT_FALSE(h_.logged("target.png")) << "the picture is found in both seasons";
}

// ---------------------------------------------------------------------------
// On the stage

class ShipOnStage : public stage_test::StageFixture {
protected:
    // Starts a stage with a quiet script and steady flight, so the marks under test come from the
    // ship alone and drift evenly.
    SC_Main* startQuiet() {
        useScript({{"", 100, "quiet"}});
        SC_Main* stage = start("manta");
        EXPECT_NE(stage, nullptr);
        h_.step(1);
        // Level flight that stands still, so only the drift moves objects.
        status()->setHeight(1000);
        status()->setBuoyancy(0);
        status()->setAcc(1);
        // Objects drift by half the speed, so this value moves a mark 5 to the left each frame.
        status()->setSpeed(10);
        stage_->getPlayer()->setState(stage_test::kNoControl);
        return stage;
    }
    EnemyShip* placeShip() {
        EnemyShip* ship = EnemyShip::create();
        ship->setScale(0.8f);
        ship->setPosition(300, 450);
        // This tag also keeps the ship itself out of targetsOnLayer().
        ship->setTag(ObjectKind::kBody);
        putObject(ship);
        return ship;
    }
    // Recognises marks by their hit radius of 100 and leaves out bodies and krill. The tag is not
    // otherwise checked, so closing, armed and retiring marks all count as long as they are on the
    // layer.
    std::vector<EnemySprite*> targetsOnLayer() const {
        std::vector<EnemySprite*> out;
        for (engine::Node* c : objectLayer()->getChildren())
            if (c->getTag() != ObjectKind::kBody && c->getTag() != ObjectKind::kKrill)
                if (auto* e = dynamic_cast<EnemySprite*>(c); e && e->getHitR() == 100)
                    out.push_back(e);
        return out;
    }
};

TEST_F(ShipOnStage, StartAndStopAttackDriveTheShellingAndTargetsDriftInFromTheRight) {
    ASSERT_NE(startQuiet(), nullptr);
    EnemyShip* ship = placeShip();
    // Fixed because the check for marks beyond the right edge depends on the places drawn.
    engine::Random::seed(7);
    // Half a second exceeds the 0.3 s period, so an active ship would have fired by now.
    h_.step(30);
    EXPECT_TRUE(targetsOnLayer().empty()) << "attacks are off until the stage starts them";

    stage_->startAttack();
    EXPECT_TRUE(ship->getFlagAttack());
    h_.step(60);  // three shellings, whether a period is 18 or 19 frames
    const std::vector<EnemySprite*> targets = targetsOnLayer();
    // No mark has left yet: the shortest life is 0.3 + 0.2 + 0.4 = 0.9 s, and the first shelling
    // is only about 42 frames old.
    EXPECT_EQ(targets.size(), 15u);
    bool beyondRightEdge = false;
    for (EnemySprite* t : targets) beyondRightEdge |= t->getPositionX() > 640;
    EXPECT_TRUE(beyondRightEdge) << "some marks start off screen and drift in";

    EnemySprite* watched = targets.front();
    const float x0 = watched->getPositionX();
    h_.step(2);
    // At speed 10, two frames move the mark by 10.
    EXPECT_NEAR(watched->getPositionX(), x0 - 2 * status()->getSpeed() / 2, 1e-3)
        << "drifts by half the scroll speed a frame";

    stage_->stopAttack({0, 0}, 0);
    EXPECT_FALSE(ship->getFlagAttack());
    const float kept = ship->getUpdateMissile();
    // The longest life is 0.3 + 1.1 + 0.4 = 1.8 s, so even a mark made just before the stop is
    // gone after 2 s.
    h_.advance(2.0f);  // every mark on screen has finished its own program
    EXPECT_TRUE(targetsOnLayer().empty()) << "no new shelling while attacks are off";
    EXPECT_FLOAT_EQ(ship->getUpdateMissile(), kept);
}

TEST_F(ShipOnStage, ATargetHitWhileArmedVanishesBeforeItsRetiringCall) {
    ASSERT_NE(startQuiet(), nullptr);
    engine::Random::seed(3);
    EnemyShip::create()->attackRandomTarget();
    // Keep one mark; send the other four far out of reach.
    engine::RefPtr<EnemySprite> hit(
        dynamic_cast<EnemySprite*>(status()->getAddGameObjectList().at(0)));
    // The references let the tags be read after the marks have left the layer.
    engine::RefPtr<EnemySprite> spared(
        dynamic_cast<EnemySprite*>(status()->getAddGameObjectList().at(1)));
    // Sends away all five, including the one to keep, which the next line brings back.
    for (engine::Node* n : status()->getAddGameObjectList()) n->setPosition(5000, 5000);
    hit->setPosition(1400, SC_Main::kPlayerY);  // out of reach however long it closes in
    const float power0 = status()->getPower();

    // Arming takes at most about 85 frames; the guard ends the loop at 200 if it never happens.
    int guard = 0;
    while (hit->getTag() != ObjectKind::kProjectile && ++guard < 200) {
        h_.step(1);
        // A mark that retired without being seen armed would otherwise only show up as a timeout.
        ASSERT_NE(hit->getTag(), ObjectKind::kRemove);
    }
    ASSERT_EQ(hit->getTag(), ObjectKind::kProjectile);
    EXPECT_FLOAT_EQ(status()->getPower(), power0) << "harmless while it closes in";

    // An offset of 20 is well within the hit radius of 100, so the next frame must register the
    // hit.
    hit->setPosition(SC_Main::kPlayerX + 20, SC_Main::kPlayerY);
    h_.step(1);
    EXPECT_FLOAT_EQ(status()->getPower(), power0 - 15);
    EXPECT_EQ(hit->getParent(), nullptr) << "gone at once";

    // Outlasts the 0.4 s after which the retiring call was due. The spared mark finishes too:
    // arming took at least 0.5 s, which makes 2 s in all against a longest life of 1.8 s.
    h_.advance(1.5f);
    EXPECT_EQ(hit->getTag(), ObjectKind::kProjectile) << "its retiring call never ran";
    EXPECT_FLOAT_EQ(status()->getPower(), power0 - 15) << "one hit only";
    EXPECT_EQ(spared->getParent(), nullptr) << "an untouched mark retires on its own";
    // The contrast with the hit mark: this one reached its retiring call, which set the tag before
    // the stage took it away.
    EXPECT_EQ(spared->getTag(), ObjectKind::kRemove);
}

}  // namespace
