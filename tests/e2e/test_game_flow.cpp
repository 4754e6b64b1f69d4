// Whole flows of the game, driven only through taps and time as a player would:
// a first launch through the opening to a lost run and a retry, a cleared run to
// the ending and back to the title, and a second launch that skips the opening.
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "enemies/EnemySprite.h"
#include "screens/SC_Bellory.h"
#include "screens/SC_Result.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Splash.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"
#include "stage/SC_Dash.h"
#include "stage/SC_Main.h"

#include <engine/core/Director.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>
#include <engine/ui/ListView.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using engine::testing::Harness;
using engine::testing::HarnessOptions;

// Taps "btnNext" a page at a time until the story has left.
void readStory(Harness& h) {
    for (int page = 0; page < 30 && h.screen<SC_Story>(); ++page) {
        h.advance(0.7f);  // the page's fade-in
        h.tap("btnNext");
        h.step(1);
    }
}

// From the selection: the first (basic) manta, the button controls, the take-off.
void takeOffWithTheBasicManta(Harness& h) {
    h.advance(1.5f);  // the list's items slide in
    auto* list = dynamic_cast<engine::ui::ListView*>(h.find("listView"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->getItems().size(), 0u);
    ASSERT_TRUE(h.tap(list->getItem(0)));
    h.step(1);
    ASSERT_TRUE(h.tap("btnButton")) << "the control dialog of an unlocked manta";
    ASSERT_TRUE(h.waitForScreen<SC_Dash>(1));
    ASSERT_TRUE(h.waitForScreen<SC_Main>(5)) << "the take-off hands over to the stage";
}

// As an enemy does: a beam on the player's band, registered with the run.
void fireABeamAtThePlayer() {
    EnemySprite* beam = EnemySprite::create();
    beam->setTag(ObjectKind::kBand);
    beam->setPosition(320, SC_Main::kPlayerY);
    beam->setHitR(100);
    beam->setDamage(50);
    GameManager::getInstance().getGameStatus()->addGameObjectList(beam);
}

}  // namespace

TEST(GameFlow, FirstLaunchReadsTheOpeningPlaysLosesAndRetries) {
    Harness h;
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    EXPECT_NE(h.screen<SC_Splash>(), nullptr);
    ASSERT_TRUE(h.waitForScreen<SC_Bellory>(1));
    ASSERT_TRUE(h.waitForScreen<SC_Story>(2)) << "a first launch opens with the story";

    readStory(h);
    ASSERT_NE(h.screen<SC_Title>(), nullptr) << "the opening ends on the title";
    h.advance(0.7f);  // the start button grows in
    ASSERT_TRUE(h.tap("btnStart"));
    ASSERT_TRUE(h.waitForScreen<SC_SelectManta>(3));

    takeOffWithTheBasicManta(h);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    RefManta* manta = GameManager::getInstance().getGameStatus()->getRefManta();
    h.advance(2);
    fireABeamAtThePlayer();
    ASSERT_TRUE(h.waitForScreen<SC_Result>(30)) << "power runs out under the beam";

    h.advance(4);  // the result's entrance and count-up
    ASSERT_TRUE(h.tap("btnRetry"));
    h.step(1);
    EXPECT_NE(h.screen<SC_Main>(), nullptr) << "retry goes straight back to the stage";
    EXPECT_EQ(GameManager::getInstance().getGameStatus()->getRefManta(), manta);
}

TEST(GameFlow, AClearedRunEndsWithTheStoryThenTheClearResultThenTheTitle) {
    HarnessOptions options;
    options.searchPaths = {std::string(BELLORY_TEST_FIXTURES) + "/e2e"};  // a three-line stage
    Harness h(options);
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    GameManager::getInstance().setAppFirst(false);
    ASSERT_TRUE(h.waitForScreen<SC_Title>(3));
    h.advance(0.7f);
    ASSERT_TRUE(h.tap("btnStart"));
    ASSERT_TRUE(h.waitForScreen<SC_SelectManta>(3));
    takeOffWithTheBasicManta(h);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    ASSERT_TRUE(h.waitForScreen<SC_Story>(15)) << "the ending line leads to the ending story";
    readStory(h);
    ASSERT_NE(h.screen<SC_Result>(), nullptr) << "the ending story ends on the clear result";
    h.advance(4);
    ASSERT_TRUE(h.tap("btnTitle"));
    h.step(1);
    EXPECT_NE(h.screen<SC_Title>(), nullptr);
}

TEST(GameFlow, OnceTheTitleWasReachedTheNextLaunchGoesFromTheIntroToTheTitle) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("bellory-e2e-" + std::to_string(::getpid()));
    HarnessOptions options;
    options.dataDir = data.string();
    {
        Harness h(options);
        AppDelegate app;
        ASSERT_TRUE(h.launch(app));
        ASSERT_TRUE(h.waitForScreen<SC_Story>(3));
        readStory(h);
        ASSERT_NE(h.screen<SC_Title>(), nullptr);
    }
    {
        Harness h(options);
        AppDelegate app;
        ASSERT_TRUE(h.launch(app));
        ASSERT_TRUE(h.waitForScreen<SC_Bellory>(1));
        ASSERT_TRUE(h.waitForScreen<SC_Title>(2)) << "no opening story on a later launch";
    }
    std::filesystem::remove_all(data);
}
