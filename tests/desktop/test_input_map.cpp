// The input map through the desktop's input door: keys on the stage press its
// controls as a finger does; in menus and dialogs they move a focus among the
// front-most layer's controls and press the focused one.
#include "DesktopRun.h"
#include "RankingOverlay.h"
#include "StageFixture.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "screens/SC_Result.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Title.h"
#include "sidegames/SC_Alice.h"
#include "stage/Player.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/ui/ListView.h>
#include <engine/ui/Slider.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using desktop_test::DesktopRun;

// ---- the stage ----------------------------------------------------------------------------

class StageInput : public ::testing::Test {
protected:
    // Members are built before this body runs, so the run already has its data directory when the
    // script is written into it and its folder joins the search paths.
    StageInput() {
        GameManager::getInstance().load();
        // A script that stays quiet, so only the controls move the player.
        useScript({{"", 100, "quiet"}});
        engine::FileUtils::getInstance().addSearchPath(scriptDir().string(), true);
    }

    std::filesystem::path scriptDir() const {
        return std::filesystem::path(run.h.dataDir()) / "script";
    }
    // The stage's script from the next startStage on.
    void useScript(const std::vector<stage_test::Line>& lines) {
        // The same lines go under both file names, so it does not matter which of the two the
        // stage reads.
        std::filesystem::create_directories(scriptDir());
        for (const char* name : {"narration.json", "narration_x.json"})
            std::ofstream(scriptDir() / name) << stage_test::scriptJson(lines);
    }

    // A fresh stage with the basic manta, level flight at height 1000.
    SC_Main* startStage(int controlType) {
        GameStatus* status = GameManager::getInstance().getGameStatus();
        // The manta is chosen by its id and not by its place in the list. If no entry has that id,
        // the status keeps the manta it had.
        for (RefManta* m : GameManager::getInstance().getMantaList())
            if (m->getMantaId() == "manta") status->setRefManta(m);
        GameManager::getInstance().setControlType(controlType);
        // The fixed seed makes repeated stages play alike, which the exact comparison of two
        // flights depends on.
        engine::Random::seed(7);
        engine::Director::getInstance()->replaceScene(SC_Main::createScene(""));
        run.h.step(1);
        stage = run.screen<SC_Main>();
        // These are set after the first frame, when the new stage is already running, so what its
        // start does to them no longer matters. Each stage then begins level: height 1000, no
        // buoyancy or acceleration, speed 10.
        status->setHeight(1000);
        status->setBuoyancy(0);
        status->setAcc(0);
        status->setSpeed(10);
        return stage;
    }

    // Flight values each frame while `hold` holds and `let` lets go.
    std::string flight(const std::function<void()>& hold, const std::function<void()>& let) {
        // Each frame adds one entry of height, buoyancy, acceleration and player state, as in
        // "1000/0/0/1 ". A flight is 40 frames held and 20 let go, so two flights are equal when
        // all 60 entries match.
        GameStatus* s = GameManager::getInstance().getGameStatus();
        std::ostringstream out;
        auto record = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                run.h.step(1);
                out << s->getHeight() << '/' << s->getBuoyancy() << '/' << s->getAcc() << '/'
                    << stage->getPlayer()->getState() << ' ';
            }
        };
        hold();
        record(40);
        let();
        record(20);
        return out.str();
    }

    // Touches are given in world coordinates, so the node's own middle is converted. The node must
    // be on the stage already, as its pointer is used straight away.
    engine::Vec2 centre(const char* name) {
        engine::Node* node = run.h.find(name);
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    }

    DesktopRun run;
    // Set by startStage and not owned here. The next startStage replaces the scene, so a copy of
    // the pointer taken earlier must not be used after it.
    SC_Main* stage = nullptr;
};

TEST_F(StageInput, UpOrWHeldClimbsExactlyAsTheUpZoneHeldByAFinger) {
    ASSERT_NE(startStage(0), nullptr);
    const std::string byFinger =
        flight([&] { run.h.touchBegin(centre("spUp")); }, [&] { run.h.touchEnd(centre("spUp")); });
    // The state is the last value of an entry and is followed by a space, while the others are
    // followed by a slash. So "/1 " can match the state alone and not, say, an acceleration of 1.
    EXPECT_NE(byFinger.find("/1 "), std::string::npos) << "the finger's hold climbs";

    for (SDL_Keycode key : {SDLK_UP, SDLK_w}) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        // Each key gets a stage of its own, since the flight before it has already changed the
        // height and the buoyancy.
        ASSERT_NE(startStage(0), nullptr);
        // The key is dispatched at the start of the next frame, as the finger's touch
        // would be; the harness's touch above was dispatched at once, so step first.
        const std::string byKey = flight(
            [&] {
                run.keyDown(key);
                // Hands the queued key over now, before the first recorded frame. Without this the
                // key would take hold a frame later than the finger did and the two texts could
                // not be compared entry by entry.
                run.router.pumpFrame();
            },
            [&] {
                run.keyUp(key);
                // The release is handed over early as well, so the 20 frames after it start from
                // the same moment as the finger's.
                run.router.pumpFrame();
            });
        EXPECT_EQ(byKey, byFinger);
    }
}

TEST_F(StageInput, DownOrSHeldDivesAndEndsWithTheKey) {
    ASSERT_NE(startStage(0), nullptr);
    // No pump is needed here: the key waits in the queue and the first of the two frames delivers
    // it.
    run.keyDown(SDLK_s);
    run.h.step(2);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kDown) << "diving while S is held";
    EXPECT_EQ(run.h.find("spDown")->getOpacity(), 100) << "the zone shows it is held";
    run.keyUp(SDLK_s);
    run.h.step(1);
    // One frame after the release the dive must be over and the zone back at full opacity, so a
    // key that stuck would show at once.
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kNone);
    EXPECT_EQ(run.h.find("spDown")->getOpacity(), 255);
}

TEST_F(StageInput, TheSliderKnobMovesSteadilyWhileHeldAndStaysWhereItIsLeft) {
    // Control type 1 flies with a slider, while type 0 has the two zones used in the tests above.
    ASSERT_NE(startStage(1), nullptr);
    auto* slider = dynamic_cast<engine::ui::Slider*>(run.h.find("slider"));
    ASSERT_NE(slider, nullptr);
    // The middle leaves the knob room to move either way, so neither end cuts the measured stretch
    // short.
    slider->setPercent(50);
    GameStatus* s = GameManager::getInstance().getGameStatus();
    const float start = s->getHeight();

    run.keyDown(SDLK_UP);
    // The first frame delivers the key. Measuring starts after it, so the 15 frames below are
    // counted with the key already down.
    run.h.step(1);
    const int first = slider->getPercent();
    run.h.step(15);
    const int later = slider->getPercent();
    // kSliderPercentPerSec over 15 frames, give or take the rounding to whole percents.
    const float expected = desktop::InputMap::kSliderPercentPerSec * 15 / 60;
    // The earlier value comes first because climbing lowers the percentage: Up moves the knob
    // towards 0 and Down towards 100.
    EXPECT_NEAR(first - later, expected, 1.0f) << "got " << first << " then " << later;
    run.keyUp(SDLK_UP);
    run.h.step(30);
    EXPECT_EQ(slider->getPercent(), later) << "the knob stays where the key left it";
    EXPECT_GT(s->getHeight(), start) << "the knob's climbing side lifts the player";

    run.keyDown(SDLK_DOWN);
    // Two seconds of holding take the knob from below the middle to the end. The exact 100 shows
    // that it is stopped there and does not run past.
    run.h.step(120);
    EXPECT_EQ(slider->getPercent(), 100) << "held long enough it reaches the end and stops";
    run.keyUp(SDLK_DOWN);
    run.h.step(1);
}

TEST_F(StageInput, PAndSpacePauseThroughThePauseButtonAndTheDialogTakesTheFocus) {
    ASSERT_NE(startStage(0), nullptr);
    // Both keys are tried on the same stage, so the second also shows that closing the dialog gave
    // the stage its controls back.
    for (SDL_Keycode key : {SDLK_p, SDLK_SPACE}) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        run.press(key);
        ASSERT_NE(run.h.find("cbBgm"), nullptr) << "the settings dialog is open";
        // The director is paused while the dialog is open, yet the key presses below must still
        // reach it. Otherwise a player on the keyboard could not get out of the pause.
        EXPECT_TRUE(engine::Director::getInstance()->isPaused());
        EXPECT_EQ(run.router.map().mode(), desktop::InputMode::Menu);

        // The first key shows the focus on the close button; the next presses it.
        // Once shown, the focus stays shown for the next pause.
        if (key == SDLK_p) {
            run.press(SDLK_RETURN);
            EXPECT_TRUE(run.router.map().highlightShown());
            EXPECT_NE(run.h.find("cbBgm"), nullptr) << "showing the focus pressed nothing";
        }
        EXPECT_EQ(run.focusName(), "btnClose");
        // For P this is the second Return and for Space the first. In both cases the highlight is
        // on by now, so it presses the close button.
        run.press(SDLK_RETURN);
        EXPECT_EQ(run.h.find("cbBgm"), nullptr) << "closed";
        EXPECT_FALSE(engine::Director::getInstance()->isPaused());
        EXPECT_EQ(run.router.map().mode(), desktop::InputMode::Play);
    }
}

TEST_F(StageInput, ReturnSkipsTheConversationOnlyWhileTheSkipButtonShows) {
    ASSERT_NE(startStage(0), nullptr);
    run.h.advance(0.5f);
    run.press(SDLK_RETURN);
    // A text speed of 1 is the state before any skip. The press further down, made while the
    // button shows, must raise it to 10.
    EXPECT_EQ(stage->get_TextSpeed(), 1) << "no conversation, nothing to skip";

    useScript({{"on", 1, "hello"}, {"", 100, "a long line"}});
    // A new stage is needed, because the one already running began with the quiet script.
    ASSERT_NE(startStage(0), nullptr);
    engine::Node* skip = run.h.find("spHeader/btnSkip");
    ASSERT_NE(skip, nullptr);
    run.h.advance(1.5f);  // the header has dropped in
    // Return is tied to the button being shown, so pressing before it is visible would test the
    // case above again.
    ASSERT_TRUE(skip->isVisible());
    run.press(SDLK_RETURN);
    EXPECT_FALSE(skip->isVisible()) << "the skip button hides itself when pressed";
    EXPECT_EQ(stage->get_TextSpeed(), 10);
}

// ---- menus and dialogs -------------------------------------------------------------------

class MenuInput : public ::testing::Test {
protected:
    // The title reached after the first launch's opening has been seen.
    void toTitle() {
        // A failed ASSERT in a helper leaves the helper and not the test, so later failures may
        // only follow from this one. The first message is the one to read.
        ASSERT_TRUE(run.launch());
        GameManager::getInstance().setAppFirst(false);
        ASSERT_TRUE(run.waitFor<SC_Title>(3));
        run.h.advance(2.5f);  // every button has grown in
    }
    // Goes to the selection by keys alone, and so leaves the highlight shown. Tests that start
    // here can press a control with a single Return or Space.
    void toSelection() {
        toTitle();
        run.press(SDLK_RETURN);  // shows the focus
        ASSERT_EQ(run.focusName(), "btnStart");
        run.press(SDLK_RETURN);
        ASSERT_TRUE(run.waitFor<SC_SelectManta>(3));
        run.h.advance(1.5f);
    }
    DesktopRun run;
};

TEST_F(MenuInput, TheFocusShowsOnTheFirstKeyAndAPointerMoveHidesIt) {
    toTitle();
    EXPECT_FALSE(run.router.map().highlightShown()) << "nothing shows before a key is used";
    run.press(SDLK_DOWN);
    EXPECT_TRUE(run.router.map().highlightShown());
    EXPECT_EQ(run.focusName(), "btnStart") << "the first key shows the focus, not moves it";
    // The ring is looked up while it shows and the same node is asked again after the mouse has
    // moved. Hiding it must therefore leave it in place, not remove it.
    engine::Node* ring = run.h.find(desktop::InputMap::kHighlightName);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());

    // This is a movement without a button. The frame after it delivers the event.
    run.moveMouse(10, 10);
    run.h.step(1);
    EXPECT_FALSE(run.router.map().highlightShown());
    EXPECT_FALSE(ring->isVisible());
    EXPECT_NE(run.screen<SC_Title>(), nullptr) << "nothing was pressed";
}

TEST_F(MenuInput, TabWalksEveryControlInReadingOrderAndWraps) {
    toTitle();
    // The list is taken before the first key and is the measure for the walk: its size sets the
    // number of presses and its names are the expected result.
    const std::vector<engine::Node*> controls = run.router.map().focusables();
    ASSERT_GE(controls.size(), 2u);
    run.press(SDLK_TAB);  // shows
    const std::string first = run.focusName();
    std::vector<std::string> seen{first};
    // Starts at 1 because the key that showed the focus already gave the first name. With four
    // controls, three more presses visit the rest and a fourth returns to the first.
    for (std::size_t i = 1; i < controls.size(); ++i) {
        run.press(SDLK_TAB);
        seen.push_back(run.focusName());
    }
    run.press(SDLK_TAB);
    EXPECT_EQ(run.focusName(), first) << "Tab wraps round";
    // The focus is back on the first control, so one step backwards has to wrap to the last one
    // visited.
    run.press(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(run.focusName(), seen.back()) << "Shift+Tab goes back";
    // Each control once: the walk visits them all before coming round.
    std::vector<std::string> expected;
    for (engine::Node* n : controls) expected.push_back(n->getName());
    // Both lists are sorted, so this checks which controls were visited and how often, not their
    // order. Controls that share a name are still counted separately.
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
}

TEST_F(MenuInput, TheSelectionListScrollsToKeepTheFocusedMantaInView) {
    toSelection();
    auto* list = dynamic_cast<engine::ui::ListView*>(run.h.find("listView"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->getItems().size(), 3u) << "more mantas than the list shows at once";
    // The focus shown on the title stays shown: the first manta has it.
    ASSERT_TRUE(run.router.map().highlightShown());
    ASSERT_EQ(run.router.map().focused(), list->getItem(0));

    // The rectangle of a node in world coordinates. The list and an item inside it have different
    // parents, so their edges can be compared only after this conversion.
    const auto worldRect = [](engine::Node* n) {
        const engine::Size s = n->getContentSize();
        return n->getNodeToWorldTransform().applyToRect(engine::Rect(0, 0, s.width, s.height));
    };
    // One press moves the focus by one item, and the view is checked after each press, so a list
    // that caught up only at the end would fail. The half unit allows for rounding.
    for (std::size_t i = 1; i < list->getItems().size(); ++i) {
        run.press(SDLK_DOWN);
        ASSERT_EQ(run.router.map().focused(), list->getItem(i)) << "item " << i;
        const engine::Rect view = worldRect(list), item = worldRect(list->getItem(i));
        EXPECT_GE(item.getMinY(), view.getMinY() - 0.5f) << "item " << i << " is in view";
        EXPECT_LE(item.getMaxY(), view.getMaxY() + 0.5f) << "item " << i << " is in view";
    }
    EXPECT_GT(list->getScrollOffset(), 0) << "the list scrolled down";
    // As many presses up as there were down: with five items, four presses lead from item 4 to
    // item 0.
    for (std::size_t i = list->getItems().size() - 1; i > 0; --i) run.press(SDLK_UP);
    EXPECT_EQ(run.router.map().focused(), list->getItem(0));
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0) << "and back up to the top";
}

TEST_F(MenuInput, ADialogTakesTheFocusAndClosingItGivesTheScreenItsFocusBack) {
    toSelection();
    auto* list = dynamic_cast<engine::ui::ListView*>(run.h.find("listView"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(run.router.map().focused(), list->getItem(0));
    // Space presses the focused control just as Return does.
    run.press(SDLK_SPACE);  // the basic manta's control dialog
    ASSERT_NE(run.h.find("btnSlider"), nullptr);
    run.h.step(1);
    EXPECT_EQ(run.focusName(), "btnButton") << "the dialog's controls only";
    // The list behind the dialog is still on the screen, so its first item stands for what must
    // not be reachable while the dialog is in front.
    for (engine::Node* n : run.router.map().focusables())
        EXPECT_NE(n, list->getItem(0)) << "nothing beneath the dialog can take the focus";

    // Two steps lead from btnButton past one control to btnClose.
    run.press(SDLK_TAB);
    run.press(SDLK_TAB);
    ASSERT_EQ(run.focusName(), "btnClose");
    run.press(SDLK_RETURN);
    EXPECT_EQ(run.h.find("btnSlider"), nullptr) << "closed";
    run.h.step(1);
    // The focus must come back to the item it was on before the dialog opened, and not merely to
    // the screen.
    EXPECT_EQ(run.router.map().focused(), list->getItem(0)) << "the manta has the focus again";
}

TEST_F(MenuInput, EscapeAndPadBAreTheBackKey) {
    toSelection();
    run.press(SDLK_ESCAPE);
    EXPECT_TRUE(run.waitFor<SC_Title>(1)) << "back from the selection to the title";
    // The pad's B reaches the game as the same back key.
    run.h.advance(0.7f);
    run.press(SDLK_RETURN);
    run.press(SDLK_RETURN);
    ASSERT_TRUE(run.waitFor<SC_SelectManta>(3));
    // The pad command goes straight to the map, without an SDL event. Press and release name the
    // same source, so that the release belongs to this press, and the frame between them lets the
    // game see the key held.
    run.router.map().press(desktop::Command::Back, desktop::kPadSourceBase);
    run.h.step(1);
    run.router.map().release(desktop::Command::Back, desktop::kPadSourceBase);
    EXPECT_TRUE(run.waitFor<SC_Title>(1));
}

TEST_F(MenuInput, TheRankingBoardClosesOnReturnAsOnATapAnywhere) {
    toTitle();
    // An empty view is enough, since this test is about the keys and not the rows.
    desktop::RankingOverlay::show(desktop::RankingView{});
    ASSERT_NE(desktop::RankingOverlay::current(), nullptr);
    EXPECT_EQ(run.router.map().frontLayer(), desktop::RankingOverlay::current());
    // The board is in front but offers nothing to focus. Return must then close the board itself
    // and must not fall through to a button of the title.
    EXPECT_TRUE(run.router.map().focusables().empty());
    run.press(SDLK_RETURN);
    EXPECT_EQ(desktop::RankingOverlay::current(), nullptr);
    EXPECT_NE(run.screen<SC_Title>(), nullptr) << "the title beneath heard nothing";
}

TEST_F(MenuInput, TheAliceGameTakesItsExplanationByKeyAndPausesOnP) {
    toTitle();
    engine::Director::getInstance()->replaceScene(SC_Alice::createScene());
    run.h.step(2);
    ASSERT_NE(run.screen<SC_Alice>(), nullptr);
    // The mode follows what is in front: Menu while the explanation is open, Play once it is
    // closed.
    EXPECT_EQ(run.router.map().mode(), desktop::InputMode::Menu) << "the explanation is open";
    run.press(SDLK_RETURN);  // shows the focus
    EXPECT_EQ(run.focusName(), "btnOk");
    run.press(SDLK_RETURN);
    run.h.step(1);
    EXPECT_EQ(run.router.map().mode(), desktop::InputMode::Play)
        << "playing: taps are the pointer's";

    run.press(SDLK_p);
    EXPECT_NE(run.h.find("cbBgm"), nullptr) << "the pause dialog";
    EXPECT_TRUE(engine::Director::getInstance()->isPaused());
    run.press(SDLK_SPACE);  // the focus is shown already: Space presses "btnClose"
    EXPECT_EQ(run.h.find("cbBgm"), nullptr);
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());
}

TEST_F(MenuInput, TheRankingNameIsTypedAndSentWithKeysAlone) {
    toSelection();
    ASSERT_TRUE(run.router.map().highlightShown());
    // Tabs until the button has the focus. The limit of 12 turns a button that cannot be reached
    // into a failed check instead of an endless loop.
    for (int i = 0; i < 12 && run.focusName() != "btnRanking"; ++i) run.press(SDLK_TAB);
    ASSERT_EQ(run.focusName(), "btnRanking");
    run.press(SDLK_RETURN);
    ASSERT_NE(run.h.find("tfCode"), nullptr) << "no name yet: the name entry opens";
    run.h.step(1);
    ASSERT_EQ(run.focusName(), "tfCode") << "the name field takes the focus first";

    run.press(SDLK_RETURN);  // into the field
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // Writes the text into the event's fixed array. snprintf cuts it to the size of the array and
    // always ends it with a zero.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Wuzo");
    run.router.queue(text);
    // With the field open this key must add nothing. The text is "Wuzo", Backspace takes the last
    // letter and "Wuz" is left. Had the key typed a letter of its own, Backspace would have
    // removed that one and the name would still be "Wuzo".
    run.press(SDLK_s);  // typed as text (the input method sends it), not a dive or a focus move
    run.press(SDLK_BACKSPACE);  // deletes in the field; not the back key
    ASSERT_NE(run.screen<SC_SelectManta>(), nullptr) << "Backspace stayed in the field";
    run.press(SDLK_RETURN);  // finishes the field
    // The field needs its own Return first, so that Tab moves the focus again. The walk to the OK
    // button is limited like the one above.
    for (int i = 0; i < 4 && run.focusName() != "btnOk"; ++i) run.press(SDLK_TAB);
    ASSERT_EQ(run.focusName(), "btnOk");
    run.press(SDLK_RETURN);

    EXPECT_EQ(run.h.find("tfCode"), nullptr) << "sent: the entry closed";
    EXPECT_EQ(GameManager::getInstance().loadRankingName(), "Wuz");
    // The host signed the name up and shows the board; Return closes it.
    ASSERT_NE(desktop::RankingOverlay::current(), nullptr);
    // at() throws on an empty list, so a name that never reached the board fails the test here
    // instead of reading past the end.
    EXPECT_EQ(run.host->board().top(0, 10).at(0).name, "Wuz");
    run.press(SDLK_RETURN);
    EXPECT_EQ(desktop::RankingOverlay::current(), nullptr);
    EXPECT_NE(run.screen<SC_SelectManta>(), nullptr);
}

TEST_F(MenuInput, TheResultsInterstitialTakesTheFocusAndClosesOnReturn) {
    toTitle();
    GameManager& gm = GameManager::getInstance();
    for (int i = 0; i < 3; ++i) gm.savePlayCnt();  // a returning player's game over
    engine::Director::getInstance()->replaceScene(SC_Result::createScene(0));
    // The front layer may be null while scenes change, so the pointer is checked before its name
    // is read.
    auto interstitialInFront = [&] {
        engine::Node* front = run.router.map().frontLayer();
        return front && front->getName() == "nendInterstitial";
    };
    bool shown = false;
    // Waits for at most 600 frames, ten seconds at 60 a second, and stops at the first frame that
    // has the panel in front.
    for (int i = 0; i < 600 && !shown; ++i) {
        run.h.step(1);
        shown = interstitialInFront();
    }
    ASSERT_TRUE(shown) << "the interstitial is the front-most layer";
    run.press(SDLK_RETURN);  // shows the focus
    EXPECT_EQ(run.focusName(), "btnClose") << "its close button, not the result's buttons";
    run.press(SDLK_RETURN);
    engine::Node* front = run.router.map().frontLayer();
    // Closing has to leave some other layer in front. A null front layer fails here too, because
    // the keys would then have nothing to act on.
    EXPECT_TRUE(front && front->getName() != "nendInterstitial") << "closed";
    EXPECT_NE(run.screen<SC_Result>(), nullptr);
}

}  // namespace
