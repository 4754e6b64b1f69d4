// Stage scene: what the build makes for each kind of manta, the two control
// types (slider values, button zones before and after the run ended), skip
// and pause.
#include "StageFixture.h"
#include "app/ScenePictures.h"
#include "stage/BackGroundSprite.h"
#include "stage/LayerManager.h"
#include "stage/Player.h"

#include <engine/core/Director.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/platform/FileUtils.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Scene.h>
#include <engine/scene/SpriteBatch.h>
#include <engine/scene/TextureCache.h>
#include <engine/ui/Button.h>
#include <engine/ui/Slider.h>
#include <engine/ui/Text.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using stage_test::Line;

// Picture names of the layer stack's strips, back to front ("" for picture-less).
std::vector<std::string> layerPictures(SC_Main* stage) {
    // Keeps one entry per child, even for a strip without a picture, so the size of the result
    // equals the number of layers. The file name is cut after the last slash, so "a/bg_fuji.png"
    // gives "bg_fuji.png". Without a slash the search returns npos, npos + 1 wraps to 0 and the
    // whole name is kept.
    std::vector<std::string> out;
    for (engine::Node* child : stage->getBgBase()->getChildren()) {
        auto* strip = dynamic_cast<BackGroundSprite*>(child);
        std::string name;
        if (strip && strip->getBg1() && strip->getBg1()->getTexture()) {
            name = strip->getBg1()->getTexture()->getPath();
            name = name.substr(name.find_last_of('/') + 1);
        }
        out.push_back(name);
    }
    return out;
}

// Adds nothing to the shared fixture. It only gives these tests a suite name of their own.
class StageScene : public stage_test::StageFixture {};

// One row of expectations for a manta: whether the Fuji strip is there, how the path of the krill
// picture ends, and the text of the script's first line.
struct MantaCase {
    const char* mantaId;
    bool fuji;
    const char* krill;
    const char* firstText;
};

// WithParamInterface adds parameters to a fixture that already has a base class of its own.
class StageMantas : public stage_test::StageFixture,
                    public ::testing::WithParamInterface<MantaCase> {};

TEST_P(StageMantas, EachMantaGetsItsLayersKrillAndScript) {
    const MantaCase& c = GetParam();
    // The second list is the Christmas script. The two differ in their text, so the first line on
    // screen tells which one the stage took.
    useScript({{"", 10, "plain script"}}, {{"", 10, "xmas script"}});
    SC_Main* stage = start(c.mantaId);
    ASSERT_NE(stage, nullptr);
    h_.step(1);
    const std::vector<std::string> pictures = layerPictures(stage);
    // The Fuji strip is one extra layer on top of the usual 13.
    EXPECT_EQ(pictures.size(), c.fuji ? 14u : 13u);
    const bool hasFuji =
        std::find(pictures.begin(), pictures.end(), "bg_fuji.png") != pictures.end();
    EXPECT_EQ(hasFuji, c.fuji);
    // The ending is enough to tell the two krill pictures apart, because "okiami_x.png" does not
    // end with "okiami.png".
    EXPECT_TRUE(stage->getBatchOkiami()->getTexture()->getPath().ends_with(c.krill))
        << stage->getBatchOkiami()->getTexture()->getPath();
    EXPECT_EQ(stage->getLbEg()->getString(), c.firstText);
    EXPECT_FLOAT_EQ(status()->getPower(),
                    static_cast<float>(stage->getMantaSelect()->getPowerMax()));
}

// The middle case has the other krill but the plain script, which shows that the two choices are
// independent. The ids become part of the test names, so they must consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Mantas, StageMantas,
    ::testing::Values(MantaCase{"manta", false, "okiami.png", "plain script"},
                      MantaCase{"mantany", true, "okiami_x.png", "plain script"},
                      MantaCase{"mantax", false, "okiami_x.png", "xmas script"}),
    [](const auto& info) { return std::string(info.param.mantaId); });

TEST_F(StageScene, BuildPlacesPlayerHeaderStatusAndPowerBar) {
    useScript({{"", 10, "x"}});
    SC_Main* stage = start("manta");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->getPlayer()->getPosition(), engine::Vec2(90, 480));
    EXPECT_FLOAT_EQ(stage->getPlayer()->getScale(), 0.4f);
    EXPECT_EQ(stage->getPlayer()->getParent(), stage->getLayer(SC_Main::kLayerPlayer));
    // Read right after the start, before the opening animation: the header has yet to grow from
    // scale 0, and the status bar sits at 915.
    EXPECT_FLOAT_EQ(stage->getSpHeader()->getScale(), 0);
    EXPECT_FLOAT_EQ(stage->getSpStatus()->getPositionY(), 765 + 150);
    EXPECT_FLOAT_EQ(stage->getSpPower()->getTextureRect().size.width, 250);
    EXPECT_FLOAT_EQ(stage->getSpPower()->getTextureRect().size.height, 18);
    EXPECT_EQ(stage->getFase(), FASE_CALM);
    // The texts run in the game font.
    EXPECT_EQ(stage->getLbEg()->getFontName(), GameManager::kFontFile);
}

TEST_F(StageScene, SliderSetsAccelerationSpeedChangeAndTilt) {
    struct Case {
        int percent;
        float accY, speedX, tilt;
        bool diving;
    };
    // With d as the percent less 50, the rows follow -d*|d|/800 for the acceleration, d*|d|/10000
    // for the speed change and d for the tilt. At 80, d is 30, which gives -900/800, 0.09 and 30.
    // At 0, d is -50, which gives 3.125, -0.25 and -50. Diving begins above 80, hence the pair 80
    // and 81.
    const Case cases[] = {
        {0, 25.0f / 8, -0.25f, -50, false},    {50, 0, 0, 0, false},
        {80, -900.0f / 800, 0.09f, 30, false}, {81, -961.0f / 800, 0.0961f, 31, true},
        {100, -25.0f / 8, 0.25f, 50, true},
    };
    useScript({{"", 100, "x"}});
    SC_Main* stage = start("manta", 1);
    ASSERT_NE(stage, nullptr);
    h_.advance(0.5f);  // the player's opening level-out (0.3 s) has finished
    auto* slider = dynamic_cast<engine::ui::Slider*>(h_.find("slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->isVisible());
    EXPECT_FALSE(stage->getSpUp()->isVisible());
    EXPECT_FALSE(stage->getSpDown()->isVisible());

    // Through the real widget: a touch at the bar's right end is 100 %.
    const engine::Size size = slider->getContentSize();
    // One unit short of the full width keeps the touch inside the bar and must still count as 100
    // %.
    h_.touchBegin(slider->convertToWorldSpace({size.width - 1, size.height / 2}));
    h_.touchEnd(slider->convertToWorldSpace({size.width - 1, size.height / 2}));
    EXPECT_FLOAT_EQ(stage->getAccY(), -25.0f / 8);
    EXPECT_FLOAT_EQ(stage->getSpeedX(), 0.25f);

    for (const Case& c : cases) {
        // Calls the handler directly, since a touch on the bar could not hit 80 or 81 exactly.
        stage->onSliderPercent(c.percent);
        h_.step(1);  // the player's tilt check
        EXPECT_FLOAT_EQ(stage->getAccY(), c.accY) << c.percent;
        EXPECT_FLOAT_EQ(stage->getSpeedX(), c.speedX) << c.percent;
        EXPECT_FLOAT_EQ(stage->getPlayer()->getTrueForm()->getRotation(), c.tilt) << c.percent;
        EXPECT_FLOAT_EQ(stage->getPlayer()->getManta()->getRotation(), c.tilt) << c.percent;
        EXPECT_EQ(stage->getPlayer()->getFlagDown(), c.diving) << c.percent;
    }
}

TEST_F(StageScene, ButtonZonesActOnlyOnPressesInsideWhileTheRunGoesOn) {
    useScript({{"", 100, "x"}});
    SC_Main* stage = start("manta", 0);
    ASSERT_NE(stage, nullptr);
    h_.step(1);
    engine::Sprite* up = stage->getSpUp();
    engine::Sprite* down = stage->getSpDown();
    EXPECT_TRUE(up->isVisible());
    EXPECT_FALSE(h_.find("slider")->isVisible());
    const engine::Vec2 upCentre =
        up->convertToWorldSpace({up->getContentSize().width / 2, up->getContentSize().height / 2});
    const engine::Vec2 downCentre = down->convertToWorldSpace(
        {down->getContentSize().width / 2, down->getContentSize().height / 2});

    // A press sets the player's state and dims the zone to 100. The release has to undo both.
    h_.touchBegin(upCentre);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kUp);
    EXPECT_EQ(up->getOpacity(), 100);
    h_.touchEnd(upCentre);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kNone);
    EXPECT_EQ(up->getOpacity(), 255);

    h_.touchBegin(downCentre);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kDown);
    EXPECT_EQ(down->getOpacity(), 100);
    h_.touchEnd(downCentre);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kNone);

    // Outside both zones: not claimed, nothing changes.
    engine::EventListenerTouchOneByOne* listener = stage->setCtrlListener(1);
    // Asks the listener itself, because its return value tells whether the touch was claimed. The
    // touches through the harness that follow show the effect on the stage.
    engine::Touch* outside = engine::Touch::create(90, {320, 600});
    EXPECT_FALSE(listener->onTouchBegan(outside, nullptr));
    h_.touchBegin({320, 600});
    h_.touchEnd({320, 600});
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kNone);
    EXPECT_EQ(up->getOpacity(), 255);

    // After the run has ended a press inside is claimed and changes nothing.
    stage->setUpdateFlag(false);
    // The claim depends on the position alone, while the effect depends on the run still going on.
    EXPECT_TRUE(listener->onTouchBegan(engine::Touch::create(91, upCentre), nullptr));
    h_.touchBegin(downCentre);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kNone);
    EXPECT_EQ(down->getOpacity(), 255);
    h_.touchEnd(downCentre);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kNone);
}

TEST_F(StageScene, SkipShortensTheLineHidesTheButtonAndShowsAgainAtTheNextConversation) {
    // Two conversations with a gap between them: "a" and "b" belong to the first, "c" ends it and
    // "d" opens the second.
    useScript({{"on", 5, "a"}, {"", 3, "b"}, {"off", 1, "c"}, {"on", 5, "d"}});
    SC_Main* stage = start("manta");
    ASSERT_NE(stage, nullptr);
    h_.step(1);
    h_.advance(0.5f);  // the header has grown
    ASSERT_TRUE(h_.tap("spHeader/btnSkip"));
    EXPECT_FLOAT_EQ(stage->get_TextSpeed(), 10);
    EXPECT_FALSE(stage->getBtnSkip()->isVisible());
    EXPECT_FLOAT_EQ(stage->getUpdateNarationMax(), 0.1f);
    // Traces the skipped script: the rest of "a" takes 0.1 s, "b" takes 3 s at tenfold speed,
    // which is 0.3 s, and "c" takes its full 1 s because the skip ends with the conversation. The
    // last 0.05 s reaches safely into "d".
    h_.advance(0.1f + 0.3f + 1.0f + 0.05f);
    EXPECT_EQ(stage->getLbEg()->getString(), "d");
    EXPECT_TRUE(stage->getBtnSkip()->isVisible());
}

TEST_F(StageScene, PausePausesTheGameUntilTheSettingsDialogCloses) {
    useScript({{"", 100, "x"}});
    SC_Main* stage = start("manta");
    ASSERT_NE(stage, nullptr);
    h_.step(2);
    ASSERT_TRUE(h_.tap("spStatus/btnPause"));
    EXPECT_TRUE(engine::Director::getInstance()->isPaused());
    EXPECT_NE(h_.find("btnClose"), nullptr);
    const float timer = stage->getUpdateNaration();
    h_.step(10);
    EXPECT_FLOAT_EQ(stage->getUpdateNaration(), timer);  // the frame loop stands still
    // The dialog has to take this tap while the director is paused, or the player could not get
    // back into the game.
    ASSERT_TRUE(h_.tap("btnClose"));
    h_.step(1);
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());
    // The timer must move on from where it stood, which shows that the frame loop is running
    // again.
    h_.step(2);
    EXPECT_GT(stage->getUpdateNaration(), timer);
}

TEST_F(StageScene, ItsPicturesAreDecodedAheadAndThoseNotShownGoWithIt) {
    // A name no longer shipped would only cost its head start, without a word: caught here.
    for (const std::string& name : stagePictures())
        EXPECT_TRUE(engine::FileUtils::getInstance().isFileExist(name)) << name;
    useScript({{"", 100, "x"}});
    ASSERT_NE(start("manta"), nullptr);
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    // Read before any further step, while decoding still has work waiting. Without this check the
    // zero at the end would prove nothing.
    EXPECT_GT(cache.getPrefetchPending(), 0u);
    h_.step(2);
    // An empty scene asks for no pictures of its own, so whatever is still pending afterwards
    // could only be left over from the stage.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    h_.step(1);
    EXPECT_EQ(cache.getPrefetchPending(), 0u);
}

}  // namespace
