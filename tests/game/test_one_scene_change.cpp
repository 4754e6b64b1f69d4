// Two releases in one frame (two fingers, a quick double click) of a button that
// leaves its screen ask for one scene, built once: the second release must not
// build a second one. The ending's last page would otherwise credit the play
// count and the krill purse twice through the second result screen.
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "app/RefStory.h"
#include "screens/SC_Result.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Story.h"
#include "sidegames/SC_Alice.h"
#include "sidegames/SC_Max.h"

#include <engine/core/Director.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Button.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using engine::testing::Harness;

engine::Director* director() { return engine::Director::getInstance(); }

void show(Harness& h, engine::Scene* scene) {
    director()->replaceScene(scene);
    h.step(1);
}

RefManta* mantaWithId(const std::string& id) {
    for (RefManta* manta : GameManager::getInstance().getMantaList())
        if (manta->getMantaId() == id) return manta;
    return nullptr;
}

// A story of the mode on its last page.
void storyOnItsLastPage(Harness& h, int mode) {
    if (mode == SC_Story::kModeOpening) {
        engine::Vector<RefStory*> lines;
        lines.pushBack(create_func<RefStory>::create());
        GameManager::getInstance().setOpeningList(lines);
    } else {
        GameManager::getInstance().getGameStatus()->setRefManta(mantaWithId("manta"));
    }
    show(h, SC_Story::createScene(mode));
    auto* story = h.screen<SC_Story>();
    ASSERT_NE(story, nullptr);
    while (story->getIdxStory() < static_cast<int>(story->getStoryList().size())) {
        ASSERT_TRUE(h.tap("btnNext"));
        h.step(1);
        ASSERT_EQ(h.screen<SC_Story>(), story) << "left before its last page";
    }
}

// A result screen of the type after a short run, its panel grown in.
void result(Harness& h, int type) {
    GameManager::getInstance().getGameStatus()->setRefManta(mantaWithId("manta"));
    GameManager::getInstance().getGameStatus()->setOkiami(5);
    show(h, SC_Result::createScene(type));
    h.advance(1.2f);
}

// The Alice game over, its result panel grown in (0.8 s + 0.3 s).
void aliceResult(Harness& h) {
    show(h, SC_Alice::createScene());
    ASSERT_TRUE(h.tap("btnOk"));  // the explanation
    h.step(1);
    auto* alice = h.screen<SC_Alice>();
    ASSERT_NE(alice, nullptr);
    alice->setTime(0);
    alice->gameOver();
    ASSERT_TRUE(h.stepUntil([&] { return h.find("btnRetry") != nullptr; }, 2.0f));
    h.advance(1.2f);
}

struct Case {
    const char* name;
    // Brings up the screen, ready for the release.
    std::function<void(Harness&)> open;
    // One release of the button (or key) that leaves.
    std::function<void(Harness&)> release;
};

std::function<void(Harness&)> tap(const char* path) {
    return [path](Harness& h) { ASSERT_TRUE(h.tap(path)); };
}

void selection(Harness& h) {
    // Enough results behind for both side-game buttons to show.
    for (int i = 0; i <= SC_SelectManta::kAliceMinPlays; ++i)
        GameManager::getInstance().savePlayCnt();
    show(h, SC_SelectManta::createScene());
    h.advance(1.5f);  // the list has slid in
}

void controlDialog(Harness& h) {
    selection(h);
    auto* layer = h.screen<SC_SelectManta>();
    ASSERT_NE(layer, nullptr);
    layer->showControlDialog(mantaWithId("manta"));
    h.step(1);
}

TEST(OneSceneChange, TwoReleasesInOneFrameAskForOneScene) {
    const Case cases[] = {
        {"the opening's last page",
         [](Harness& h) { storyOnItsLastPage(h, SC_Story::kModeOpening); }, tap("btnNext")},
        {"the ending's last page", [](Harness& h) { storyOnItsLastPage(h, SC_Story::kModeEnding); },
         tap("btnNext")},
        {"Max's exit button",
         [](Harness& h) {
             show(h, SC_Max::createScene());
             // As the present shows it.
             ASSERT_NE(h.find("btnExit"), nullptr);
             h.find("btnExit")->setVisible(true);
         },
         tap("btnExit")},
        {"the selection's story button", selection, tap("btnStory")},
        {"the selection's Max button", selection, tap("btnMax")},
        {"the selection's Alice button", selection, tap("btnAlice")},
        {"the selection's back key", selection,
         [](Harness& h) { h.keyRelease(engine::KeyCode::Back); }},
        {"the control dialog's buttons choice", controlDialog, tap("btnButton")},
        {"the control dialog's slider choice", controlDialog, tap("btnSlider")},
        {"the result's retry", [](Harness& h) { result(h, SC_Result::kGameOver); },
         tap("btnRetry")},
        {"the result's title button", [](Harness& h) { result(h, SC_Result::kGameClear); },
         tap("btnTitle")},
        {"the Alice result's exit", aliceResult, tap("btnExit")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        AppDelegate app;
        ASSERT_TRUE(h.launch(app));
        h.step(1);
        ASSERT_NO_FATAL_FAILURE(c.open(h));
        engine::Scene* before = h.runningScene();
        ASSERT_EQ(director()->getNextScene(), nullptr);

        ASSERT_NO_FATAL_FAILURE(c.release(h));
        engine::Scene* asked = director()->getNextScene();
        ASSERT_NE(asked, nullptr) << "the first release does not leave";
        ASSERT_NO_FATAL_FAILURE(c.release(h));
        EXPECT_EQ(director()->getNextScene(), asked) << "the second release asked again";

        h.step(1);
        EXPECT_NE(h.runningScene(), before);
        EXPECT_EQ(h.runningScene(), asked);
    }
}

TEST(OneSceneChange, TheEndingsLastPageCreditsTheResultOnceForTwoReleasesInOneFrame) {
    Harness h;
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    h.step(1);
    GameManager& manager = GameManager::getInstance();
    ASSERT_NO_FATAL_FAILURE(storyOnItsLastPage(h, SC_Story::kModeEnding));
    manager.getGameStatus()->setOkiami(120);
    const int plays = manager.loadPlayCnt();
    const int purse = manager.getAllOkiami();

    ASSERT_TRUE(h.tap("btnNext"));
    ASSERT_TRUE(h.tap("btnNext"));
    h.step(1);
    ASSERT_NE(h.screen<SC_Result>(), nullptr);
    h.advance(1.0f);
    EXPECT_EQ(manager.loadPlayCnt(), plays + 1);
    EXPECT_EQ(manager.getAllOkiami(), purse + 120);
}

}  // namespace
