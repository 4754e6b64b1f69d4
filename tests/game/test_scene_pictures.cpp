// The pictures each screen has decoded ahead are ones it opens with: a list naming a
// picture the screen no longer shows (or no longer ships) would decode it for nothing.
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "app/ScenePictures.h"
#include "screens/SC_Result.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"
#include "stage/SC_Dash.h"
#include "stage/SC_Main.h"

#include <engine/core/Director.h>
#include <engine/scene/Scene.h>
#include <engine/scene/TextureCache.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::testing::Harness;

// The case's pictures the cache has held at any look: a screen may let one go again
// (the result's layout header, swapped for the clear one) once the last screen's sweep runs.
struct Watch {
    const std::vector<std::string>* names = nullptr;
    std::set<std::string> seen;
    void look() {
        for (const std::string& name : *names) {
            const engine::Texture2D* texture =
                engine::TextureCache::getInstance().getTextureForKey(name);
            if (texture && !texture->isPlaceholder()) seen.insert(name);
        }
    }
};
Watch watch;

void show(Harness& h, engine::Scene* scene) {
    watch.look();  // the screen's init has run
    engine::Director::getInstance()->replaceScene(scene);
    h.step(1);
    watch.look();
}

void chooseBasicManta() {
    for (RefManta* manta : GameManager::getInstance().getMantaList())
        if (manta->getMantaId() == "manta")
            GameManager::getInstance().getGameStatus()->setRefManta(manta);
}

struct Case {
    const char* screen;
    const std::vector<std::string>& (*pictures)();
    std::function<void(Harness&)> open;
};

TEST(ScenePictures, EachListNamesPicturesItsScreenOpensWith) {
    const Case cases[] = {
        {"the opening story", openingStoryPictures,
         [](Harness& h) { show(h, SC_Story::createScene(SC_Story::kModeOpening)); }},
        {"the title", titlePictures, [](Harness& h) { show(h, SC_Title::createScene()); }},
        {"the manta selection", selectionPictures,
         [](Harness& h) { show(h, SC_SelectManta::createScene()); }},
        {"the control dialog", controlDialogPictures,
         [](Harness& h) {
             show(h, SC_SelectManta::createScene());
             auto* layer = h.screen<SC_SelectManta>();
             ASSERT_NE(layer, nullptr);
             for (RefManta* manta : GameManager::getInstance().getMantaList())
                 if (manta->getMantaId() == "manta") layer->showControlDialog(manta);
             h.step(1);
         }},
        {"the take-off", takeOffPictures,
         [](Harness& h) {
             chooseBasicManta();
             show(h, SC_Dash::createScene(""));
         }},
        {"the stage as it opens", stageStartPictures,
         [](Harness& h) {
             chooseBasicManta();
             show(h, SC_Main::createScene(""));
         }},
        {"the result", resultPictures,
         [](Harness& h) {
             chooseBasicManta();
             GameManager::getInstance().getGameStatus()->setOkiami(5);
             show(h, SC_Result::createScene(SC_Result::kGameClear));
             h.advance(1.2f);  // the panel and its stamp have come in
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Harness h;
        AppDelegate app;
        ASSERT_TRUE(h.launch(app));
        engine::TextureCache::getInstance().removeAllTextures();
        watch = Watch{&c.pictures(), {}};
        c.open(h);
        watch.look();
        ASSERT_FALSE(c.pictures().empty());
        for (const std::string& name : c.pictures()) EXPECT_EQ(watch.seen.count(name), 1u) << name;
    }
}

}  // namespace
