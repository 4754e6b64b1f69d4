// The two side games as a player reaches them: from the selection (once enough
// runs have been played), through a whole game, and back to the selection.
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Title.h"
#include "sidegames/SC_Alice.h"
#include "sidegames/SC_Max.h"

#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

namespace {

using engine::testing::Harness;

// Launches a returning player with `plays` results behind them, on the selection.
void toTheSelection(Harness& h, AppDelegate& app, int plays) {
    ASSERT_TRUE(h.launch(app));
    GameManager& gm = GameManager::getInstance();
    gm.setAppFirst(false);
    for (int i = 0; i < plays; ++i) gm.savePlayCnt();
    ASSERT_TRUE(h.waitForScreen<SC_Title>(3));
    h.advance(0.7f);
    ASSERT_TRUE(h.tap("btnStart"));
    ASSERT_TRUE(h.waitForScreen<SC_SelectManta>(3));
    h.advance(1.0f);
}

}  // namespace

TEST(SideGames, AliceIsPlayedToItsResultAndLeftForTheSelection) {
    Harness h;
    AppDelegate app;
    toTheSelection(h, app, 5);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(h.tap("btnAlice"));
    ASSERT_TRUE(h.waitForScreen<SC_Alice>(1));
    h.step(1);
    ASSERT_TRUE(h.tap("btnOk")) << "the explanation starts the game";
    // Nobody taps: the time runs out and the result panel offers the way out.
    bool left = false;
    for (int i = 0; i < 60 * 20 && !left; ++i) {
        h.step(1);
        if (engine::Node* exit = h.find("btnExit"); exit && exit->isVisible() && i % 30 == 0) {
            h.tap(exit);
            h.step(1);
            left = h.screen<SC_SelectManta>() != nullptr;
        }
    }
    EXPECT_TRUE(left) << "the Alice game ends and its exit returns to the selection";
}

TEST(SideGames, MaxIsVisitedAndLeftForTheSelection) {
    Harness h;
    AppDelegate app;
    toTheSelection(h, app, 3);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(h.tap("btnMax"));
    ASSERT_TRUE(h.waitForScreen<SC_Max>(1));
    const int purse = GameManager::getInstance().getAllOkiami();
    // Read Max's lines page by page; the deal, the card and the fortune come in turn,
    // a present message is closed, and once the fortune is told the exit appears.
    bool left = false;
    for (int page = 0; page < 80 && !left; ++page) {
        h.advance(0.8f);
        if (engine::Node* close = h.find("btnClose"); close && close->isVisible()) {
            h.tap(close);
            h.step(1);
        }
        if (engine::Node* exit = h.find("btnExit"); exit && exit->isVisible()) {
            h.tap(exit);
            h.step(1);
            left = h.screen<SC_SelectManta>() != nullptr;
        } else if (engine::Node* next = h.find("btnNext"); next && next->isVisible()) {
            h.tap(next);
            h.step(1);
        }
    }
    EXPECT_TRUE(left) << "the fortune is told and the exit returns to the selection";
    EXPECT_GT(GameManager::getInstance().getAllOkiami(), purse) << "every card pays a present";
    EXPECT_GT(GameManager::getInstance().loadMaxTime(), 0) << "Max rests for an hour";
}
