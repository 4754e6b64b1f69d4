// The result screen: what a visit saves (high scores, play count, purse), the
// new-record stamp with its review and sticker promotions, the interstitial
// rule, the entrance animations and the krill count-up, and where each button
// leads. Random draws are fixed by seeding the process-wide generator with a
// seed chosen for the draws a case needs.
#include "GameSettings.h"
#include "NendInterstitialModule.h"
#include "NendModule.h"
#include "StoreWatch.h"
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "platform/SnsInterface.h"
#include "screens/SC_Result.h"
#include "screens/SC_Title.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/platform/JavaBridge.h>
#include <engine/platform/UserDefault.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Button.h>
#include <engine/ui/Text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::testing::Harness;
using engine::testing::JavaCallRecord;

// The Java class under which SetUp registers the static methods that the screen's buttons call.
const std::string kHost = BELLORY_HOST_ACTIVITY_CLASS;

// A seed whose first draws, taken modulo each pair's first value, give the pair's
// second value, in order.
unsigned seedFor(const std::vector<std::pair<int, int>>& draws) {
    // The search starts at 1 because open() takes a seed of 0 to mean no seeding at all.
    for (unsigned seed = 1; seed < 1000000; ++seed) {
        // Each try reseeds the process-wide generator, and the successful try has already used up
        // its draws. A caller must therefore seed again with the returned value, as open() does,
        // before the wanted draws come out.
        engine::Random::seed(seed);
        bool fits = true;
        // Each pair constrains its own draw. With {{3, 1}, {5, 3}} the first draw must be 1 modulo
        // 3 and the next one 3 modulo 5, while {{15, 1}} constrains a single draw. After a miss no
        // further draws are taken, which is harmless because the next try reseeds.
        for (const auto& [modulus, value] : draws)
            fits = fits && engine::Random::next() % modulus == value;
        if (fits) return seed;
    }
    // This failure does not stop the test, so a usable seed is still returned.
    ADD_FAILURE() << "no seed gives the wanted draws";
    return 1;
}

// Gives only the file name of a sprite's picture, so expectations don't depend on its folder. A
// null node, a node that is no sprite and a sprite without a texture all give the same marker text
// instead of a crash.
std::string picture(engine::Node* node) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (!sprite || !sprite->getTexture()) return "<no picture>";
    const std::string& path = sprite->getTexture()->getPath();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // returned.
    return path.substr(path.find_last_of('/') + 1);
}

// Launches the whole app for each test and puts result screens into it. The tests set the stored
// values first, call open(), move time on with h_ and then look nodes up by name. Stored values,
// recorded Java calls and the manta list last for the whole test, so a loop over cases has to
// reset or measure them itself.
class ResultScreen : public ::testing::Test {
protected:
    void SetUp() override {
        engine::JavaBridge& bridge = engine::JavaBridge::getInstance();
        bridge.registerStaticMethod(kHost, "tweet", "(Ljava/lang/String;Ljava/lang/String;)V");
        bridge.registerStaticMethod(kHost, "openBrowser", "(Ljava/lang/String;)V");
        bridge.registerStaticMethod(kHost, "signupAndSendRanking", "(Ljava/lang/String;II)V");
        // Both modules are reached through static calls, so they are reset here to keep one test's
        // ads out of the next.
        NendModule::reset();
        NendInterstitialModule::reset();
        NendInterstitialModule::setLoadDelay(-1);
        ASSERT_TRUE(h_.launch(app_));
        // otherManta() takes the second entry of this list. A fatal failure in SetUp keeps the
        // test body from running, so the tests can count on two mantas.
        ASSERT_GE(manager_.getMantaList().size(), 2u) << "manta.json lists the mantas";
    }

    // An unknown id fails the test but does not stop it, and the caller gets a null manta.
    RefManta* manta(const std::string& id) const {
        for (RefManta* m : manager_.getMantaList())
            if (m->getMantaId() == id) return m;
        ADD_FAILURE() << "no manta " << id;
        return nullptr;
    }
    // Stands for a manta other than the one flown, so the tests rely on "manta" not being second
    // in the list. The list must not have been emptied.
    RefManta* otherManta() const { return manager_.getMantaList().at(1); }

    // Sets the number of visits before the next one. The visit adds one itself, so 4 becomes 5,
    // and the promotion and interstitial tables count from the earlier value: 2 there means the
    // third visit.
    void setPlayCount(int count) {
        engine::UserDefault::getInstance().setIntegerForKey("playCnt", count);
    }
    void setReviewClicked(bool clicked) {
        engine::UserDefault::getInstance().setBoolForKey("reviewClick", clicked);
    }
    // With every best at 0, a run of 1 krill or more is a record. A run of 0 would only equal the
    // best and be none.
    void clearHiscores() {
        for (RefManta* m : manager_.getMantaList()) manager_.saveHiscore(m, 0);
    }

    // Replaces the running scene by a result screen of the type after a run of
    // krill with the manta; with a seed, the draws start from it.
    SC_Result* open(int type, int krill, const std::string& mantaId = "manta", unsigned seed = 0) {
        // The run's manta and krill go into the shared status before the scene is created, because
        // the screen takes its run from there.
        GameStatus* status = manager_.getGameStatus();
        status->setRefManta(manta(mantaId));
        status->setOkiami(krill);
        // Seeding comes right before the scene is created, so the screen's own draws are the first
        // ones after the seed.
        if (seed) engine::Random::seed(seed);
        engine::Director::getInstance()->replaceScene(SC_Result::createScene(type));
        // The director swaps scenes on a frame, so without this step runningScene() would still
        // give the old one. The entrance animations are therefore one frame old when open()
        // returns.
        h_.step(1);
        engine::Scene* scene = h_.runningScene();
        // The layer is the scene's first child. The count is checked first so that at(0) is never
        // asked of an empty scene, and a first child of another type gives null.
        return scene && scene->getChildrenCount()
                   ? dynamic_cast<SC_Result*>(scene->getChildren().at(0))
                   : nullptr;
    }

    // A slash in the path leads to a child, as in "spStamp/spStr". A missing node and a node of
    // another type both give null.
    template <typename T = engine::Node>
    T* find(const std::string& path) const {
        return dynamic_cast<T*>(h_.find(path));
    }
    // A missing label gives a text that names its path, so a failed comparison shows which one was
    // not found.
    std::string text(const std::string& path) const {
        auto* label = find<engine::ui::Text>(path);
        return label ? label->getString() : "<no " + path + ">";
    }
    // Lists every page opened since the test began, oldest first. It is not emptied between cases,
    // which is why the loops compare its size before and after a tap.
    std::vector<std::string> pagesOpened() const {
        std::vector<std::string> out;
        for (const JavaCallRecord& call : h_.javaCallsTo("openBrowser"))
            out.push_back(call.args.at(0));
        return out;
    }

    // Members are destroyed in reverse order, so the harness declared first outlives the app that
    // runs in it.
    Harness h_;
    AppDelegate app_;
    GameManager& manager_ = GameManager::getInstance();
};

// ---- what a visit saves ------------------------------------------------------------------------

TEST_F(ResultScreen, AVisitSavesTheHighScoreCountsThePlayAndFillsThePurse) {
    clearHiscores();
    const int purse = manager_.getAllOkiami();
    ASSERT_NE(open(SC_Result::kGameOver, 120), nullptr);

    EXPECT_EQ(manager_.loadHiscore(manta("manta")), 120);
    EXPECT_EQ(manager_.loadHiscore(otherManta()), 0);
    EXPECT_EQ(manager_.loadPlayCnt(), 1);
    EXPECT_EQ(manager_.getAllOkiami(), purse + 120);

    open(SC_Result::kGameClear, 30);
    EXPECT_EQ(manager_.loadPlayCnt(), 2) << "a clear counts as well";
    // The purse adds up over visits: 120 from the game over and 30 from the clear make 150.
    EXPECT_EQ(manager_.getAllOkiami(), purse + 150);
}

TEST_F(ResultScreen, TheHighScorePlayCountAndPurseReachTheFileTogether) {
    clearHiscores();
    setPlayCount(4);
    const int purse = manager_.getAllOkiami();
    game_test::StoreWatch watch({"manta_hiscore", "playCnt", "all_okiami"});
    const std::string before = watch.now();
    ASSERT_NE(open(SC_Result::kGameOver, 120), nullptr);
    const std::string after = watch.now();

    EXPECT_EQ(after, "manta_hiscore=120 playCnt=5 all_okiami=" + std::to_string(purse + 120));
    // Three values change, so fewer than three observed writes would mean the watch missed some
    // and the next check proved little.
    EXPECT_GE(watch.writes(), 3u);
    // The list must be empty: no moment may show a mix of old and new values, such as playCnt=5
    // beside the old all_okiami.
    EXPECT_EQ(watch.partial(before, after), std::vector<std::string>{})
        << "a crash at these moments keeps part of the visit (the krill lost)";
}

TEST_F(ResultScreen, EqualKrillIsNoRecordAndAPoorerRunNeverLowersTheMantasScore) {
    struct Case {
        int runManta, other, krill;
        bool record;
        int runMantaAfter;
    };
    // A record has to beat the best of all mantas, while each manta keeps its own score as well.
    // With 40 and 100 stored, a run of 100 lifts the flown manta from 40 to 100 but only ties the
    // overall best, and 101 beats it.
    const Case cases[] = {
        {100, 80, 100, false, 100},  // equal to the best: no record
        {100, 80, 60, false, 100},   // poorer run: the manta's score stays
        {40, 100, 100, false, 100},  // equal to another manta's best: no record, own score rises
        {40, 100, 101, true, 101},
    };
    // From this count on both promotions are possible, so a case that draws nothing does so for
    // want of a record and not because it is too early a visit.
    setPlayCount(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scores " << c.runManta << "/" << c.other << ", krill " << c.krill);
        clearHiscores();
        manager_.saveHiscore(manta("manta"), c.runManta);
        manager_.saveHiscore(otherManta(), c.other);
        const unsigned seed = 12345;
        open(SC_Result::kGameOver, c.krill, "manta", seed);
        // Without a record nothing is drawn: the generator is where the seed left it.
        const int nextDraw = engine::Random::next();
        // Seeding again gives the first number of the sequence. If the screen had drawn anything,
        // nextDraw would be a later number.
        engine::Random::seed(seed);
        if (!c.record) {
            EXPECT_EQ(nextDraw, engine::Random::next());
        }
        // Taken one frame after opening, while the stamp still waits off screen, so the difference
        // below is the whole slide.
        const float stampX = find("spStamp")->getPositionX();
        h_.advance(2.5f);

        EXPECT_EQ(manager_.loadHiscore(manta("manta")), c.runMantaAfter);
        EXPECT_EQ(manager_.loadHiscore(otherManta()), c.other);
        EXPECT_NEAR(find("spStamp")->getPositionX() - stampX, c.record ? 330.0f : 0.0f, 0.01f)
            << "the stamp slides in only on a new record";
    }
}

TEST_F(ResultScreen, WithNoMantasListedEveryRunIsARecord) {
    GameStatus* status = manager_.getGameStatus();
    status->setRefManta(nullptr);
    // Emptying the list leaves no best score to equal, so even 0 krill counts as a record. The
    // status lets go of its manta first. open() can't be used here because it looks a manta up by
    // id.
    manager_.getMantaList().clear();
    status->setOkiami(0);
    engine::Director::getInstance()->replaceScene(SC_Result::createScene(SC_Result::kGameOver));
    h_.step(1);
    const float stampX = find("spStamp")->getPositionX();
    h_.advance(2.5f);
    EXPECT_FLOAT_EQ(find("spStamp")->getPositionX() - stampX, 330.0f);
}

// ---- stamp and promotions ---------------------------------------------------------------------

TEST_F(ResultScreen, TheFirstVisitStampsARecordWithoutAnyPromotion) {
    clearHiscores();
    // Were a promotion draw taken first it would ask for the sticker shop, and the
    // stamp would come from the second draw.
    const unsigned seed = seedFor({{15, 1}});  // first draw: mod 3 = 1, mod 5 = 1
    open(SC_Result::kGameOver, 50, "manta", seed);
    // The stamp index is the draw modulo 5. Index 1 from the first draw shows that no promotion
    // draw came before it.
    EXPECT_EQ(picture(find("spStamp")), SC_Result::kStampPictures[1]);

    h_.advance(4.0f);
    EXPECT_EQ(picture(find("spStamp/spStr")), "str_newrecord.png");
    EXPECT_FLOAT_EQ(find("spStamp/spStr")->getScale(), 0.5f);
    EXPECT_FALSE(NendInterstitialModule::isLoading()) << "no interstitial on the first visit";
}

// A node's drawn rectangle on the screen (no rotation on the way up).
engine::Rect screenBox(engine::Node* node) {
    // Both corners go through the node's world transform, so the scale and position of its parents
    // count too. A caption at scale 0.5 gives a box half as wide and high as its content.
    const engine::Size size = node->getContentSize();
    const engine::Vec2 lo = node->convertToWorldSpace({0, 0});
    const engine::Vec2 hi = node->convertToWorldSpace({size.width, size.height});
    return engine::Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

TEST_F(ResultScreen, TheRestingStampAndItsCaptionHideNoTitleLineOrCount) {
    // The lettering of result_gameover.png, in its pixels from the top left (the clear
    // pictures carry none).
    const engine::Rect kLettering(70, 40, 320, 196);
    for (int type : {SC_Result::kGameOver, SC_Result::kGameClear}) {
        SCOPED_TRACE(type);
        clearHiscores();
        open(type, 50);
        auto* stamp = find("spStamp");
        auto* caption = find("spStamp/spStr");
        auto* title = find("spGameover");
        auto* line = find("lbGameResult");
        auto* count = find("lbOkiami");
        ASSERT_TRUE(stamp && caption && title && line && count);
        // Waited, slid by (330, 0), caption popped; before the first wobble.
        h_.advance(SC_Result::kStampWaitSec + SC_Result::kSlideSec + SC_Result::kPopSec + 0.1f);
        ASSERT_FLOAT_EQ(caption->getScale(), 0.5f);
        // The lettering below is added in unscaled pixels, which is only right once the title
        // rests at full size.
        ASSERT_FLOAT_EQ(title->getScale(), 1.0f);
        const engine::Rect stampBox = screenBox(stamp), captionBox = screenBox(caption);
        EXPECT_GE(stampBox.getMinX(), 0.0f);
        EXPECT_GE(captionBox.getMinX(), 0.0f);
        EXPECT_LE(captionBox.getMaxX(), 640.0f);

        for (auto [name, box] : {std::pair{"the result line", screenBox(line)},
                                 std::pair{"the krill count", screenBox(count)}}) {
            EXPECT_FALSE(stampBox.intersectsRect(box)) << "the stamp hides " << name;
            EXPECT_FALSE(captionBox.intersectsRect(box)) << "the caption hides " << name;
        }
        const engine::Rect titleBox = screenBox(title);
        // Picture rows count down from the top while screen y counts up. The lettering ends 40 +
        // 196 = 236 pixels below the picture's top edge, so its bottom on the screen is the
        // title's top minus 236.
        const engine::Rect lettering(titleBox.getMinX() + kLettering.getMinX(),
                                     titleBox.getMaxY() - kLettering.getMaxY(),
                                     kLettering.size.width, kLettering.size.height);
        EXPECT_FALSE(stampBox.intersectsRect(lettering)) << "the stamp hides GAME OVER";
        EXPECT_FALSE(captionBox.intersectsRect(lettering)) << "the caption hides GAME OVER";
    }
}

TEST_F(ResultScreen, WithoutARecordTheStampAndItsCaptionStayOffScreen) {
    for (int type : {SC_Result::kGameOver, SC_Result::kGameClear}) {
        SCOPED_TRACE(type);
        // Every manta's best is 100, so the run of 50 below is no record whichever manta holds it.
        for (RefManta* m : manager_.getMantaList()) manager_.saveHiscore(m, 100);
        open(type, 50);
        h_.advance(4.0f);
        for (const char* path : {"spStamp", "spStamp/spStr"}) {
            SCOPED_TRACE(path);
            auto* node = find(path);
            ASSERT_NE(node, nullptr);
            // A right edge at or left of 0 means that no part of the node is on the screen.
            EXPECT_LE(screenBox(node).getMaxX(), 0.0f);
        }
    }
}

TEST_F(ResultScreen, PromotionsFollowThePlayCountTheReviewFlagAndTheDraw) {
    struct Case {
        int playCount;
        bool reviewClicked;
        int k;  // the promotion draw modulo 3
        const char* caption;
    };
    const char* none = "str_newrecord.png";
    const Case cases[] = {
        {1, false, 0, none},  // second visit: only the sticker can show
        {1, false, 1, SC_Result::kCaptionSticker},
        {2, true, 2, SC_Result::kCaptionReview},   // third visit: always, whatever R says
        {2, false, 1, SC_Result::kCaptionReview},  // both set: the review wins
        {3, false, 0, SC_Result::kCaptionReview},
        {3, false, 1, SC_Result::kCaptionSticker},
        {3, false, 2, none},
        {3, true, 0, none},  // followed once: never asked again
        {7, true, 1, SC_Result::kCaptionSticker},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "P " << c.playCount << ", R " << c.reviewClicked << ", k " << c.k);
        clearHiscores();
        setPlayCount(c.playCount);
        setReviewClicked(c.reviewClicked);
        const int stampIndex = 3;
        // Here the promotion draw comes first and the stamp draw second, even where the review
        // shows whatever the draw. With k 1 the seed gives 1 modulo 3 and then 3 modulo 5, so the
        // stamp is picture 3.
        open(SC_Result::kGameClear, 10, "manta", seedFor({{3, c.k}, {5, stampIndex}}));
        EXPECT_EQ(picture(find("spStamp")), SC_Result::kStampPictures[stampIndex]);

        // The caption pops away at 3.3 s and back with its picture by 3.9 s.
        h_.advance(3.2f);
        EXPECT_EQ(picture(find("spStamp/spStr")), none);
        h_.advance(0.8f);
        EXPECT_EQ(picture(find("spStamp/spStr")), c.caption);
        EXPECT_FLOAT_EQ(find("spStamp/spStr")->getScale(), 0.5f);

        const std::size_t before = pagesOpened().size();
        ASSERT_TRUE(h_.tap("spStamp"));
        // This compares pointers, not letters, and works because the table takes its captions from
        // the same constants. With any other caption, the plain new-record one included, a tap
        // opens the sticker shop.
        const bool review = c.caption == SC_Result::kCaptionReview;
        ASSERT_EQ(pagesOpened().size(), before + 1);
        EXPECT_EQ(pagesOpened().back(), review ? BELLORY_URL_STORE_PAGE : BELLORY_URL_STICKER_SHOP);
        // Only a tap that leads to the review sets the flag. After the sticker shop it keeps the
        // value it had.
        EXPECT_EQ(manager_.loadReviewClick(), c.reviewClicked || review);
    }
}

TEST_F(ResultScreen, TheStampTakesOnlyTouchesOnItself) {
    clearHiscores();
    setPlayCount(3);
    // A count of 3 with draw 0 gives the review caption, so a touch taken by the stamp would open
    // the store page and set the review flag. Both are checked below.
    open(SC_Result::kGameOver, 10, "manta", seedFor({{3, 0}}));
    engine::Node* stamp = find("spStamp");
    const float y = stamp->getPositionY();

    h_.advance(2.4f);
    ASSERT_TRUE(h_.tap("btnApp")) << "a touch beside the stamp reaches the button";
    EXPECT_EQ(pagesOpened(), std::vector<std::string>{BELLORY_URL_DEVELOPER_PAGE});
    EXPECT_FALSE(manager_.loadReviewClick());

    // The wobble starts 3 s after the slide: six bobs of 20 down and back.
    float lowest = y, highest = y;
    // Looking at every frame catches the bottom of a bob, which a single look after the wait could
    // miss.
    for (int frame = 0; frame < 60 * 4; ++frame) {
        h_.step(1);
        lowest = std::min(lowest, stamp->getPositionY());
        highest = std::max(highest, stamp->getPositionY());
    }
    EXPECT_NEAR(lowest, y - 20.0f, 0.01f);
    EXPECT_NEAR(highest, y, 0.01f);
}

// ---- interstitial -----------------------------------------------------------------------------

TEST_F(ResultScreen, TheInterstitialFollowsAGameOverFromTheThirdVisitOn) {
    struct Case {
        int type, playCount;
        bool shown;
    };
    const Case cases[] = {
        {SC_Result::kGameOver, 0, false},  {SC_Result::kGameOver, 1, false},
        {SC_Result::kGameOver, 2, true},   {SC_Result::kGameOver, 9, true},
        {SC_Result::kGameClear, 2, false}, {SC_Result::kGameClear, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", P " << c.playCount);
        // The reset drops the load begun by an earlier case. Otherwise a case that expects no
        // interstitial would still see the one before it.
        NendInterstitialModule::reset();
        NendInterstitialModule::setLoadDelay(-1);
        setPlayCount(c.playCount);
        open(c.type, 5);
        EXPECT_EQ(NendInterstitialModule::isLoading(), c.shown);
    }
}

// ---- entrance and count-up --------------------------------------------------------------------

TEST_F(ResultScreen, TheKrillCountRunsUpThroughEveryValueAfterThePanelHasGrown) {
    open(SC_Result::kGameOver, 40);
    engine::Node* panel = find("spResult");
    EXPECT_EQ(text("lbOkiami"), "0000");
    EXPECT_EQ(find<engine::ui::Text>("lbOkiami")->getFontName(), GameManager::kFontFile);
    EXPECT_FLOAT_EQ(panel->getScale(), 0.0f);

    h_.advance(1.05f);
    EXPECT_EQ(text("lbOkiami"), "0000") << "the count waits for the panel";
    std::vector<std::string> shown{"0000"};
    for (int frame = 0; frame < 60; ++frame) {
        h_.step(1);
        // Only changes are kept, so the list holds the distinct texts in the order they appeared.
        if (text("lbOkiami") != shown.back()) shown.push_back(text("lbOkiami"));
    }
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);
    EXPECT_EQ(shown.back(), "0040");
    // Comparing texts gives the order of the numbers because they are padded to four digits:
    // "0009" sorts before "0010".
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the count only rises";
    EXPECT_GE(shown.size(), 20u) << "it counts in small steps, not in one jump";
}

TEST_F(ResultScreen, NoKrillLeavesTheCountAtZero) {
    open(SC_Result::kGameOver, 0);
    h_.advance(3.0f);
    EXPECT_EQ(text("lbOkiami"), "0000");
}

TEST_F(ResultScreen, AGameOverShowsItsLinePopsItsTitleAndLetsThePromotionsGrowIn) {
    open(SC_Result::kGameOver, 5);
    EXPECT_EQ(text("lbGameResult"), "GAME OVER");
    EXPECT_EQ(find<engine::ui::Text>("lbGameResult")->getFontName(), GameManager::kFontFile);
    EXPECT_EQ(picture(find("spGameover")), "result_gameover.png");
    // One frame has already passed in open(), so the title has begun to shrink and only a lower
    // bound can be checked.
    EXPECT_GT(find("spGameover")->getScale(), 2.5f);
    EXPECT_FALSE(find("btnNextAndroid")->isVisible());
    EXPECT_FALSE(find("btnNextIos")->isVisible());
    EXPECT_FLOAT_EQ(find("btnLond")->getScale(), 0.0f);
    EXPECT_FLOAT_EQ(find("btnRetry")->getScale(), 0.7f);

    h_.advance(1.0f);
    EXPECT_FLOAT_EQ(find("spGameover")->getScale(), 1.0f);
    // A turn every 2 s is 180 degrees after 1 s. The frame already spent in open() adds about 3
    // degrees at 60 frames a second, which the tolerance of 10 allows for.
    EXPECT_NEAR(find("btnRetry")->getRotation(), 180.0f, 10.0f) << "a turn every 2 s";
    h_.advance(1.4f);
    for (const char* name : {"btnLond", "btnVio"}) {
        EXPECT_TRUE(find(name)->isVisible()) << name;
        EXPECT_FLOAT_EQ(find(name)->getScale(), 1.0f) << name;
    }
    ASSERT_TRUE(h_.tap("btnLond"));
    ASSERT_TRUE(h_.tap("btnVio"));
    ASSERT_TRUE(h_.tap("btnApp"));
    EXPECT_EQ(pagesOpened(),
              (std::vector<std::string>{BELLORY_URL_LOND_STORE_PAGE, BELLORY_URL_VIO_STORE_PAGE,
                                        BELLORY_URL_DEVELOPER_PAGE}));
}

TEST_F(ResultScreen, AClearShowsItsPictureAndSlidesThePromotionInFromTheRight) {
    struct Case {
        const char* mantaId;
        const char* picture;
    };
    for (const Case& c :
         {Case{"manta", SC_Result::kClearPicture}, Case{"mantax", SC_Result::kClearPictureXmas}}) {
        SCOPED_TRACE(c.mantaId);
        const float layoutX = 320.0f;  // "btnNextAndroid" in SC_Result.csb
        open(SC_Result::kGameClear, 5, c.mantaId);
        EXPECT_EQ(text("lbGameResult"), "GAME CLEAR!!");
        EXPECT_EQ(picture(find("spGameover")), c.picture);
        for (const char* name : {"btnLond", "btnVio", "btnNextIos"})
            EXPECT_FALSE(find(name)->isVisible()) << name;
        engine::Node* next = find("btnNextAndroid");
        EXPECT_TRUE(next->isVisible());
        // The button starts one screen width to the right, at 320 + 640 = 960, and is still there
        // after the first frame.
        EXPECT_FLOAT_EQ(next->getPositionX(), layoutX + 640.0f);

        h_.advance(2.4f);
        EXPECT_NEAR(next->getPositionX(), layoutX, 0.01f);
        // The shake starts 3 s in: 20 left, 40 right, 20 left, twice over.
        float left = layoutX, right = layoutX;
        // These 120 frames run from about 2.4 s to 4.4 s, so they cover the start of the shake at
        // 3 s.
        for (int frame = 0; frame < 60 * 2; ++frame) {
            h_.step(1);
            left = std::min(left, next->getPositionX());
            right = std::max(right, next->getPositionX());
        }
        EXPECT_NEAR(left, layoutX - 20.0f, 0.01f);
        EXPECT_NEAR(right, layoutX + 20.0f, 0.01f);

        h_.advance(0.7f);  // between two shakes
        const std::size_t before = pagesOpened().size();
        ASSERT_TRUE(h_.tap("btnNextAndroid"));
        ASSERT_EQ(pagesOpened().size(), before + 1);
        EXPECT_EQ(pagesOpened().back(), BELLORY_URL_LOND_STORE_PAGE);
    }
}

// ---- where the buttons lead -------------------------------------------------------------------

TEST_F(ResultScreen, RetryStartsTheStageAgainWithTheSameManta) {
    open(SC_Result::kGameOver, 5, "mantax");
    h_.advance(1.2f);
    ASSERT_TRUE(h_.tap("btnRetry"));
    // The tap only asks for the new scene, and it runs from the next frame on.
    h_.step(1);
    engine::Scene* scene = h_.runningScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_GT(scene->getChildrenCount(), 0u);
    EXPECT_NE(dynamic_cast<SC_Main*>(scene->getChildren().at(0)), nullptr)
        << "straight to the stage";
    EXPECT_EQ(manager_.getGameStatus()->getRefManta(), manta("mantax"));
}

TEST_F(ResultScreen, TitleLeadsToTheTitle) {
    open(SC_Result::kGameClear, 5);
    h_.advance(1.2f);
    ASSERT_TRUE(h_.tap("btnTitle"));
    h_.step(1);
    engine::Scene* scene = h_.runningScene();
    ASSERT_GT(scene->getChildrenCount(), 0u);
    EXPECT_NE(dynamic_cast<SC_Title*>(scene->getChildren().at(0)), nullptr);
}

TEST_F(ResultScreen, RankingSubmitsTheTotalHighScoreToBoardZero) {
    clearHiscores();
    // The total is the best score of any manta, not a sum: with 300 here and 120 from the run, 300
    // is sent and not 420.
    manager_.saveHiscore(otherManta(), 300);
    open(SC_Result::kGameOver, 120);
    h_.advance(1.2f);

    ASSERT_TRUE(h_.tap("btnRanking"));
    EXPECT_NE(h_.find("LA_RankingDialog"), nullptr) << "no saved name: the name entry opens";
    EXPECT_TRUE(h_.javaCallsTo("signupAndSendRanking").empty());

    manager_.saveRankingName("kuma");
    open(SC_Result::kGameOver, 120);
    h_.advance(1.2f);
    ASSERT_TRUE(h_.tap("btnRanking"));
    const auto calls = h_.javaCallsTo("signupAndSendRanking");
    // Exactly one call in the whole test also shows that the first tap, without a name, sent
    // nothing.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"kuma", "300", "0"}));
}

TEST_F(ResultScreen, ShareSendsTheTextOfTheResultInTheDevicesLanguageWithTheStoredShot) {
    struct Case {
        engine::LanguageType language;
        int type;
        const char* text;
    };
    const Case cases[] = {
        {engine::LanguageType::ENGLISH, SC_Result::kGameOver, "get 42 Krill! but gameover!"},
        {engine::LanguageType::ENGLISH, SC_Result::kGameClear, "get 42 Krill! and game clear!"},
        {engine::LanguageType::JAPANESE, SC_Result::kGameOver,
         "オキアミを42個取ったけど撃沈クマ！"},
        {engine::LanguageType::JAPANESE, SC_Result::kGameClear,
         "オキアミを42個取ってクリアしたクマ！"},
        {engine::LanguageType::FRENCH, SC_Result::kGameOver, "get 42 Krill! but gameover!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The language is set before the screen opens. French has no text of its own and gets the
        // English one.
        engine::Application::setCurrentLanguage(c.language);
        manager_.getGameStatus()->setScPath("/data/shot.jpg");
        open(c.type, 42);
        h_.advance(1.2f);
        const std::size_t before = h_.javaCallsTo("tweet").size();
        ASSERT_TRUE(h_.tap("btnShare"));
        const auto calls = h_.javaCallsTo("tweet");
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().args,
                  (std::vector<std::string>{SnsInterface::shareMessage(c.text), "/data/shot.jpg"}));
    }
    // The override belongs to the process, so later tests would run in the last case's language
    // without this.
    engine::Application::clearLanguageOverride();
}

TEST_F(ResultScreen, ShareAfterAFailedCaptureStillReachesTheHostWithAnEmptyPath) {
    manager_.getGameStatus()->setScPath("");
    open(SC_Result::kGameOver, 7);
    h_.advance(1.2f);
    ASSERT_TRUE(h_.tap("btnShare"));
    const auto calls = h_.javaCallsTo("tweet");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(1), "");
}

TEST_F(ResultScreen, SaveScAndTweetSharesTheFreshClearShot) {
    open(SC_Result::kGameClear, 7);
    // Emptied after the screen has opened, so the path read below can only come from the capture
    // that saveSCandTweet starts.
    manager_.getGameStatus()->setScPath("");
    SC_Result::saveSCandTweet("abc");
    // The shot and the share are not ready when the call returns, so frames have to pass before
    // the path and the call are read.
    h_.step(2);
    const std::string path = manager_.getGameStatus()->getScPath();
    EXPECT_NE(path.find(BELLORY_SCREENSHOT_CLEAR_FILE), std::string::npos) << path;
    const auto calls = h_.javaCallsTo("tweet");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{SnsInterface::shareMessage("abc"), path}));
}

TEST_F(ResultScreen, EveryKeyIsIgnored) {
    SC_Result* layer = open(SC_Result::kGameOver, 5);
    ASSERT_NE(layer, nullptr);
    engine::Scene* scene = h_.runningScene();
    h_.advance(1.2f);
    const std::size_t calls = h_.javaCalls().size();
    for (engine::KeyCode key :
         {engine::KeyCode::Back, engine::KeyCode::Menu, engine::KeyCode::Enter,
          engine::KeyCode::Space, engine::KeyCode::Other}) {
        h_.keyPress(key);
        h_.keyRelease(key);
        h_.step(2);
    }
    // The same scene pointer and an unchanged number of Java calls show that no key left the
    // screen or reached the host.
    EXPECT_EQ(h_.runningScene(), scene);
    EXPECT_EQ(h_.javaCalls().size(), calls);
}

TEST_F(ResultScreen, AnUnknownResultTypeIsShownAsAGameOver) {
    // A type that is neither constant is logged and then treated as a game over, so the clear's
    // promotion button stays hidden.
    open(7, 5);
    EXPECT_TRUE(h_.logged("unknown result type 7"));
    EXPECT_EQ(text("lbGameResult"), "GAME OVER");
    EXPECT_FALSE(find("btnNextAndroid")->isVisible());
}

}  // namespace
