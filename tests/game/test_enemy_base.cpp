// Enemy base: the values a fresh enemy node starts with, the inert deletion
// mark, the seasonal picture rule, pictures for enemy classes, and handing
// hazards to the stage through the run status.
#include "BareScene.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "enemies/EnemySprite.h"

#include <engine/action/Actions.h>
#include <engine/core/Director.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

using engine::Vec2;
using engine::testing::Harness;

// The shape of every enemy class: the base's init, then its picture, then its own values.
class PictureEnemy : public EnemySprite {
public:
    // A failed allocation gives null, which the && keeps from being dereferenced. The outcome of
    // init goes to finishCreate, and a failed init comes back to the caller as null.
    static PictureEnemy* create(const std::string& file) {
        auto* enemy = new (std::nothrow) PictureEnemy();
        return engine::finishCreate(enemy, enemy && enemy->init(file));
    }
    using EnemySprite::init;
    // This overload would hide the base's init() without the using declaration above it.
    bool init(const std::string& file) {
        // The base is set up before the picture, and the first failure ends the chain before any
        // hit values are set. An empty name fails here; a name whose file is absent does not.
        if (!EnemySprite::init() || !initWithImage(file)) return false;
        setHitR(50);
        setDamage(5);
        return true;
    }
};

class EnemyBase : public ::testing::Test {
protected:
    // The game data is loaded first because the run status used by the tests comes from it.
    void SetUp() override {
        GameManager::getInstance().load();
        objectLayer_ = game_test::runBareScene();
        h_.step(1);
    }

    // A null id clears the choice. Otherwise a new manta is made and also held in mantaKeep_, so
    // that it survives the pool drain at the end of a frame.
    void chooseManta(const char* id) {
        RefManta* manta = nullptr;
        if (id) {
            manta = create_func<RefManta>::create();
            manta->setMantaId(id);
            manta->setPowerMax(100);
            mantaKeep_ = manta;
        }
        GameManager::getInstance().getGameStatus()->setRefManta(manta);
    }

    // Members are destroyed in reverse order, so mantaKeep_ lets go of its manta while the harness
    // still exists. Keep h_ first.
    Harness h_;
    engine::Layer* objectLayer_ = nullptr;
    engine::RefPtr<RefManta> mantaKeep_;
};

// After each setter the other values are read again, so a setter that touched its neighbour would
// show up, for instance arming an enemy that also marked it for deletion.
TEST_F(EnemyBase, AFreshEnemyIsAnEmptyDisarmedSpriteWhoseValuesAreIndependent) {
    EnemySprite* enemy = EnemySprite::create();
    ASSERT_NE(enemy, nullptr);
    EXPECT_FALSE(enemy->getFlagDelete());
    EXPECT_FALSE(enemy->getFlagAttack());
    EXPECT_EQ(enemy->getHitR(), 0);
    EXPECT_EQ(enemy->getDamage(), 0);
    EXPECT_EQ(enemy->getTexture(), nullptr);
    // Without a picture the stage's left-edge rule removes it as soon as x < 0.
    EXPECT_FLOAT_EQ(enemy->getContentSize().width, 0);

    enemy->setFlagAttack(true);
    EXPECT_TRUE(enemy->getFlagAttack());
    EXPECT_FALSE(enemy->getFlagDelete());
    enemy->setHitR(200);
    enemy->setDamage(7);
    enemy->setFlagAttack(false);
    EXPECT_FALSE(enemy->getFlagAttack());
    EXPECT_EQ(enemy->getHitR(), 200);
    EXPECT_EQ(enemy->getDamage(), 7);
    enemy->setDamage(-3);  // stored as given: the stage's power clamp bounds its effect
    EXPECT_EQ(enemy->getDamage(), -3);
}

// The mark is a plain flag: the node stays on its layer, visible and with its tag, and its actions
// go on. Removing it is left to whoever reads the flag.
TEST_F(EnemyBase, TheDeletionMarkChangesNothingVisible) {
    EnemySprite* enemy = EnemySprite::create();
    enemy->setTexture("enemy_rasar.png");
    enemy->setTag(ObjectKind::kBody);
    enemy->setPosition(300, 400);
    enemy->runAction(engine::MoveBy::create(1.0f, Vec2(-60, 0)));
    objectLayer_->addChild(enemy);
    h_.step(1);

    enemy->setFlagDelete(true);
    h_.advance(0.5f);
    EXPECT_TRUE(enemy->getFlagDelete());
    EXPECT_EQ(enemy->getParent(), objectLayer_);
    EXPECT_TRUE(enemy->isVisible());
    EXPECT_EQ(enemy->getOpacity(), 255);
    EXPECT_EQ(enemy->getTag(), ObjectKind::kBody);
    EXPECT_LT(enemy->getPositionX(), 300) << "its program keeps running";
    // The move covers -60 in 1 s. After this advance more than 1.5 s have passed, so it has ended
    // at 300 - 60 = 240.
    h_.advance(1.0f);
    EXPECT_NEAR(enemy->getPositionX(), 240, 1e-3);
}

TEST_F(EnemyBase, SeasonalPicturesFollowTheChristmasMantaAtTheMomentOfChoice) {
    struct Case {
        const char* manta;  // null: none chosen
        const char* plain;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "enemy_ship.png", "enemy_ship.png"},
        {"manta", "enemy_ship.png", "enemy_ship.png"},
        {"mantany", "enemy_robot_max.png", "enemy_robot_max.png"},
        {"mantax", "enemy_ship.png", "enemy_ship_x.png"},
        {"mantax", "enemy_robot_max_side.png", "enemy_robot_max_side_x.png"},
        {"mantax", "enemy_salmon_dead.jpg", "enemy_salmon_dead.jpg"},
        {"mantax", ".png", ".png"},
        {"mantaxx", "enemy_ship.png", "enemy_ship.png"},
    };
    // The manta changes between calls within one run, so a picture name remembered from an earlier
    // choice would fail.
    for (const Case& c : cases) {
        chooseManta(c.manta);
        EXPECT_EQ(EnemySprite::seasonalImage(c.plain), c.expected)
            << (c.manta ? c.manta : "no manta") << ", " << c.plain;
    }
}

// Two kinds of bad name are told apart: an absent file still gives an enemy with a placeholder
// picture, while an empty name gives null and a log line.
TEST_F(EnemyBase, EnemyClassesShowTheirPictureAndAMissingOneStillGivesAnEnemy) {
    PictureEnemy* laser = PictureEnemy::create("enemy_rasar.png");
    ASSERT_NE(laser, nullptr);
    ASSERT_NE(laser->getTexture(), nullptr);
    EXPECT_GT(laser->getContentSize().width, 0);
    EXPECT_EQ(laser->getHitR(), 50);
    EXPECT_EQ(laser->getDamage(), 5);
    EXPECT_FALSE(laser->getFlagAttack());

    // The callers use an enemy unchecked: a lost picture must not turn into a crash.
    PictureEnemy* lost = PictureEnemy::create("no_such_enemy.png");
    ASSERT_NE(lost, nullptr);
    EXPECT_NE(lost->getTexture(), nullptr) << "the engine's placeholder stands in";
    EXPECT_TRUE(h_.logged("no_such_enemy.png"));

    EXPECT_EQ(PictureEnemy::create(""), nullptr);
    EXPECT_TRUE(h_.logged("EnemySprite: no image name given"));
}

TEST_F(EnemyBase, RegisteredHazardsWaitInTheRunStatusAndStartWhenTheyJoinTheLayer) {
    GameStatus* status = GameManager::getInstance().getGameStatus();
    status->startGame();
    EnemySprite* ball = EnemySprite::create();
    ball->setPosition(500, 300);
    ball->setTag(ObjectKind::kBody);
    ball->setHitR(40);
    ball->setDamage(3);
    // Stays at -1 if the callback never runs, which no frame number can be mistaken for.
    int armedAtFrame = -1;
    int frame = 0;
    ball->runAction(
        engine::Sequence::create(engine::MoveBy::create(0.5f, Vec2(-100, 0)),
                                 engine::CallFunc::create([ball, &armedAtFrame, &frame] {
                                     ball->setTag(ObjectKind::kProjectile);
                                     armedAtFrame = frame;
                                 })));
    EnemySprite::registerHazard(ball);
    // The null must not enter the list, whose size is checked to be 1 below.
    EnemySprite::registerHazard(nullptr);
    EXPECT_TRUE(h_.logged("registerHazard: null node ignored"));

    // Actions advance only for nodes in the running scene, so after ten frames the hazard has
    // neither moved nor changed its tag.
    h_.step(10);  // the pool drains: only the registry keeps the hazard alive
    ASSERT_EQ(status->getAddGameObjectList().size(), 1u);
    EXPECT_EQ(status->getAddGameObjectList().at(0), ball);
    EXPECT_EQ(ball->getPosition(), Vec2(500, 300)) << "its program waits for the layer";
    EXPECT_EQ(ball->getTag(), ObjectKind::kBody);

    // What the stage does at the end of its frame.
    for (engine::Node* node : status->getAddGameObjectList()) objectLayer_->addChild(node);
    // Clear only after the nodes have joined the layer: until then the list holds the only
    // reference, and emptying it first would destroy them.
    status->clearGameObjectList();
    // Uses the outer frame variable, because the callback captured it by reference to note when it
    // ran. At 60 steps a second the 0.5 s move takes 30 steps, and arming is expected in step 31,
    // well within the 40.
    for (frame = 1; frame <= 40; ++frame) h_.step(1);
    EXPECT_EQ(ball->getParent(), objectLayer_);
    EXPECT_NEAR(ball->getPositionX(), 400, 1e-3);
    EXPECT_EQ(ball->getTag(), ObjectKind::kProjectile);
    EXPECT_EQ(armedAtFrame, 31) << "armed in the step whose time passes 0.5 s";
}

// Uses no fixture, so nothing loads the game data and there is no run status to register with. The
// call must log and return, leaving the ball unregistered.
TEST(EnemyBaseWithoutData, RegisteringBeforeTheGameDataIsLoadedIsRefused) {
    Harness h;
    EnemySprite* ball = EnemySprite::create();
    EnemySprite::registerHazard(ball);
    EXPECT_TRUE(h.logged("registerHazard: no run status"));
    h.step(1);
}

}  // namespace
