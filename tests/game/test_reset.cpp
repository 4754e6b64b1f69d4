// Many runs in one process: the reset every harness makes (engine::resetAll)
// also brings the game's singletons, shared names, test seams and the ad
// stand-ins back to a fresh process's state, so a run plays the same whatever
// ran before it.
#include "NendInterstitialModule.h"
#include "NendModule.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "app/SoundUtil.h"
#include "app/create_func.h"
#include "sidegames/SC_Alice.h"
#include "sidegames/SC_Max.h"
#include "stage/Player.h"
#include "stage/RunStateHash.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/base/RefPtr.h>
#include <engine/core/Director.h>
#include <engine/platform/UserDefault.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using engine::testing::Harness;

namespace {

// Call GameManager::load() first: until then getGameStatus() is null.
void setRunManta(const std::string& id) {
    RefManta* manta = create_func<RefManta>::create();
    manta->setMantaId(id);
    GameManager::getInstance().getGameStatus()->setRefManta(manta);
}

// A stage flown by nobody for `seconds` with the shipped script; its hash at the end.
std::uint64_t hashOfAFlight(const std::string& mantaId, float seconds) {
    // Each call has a harness of its own, so every flight begins with the reset under test.
    Harness h;
    GameManager& gm = GameManager::getInstance();
    gm.load();
    RefManta* manta = nullptr;
    for (RefManta* m : gm.getMantaList())
        if (m->getMantaId() == mantaId) manta = m;
    // A fatal gtest assertion returns without a value and so fits only void functions, hence the
    // EXPECT form here.
    EXPECT_NE(manta, nullptr) << mantaId;
    // The manta is set before the scene is made, because creation code such as Player::create
    // takes its names from the run's manta.
    gm.getGameStatus()->setRefManta(manta);
    engine::Director::getInstance()->runWithScene(SC_Main::createScene(""));
    h.advance(seconds);
    // Without any draws, equal hashes would say nothing about the generator being reset.
    EXPECT_GT(engine::Random::drawCount(), 0u) << "the flight should draw from the generator";
    // The hash is computed before the local harness is destroyed, so it sees the stage as the
    // flight left it.
    return RunStateHash::current();
}

}  // namespace

TEST(GameReset, SingletonsAreMadeAnewWithTheirDefaults) {
    {
        Harness h;
        GameManager& gm = GameManager::getInstance();
        gm.load();
        gm.setControlType(1);
        // The values set in this scope differ from the defaults expected in the next, so anything
        // left over would show.
        SoundUtil::getInstance().setBgmVolume(1.0f);
        SoundUtil::getInstance().setCurrentSeId(5);
        ASSERT_FALSE(gm.getMantaList().empty());
    }
    // Declared outside the scopes to carry the count from the second harness to the third. If
    // load() added to an old list, a count of 3 would come back as 6.
    std::size_t mantas = 0;
    {
        Harness h;
        GameManager& gm = GameManager::getInstance();
        EXPECT_EQ(gm.getGameStatus(), nullptr) << "nothing loaded yet";
        EXPECT_TRUE(gm.getMantaList().empty());
        EXPECT_EQ(gm.getControlType(), 0);
        EXPECT_EQ(SoundUtil::getInstance().getBgmVolume(), 0.0f);
        EXPECT_EQ(SoundUtil::getInstance().getCurrentSeId(), 0);
        gm.load();
        mantas = gm.getMantaList().size();
    }
    Harness h;
    GameManager::getInstance().load();
    EXPECT_EQ(GameManager::getInstance().getMantaList().size(), mantas)
        << "a load in a fresh state does not add to the old list";
}

// The names are static members shared by all players. Creating one for "mantax" changes them, and
// they would keep those values after the player is gone.
TEST(GameReset, PlayerAnimationNamesGoBackToTheirFirstValues) {
    {
        Harness h;
        GameManager::getInstance().load();
        setRunManta("mantax");
        engine::RefPtr<Player> player = Player::create();
        // Fatal checks that the names really moved; otherwise finding the first values below would
        // prove nothing.
        ASSERT_EQ(Player::FrameWuzoFly, "wuzo_fly_x");
        ASSERT_EQ(Player::FrameMantaFly, "mantax_fly");
    }
    Harness h;
    // No player has been created under this harness. The wuzo names start out empty, while the
    // manta names start with those of the plain manta.
    EXPECT_EQ(Player::FrameWuzoFly, "");
    EXPECT_EQ(Player::FrameWuzoRun, "");
    EXPECT_EQ(Player::FrameWuzoDown, "");
    EXPECT_EQ(Player::FrameMantaFly, "manta_fly");
    EXPECT_EQ(Player::FrameMantaDown, "manta_down");
    EXPECT_EQ(Player::FrameSeaSpeed, "sea_speed");
}

TEST(GameReset, TestSeamsGoBackToTheGamesClockAndTheEnginesGenerator) {
    int seamCalls = 0;
    // The seams are installed before the harness exists, so constructing it has to remove them.
    // They capture a local by reference and must not remain in place after this test.
    SC_Alice::setRandom([&seamCalls] { return ++seamCalls; });
    SC_Max::setRandom([&seamCalls] { return ++seamCalls; });
    SC_Max::setClock([&seamCalls] { return ++seamCalls; });

    Harness h;
    GameManager::getInstance().load();
    // A visit on record, so the fortune teller asks the clock which script to read.
    engine::UserDefault::getInstance().setIntegerForKey("maxTime", 1);
    engine::Director::getInstance()->runWithScene(SC_Max::createScene());
    h.step(1);
    auto* max = h.screen<SC_Max>();
    ASSERT_NE(max, nullptr);
    RefStory* deal = create_func<RefStory>::create();
    deal->setEventId("sendCard");
    engine::Vector<RefStory*> script;
    script.pushBack(deal);
    // Replaces the scene's script with a single entry, then points the index at it, so that the
    // next step() runs "sendCard" and nothing else.
    max->setStoryList(script);
    max->setIdxStory(0);
    max->step();  // deals: a draw

    engine::Director::getInstance()->replaceScene(SC_Alice::createScene());
    h.step(1);
    auto* alice = h.screen<SC_Alice>();
    ASSERT_NE(alice, nullptr);
    alice->startGame();  // a draw

    // The two checks belong together: zero seam calls alone would also pass if nothing had been
    // drawn. The deal and the game start account for at least two draws from the engine's
    // generator.
    EXPECT_EQ(seamCalls, 0);
    EXPECT_GE(engine::Random::drawCount(), 2u);
}

TEST(GameReset, TheAdStandInsForgetTheirBannersAndInterstitials) {
    {
        Harness h;
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        NendModule::createNADViewBottom("key", "1", true);
        // With a delay of -1 the request stays pending, which leaves a loading state for the reset
        // to clear.
        NendInterstitialModule::setLoadDelay(-1);
        NendInterstitialModule::createNADInterstitial("key", "2");
        ASSERT_EQ(NendModule::bannerSpots().size(), 1u);
        ASSERT_TRUE(NendInterstitialModule::isLoading());
    }
    Harness h;
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    EXPECT_TRUE(NendModule::bannerSpots().empty());
    EXPECT_FALSE(NendInterstitialModule::isLoading());
    EXPECT_FALSE(NendInterstitialModule::isLoaded());
    // The load delay is back to its default: a request loads on its own again.
    NendInterstitialModule::createNADInterstitial("key", "2");
    EXPECT_TRUE(h.stepUntil([] { return NendInterstitialModule::isLoaded(); }, 1.0f));
}

TEST(GameReset, TheSameFlightTwiceInOneProcessHashesTheSame) {
    // All three flights last equally long, since the hash is taken at the end and flights of
    // different lengths would not be comparable.
    const std::uint64_t first = hashOfAFlight("manta", 12.0f);
    // Another run in between, which leaves its own manta, sheets and draws behind.
    const std::uint64_t other = hashOfAFlight("mantax", 12.0f);
    const std::uint64_t again = hashOfAFlight("manta", 12.0f);
    EXPECT_EQ(RunStateHash::hex(again), RunStateHash::hex(first));
    // Shows that the hash does react to the manta flown, so the equality above is more than a
    // constant matching itself.
    EXPECT_NE(RunStateHash::hex(other), RunStateHash::hex(first));
}
