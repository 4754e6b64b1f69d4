// Run status: power clamping (with and without a manta), the reset at the
// start of a run, and the registry that keeps nodes alive until the stage
// takes them.
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"

#include <engine/scene/Node.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <new>

namespace {

using engine::testing::Harness;

// Counts the spy nodes alive, so a test can tell whether the registry holds them.
class SpyNode : public engine::Node {
public:
    static inline int alive = 0;
    static SpyNode* create() {
        auto* node = new (std::nothrow) SpyNode();
        return engine::finishCreate(node, node && node->init());
    }
    ~SpyNode() override { --alive; }

private:
    SpyNode() { ++alive; }
};

RefManta* mantaWithPowerMax(int powerMax) {
    RefManta* manta = create_func<RefManta>::create();
    manta->setMantaId("manta");
    manta->setPowerMax(powerMax);
    return manta;
}

TEST(RunStatus, AddPowerStaysWithinZeroAndThePowerMax) {
    struct Case {
        int powerMax;  // < 0: no manta set
        float start;
        int n;
        float expected;
    };
    const Case cases[] = {
        {100, 50, 1000, 100},   {100, 50, -1000, 0}, {100, 50, 20, 70},
        {1000, 900, 250, 1000}, {1000, 10, -3, 7},   {80, 100, 0, 80},
        {-1, 50, 1000, 100},    {-1, 50, -1000, 0},  {-1, 40, 25, 65},
    };
    Harness h;
    GameStatus* status = create_func<GameStatus>::create();
    for (const Case& c : cases) {
        status->setRefManta(c.powerMax < 0 ? nullptr : mantaWithPowerMax(c.powerMax));
        status->setPower(c.start);
        status->addPower(c.n);
        EXPECT_FLOAT_EQ(status->getPower(), c.expected)
            << "powerMax " << c.powerMax << ", " << c.start << " + " << c.n;
    }
    EXPECT_TRUE(h.logged("addPower(1000) with no manta set"));
    h.step(1);  // drains the autorelease pool: the records go before the harness
}

TEST(RunStatus, StartGameResetsTheRunToPower100AndKeepsMantaAndScreenshot) {
    Harness h;
    GameManager::getInstance().load();
    GameStatus* status = GameManager::getInstance().getGameStatus();
    ASSERT_NE(status, nullptr);
    RefManta* manta = mantaWithPowerMax(1000);
    status->setRefManta(manta);
    status->setScPath("/data/shot.jpg");
    status->setDistance(5);
    status->setPower(3);
    status->addSpeed(12);
    status->setBuoyancy(-4);
    status->addAcc(0.5f);
    status->setHeight(1800);
    status->addOkiami(33);
    status->addGameObjectList(engine::Node::create());

    status->startGame();
    EXPECT_EQ(status->getDistance(), 0);
    EXPECT_FLOAT_EQ(status->getPower(), 100.0f) << "100 whatever the manta's powerMax";
    EXPECT_FLOAT_EQ(status->getSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(status->getBuoyancy(), 0.0f);
    EXPECT_FLOAT_EQ(status->getAcc(), 0.0f);
    EXPECT_FLOAT_EQ(status->getHeight(), 0.0f);
    EXPECT_EQ(status->getOkiami(), 0);
    EXPECT_TRUE(status->getAddGameObjectList().empty());
    EXPECT_EQ(status->getRefManta(), manta);
    EXPECT_EQ(status->getScPath(), "/data/shot.jpg");
    status->setRefManta(nullptr);
    h.step(1);
}

TEST(RunStatus, RegisteredNodesLiveInOrderUntilTheRegistryIsCleared) {
    Harness h;
    GameStatus* status = create_func<GameStatus>::create();
    status->retain();
    SpyNode* first = SpyNode::create();
    SpyNode* second = SpyNode::create();
    status->addGameObjectList(first);
    status->addGameObjectList(second);
    status->addGameObjectList(nullptr);

    h.step(2);  // the frames' autorelease pools have let go of their references
    ASSERT_EQ(SpyNode::alive, 2);
    ASSERT_EQ(status->getAddGameObjectList().size(), 2u);
    EXPECT_EQ(status->getAddGameObjectList().at(0), first);
    EXPECT_EQ(status->getAddGameObjectList().at(1), second);

    status->clearGameObjectList();
    EXPECT_EQ(SpyNode::alive, 0);

    // A node the stage also added to its layer outlives the registry's reference.
    engine::Node* layer = engine::Node::create();
    layer->retain();
    SpyNode* kept = SpyNode::create();
    status->addGameObjectList(kept);
    h.step(1);
    layer->addChild(kept);
    status->clearGameObjectList();
    EXPECT_EQ(SpyNode::alive, 1);
    layer->release();
    EXPECT_EQ(SpyNode::alive, 0);
    status->release();
}

}  // namespace
