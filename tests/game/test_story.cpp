// The story screen: pages turned with "btnNext", the picture and texts fading
// in, music per page, where the opening and the ending lead, keys, and stories
// that have no lines at all.
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/RefStory.h"
#include "screens/SC_Result.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"

#include <engine/core/Director.h>
#include <engine/platform/Audio.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Button.h>
#include <engine/ui/Text.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::testing::Harness;
using engine::testing::HarnessOptions;

// One page of a test story. An empty img keeps the picture that is showing. For bgm, an empty
// string keeps the music as it is, "stop" pauses it, and a file name plays that track.
struct Line {
    const char* img;
    const char* bgm;
    const char* jp;
    const char* eg;
};

// Gives a test pages with known content, so it does not depend on the shipped story files. The
// lines keep the order in which they are written.
engine::Vector<RefStory*> makeStory(const std::vector<Line>& lines) {
    engine::Vector<RefStory*> list;
    for (const Line& l : lines) {
        RefStory* story = create_func<RefStory>::create();
        story->setImgId(l.img);
        story->setBgm(l.bgm);
        story->setTextJp(l.jp);
        story->setTextEg(l.eg);
        list.pushBack(story);
    }
    return list;
}

// Launches the game, then replaces the splash by a story of the mode.
SC_Story* openStory(Harness& h, AppDelegate& app, int mode) {
    // Launches only when no scene is running. A caller may therefore launch first to put its own
    // list into GameManager, or open a second story in the same run. createScene is given just the
    // mode, so lists and the chosen manta must be set before this call.
    if (!h.runningScene()) h.launch(app);
    engine::Director::getInstance()->replaceScene(SC_Story::createScene(mode));
    // replaceScene takes effect on the next frame; without this step the previous screen would
    // still be found.
    h.step(1);
    return h.screen<SC_Story>();
}

// A missing label comes back as a text such as "<no lbEg>", so a failed comparison names the label
// instead of crashing on a null pointer.
std::string text(const Harness& h, const char* name) {
    auto* label = dynamic_cast<engine::ui::Text*>(h.find(name));
    return label ? label->getString() : "<no " + std::string(name) + ">";
}

// -1 lies outside the 0 to 255 range, so a missing node fails the comparisons with 0 and 255 as
// well as the "greater than 0" ones.
int opacity(const Harness& h, const char* name) {
    engine::Node* node = h.find(name);
    return node ? node->getOpacity() : -1;
}

// Returns the path of the texture the sprite holds now, or an empty string without a sprite or
// texture. Callers compare just the end of the path, so the folder in front does not matter.
std::string picture(const Harness& h) {
    auto* sprite = dynamic_cast<engine::Sprite*>(h.find("spImg"));
    if (!sprite || !sprite->getTexture()) return "";
    return sprite->getTexture()->getPath();
}

// The texts of a story file, in order.
std::vector<std::string> fileTexts(const char* file) {
    std::vector<std::string> texts;
    // Reads the file through the game's own loader, so the expected texts follow the shipped file
    // and need no copy here. The English text stands for the whole line.
    for (RefStory* line : GameManager::getInstance().loadOp(file))
        texts.push_back(line->getTextEg());
    return texts;
}

// Has the same shape as fileTexts, so that a story and a file can be compared with one ==.
std::vector<std::string> storyTexts(const SC_Story* story) {
    std::vector<std::string> texts;
    for (RefStory* line : story->getStoryList()) texts.push_back(line->getTextEg());
    return texts;
}

// Searches the manager's own list and gives null for an unknown id. It is used after the launch,
// since it relies on that list being filled.
RefManta* mantaWithId(const std::string& id) {
    for (RefManta* manta : GameManager::getInstance().getMantaList())
        if (manta->getMantaId() == id) return manta;
    return nullptr;
}

// ---- pages ---------------------------------------------------------------------------------

TEST(StoryPages, ThreeLinesNeedThreeMoreReleasesAndTheOpeningEndsOnTheTitle) {
    Harness h;
    AppDelegate app;
    h.launch(app);
    GameManager::getInstance().setOpeningList(makeStory({
        {"story_op_01.png", "", "いち", "one"},
        {"", "", "に", "two"},
        {"story_op_03.png", "", "さん", "three"},
    }));
    SC_Story* story = openStory(h, app, SC_Story::kModeOpening);
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(h.runningScene()->isPhysicsWorld());

    // The labels the scene writes to are the game-font copies now in the layout.
    EXPECT_EQ(story->getLbJp(), h.find("lbJp"));
    EXPECT_EQ(story->getLbEg(), h.find("lbEg"));
    EXPECT_EQ(story->getSpImg(), h.find("spImg"));

    // idx counts the pages already shown, so it is 1 while "one" is on screen and also names the
    // next line to read, counted from 0.
    struct Page {
        int idx;
        const char* jp;
        const char* eg;
    };
    for (const Page& p : {Page{1, "いち", "one"}, Page{2, "に", "two"}, Page{3, "さん", "three"}}) {
        SCOPED_TRACE(p.eg);
        // Comparing with the first pointer shows that pages turn inside one scene and do not build
        // a new one each.
        ASSERT_EQ(h.screen<SC_Story>(), story);
        EXPECT_EQ(story->getIdxStory(), p.idx);
        EXPECT_EQ(text(h, "lbJp"), p.jp);
        EXPECT_EQ(text(h, "lbEg"), p.eg);
        // Three lines take three releases: the first two turn to "two" and "three", and the third
        // finds no line left and leaves for the title.
        ASSERT_TRUE(h.tap("btnNext"));
        h.step(1);
    }
    EXPECT_NE(h.screen<SC_Title>(), nullptr) << "the release after the last page leaves";
}

TEST(StoryPages, OpeningReplayedFromTheSelectionEndsOnTheTitle) {
    Harness h;
    AppDelegate app;
    h.launch(app);
    engine::Director::getInstance()->replaceScene(SC_SelectManta::createScene());
    h.step(1);
    ASSERT_TRUE(h.tap("btnStory"));
    h.step(1);
    SC_Story* story = h.screen<SC_Story>();
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(storyTexts(story), fileTexts("op.json"));

    // The count is taken up front because the story, and its list with it, is replaced after the
    // last release.
    const int lines = static_cast<int>(story->getStoryList().size());
    // With no lines the loop below would not run, and the test would never press the button.
    ASSERT_GT(lines, 0);
    for (int i = 0; i < lines; ++i) {
        ASSERT_NE(h.screen<SC_Story>(), nullptr) << "left after " << i << " releases";
        ASSERT_TRUE(h.tap("btnNext"));
        h.step(1);
    }
    EXPECT_NE(h.screen<SC_Title>(), nullptr);
    // The replay was opened from the selection, yet it ends where the first showing does and does
    // not return there.
    EXPECT_EQ(h.screen<SC_SelectManta>(), nullptr);
}

// A new picture fades in over 0.3 s and the texts follow it; without a new
// picture the old one stays and the texts fade in at once. Sampled mid-fade so
// a one-frame difference in when actions start does not matter.
TEST(StoryPages, NewPictureFadesInFirstAndTheTextsFollow) {
    Harness h;
    AppDelegate app;
    h.launch(app);
    GameManager::getInstance().setOpeningList(makeStory({
        {"story_op_02.png", "", "え", "picture"},
        {"", "", "もじ", "text only"},
    }));
    ASSERT_NE(openStory(h, app, SC_Story::kModeOpening), nullptr);
    // The texture is already in place when the page opens; only its opacity is still to grow.
    EXPECT_TRUE(picture(h).ends_with("story_op_02.png")) << picture(h);

    // Half of the 0.3 s fade has passed, so the picture must be strictly between hidden and full.
    // The texts have not started yet.
    h.step(9);  // 0.15 s
    EXPECT_GT(opacity(h, "spImg"), 0);
    EXPECT_LT(opacity(h, "spImg"), 255);
    EXPECT_EQ(opacity(h, "lbJp"), 0);
    EXPECT_EQ(opacity(h, "lbEg"), 0);

    // 9 + 18 = 27 frames. The picture was full at 0.3 s and the texts are about 0.15 s into their
    // own fade.
    h.step(18);  // 0.45 s
    EXPECT_EQ(opacity(h, "spImg"), 255);
    for (const char* label : {"lbJp", "lbEg"}) {
        EXPECT_GT(opacity(h, label), 0) << label;
        EXPECT_LT(opacity(h, label), 255) << label;
    }
    // 39 frames in all. This leaves about three frames of slack after the texts should be full at
    // 0.6 s.
    h.step(12);  // 0.65 s
    EXPECT_EQ(opacity(h, "lbJp"), 255);
    EXPECT_EQ(opacity(h, "lbEg"), 255);

    ASSERT_TRUE(h.tap("btnNext"));
    // No frame has run since the tap, so the texts are hidden by the release itself. Otherwise the
    // new text would flash at full opacity before fading in.
    EXPECT_EQ(opacity(h, "lbJp"), 0);
    EXPECT_EQ(opacity(h, "lbEg"), 0);
    // 10 frames are about 0.17 s. Texts that waited 0.3 s for a picture would still be at 0 here.
    h.step(10);
    EXPECT_TRUE(picture(h).ends_with("story_op_02.png")) << "the old picture stays: " << picture(h);
    EXPECT_EQ(opacity(h, "spImg"), 255);
    EXPECT_GT(opacity(h, "lbEg"), 0) << "without a picture the texts do not wait";
    // 20 frames are about 0.33 s, just past a 0.3 s fade that began at once.
    h.step(10);
    EXPECT_EQ(opacity(h, "lbJp"), 255);
    EXPECT_EQ(opacity(h, "lbEg"), 255);
}

// ---- music ---------------------------------------------------------------------------------

TEST(StoryMusic, EachPageStartsPausesOrKeepsTheMusic) {
    Harness h;
    AppDelegate app;
    h.launch(app);
    GameManager::getInstance().setOpeningList(makeStory({
        {"", "bgm_story.mp3", "", "starts"},
        {"", "", "", "keeps"},
        {"", "stop", "", "pauses"},
        {"", "bgm_story.mp3", "", "the same track again"},
        {"", "bgm_boss.mp3", "", "another track"},
    }));
    ASSERT_NE(openStory(h, app, SC_Story::kModeOpening), nullptr);

    // page holds the English text of the line, which proves that the expectation and the page on
    // screen are in step before the music is compared.
    struct Expect {
        const char* page;
        const char* track;
        bool paused;
    };
    // clang-format off
    const Expect pages[] = {
        {"starts", "bgm_story.mp3", false},
        {"keeps", "bgm_story.mp3", false},
        {"pauses", "bgm_story.mp3", true},
        {"the same track again", "bgm_story.mp3", false},
        {"another track", "bgm_boss.mp3", false},
    };
    // clang-format on
    for (const Expect& e : pages) {
        SCOPED_TRACE(e.page);
        // Fatal, because once one page is out of step the rest of the table would be compared with
        // the wrong pages.
        ASSERT_EQ(text(h, "lbEg"), e.page);
        EXPECT_EQ(h.audio().musicFile, e.track);
        // This holds on the "stop" page too: stopping means pausing, so the track stays loaded and
        // playing, and only musicPaused changes. Naming the same track on the next page must lift
        // the pause.
        EXPECT_TRUE(h.audio().musicPlaying);
        EXPECT_TRUE(h.audio().musicLoop);
        EXPECT_EQ(h.audio().musicPaused, e.paused);
        // On the fifth page this release leaves the story; the loop ends there, so nothing looks
        // for a page afterwards.
        h.tap("btnNext");
        h.step(1);
    }
}

// ---- the ending ----------------------------------------------------------------------------

// Built twice in one process: the ending list is read again for each ending, so
// the second ending is not the first one's file.
TEST(StoryEnding, ShowsTheMantasEndingFileAndLeadsToTheClearResult) {
    Harness h;
    AppDelegate app;
    h.launch(app);
    // If both files held the same texts, showing the wrong one would go unnoticed.
    ASSERT_NE(fileTexts("ending_x.json"), fileTexts("ending.json"));

    struct Case {
        const char* mantaId;
        const char* file;
    };
    for (const Case c : {Case{"mantax", "ending_x.json"}, Case{"manta", "ending.json"}}) {
        SCOPED_TRACE(c.mantaId);
        RefManta* manta = mantaWithId(c.mantaId);
        ASSERT_NE(manta, nullptr);
        // The ending file is chosen by the manta in the game status, so this has to come before
        // the scene is created.
        GameManager::getInstance().getGameStatus()->setRefManta(manta);

        // The second round starts from the result screen of the first. A scene is running by then,
        // so openStory does not launch the app again.
        SC_Story* story = openStory(h, app, SC_Story::kModeEnding);
        ASSERT_NE(story, nullptr);
        const std::vector<std::string> expected = fileTexts(c.file);
        // front() on an empty vector is undefined, and with no lines the loop below would press
        // nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(storyTexts(story), expected);
        EXPECT_EQ(text(h, "lbEg"), expected.front());

        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_NE(h.screen<SC_Story>(), nullptr) << "left after " << i << " releases";
            ASSERT_TRUE(h.tap("btnNext"));
            h.step(1);
        }
        ASSERT_NE(h.screen<SC_Result>(), nullptr);
        EXPECT_EQ(text(h, "lbGameResult"), "GAME CLEAR!!");
    }
}

// ---- keys and the hidden skip button -------------------------------------------------------

TEST(StoryKeys, BackKeyAndTheHiddenSkipButtonDoNothing) {
    Harness h;
    AppDelegate app;
    // No launch comes before this call, so openStory does it, and the story shows the opening list
    // as the app has set it.
    SC_Story* story = openStory(h, app, SC_Story::kModeOpening);
    ASSERT_NE(story, nullptr);
    // The button has to exist in the layout and be invisible. Checking for null first keeps a
    // missing button apart from a hidden one.
    auto* skip = dynamic_cast<engine::ui::Button*>(h.find("btnSkip"));
    ASSERT_NE(skip, nullptr);
    EXPECT_FALSE(skip->isVisible());

    // Sends both the press and the release, so a reaction to either would show.
    for (engine::KeyCode key : {engine::KeyCode::Back, engine::KeyCode::Menu}) {
        h.keyPress(key);
        h.keyRelease(key);
    }
    h.tap("btnSkip");
    // Gives a screen change time to take effect, as it would not be visible before the next frame.
    h.step(2);
    ASSERT_EQ(h.screen<SC_Story>(), story);
    EXPECT_EQ(story->getIdxStory(), 1);
}

// ---- stories without lines -----------------------------------------------------------------

// A missing or empty story file must not have its line 0 read: the scene goes
// at once where its last page would have led, and says why.
TEST(StoryWithoutLines, LeavesAtOnceForWhereItsLastPageWouldLead) {
    struct Case {
        const char* name;
        int mode;
        const char* mantaId;  // for the ending: which file is read
        bool toTitle;
    };
    const Case cases[] = {
        {"empty opening list", SC_Story::kModeOpening, "manta", true},
        {"ending.json with no lines", SC_Story::kModeEnding, "manta", false},
        {"ending_x.json with no text at all", SC_Story::kModeEnding, "mantax", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HarnessOptions options;
        // The path is made by joining two string literals, so the macro must expand to a literal.
        // The folder holds the line-less ending files for the last two cases.
        options.searchPaths = {BELLORY_TEST_FIXTURES "/game/story_empty"};
        Harness h(options);
        AppDelegate app;
        h.launch(app);
        GameManager& manager = GameManager::getInstance();
        // Emptied after the launch, so that it replaces the opening list the app has at that
        // point. The ending cases do not depend on it, as their lines come from a file.
        manager.setOpeningList(engine::Vector<RefStory*>());
        manager.getGameStatus()->setRefManta(mantaWithId(c.mantaId));
        // Drops what the launch logged, so the message looked for below must come from the story
        // scene.
        h.clearLog();

        engine::Director::getInstance()->replaceScene(SC_Story::createScene(c.mode));
        // Each scene change needs a frame: one brings up the story, the second shows the screen it
        // leaves for.
        h.step(2);
        if (c.toTitle) {
            EXPECT_NE(h.screen<SC_Title>(), nullptr);
        } else {
            ASSERT_NE(h.screen<SC_Result>(), nullptr);
            EXPECT_EQ(text(h, "lbGameResult"), "GAME CLEAR!!");
        }
        EXPECT_TRUE(h.logged("has no lines")) << "no log line says why the story was left";
    }
}

}  // namespace
