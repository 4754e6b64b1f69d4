// The host's own panels with the desktop host behind them: the ranking board in
// the dialogs' look, the house panels the ad stand-ins show in place of ads,
// and the game's link buttons with this build's empty link settings.
#include "DesktopRun.h"
#include "NendInterstitialModule.h"
#include "NendModule.h"
#include "NendResult.h"
#include "RankingOverlay.h"
#include "app/GameManager.h"
#include "screens/SC_Result.h"
#include "screens/SC_Title.h"
#include "sidegames/SC_Alice.h"

#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/Label.h>
#include <engine/scene/Scene.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using desktop_test::DesktopRun;
using IS = NendInterstitialModule;

constexpr const char* kNotSetUp = "This link is not set up in this build.";
// The module takes spot ids as text but its notifications carry them as numbers, so these
// constants must match the strings passed in the tests below.
constexpr int kBannerSpot = 418293;
constexpr int kInterstitialSpot = 509186;

engine::EventDispatcher* events() { return engine::Director::getInstance()->getEventDispatcher(); }

// One notification as the game would receive it. Whole lists of these are compared, which checks
// the count, the order and the contents in one go.
struct Posted {
    std::string name;
    int status;
    int spotId;
    bool operator==(const Posted&) const = default;
};

// gtest finds this operator when it prints a mismatch, so a failure shows readable entries instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const Posted& p) {
    return out << p.name << " " << p.status << " " << p.spotId;
}

class HousePanels : public ::testing::Test {
protected:
    // The first-launch flag is cleared before the wait, so the title comes up without the first
    // launch's opening. A fatal failure here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(run.launch());
        GameManager::getInstance().setAppFirst(false);
        ASSERT_TRUE(run.waitFor<SC_Title>(3));
        run.h.advance(2.5f);  // every button has grown in
    }

    // Records the notifications in the order they arrive (listeners added after a
    // show result survive it: the game drops its own there).
    void record(const char* name, const char* as) {
        // The lambda keeps the pointer given as the label, so callers pass string literals. The
        // user data is cast without a check, so this is for notifications that carry a NendResult.
        events()->addCustomEventListener(name, [this, as](engine::EventCustom* e) {
            const auto* r = static_cast<const NendResult*>(e->getUserData());
            posted.push_back({as, r->status, r->spotId});
        });
    }
    // The three kinds go into one list, so their order relative to each other is checked too.
    void recordInterstitial() {
        record(IS::LOAD_RESULT_NOTIFICATION, "load");
        record(IS::SHOW_RESULT_NOTIFICATION, "show");
        record(IS::CLICK_RESULT_NOTIFICATION, "click");
    }

    // An absent notice reads as an empty string, because a dynamic_cast of null is null. Comparing
    // with "" therefore checks that no text is up.
    std::string notice() const {
        auto* label = dynamic_cast<engine::Label*>(run.h.find("hostNotice/lbHostNotice"));
        return label ? label->getString() : "";
    }
    // Taking the old notice away first means that a notice found later was put up by the step
    // under test.
    void dropNotice() {
        if (engine::Node* old = run.h.find("hostNotice")) old->removeFromParent();
    }

    DesktopRun run;
    std::vector<Posted> posted;
};

// --- The ranking board ----------------------------------------------------------------------

TEST_F(HousePanels, TheRankingBoardShowsItsRowsInTheDialogFrameWithThePlayersLineMarked) {
    desktop::RankingView view;
    view.playerName = "くま";
    view.top = {{1, "wuzo", 900}, {2, "くま", 800}, {3, "max", 700}};
    // The player's standing is given apart from the rows: place 2 of 3 with 800 points. It feeds
    // the line "Your rank: 2 of 3".
    view.player = desktop::RankingStanding{2, 3, 800};
    desktop::RankingOverlay::show(view);
    run.h.step(1);

    ASSERT_NE(run.h.find("rankingOverlay/spBoard"), nullptr) << "the dialogs' frame";
    auto label = [&](const std::string& name) {
        return dynamic_cast<engine::Label*>(run.h.find("rankingOverlay/" + name));
    };
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_NE(label("lbRank" + n), nullptr) << n;
        EXPECT_EQ(label("lbRank" + n)->getString(), n);
        // The formula repeats the scores given above: row 1 is 900, row 2 is 800 and row 3 is 700.
        EXPECT_EQ(label("lbScore" + n)->getString(), std::to_string(1000 - 100 * i));
        EXPECT_GT(label("lbRank" + n)->getPositionY(), label("lbRankingYou")->getPositionY());
    }
    EXPECT_EQ(label("lbName4"), nullptr);
    EXPECT_EQ(label("lbRankingYou")->getString(), "Your rank: 2 of 3");
    // The rows are compared with each other, not with fixed colours, so a new palette does not
    // break the test. Row 2 must differ from row 1, row 3 must match row 1, and the player's line
    // must match row 2.
    EXPECT_FALSE(label("lbName2")->getColor() == label("lbName1")->getColor())
        << "the player's own row stands out";
    EXPECT_TRUE(label("lbName3")->getColor() == label("lbName1")->getColor());
    EXPECT_TRUE(label("lbRankingYou")->getColor() == label("lbName2")->getColor());

    // The point lies near the corner of the screen, outside the board's frame. The board must be
    // gone as soon as the finger lifts, because no frame is stepped before the check.
    run.h.touchBegin({20, 20});
    run.h.touchEnd({20, 20});
    EXPECT_EQ(desktop::RankingOverlay::current(), nullptr) << "a tap outside the frame closes it";
}

// --- The banner strip -----------------------------------------------------------------------

TEST_F(HousePanels, BannersPerSpotShowHideAndAnnounceOnceEach) {
    record(NendModule::NOTIFICATION, "banner");
    NendModule::createNADViewBottom("key", "418293", true);
    // Creating the same spot again must add nothing: the list below holds 418293 once, and one
    // received result is posted for it.
    NendModule::createNADViewBottom("key", "418293", true);
    NendModule::createNADViewBottom("key", "77", true);
    EXPECT_EQ(NendModule::bannerSpots(), (std::vector<std::string>{"418293", "77"}));
    EXPECT_FALSE(NendModule::isBannerVisible("418293")) << "hidden until shown";
    NendModule::showNADView();
    run.h.step(1);
    EXPECT_EQ(posted, (std::vector<Posted>{{"banner", NendModule::STATUS_RECEIVED, kBannerSpot},
                                           {"banner", NendModule::STATUS_RECEIVED, 77}}));

    engine::Node* strip = NendModule::bannerNode("418293");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getPosition().y, 0.0f);
    EXPECT_EQ(strip->getContentSize().width, 640.0f);
    EXPECT_LE(strip->getContentSize().height, 64.0f) << "a slim strip";

    // Hiding by spot id takes down that strip alone. The call without an id then hides the one
    // that is left.
    NendModule::hideNADView("77");
    EXPECT_TRUE(NendModule::isBannerVisible("418293"));
    EXPECT_FALSE(NendModule::bannerNode("77")->isVisible());
    NendModule::hideNADView();
    EXPECT_FALSE(strip->isVisible());
    NendModule::showNADView();
    NendModule::createNADViewBottom("", "5", true);
    run.h.step(1);
    ASSERT_EQ(posted.size(), 3u) << "shown again, nothing new is received";
    // The two received results are still in the list, so the failure is entry 2. It carries spot
    // 0, not the 5 that was asked for.
    EXPECT_EQ(posted[2], (Posted{"banner", NendModule::STATUS_FAILED, 0}));
}

TEST_F(HousePanels, TheBannerRotatesItsPromotionsAndATapPostsTheClickThenFollowsOne) {
    record(NendModule::NOTIFICATION, "banner");
    NendModule::createNADViewBottom("key", "418293", true);
    NendModule::showNADView();
    run.h.step(1);
    // The received result is dropped here, so from now on the list holds clicks and its size is
    // the number of taps.
    posted.clear();
    // The point is the middle of the 640 wide strip and low enough to lie within its height. The
    // old notice goes first, so that whatever notice() returns afterwards belongs to this tap.
    auto tapStrip = [&] {
        dropNotice();
        run.h.touchBegin({320, 30});
        run.h.touchEnd({320, 30});
        run.h.step(1);
    };

    ASSERT_NE(run.h.find("lbPromoLond"), nullptr);
    tapStrip();
    EXPECT_EQ(posted, (std::vector<Posted>{{"banner", NendModule::STATUS_CLICKED, kBannerSpot}}));
    EXPECT_EQ(notice(), kNotSetUp) << "Lond's store page is empty in this build";
    EXPECT_NE(run.h.screen<SC_Title>(), nullptr) << "the title beneath never heard the tap";

    // A slide gives way to the next within four seconds. The order is Lond, Vio, Ranking, Alice
    // and then Lond again, so four such waits make the full round.
    run.h.advance(4.0f);
    EXPECT_EQ(run.h.find("lbPromoLond"), nullptr);
    ASSERT_NE(run.h.find("lbPromoVio"), nullptr);
    // The Vio slide is passed without a tap, which is why the count after the ranking slide is 2
    // and not 3.
    run.h.advance(4.0f);
    ASSERT_NE(run.h.find("lbPromoRanking"), nullptr);
    tapStrip();
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_NE(desktop::RankingOverlay::current(), nullptr) << "the ranking slide opens the board";
    EXPECT_EQ(notice(), "");
    // The board closes on a tap, so it is taken away here to leave the next tap to the strip.
    desktop::RankingOverlay::current()->close();

    run.h.advance(4.0f);
    ASSERT_NE(run.h.find("lbPromoAlice"), nullptr);
    tapStrip();
    EXPECT_EQ(posted.size(), 3u) << "the Alice slide only clicks";
    run.h.advance(4.0f);
    EXPECT_NE(run.h.find("lbPromoLond"), nullptr) << "round again";
    EXPECT_TRUE(run.opened.empty());
}

// --- The interstitial panel -----------------------------------------------------------------

TEST_F(HousePanels, TheInterstitialPostsLoadShowAndClickAndEachWayClosesIt) {
    // One way of leaving the panel: what is done, the click status it must post, the notice it
    // leaves, and whether the ranking board is open afterwards.
    struct Case {
        const char* how;
        std::function<void(DesktopRun&)> act;
        int clickStatus;
        const char* notice;  // "" for none
        bool rankingAfter;
    };
    // Builds an action for a named control inside the panel. The inner lambda returns nothing, as
    // ASSERT_TRUE requires, and a failed tap leaves just that lambda: the case carries on to its
    // own checks.
    const auto tap = [](const char* name) {
        return [name](DesktopRun& r) {
            ASSERT_TRUE(r.h.tap(std::string("nendInterstitial/") + name));
        };
    };
    const Case cases[] = {
        {"the close button", tap("btnClose"), IS::CLICK_CLOSE, "", false},
        {"the back key", [](DesktopRun& r) { r.press(SDLK_ESCAPE); }, IS::CLICK_CLOSE, "", false},
        {"Backspace", [](DesktopRun& r) { r.press(SDLK_BACKSPACE); }, IS::CLICK_CLOSE, "", false},
        {"Return on the focused close button",
         [](DesktopRun& r) {
             // The highlight must still be hidden when this case begins. If it were shown already,
             // this first Return would press the close button and the focus check would find the
             // panel gone. A case that leaves the highlight on must therefore come later in the
             // table.
             r.press(SDLK_RETURN);  // shows the focus
             ASSERT_EQ(r.focusName(), "btnClose");
             r.press(SDLK_RETURN);
         },
         IS::CLICK_CLOSE, "", false},
        {"a tap on the panel", tap("lbThanks"), IS::CLICK_DOWNLOAD, "", false},
        {"Lond", tap("btnLond"), IS::CLICK_DOWNLOAD, kNotSetUp, false},
        {"Vio", tap("btnVio"), IS::CLICK_DOWNLOAD, kNotSetUp, false},
        {"the ranking", tap("btnRanking"), IS::CLICK_DOWNLOAD, "", true},
    };
    int backKeysHeard = 0;
    auto* keys = engine::EventListenerKeyboard::create();
    // Only releases of the back key are counted. Escape and Backspace each close the panel once in
    // the table, and neither may be passed on to this listener.
    keys->onKeyReleased = [&](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::Back) ++backKeysHeard;
    };
    events()->addEventListenerWithFixedPriority(keys, 10);
    recordInterstitial();
    // With no delay the load result arrives within the single step that follows the creation.
    IS::setLoadDelay(0);

    // The cases share one title screen, so they also show that the panel can be loaded and shown
    // again after each way of closing it. What a case leaves behind is cleared at the start of the
    // next, or at its end for the board.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        posted.clear();
        dropNotice();
        IS::createNADInterstitial("key", "509186");
        run.h.step(1);
        ASSERT_EQ(posted, (std::vector<Posted>{{"load", IS::LOAD_SUCCESS, kInterstitialSpot}}));
        IS::showNADInterstitialView();
        // Showing takes effect at once, with no frame stepped in between.
        ASSERT_TRUE(IS::isShowing());
        EXPECT_EQ(IS::panelNode()->getContentSize().width, 640.0f);
        EXPECT_EQ(IS::panelNode()->getContentSize().height, 960.0f);
        ASSERT_NE(run.h.find("nendInterstitial/spBoard"), nullptr) << "the dialogs' frame";

        c.act(run);
        run.h.step(1);
        EXPECT_FALSE(IS::isShowing());
        // The exact list means one result of each kind: a button that posted both a download and a
        // close would fail here.
        EXPECT_EQ(posted, (std::vector<Posted>{{"load", IS::LOAD_SUCCESS, kInterstitialSpot},
                                               {"show", IS::SHOW_SUCCESS, kInterstitialSpot},
                                               {"click", c.clickStatus, kInterstitialSpot}}));
        EXPECT_EQ(notice(), c.notice);
        EXPECT_EQ(desktop::RankingOverlay::current() != nullptr, c.rankingAfter);
        // An open board would make the check above fail for a later case that expects none.
        if (auto* board = desktop::RankingOverlay::current()) board->close();
    }
    EXPECT_EQ(backKeysHeard, 0) << "the game beneath never hears the key that closed it";
    EXPECT_TRUE(run.opened.empty());
    EXPECT_NE(run.h.screen<SC_Title>(), nullptr);
}

// --- Link buttons with empty settings -------------------------------------------------------

TEST_F(HousePanels, EveryLinkButtonShowsTheNoticeWhenItsLinkIsEmpty) {
    struct Case {
        const char* where;
        std::function<void(DesktopRun&)> open;
        std::vector<const char*> buttons;
    };
    // The cases run one after another in the same game. The title needs no opening because SetUp
    // ends there, and the settings dialog opens over whatever the case before it left running,
    // here Alice's result.
    const Case cases[] = {
        {"title", [](DesktopRun&) {}, {"btnLond", "btnVio"}},
        {"result",
         [](DesktopRun& r) {
             engine::Director::getInstance()->replaceScene(
                 SC_Result::createScene(SC_Result::kGameOver));
             r.h.advance(4.0f);  // the promotions have grown in
         },
         {"btnLond", "btnVio", "btnApp"}},
        {"Alice's result",
         [](DesktopRun& r) {
             // Alice starts behind her explanation, so its OK button is pressed before the game is
             // ended by hand.
             engine::Director::getInstance()->replaceScene(SC_Alice::createScene());
             r.h.step(1);
             ASSERT_TRUE(r.h.tap("btnOk"));
             r.h.step(1);
             SC_Alice* alice = r.screen<SC_Alice>();
             ASSERT_NE(alice, nullptr);
             alice->setTime(0);
             alice->gameOver();
             // The result counts as up once its retry button can be found. The 70 further frames
             // pass before the link button is tapped.
             ASSERT_TRUE(r.h.stepUntil([&] { return r.h.find("btnRetry") != nullptr; }, 2));
             r.h.step(70);
         },
         {"btnApp"}},
        {"settings dialog",
         [](DesktopRun& r) {
             GameManager::getInstance().showSettingDialog(r.h.runningScene(), nullptr);
             r.h.step(1);
         },
         {"btnLink"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.open(run);
        for (const char* button : c.buttons) {
            SCOPED_TRACE(button);
            // The notice is dropped before each tap and the log cleared after it, so a button
            // cannot pass on the message of the one before.
            dropNotice();
            ASSERT_TRUE(run.h.tap(button));
            run.h.step(1);
            EXPECT_EQ(notice(), kNotSetUp);
            EXPECT_TRUE(run.h.logged("refused to open an empty address"));
            run.h.clearLog();
        }
    }
    EXPECT_TRUE(run.opened.empty()) << "no opener is started for an empty link";
}

}  // namespace
