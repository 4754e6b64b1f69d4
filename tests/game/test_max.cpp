// Max's card fortune: which script a visit plays, the busy answer, the cards'
// presents and fortune texts, the sevens in a row, the present event, sharing,
// leaving, and scripts that are empty or unreadable.
#include "GameSettings.h"
#include "StoreWatch.h"
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefStory.h"
#include "platform/SnsInterface.h"
#include "screens/SC_SelectManta.h"
#include "sidegames/SC_Max.h"

#include <engine/core/Director.h>
#include <engine/platform/Audio.h>
#include <engine/platform/FileUtils.h>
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
#include <deque>
#include <string>
#include <vector>

namespace {

using engine::testing::Harness;
using engine::testing::HarnessOptions;
using engine::testing::JavaCallRecord;

// The Java class on which both the fixture and the Japanese test register "tweet", so that the
// share button has a method to call.
const std::string kHost = BELLORY_HOST_ACTIVITY_CLASS;

// Scripts are compared by their English texts, because each one loaded brings its own list of
// entries and comparing pointers would say nothing about the content.
std::vector<std::string> englishTexts(const engine::Vector<RefStory*>& list) {
    std::vector<std::string> texts;
    for (RefStory* line : list) texts.push_back(line->getTextEg());
    return texts;
}

// Each test gets a launched app with the fortune's clock and random source replaced by the
// fixture's now_ and draws_. A test sets the time of the last present and queues its draws, opens
// the screen with open(), then either taps through the real script with runUntil() or plays a
// single event with runEvent().
class MaxFortune : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before the launch with the signature of two strings and no result, which
        // matches the two arguments the share test reads back.
        engine::JavaBridge::getInstance().registerStaticMethod(
            kHost, "tweet", "(Ljava/lang/String;Ljava/lang/String;)V");
        ASSERT_TRUE(h_.launch(app_));
        // The scene's clock starts at the real one, so the real clock that
        // saveMaxTime writes agrees with it to within a second or two.
        now_ = gm_.getNowTime();
        SC_Max::setClock([this] { return now_; });
        // Queued draws are handed out in order, and 0 follows once the queue is empty. A test that
        // does not care about the outcome can leave draws_ alone and still get the same result
        // each time.
        SC_Max::setRandom([this] {
            if (draws_.empty()) return 0;
            int d = draws_.front();
            draws_.pop_front();
            return d;
        });
    }
    void TearDown() override {
        // Both hooks are static and the lambdas hold a pointer to this fixture, so leaving them
        // set would let a later test call into a destroyed object.
        SC_Max::setClock(nullptr);
        SC_Max::setRandom(nullptr);
    }

    // Writes the stored time of the last present directly, which lets a test place it at any
    // distance from now_. A value of 0 stands for no present so far.
    void setMaxTime(int seconds) {
        engine::UserDefault::getInstance().setIntegerForKey("maxTime", seconds);
    }

    // The scene change takes effect in the next frame, so the step must come before the layer is
    // looked up. The result is null when another screen is showing, and callers check for that.
    SC_Max* open() {
        engine::Director::getInstance()->replaceScene(SC_Max::createScene());
        h_.step(1);
        return h_.screen<SC_Max>();
    }

    std::string text(const char* path) const {
        auto* label = dynamic_cast<engine::ui::Text*>(h_.find(path));
        // A missing label gives a text that names its path, so a failed comparison shows at once
        // which node was not found.
        return label ? label->getString() : std::string("<no ") + path + ">";
    }
    bool visible(const char* path) const {
        engine::Node* node = h_.find(path);
        // A missing node counts as not visible, so a check for false does not prove that the node
        // exists.
        return node && node->isVisible();
    }
    // Taps "btnNext" and lets the frame run.
    void next() {
        ASSERT_TRUE(h_.tap("btnNext"));
        h_.step(1);
    }
    // Taps "btnNext" until the entry with the event has run.
    void runUntil(SC_Max* max, const std::string& event) {
        const auto& list = max->getStoryList();
        // getIdxStory() is the index of the entry to play next, so entry i has run once it reads i
        // + 1. If the event has already run, no tap is made.
        auto it = std::find_if(list.begin(), list.end(),
                               [&](RefStory* s) { return s->getEventId() == event; });
        ASSERT_NE(it, list.end()) << "the script has no \"" << event << "\"";
        const int index = static_cast<int>(it - list.begin());
        // An "exit" entry ends the scene, and the layer with it.
        while (h_.screen<SC_Max>() == max && max->getIdxStory() <= index) next();
    }
    // A one-entry script with the event, run at once on the layer.
    void runEvent(SC_Max* max, const std::string& event) {
        RefStory* entry = create_func<RefStory>::create();
        entry->setEventId(event);
        engine::Vector<RefStory*> list;
        list.pushBack(entry);
        max->setStoryList(list);
        max->setIdxStory(0);
        max->step();
    }

    // Members are destroyed in reverse order, so the harness outlives the app that was launched in
    // it.
    Harness h_;
    AppDelegate app_;
    GameManager& gm_ = GameManager::getInstance();
    int now_ = 0;
    std::deque<int> draws_;
};

// ---- which script --------------------------------------------------------------------------

TEST_F(MaxFortune, ScriptDependsOnTheHourSinceTheLastPresent) {
    const auto normal = englishTexts(gm_.loadOp("max.json"));
    const auto retry = englishTexts(gm_.loadOp("max_retry.json"));
    ASSERT_FALSE(normal.empty());
    ASSERT_FALSE(retry.empty());
    // If both scripts had the same texts, the comparisons below would pass whichever one was
    // played.
    ASSERT_NE(normal, retry);

    struct Case {
        const char* name;
        bool never;
        int secondsAgo;
        bool retry;
    };
    // The limit is one hour and includes its last second: 3600 s still gives the retry script,
    // 3601 s the normal one. A present that lies in the future, as after the clock was set back,
    // also counts as recent.
    for (const Case& c :
         {Case{"never visited", true, 0, false}, Case{"3600 s ago", false, 3600, true},
          Case{"3601 s ago", false, 3601, false}, Case{"just now", false, 0, true},
          Case{"clock 2 min behind", false, -120, true}, Case{"a day ago", false, 86400, false}}) {
        SCOPED_TRACE(c.name);
        setMaxTime(c.never ? 0 : now_ - c.secondsAgo);
        SC_Max* max = open();
        ASSERT_NE(max, nullptr);
        EXPECT_EQ(englishTexts(max->getStoryList()), c.retry ? retry : normal);
        // The first entry is shown at once.
        EXPECT_EQ(max->getIdxStory(), 1);
        EXPECT_EQ(text("lbEg"), (c.retry ? retry : normal).front());
    }
}

TEST_F(MaxFortune, SetUpHidesExitShareAndSkipAndUsesTheGameFont) {
    SC_Max* max = open();
    ASSERT_NE(max, nullptr);
    EXPECT_FALSE(visible("btnExit"));
    EXPECT_FALSE(visible("btnShare"));
    EXPECT_FALSE(visible("btnSkip"));
    EXPECT_TRUE(visible("btnNext"));
    // The getters must return the nodes of the loaded layout, so they are compared by pointer with
    // a search by name.
    EXPECT_EQ(max->getLbJp(), h_.find("lbJp"));
    EXPECT_EQ(max->getLbEg(), h_.find("lbEg"));
    EXPECT_EQ(max->getSpImg(), h_.find("spMax"));
    EXPECT_EQ(max->getCardNum(), 0);
    EXPECT_EQ(max->getPresentOkiami(), 0);
    EXPECT_TRUE(max->getTapEnable());
    // Keys do nothing on this screen.
    h_.keyRelease(engine::KeyCode::Back);
    h_.step(1);
    EXPECT_EQ(h_.screen<SC_Max>(), max);
}

TEST_F(MaxFortune, AnEntrysPictureFadesInFirstThenItsTextsAndItsMusicPlays) {
    const engine::Vector<RefStory*> script = gm_.loadOp("max.json");
    ASSERT_FALSE(script.empty());
    RefStory* first = script.at(0);
    ASSERT_FALSE(first->getImgId().empty()) << "the first entry of max.json shows Max";
    ASSERT_FALSE(first->getBgm().empty());
    SC_Max* max = open();
    ASSERT_NE(max, nullptr);
    const std::string music = h_.audio().musicFile;
    // The full path depends on where the file was found, so only the part after the last slash is
    // compared. Without a slash, npos + 1 is 0 and the whole string is kept.
    EXPECT_EQ(music.substr(music.find_last_of('/') + 1), first->getBgm());
    const std::string pic = max->getSpImg()->getTexture()->getPath();
    EXPECT_EQ(pic.substr(pic.find_last_of('/') + 1), first->getImgId());
    EXPECT_LT(max->getLbEg()->getOpacity(), 10);
    // A quarter of a second in, the picture is well on its way while the texts have not begun. The
    // further 0.4 s is enough for the rest of the picture's fade and the whole of the texts'.
    h_.advance(0.25f);
    EXPECT_GT(max->getSpImg()->getOpacity(), 150);
    EXPECT_LT(max->getLbEg()->getOpacity(), 10) << "the texts wait for the picture";
    h_.advance(0.4f);
    EXPECT_EQ(max->getSpImg()->getOpacity(), 255);
    EXPECT_EQ(max->getLbEg()->getOpacity(), 255);
    EXPECT_EQ(max->getLbJp()->getOpacity(), 255);
}

// ---- busy ----------------------------------------------------------------------------------

TEST_F(MaxFortune, NowWorkingCountsTheMinutesLeft) {
    struct Case {
        int secondsAgo;
        int minutes;
    };
    // The answer is 60 minus the whole minutes passed, with the division cutting toward zero. 3540
    // s is 59 minutes and leaves 1, 3539 s is 58 and leaves 2. For times in the future, -30 s
    // still gives 60 and -60 s gives 61.
    for (const Case& c : {Case{3599, 1}, Case{3540, 1}, Case{3539, 2}, Case{30, 60}, Case{0, 60},
                          Case{-30, 60}, Case{-60, 61}, Case{-600, 70}}) {
        SCOPED_TRACE("present " + std::to_string(c.secondsAgo) + " s ago");
        setMaxTime(now_ - c.secondsAgo);
        SC_Max* max = open();
        ASSERT_NE(max, nullptr);
        runUntil(max, "nowWorking");
        EXPECT_EQ(text("lbEg"), "I'm busy with Alice now!\nPlease come " +
                                    std::to_string(c.minutes) + " minutes later.");
        EXPECT_EQ(text("lbJp"), "今はアリスの相手で忙しいんだ！\nあと" + std::to_string(c.minutes) +
                                    "分待っててくれ！");
    }
}

TEST_F(MaxFortune, TheRetryScriptsExitEventReturnsToTheSelection) {
    // One minute ago is well within the hour, so the retry script is the one that plays.
    setMaxTime(now_ - 60);
    SC_Max* max = open();
    ASSERT_NE(max, nullptr);
    runUntil(max, "exit");
    EXPECT_NE(h_.screen<SC_SelectManta>(), nullptr);
}

// ---- one whole visit -----------------------------------------------------------------------

TEST_F(MaxFortune, AVisitDealsTurnsReadsSharesAndPays) {
    // A balance that is not zero shows that the present is added to it: 1000 becomes 1120 at the
    // end.
    gm_.addAllOkiami(1000);
    // The draws must be queued before the events that use them. The first picks the card, counted
    // from 0, so 7 means card 8; the second picks the line of the fortune.
    draws_ = {7, 1};  // card 8, line 1
    SC_Max* max = open();
    ASSERT_NE(max, nullptr);

    runUntil(max, "sendCard");
    EXPECT_EQ(max->getCardNum(), 8);
    EXPECT_GT(h_.effectCount("se_maoudamashii_battle02.mp3"), 0);
    ASSERT_NE(max->getCard(), nullptr);
    std::vector<engine::Sprite*> cards;
    // Only direct children that are sprites are collected, so labels, buttons and anything nested
    // deeper stay out of the count of five cards.
    for (engine::Node* n : max->getChildren())
        if (auto* s = dynamic_cast<engine::Sprite*>(n)) cards.push_back(s);
    EXPECT_EQ(cards.size(), 5u);
    // The chosen card slides to its place, so its position is read after the movement has had time
    // to finish.
    h_.advance(0.4f);
    EXPECT_FLOAT_EQ(max->getCard()->getPosition().x, 320);
    EXPECT_FLOAT_EQ(max->getCard()->getPosition().y, 300);

    runUntil(max, "openCard");
    // The texture is read after the turn has finished; the card then shows its face, whose file
    // name carries the number in two digits.
    h_.advance(0.7f);
    const std::string face = max->getCard()->getTexture()->getPath();
    EXPECT_EQ(face.substr(face.find_last_of('/') + 1), "trump_08.png");
    EXPECT_EQ(max->getCard()->getLocalZOrder(), 2);
    EXPECT_FLOAT_EQ(max->getCard()->getScaleX(), 0.5f);

    runUntil(max, "exeCard");
    EXPECT_EQ(text("lbEg"), "Card number is Heart 8...\numm...");
    EXPECT_EQ(text("lbJp"), "選んだカードはハートの8か・・・\n・・・");
    // Card 8 is worth 8 * 15 = 120. The amount is fixed here, but the balance does not change
    // before "presentOkiami".
    EXPECT_EQ(max->getPresentOkiami(), 120);

    runUntil(max, "exeFortune");
    EXPECT_EQ(text("lbEg"), "A heart is much!\nBut... don't be careless!");
    EXPECT_EQ(text("lbJp"), "ハートがたくさんあるぜ！やったな！\nだからといって油断は禁物だぜ！");
    EXPECT_FALSE(visible("btnNext")) << "hidden until the fortune is captured";
    h_.advance(0.5f);
    EXPECT_TRUE(visible("btnNext"));
    // Kept for the share check further down, which expects this same path as the second argument
    // of the tweet.
    const std::string shot = gm_.getGameStatus()->getScPath();
    EXPECT_NE(shot.find(BELLORY_SCREENSHOT_FAULT_FILE), std::string::npos) << shot;

    runUntil(max, "presentOkiami");
    EXPECT_EQ(gm_.getAllOkiami(), 1120);
    // The stored time comes from the real clock while now_ was taken when the fixture started, so
    // a difference of up to two seconds is accepted.
    EXPECT_NEAR(gm_.loadMaxTime(), now_, 2);
    EXPECT_EQ(text("lbMsg"), "120 krill(okiami) get!!");
    EXPECT_GT(h_.effectCount("se_maoudamashii_onepoint09.mp3"), 0);
    EXPECT_EQ(text("lbEg"), "Good bye! my friend!!");
    EXPECT_EQ(text("lbJp"), "また来いよマイフレンド！");
    EXPECT_TRUE(visible("btnExit"));
    EXPECT_TRUE(visible("btnShare"));
    EXPECT_FALSE(visible("btnNext"));
    ASSERT_TRUE(h_.tap("btnClose"));
    h_.step(1);

    ASSERT_TRUE(h_.tap("btnShare"));
    h_.step(1);
    const auto tweets = h_.javaCallsTo("tweet");
    ASSERT_EQ(tweets.size(), 1u);
    // In English the fortune is shared as it stands; the Japanese test below expects brackets
    // around it.
    EXPECT_EQ(tweets[0].args.at(0),
              SnsInterface::shareMessage("A heart is much!\nBut... don't be careless!"));
    EXPECT_EQ(tweets[0].args.at(1), shot);

    ASSERT_TRUE(h_.tap("btnExit"));
    h_.step(1);
    EXPECT_NE(h_.screen<SC_SelectManta>(), nullptr);
}

TEST(MaxFortuneShare, JapaneseSharesTheJapaneseFortuneInBrackets) {
    HarnessOptions options;
    // The language has to be given when the harness is built, which is why this test makes its own
    // harness and app and does not use the fixture. It must therefore also register the Java
    // method and reset the random source itself.
    options.language = "ja";
    Harness h(options);
    AppDelegate app;
    engine::JavaBridge::getInstance().registerStaticMethod(
        kHost, "tweet", "(Ljava/lang/String;Ljava/lang/String;)V");
    ASSERT_TRUE(h.launch(app));
    SC_Max::setRandom([] { return 0; });
    engine::Director::getInstance()->replaceScene(SC_Max::createScene());
    h.step(1);
    // The layer is the first child of the scene that createScene() makes.
    auto* max = dynamic_cast<SC_Max*>(h.runningScene()->getChildren().at(0));
    ASSERT_NE(max, nullptr);
    // The fortune is made directly, without a visit. The share button starts hidden, so it has to
    // be shown before it can be tapped.
    max->createResult(1);
    max->getBtnShare()->setVisible(true);
    ASSERT_TRUE(h.tap("btnShare"));
    h.step(1);
    std::vector<JavaCallRecord> tweets;
    for (const JavaCallRecord& call : h.javaCalls())
        if (call.method == "tweet") tweets.push_back(call);
    ASSERT_EQ(tweets.size(), 1u);
    EXPECT_EQ(tweets[0].args.at(0),
              SnsInterface::shareMessage(
                  "「ハートが・・・１つだけか・・・\nでも俺がいるぜマイフレンド！」"));
    SC_Max::setRandom(nullptr);
}

// ---- fortunes ------------------------------------------------------------------------------

TEST_F(MaxFortune, EveryCardPaysItsPresent) {
    SC_Max* max = open();
    ASSERT_NE(max, nullptr);
    struct Case {
        int card;
        int present;
    };
    // Cards 2 and 3 pay ten times their number, 4 to 10 in this table fifteen times, and the ace
    // and the picture cards have amounts of their own. Seven is left out because its present
    // depends on how many sevens came before.
    for (const Case& c :
         {Case{1, 1}, Case{2, 20}, Case{3, 30}, Case{4, 60}, Case{6, 90}, Case{8, 120},
          Case{10, 150}, Case{11, 200}, Case{12, 300}, Case{13, 500}}) {
        SCOPED_TRACE("card " + std::to_string(c.card));
        max->createResult(c.card);
        EXPECT_EQ(max->getPresentOkiami(), c.present);
    }
}

TEST_F(MaxFortune, EveryFortuneReadsAsWritten) {
    struct Case {
        int card;
        int k;
        const char* jp;
        const char* eg;
    };
    // A text is a first line chosen by the card and a second line chosen by the draw. Cards 2 and
    // 3 share their lines, as do 4 to 6 and 8 to 10, so the table spreads the three draws over the
    // cards of a group. Seven has its own test, since its text follows the run and not the draw.
    const Case cases[] = {
        {1, 0, "ハートが・・・１つだけか・・・\nでも俺がいるぜマイフレンド！",
         "Heart is only 1...\nStill, I'm here!"},
        {1, 1, "ハートが・・・１つだけか・・・\n人間の心臓は１つだし問題ないぜ！",
         "Heart is only 1...\nHuman heart is 1,no problem!"},
        {1, 2, "ハートが・・・１つだけか・・・\n・・・・・・１つか・・・",
         "Heart is only 1...\n....1....."},
        {2, 0, "ハートが少ないから今日はヤバイな！\nでも愛は自分で掴み取るものだぜ！",
         "Be careful today.\nBut\b, you must obtain love!"},
        {3, 1, "ハートが少ないから今日はヤバイな！\n今日はエイリアン映画でも観てな！",
         "Be careful today.\nPlease see an alien movie!"},
        {2, 2, "ハートが少ないから今日はヤバイな！\nまぁ、こういう日もあるってことさ！",
         "Be careful today.\nThere is also such time!"},
        {4, 0, "まぁ悪くはないハートの数だな！\n今日のおまえはまぁまぁだぜ！",
         "So-so.\nSo-so,So-so!"},
        {5, 1, "まぁ悪くはないハートの数だな！\n恋愛の相談？自分で頑張れよ！！",
         "So-so.\nConsultation of love? I don't know!"},
        {6, 2, "まぁ悪くはないハートの数だな！\nうん、悪くはないぜマイフレンド！",
         "So-so.\nSo-so,So-so! yeah, My friend!!"},
        {8, 0, "ハートがたくさんあるぜ！やったな！\nやった！やった！やったー！！",
         "A heart is much!\nYes!Yes!Ye----s!"},
        {9, 1, "ハートがたくさんあるぜ！やったな！\nだからといって油断は禁物だぜ！",
         "A heart is much!\nBut... don't be careless!"},
        {10, 2, "ハートがたくさんあるぜ！やったな！\n今日のおまえは比較的マシだぜ！",
         "A heart is much!\nYou're slightly cool!"},
        {11, 0, "いえぁ、ハートのジャックだ！\n今日からおまえの名はジャックだぜ！",
         "Yes, Jack of heart!\nYour name is Jack from today!"},
        {11, 1, "いえぁ、ハートのジャックだ！\nあの子のハートもジャックしてこいよ！",
         "Yes, Jack of heart!\nYou're a hunter of love!"},
        {11, 2, "いえぁ、ハートのジャックだ！\nよかったな！ハートのジャックだ！",
         "Yes, Jack of heart!\nYesYesYes,  Jack of heart!"},
        {12, 0, "ひょおお、ハートのクイーンだ！\nおまえは愛の女神だったんだな！",
         "Yes, Queen of heart!\nWere you a goddess?"},
        {12, 1, "ひょおお、ハートのクイーンだ！\nでもアリスは渡さないぜマイフレンド！",
         "Yes, Queen of heart!\nBut, Alice is mine!"},
        {12, 2, "ひょおお、ハートのクイーンだ！\n今日はあの子と目が合うかもな！",
         "Yes, Queen of heart!\nThere may be a good thing today!"},
        {13, 0, "おいおいおいおい、ハートキングだぜ！\n今ならエイリアンともキスできるぜ！",
         "Oh Ye--s!!, King of heart!\nYou can kiss with an alien, too!"},
        {13, 1, "おいおいおいおい、ハートキングだぜ！\nBELLORYとのハネムーンも夢じゃないぜ！",
         "Oh Ye--s!!, King of heart!\nYou can love with BELLORY!"},
        {13, 2, "おいおいおいおい、ハートキングだぜ！\n一体何人の女を泣かす気だマイフレンド!?",
         "Oh Ye--s!!, King of heart!\nThey seem to fall in a lot of love!"},
    };
    SC_Max* max = open();
    ASSERT_NE(max, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE("card " + std::to_string(c.card) + ", line " + std::to_string(c.k));
        // A draw of k + 3 must give line k: the draw is taken modulo 3.
        draws_ = {c.k + 3};
        max->createResult(c.card);
        EXPECT_EQ(max->getResMsgJp(), c.jp);
        EXPECT_EQ(max->getResMsgEg(), c.eg);
    }
    // The backspace is the character code 8, not the two characters of an escape.
    draws_ = {0};
    max->createResult(3);
    // The first place of the character must be directly after "But", so the expected index is the
    // length of the text before it.
    EXPECT_EQ(max->getResMsgEg().find('\x08'), std::string("Be careful today.\nBut").size());
}

TEST_F(MaxFortune, SevensInARowPayMoreAndAnyOtherCardStartsAgain) {
    struct Visit {
        int card;
        int present;
        int countAfter;
        const char* eg;
        const char* jp;
    };
    // These texts belong to the first seven of a run and are shared by the three visits that start
    // one.
    const char* k7Jp = "なんてこった！7を出しやがった！\n今のおまえは愛のギャンブラーだぜ！";
    const char* k7Eg = "Oh my God!! 7!!\nYou're Lovely Gambler!!";
    // The count goes 1, 2 and back to 0 with the third seven, so the fourth pays 77 again and
    // starts a new run. The five pays its usual 5 * 15 = 75 and clears the count, so the seven
    // after it pays 77 and not 777.
    const Visit visits[] = {
        {7, 77, 1, k7Eg, k7Jp},
        {7, 777, 2, "Oh my God!! 77!!\nYou're Lovely Magician!!",
         "おいおいマジかよ！2回連続だ！\nこのラブリーイカサマ師め！ははっ！！"},
        {7, 7777, 0, "Oh my God!! 777!!\nYou're Lovely Godness!!",
         "なんてこった！スリーセブンだぜ！\n恋愛の神様とはおまえのことだぜ！"},
        {7, 77, 1, k7Eg, k7Jp},
        {5, 75, 0, "So-so.\nSo-so,So-so!",
         "まぁ悪くはないハートの数だな！\n今日のおまえはまぁまぁだぜ！"},
        {7, 77, 1, k7Eg, k7Jp},
    };
    for (const Visit& v : visits) {
        SCOPED_TRACE("card " + std::to_string(v.card) + " paying " + std::to_string(v.present));
        SC_Max* max = open();  // each visit is a new scene
        ASSERT_NE(max, nullptr);
        draws_ = {0};
        max->createResult(v.card);
        EXPECT_EQ(max->getPresentOkiami(), v.present);
        // The count is read from the stored data, which is how a run survives from one scene to
        // the next.
        EXPECT_EQ(gm_.loadMaxCard7Cnt(), v.countAfter);
        EXPECT_EQ(max->getResMsgEg(), v.eg);
        EXPECT_EQ(max->getResMsgJp(), v.jp);
    }
}

TEST_F(MaxFortune, ACardOutsideTheDeckIsRefusedAndChangesNothing) {
    SC_Max* max = open();
    ASSERT_NE(max, nullptr);
    // The count starts at 2 so that both a reset and an increase would be noticed; with 0 a reset
    // would go unseen.
    gm_.saveMaxCard7Cnt(2);
    // One below the first card, one above the last, and a negative number.
    for (int card : {0, 14, -1}) {
        max->createResult(card);
        EXPECT_EQ(max->getPresentOkiami(), 0);
        EXPECT_EQ(max->getResMsgEg(), "");
        EXPECT_EQ(gm_.loadMaxCard7Cnt(), 2);
    }
    EXPECT_TRUE(h_.logged("SC_Max: no fortune for card 0"));
}

TEST_F(MaxFortune, PresentWithoutAFortunePaysNothingButStartsTheRest) {
    gm_.addAllOkiami(500);
    SC_Max* max = open();
    ASSERT_NE(max, nullptr);
    // Confirms that no present has been recorded yet, so the time found later must come from this
    // event.
    ASSERT_EQ(gm_.loadMaxTime(), 0);
    runEvent(max, "presentOkiami");
    h_.step(1);
    EXPECT_EQ(gm_.getAllOkiami(), 500);
    EXPECT_EQ(text("lbMsg"), "0 krill(okiami) get!!");
    // The rest begins although nothing was paid, so the hour runs from the event and not from the
    // amount.
    EXPECT_NEAR(gm_.loadMaxTime(), now_, 2);
    // The next visit finds Max busy.
    now_ += 10;
    SC_Max* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(englishTexts(again->getStoryList()), englishTexts(gm_.loadOp("max_retry.json")));
}

TEST_F(MaxFortune, ThePresentAndMaxsRestReachTheFileTogether) {
    gm_.addAllOkiami(500);
    SC_Max* max = open();
    ASSERT_NE(max, nullptr);
    draws_ = {0};
    max->createResult(12);  // the queen: 300 krill
    // The watch begins after the balance and the fortune are set up, so the difference between
    // before and after comes from the event alone: 500 + 300 = 800 krill and a new time.
    game_test::StoreWatch watch({"all_okiami", "maxTime"});
    const std::string before = watch.now();
    runEvent(max, "presentOkiami");
    const std::string after = watch.now();

    EXPECT_EQ(after, "all_okiami=800 maxTime=" + std::to_string(gm_.loadMaxTime()));
    EXPECT_NE(gm_.loadMaxTime(), 0);
    // No state may turn up in which just one of the two values has changed. Otherwise an
    // interruption between two writes could pay the krill without starting the rest, or the other
    // way round.
    EXPECT_EQ(watch.partial(before, after), std::vector<std::string>{});
}

TEST_F(MaxFortune, OpenCardBeforeADealIsRefused) {
    SC_Max* max = open();
    ASSERT_NE(max, nullptr);
    // Played alone, the event finds no card from an earlier "sendCard". It has to be logged and
    // skipped, with the card still null and the screen still open.
    runEvent(max, "openCard");
    EXPECT_EQ(max->getCard(), nullptr);
    EXPECT_TRUE(h_.logged("\"openCard\" before a card was dealt"));
    EXPECT_EQ(h_.screen<SC_Max>(), max);
}

// ---- leaving -------------------------------------------------------------------------------

TEST_F(MaxFortune, AnEmptyOrUnreadableScriptReturnsToTheSelection) {
    for (const char* folder : {"max_empty", "max_broken"}) {
        SCOPED_TRACE(folder);
        engine::FileUtils& files = engine::FileUtils::getInstance();
        // The search paths belong to the shared FileUtils, so they are saved here and put back at
        // the end of each round. Otherwise the first folder would still be searched in the second
        // round.
        std::vector<std::string> saved = files.getSearchPaths();
        files.addSearchPath(std::string(BELLORY_TEST_FIXTURES) + "/game/" + folder, true);
        // Both rounds expect the same message, so the log is emptied to keep the second from
        // passing on the first one's entry.
        h_.clearLog();
        engine::Director::getInstance()->replaceScene(SC_Max::createScene());
        // One frame brings up the fortune's scene and another carries out its return to the
        // selection.
        h_.step(2);
        EXPECT_NE(h_.screen<SC_SelectManta>(), nullptr);
        EXPECT_TRUE(h_.logged("SC_Max: script max.json is empty or missing"));
        files.setSearchPaths(saved);
    }
}

TEST_F(MaxFortune, TheSelectionsMaxButtonOpensTheFortune) {
    // Three recorded plays are enough for the selection to show the button, so they must be saved
    // before its scene is created.
    for (int i = 0; i < 3; ++i) gm_.savePlayCnt();
    engine::Director::getInstance()->replaceScene(SC_SelectManta::createScene());
    h_.step(1);
    ASSERT_TRUE(visible("btnMax"));
    ASSERT_TRUE(h_.tap("btnMax"));
    h_.step(1);
    EXPECT_NE(h_.screen<SC_Max>(), nullptr);
}

}  // namespace
