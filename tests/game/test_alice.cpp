// The Alice tapping game: set-up, the clock and the spawn schedule, levels,
// taps and their bonus, the end of a game (record, reward, sharing), retry and
// exit, and the way in from the manta selection.
#include "GameSettings.h"
#include "NendModule.h"
#include "StoreWatch.h"
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "screens/SC_SelectManta.h"
#include "sidegames/SC_Alice.h"

#include <engine/base/RefPtr.h>
#include <engine/core/Director.h>
#include <engine/platform/Audio.h>
#include <engine/platform/JavaBridge.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/ParticleSystem.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Text.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using engine::testing::Harness;
using engine::testing::JavaCallRecord;

const std::string kHost = BELLORY_HOST_ACTIVITY_CLASS;

// Gives an empty string for a null sprite or one without a texture. Callers can therefore pass a
// failed dynamic_cast straight in, and their ends_with check is simply false.
std::string picture(engine::Sprite* sprite) {
    return sprite && sprite->getTexture() ? sprite->getTexture()->getPath() : std::string();
}

// Launches the whole app for each test and then drives the game by taps, by its setters and by
// queued draws. The draws are used in the order the game asks for them, so a change in that order
// or in their number shifts the meaning of each value queued after it.
class AliceGame : public ::testing::Test {
protected:
    void SetUp() override {
        // Tells the bridge of a static method that takes two strings and returns nothing, so that
        // sharing has something to call and the harness can hand the recorded call back.
        engine::JavaBridge::getInstance().registerStaticMethod(
            kHost, "tweet", "(Ljava/lang/String;Ljava/lang/String;)V");
        ASSERT_TRUE(h_.launch(app_));
        // Draws come from the queue; an empty queue draws 0.
        SC_Alice::setRandom([this] {
            if (draws_.empty()) return 0;
            int d = draws_.front();
            draws_.pop_front();
            return d;
        });
    }
    // The generator set in SetUp() captures this fixture. It is cleared because SC_Alice would
    // otherwise keep a function that refers to a fixture already destroyed.
    void TearDown() override { SC_Alice::setRandom(nullptr); }

    // Leaves the explanation open, so the game has not started yet. The step lets the director
    // switch scenes before the screen is looked up.
    SC_Alice* open() {
        engine::Director::getInstance()->replaceScene(SC_Alice::createScene());
        h_.step(1);
        return h_.screen<SC_Alice>();
    }
    // Opens the game and closes the explanation.
    SC_Alice* start() {
        SC_Alice* alice = open();
        if (!alice) return nullptr;
        EXPECT_TRUE(h_.tap("btnOk"));
        h_.step(1);
        return alice;
    }
    // A missing label, or a node that is not a text, gives "<no lbAlice>" and the like, so a
    // failed comparison names the widget instead of crashing.
    std::string text(const char* path) const {
        auto* label = dynamic_cast<engine::ui::Text*>(h_.find(path));
        return label ? label->getString() : std::string("<no ") + path + ">";
    }
    // Forces one spawn at once, without running a frame.
    static void spawn(SC_Alice* alice) {
        // Ten seconds on the spawn timer is far above the 0.5 s between spawns, so one is due at
        // once. With the clock's count at 0 and no time passing, the same update takes no tick off
        // the game.
        alice->setUpdateEnemyCnt(10.0f);
        alice->setUpdateTimeCnt(0.0f);
        alice->update(0.0f);
    }
    // Recognises Papa by his picture. Children that are not sprites become null in the cast, then
    // an empty path, and are not counted.
    static int papaCount(SC_Alice* alice) {
        int n = 0;
        for (engine::Node* node : alice->getChildren())
            if (picture(dynamic_cast<engine::Sprite*>(node)).ends_with("icon_papa2.png")) ++n;
        return n;
    }
    // Taps the character's centre (after it has grown) and lets a frame run.
    void tapEnemy(engine::Sprite* enemy) {
        // The position is relative to the parent and touches are given in world space. The
        // character must still be on a parent when this is called.
        const engine::Vec2 p = enemy->getParent()->convertToWorldSpace(enemy->getPosition());
        h_.touchBegin(p);
        h_.touchEnd(p);
        h_.step(1);
    }
    // Steps until the result dialog shows (at most maxFrames), then until its
    // panel has grown in (0.8 s + 0.3 s).
    bool waitForResult(int maxFrames = 60) {
        // The lookup runs before each step, so a dialog that is already up costs no frames. If
        // none comes within maxFrames the caller gets false instead of an endless loop.
        for (int i = 0; i < maxFrames && !h_.find("btnRetry"); ++i) h_.step(1);
        if (!h_.find("btnRetry")) return false;
        // 70 frames are 1.17 s, just past the 1.1 s the panel needs, so its buttons can be tapped
        // on return.
        h_.step(70);
        return true;
    }

    // Declared before app_, so it is destroyed after it: the harness outlives the app it launched.
    Harness h_;
    AppDelegate app_;
    GameManager& gm_ = GameManager::getInstance();
    std::deque<int> draws_;
};

// ---- set-up --------------------------------------------------------------------------------

TEST_F(AliceGame, SetUpShowsTheHiscoreAndWaitsForTheExplanation) {
    // Saved before the scene is made, as the label takes its number during set-up.
    gm_.saveAliceHiscore(7);
    SC_Alice* alice = open();
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(text("lbAlice"), "Go to hell!!\nHiscore 7");
    EXPECT_EQ(alice->getLbAlice(), h_.find("lbAlice"));
    ASSERT_NE(alice->getLbScore(), nullptr);
    EXPECT_FALSE(alice->getLbScore()->isVisible());
    // The order counts as well as the names: with a draw of 1, level 1 takes the first of these
    // pictures and level 2 the second, as a later test shows.
    EXPECT_EQ(alice->getStampList(),
              (std::vector<std::string>{"stamp_toberu.png", "stamp_made.png", "stamp_hirani.png",
                                        "stamp_onegai.png", "stamp_doumo.png"}));
    ASSERT_NE(alice->getSpPower(), nullptr);
    EXPECT_EQ(alice->getSpPower()->getParent(), alice);
    EXPECT_EQ(alice->getSpPower()->getPosition(), engine::Vec2(34, 930));
    EXPECT_TRUE(NendModule::isBannerVisible(BELLORY_NEND_BANNER_SPOT_ID));
    // The particles are looked for by where they sit, below the bottom edge, and by their removing
    // themselves when finished.
    bool hell = false;
    for (engine::Node* node : alice->getChildren())
        if (auto* p = dynamic_cast<engine::ParticleSystem*>(node))
            hell =
                hell || (p->getPosition() == engine::Vec2(320, -100) && p->isAutoRemoveOnFinish());
    EXPECT_TRUE(hell) << "the background particles";

    // Nothing moves until the explanation is closed.
    EXPECT_EQ(alice->getTime(), 0);
    // Characters would appear every 0.5 s in a running game, so an unchanged number of children
    // over one second shows that the game is waiting.
    const std::size_t children = alice->getChildrenCount();
    h_.step(60);
    EXPECT_EQ(alice->getChildrenCount(), children);
    ASSERT_TRUE(h_.tap("btnOk"));
    h_.step(1);
    EXPECT_EQ(h_.find("btnOk"), nullptr);
    EXPECT_EQ(alice->getTime(), 30);
    EXPECT_EQ(alice->getCombo(), 0);
    EXPECT_FLOAT_EQ(alice->getUpdateEnemyMax(), 0.5f);
    EXPECT_TRUE(h_.audio().musicFile.ends_with("game_maoudamashii_1_battle14.mp3"));

    // Keys do nothing; the pause button stops the clock until the settings close.
    h_.keyRelease(engine::KeyCode::Back);
    h_.step(1);
    EXPECT_EQ(h_.screen<SC_Alice>(), alice);
    ASSERT_TRUE(h_.tap("btnPause"));
    h_.step(1);
    EXPECT_TRUE(engine::Director::getInstance()->isPaused());
    const int frozen = alice->getTime();
    // One second would be three ticks of 0.3 s if the clock were running, so an unchanged time is
    // a real sign of the pause.
    h_.step(60);
    EXPECT_EQ(alice->getTime(), frozen);
}

// ---- clock and spawns ----------------------------------------------------------------------

TEST_F(AliceGame, WithoutTapsTheGameEndsOnTheThirtiethTickAfterNineSeconds) {
    SC_Alice* alice = start();
    ASSERT_NE(alice, nullptr);
    // Restart between frames so the first frame counted is the game's first.
    alice->startGame();
    alice->setUpdateTimeCnt(0);
    const double t0 = h_.elapsed();
    int ticks = 0;
    int last = alice->getTime();
    double endedAt = -1;
    // 700 frames are about 11.7 s, well past the latest end allowed below. A clock that stands
    // still therefore fails the checks instead of hanging the test.
    for (int frame = 0; frame < 700 && endedAt < 0; ++frame) {
        h_.step(1);
        const int now = alice->getTime();
        if (now != last) {
            EXPECT_EQ(now, last - 1) << "one tick at a time";
            ++ticks;
            last = now;
        }
        if (now == 0) endedAt = h_.elapsed() - t0;
    }
    EXPECT_EQ(ticks, 30);
    // Ticks of 0.3 s counted in whole frames of 1/60 s.
    EXPECT_GE(endedAt, 9.0 - 1e-3);
    // Each tick can come up to one frame late, and 30 such frames add half a second, so the game
    // must end between 9.0 and 9.5 s. The 1e-3 on both sides absorbs rounding in the summed times.
    EXPECT_LE(endedAt, 9.0 + 30 * Harness::kFrameSec + 1e-3);
    EXPECT_EQ(alice->getSpPower()->getTextureRect().size.width, 0.0f);
    ASSERT_TRUE(waitForResult());
    // The screenshot path is kept for sharing.
    EXPECT_TRUE(gm_.getGameStatus()->getScPath().ends_with(BELLORY_SCREENSHOT_FAULT_FILE));
    // The clock stays stopped.
    h_.step(60);
    EXPECT_EQ(alice->getTime(), 0);
}

TEST_F(AliceGame, FirstPapaIsTheTenthToTwelfthSpawn) {
    for (int r : {0, 1, 2, 5}) {
        SCOPED_TRACE(r);
        SC_Alice* alice = open();
        ASSERT_NE(alice, nullptr);
        // Queued after open() so that startGame() is what takes it. The first Papa comes at 10 + r
        // % 3: a draw of 5 gives 12, the same as a draw of 2.
        draws_ = {r};
        alice->startGame();
        EXPECT_EQ(alice->getPapaMax(), 10 + r % 3);
        // The queue is used up by now, so the spawns below draw 0 throughout. The limit of 20 ends
        // the loop should no Papa come.
        int spawns = 0;
        while (papaCount(alice) == 0 && spawns < 20) spawn(alice), ++spawns;
        EXPECT_EQ(spawns, 10 + r % 3);
        // The count towards the next Papa starts again from 0 when one appears.
        EXPECT_EQ(alice->getPapaCnt(), 0);
    }
}

TEST_F(AliceGame, SpawnPositionAndTypeComeFromTheDraws) {
    SC_Alice* alice = start();
    ASSERT_NE(alice, nullptr);
    const std::size_t before = alice->getChildrenCount();
    // x, y, type (3 % 4 + 1 = pilot), then the speech draw (odd: none).
    draws_ = {523, 1001, 3, 1};
    spawn(alice);
    ASSERT_EQ(alice->getChildrenCount(), before + 1);
    auto* enemy = dynamic_cast<engine::Sprite*>(alice->getChildren().back());
    ASSERT_NE(enemy, nullptr);
    // Worked out: 523 % 500 + 70 = 93 and 1001 % 500 + 240 = 241. With these formulas x stays
    // within 70 to 569 and y within 240 to 739.
    EXPECT_EQ(enemy->getPosition(), engine::Vec2(523 % 500 + 70, 1001 % 500 + 240));
    EXPECT_TRUE(picture(enemy).ends_with("icon_pilot.png"));
    EXPECT_EQ(enemy->getTag(), 1);
    EXPECT_EQ(enemy->getChildrenCount(), 0u);
}

TEST_F(AliceGame, PapaSetsTheNextBaseFromTheCombo) {
    // The base falls by one for each full 50 of combo and stops at 3. A combo of 249 holds four
    // fifties, so 8 - 4 = 4; 250 holds five and gives 3, and 1000 still gives 3.
    const struct {
        int combo, base;
    } cases[] = {{0, 8}, {49, 8}, {50, 7}, {249, 4}, {250, 3}, {1000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        SC_Alice* alice = open();
        ASSERT_NE(alice, nullptr);
        alice->startGame();
        alice->setCombo(c.combo);
        // One short of the maximum, so the very next spawn is Papa and the test need not run
        // through the ones before him.
        alice->setPapaCnt(alice->getPapaMax() - 1);
        // x, y, the next papaMax draw, the pattern draw.
        draws_ = {0, 0, 2, 0};
        spawn(alice);
        ASSERT_EQ(papaCount(alice), 1);
        // The next papaMax still comes from the old base.
        EXPECT_EQ(alice->getPapaMax(), 8 + 2);
        EXPECT_EQ(alice->getPapaMaxBase(), c.base);
    }
    // At base 3 the Papa after the next one comes 3 to 5 spawns after its predecessor.
    SC_Alice* alice = open();
    alice->startGame();
    alice->setCombo(250);
    alice->setPapaCnt(alice->getPapaMax() - 1);
    // This Papa only brings the base down to 3. His own successor is still counted from the old
    // base of 8, so the loop below starts from the Papa after him.
    spawn(alice);
    for (int r : {0, 1, 2}) {
        alice->setPapaCnt(alice->getPapaMax() - 1);
        draws_ = {0, 0, r, 0};
        spawn(alice);
        // With a combo of 250 the base stays at 3, so the draws 0, 1 and 2 give maxima of 3, 4 and
        // 5.
        EXPECT_EQ(alice->getPapaMax(), 3 + r);
    }
}

// ---- levels --------------------------------------------------------------------------------

TEST_F(AliceGame, LevelFollowsTheCombo) {
    SC_Alice* alice = open();
    ASSERT_NE(alice, nullptr);
    // The pairs are the last combo of one level and the first of the next: 29 and 30, 49 and 50,
    // 99 and 100, 149 and 150. The 900 shows that level 5 is the highest.
    const struct {
        int combo, level;
    } cases[] = {{0, 1},  {29, 1},  {30, 2},  {49, 2},  {50, 3},
                 {99, 3}, {100, 4}, {149, 4}, {150, 5}, {900, 5}};
    for (const auto& c : cases) {
        alice->setCombo(c.combo);
        EXPECT_EQ(alice->level(), c.level) << "combo " << c.combo;
    }
}

TEST_F(AliceGame, StampsAndPapaUseLevelOneAtCombo29AndLevelTwoAt30) {
    SC_Alice* alice = start();
    ASSERT_NE(alice, nullptr);
    alice->setCombo(29);
    draws_ = {1};
    EXPECT_TRUE(
        picture(alice->createEnemy({300, 500}, SC_Alice::kStamp, 0)).ends_with("stamp_toberu.png"));
    alice->setCombo(30);
    draws_ = {1};
    engine::Sprite* stamp = alice->createEnemy({300, 500}, SC_Alice::kStamp, 0);
    EXPECT_TRUE(picture(stamp).ends_with("stamp_made.png"));
    EXPECT_EQ(stamp->getTag(), 3);
    // Asked for at x = 300, a stamp keeps only the height and starts at x = -200, off the left
    // edge.
    EXPECT_EQ(stamp->getPosition(), engine::Vec2(-200, 500));

    // Papa's pattern draw 1: level 1 gives k = 0 (gone after 1.2 s), level 2 k = 1 (1.7 s).
    alice->setCombo(29);
    draws_ = {1};
    // Held by a RefPtr because Papa removes himself from the layer, and his missing parent is read
    // after that. The trailing underscores are needed as short and long are keywords.
    engine::RefPtr<engine::Sprite> short_(alice->createEnemy({200, 500}, SC_Alice::kPapa, 0));
    alice->setCombo(30);
    draws_ = {1};
    engine::RefPtr<engine::Sprite> long_(alice->createEnemy({400, 500}, SC_Alice::kPapa, 0));
    EXPECT_EQ(short_->getTag(), 0);
    h_.step(80);  // 1.33 s
    EXPECT_EQ(short_->getParent(), nullptr);
    EXPECT_EQ(long_->getParent(), alice);
    // Papa's size grows with the combo: 1 + 30 / 200 = 1.15 at a combo of 30.
    EXPECT_FLOAT_EQ(long_->getScale(), 1.0f + 30 / 200.0f);
    // Now 110 frames, or 1.83 s, have passed, which is beyond the 1.7 s of the longer pattern.
    h_.step(30);
    EXPECT_EQ(long_->getParent(), nullptr);
}

TEST_F(AliceGame, SpeechPicturesOnAnEvenDrawWithTheIndexLimitedByTheCombo) {
    SC_Alice* alice = start();
    ASSERT_NE(alice, nullptr);
    // The combo opens up more lines, 1 at 0, 7 at 200 and at least 10 at 400, but never more than
    // the character has: 6 for kMax and 10 for kPilot. The draw is taken modulo the smaller
    // number.
    const struct {
        int type, combo, draw;
        const char* words;  // null: none
    } cases[] = {
        {SC_Alice::kMax, 0, 13, "str_max_00.png"},        // 13 % 1
        {SC_Alice::kMax, 200, 13, "str_max_01.png"},      // 13 % min(7, 6)
        {SC_Alice::kPilot, 200, 13, "str_eddie_06.png"},  // 13 % min(7, 10)
        {SC_Alice::kPilot, 400, 19, "str_eddie_09.png"},  // 19 % 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        alice->setCombo(c.combo);
        // The first draw decides whether there is speech, and 4 is even, so there is. The second
        // one picks the line.
        draws_ = {4, c.draw};
        engine::Sprite* enemy = alice->createEnemy({300, 500}, c.type, 0);
        ASSERT_EQ(enemy->getChildrenCount(), 1u);
        auto* words = dynamic_cast<engine::Sprite*>(enemy->getChildren().at(0));
        ASSERT_NE(words, nullptr);
        EXPECT_TRUE(picture(words).ends_with(c.words)) << picture(words);
        EXPECT_EQ(words->getPosition(), engine::Vec2(200, 200));
        EXPECT_FLOAT_EQ(words->getScale(), 0.5f);
    }
    // An odd draw: no speech.
    draws_ = {3};
    EXPECT_EQ(alice->createEnemy({300, 500}, SC_Alice::kMax, 0)->getChildrenCount(), 0u);
}

TEST_F(AliceGame, NeighboursSpeechBubblesKeepApartAsTheCharactersDo) {
    SC_Alice* alice = start();
    ASSERT_NE(alice, nullptr);
    alice->setCombo(400);  // every line possible
    // Converts two opposite corners to world space, which takes in the scale of the bubble and of
    // the character it hangs on. This gives the true box only as long as neither is rotated.
    auto box = [](engine::Node* node) {
        const engine::Size size = node->getContentSize();
        const engine::Vec2 lo = node->convertToWorldSpace({0, 0});
        const engine::Vec2 hi = node->convertToWorldSpace({size.width, size.height});
        return engine::Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    };
    // A character with its speech, grown to its full size.
    auto speaker = [&](int type, engine::Vec2 at, int line) {
        // The 0 is even and so asks for speech. The second draw is the index of the line, since
        // both indexes used here are below the number of lines either type has.
        draws_ = {0, line};
        engine::Sprite* enemy = alice->createEnemy(at, type, 0);
        // The character would otherwise still be growing, and no frame is run here. With its
        // actions stopped and its scale fixed, the boxes are measured at full size.
        enemy->stopAllActions();
        enemy->setScale(1.0f);
        return enemy;
    };
    // Side by side, one above the other and diagonal, just clear of each other, with the
    // widest lines of both.
    const engine::Vec2 kApart[] = {{152, 0},   {-152, 0},   {0, 152},    {0, -152},
                                   {152, 152}, {-152, 152}, {152, -152}, {60, 152}};
    for (const engine::Vec2& d : kApart) {
        for (auto [a, b] : {std::pair{SC_Alice::kMax, SC_Alice::kPilot},
                            std::pair{SC_Alice::kPilot, SC_Alice::kPilot}}) {
            SCOPED_TRACE(testing::Message() << d.x << "," << d.y << " types " << a << "," << b);
            engine::Sprite* first = speaker(a, {300, 450}, 4);
            engine::Sprite* second = speaker(b, engine::Vec2(300, 450) + d, 1);
            ASSERT_EQ(first->getChildrenCount(), 1u);
            ASSERT_EQ(second->getChildrenCount(), 1u);
            // The bubbles' distance means something only if the characters themselves are clear of
            // each other, so an overlap here stops the test before the real check.
            ASSERT_FALSE(box(first).intersectsRect(box(second)));
            EXPECT_FALSE(
                box(first->getChildren().at(0)).intersectsRect(box(second->getChildren().at(0))));
            // Both are taken off so that characters do not pile up on the layer over the sixteen
            // pairs.
            first->removeFromParent();
            second->removeFromParent();
        }
    }
}

// ---- taps ----------------------------------------------------------------------------------

TEST_F(AliceGame, TapSendsTheCharacterAwayAndAddsItsBonusUpToThirty) {
    // kMax adds 2 and kPilot adds 1, and the time is held at 30: from 29 a kMax gives 30 and not
    // 31, and from 30 it changes nothing.
    const struct {
        int type, time, expected;
    } cases[] = {{SC_Alice::kMax, 10, 12},
                 {SC_Alice::kPilot, 10, 11},
                 {SC_Alice::kMax, 29, 30},
                 {SC_Alice::kMax, 30, 30}};
    // Counted across the cases, because they are all tapped in one game whose combo keeps rising.
    int combo = 0;
    SC_Alice* alice = start();
    ASSERT_NE(alice, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        draws_ = {1};  // no speech picture
        engine::RefPtr<engine::Sprite> enemy(alice->createEnemy({320, 500}, c.type, 0));
        h_.step(6);  // grown to full size
        alice->setTime(c.time);
        // The frame run by tapEnemy() moves the clock too. Starting its count at 0 keeps that
        // frame from completing a tick, which would take one off the expected time.
        alice->setUpdateTimeCnt(0);
        tapEnemy(enemy.get());
        EXPECT_EQ(alice->getTime(), c.expected);
        EXPECT_EQ(alice->getCombo(), ++combo);
        EXPECT_EQ(text("lbAlice"), "Go to hell!! x" + std::to_string(combo));
        // The bar is 500 wide at the full 30, or 16.67 for each unit of time, so a time of 12
        // gives 200.
        EXPECT_FLOAT_EQ(alice->getSpPower()->getTextureRect().size.width,
                        static_cast<float>(c.expected * 16.666666666666668));
        // It flies away and goes.
        h_.step(35);
        EXPECT_EQ(enemy->getParent(), nullptr);
    }
    // A touch beside a character is not claimed.
    engine::RefPtr<engine::Sprite> enemy(alice->createEnemy({320, 500}, SC_Alice::kMax, 0));
    h_.step(6);
    h_.touchBegin({320, 900});
    h_.touchEnd({320, 900});
    h_.step(1);
    EXPECT_EQ(alice->getCombo(), combo);
}

TEST_F(AliceGame, TappingPapaAtComboZeroEndsWithoutRewardOrRecord) {
    const int krill = gm_.getAllOkiami();
    SC_Alice* alice = start();
    ASSERT_NE(alice, nullptr);
    engine::RefPtr<engine::Sprite> papa(alice->createEnemy({320, 500}, SC_Alice::kPapa, 0));
    h_.step(3);
    tapEnemy(papa.get());
    // Papa gives no bonus: one tap takes the time from wherever it stood straight to 0.
    EXPECT_EQ(alice->getTime(), 0);
    EXPECT_EQ(text("lbAlice"), "Go to hell!! x0...\nPapa-!!!");
    ASSERT_TRUE(waitForResult());
    EXPECT_EQ(gm_.getAllOkiami(), krill);
    EXPECT_EQ(gm_.loadAliceHiscore(), 0);
    // Two seconds are ample for the panel and a count-up, so a total still at zero shows that
    // nothing was paid.
    h_.step(120);
    EXPECT_EQ(text("lbOkiami"), "+0000");
    // Yellow marks a new record, so it must not appear here.
    EXPECT_NE(dynamic_cast<engine::ui::Text*>(h_.find("lbOkiami"))->getColor(),
              (engine::Color3B{255, 255, 0}));
}

// ---- result --------------------------------------------------------------------------------

TEST_F(AliceGame, ResultSavesOnlyABetterComboAndPaysTheCombo) {
    const struct {
        int saved, combo;
        bool record;
    } cases[] = {{5, 5, false}, {5, 4, false}, {5, 6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        gm_.saveAliceHiscore(c.saved);
        const int krill = gm_.getAllOkiami();
        SC_Alice* alice = open();
        ASSERT_NE(alice, nullptr);
        alice->setCombo(c.combo);
        alice->showResult();
        // No frame has run since showResult(), so the record and the krill are saved by the call
        // itself and not at the end of the animation. The krill are paid for the combo whether or
        // not it is a record.
        EXPECT_EQ(gm_.loadAliceHiscore(), c.record ? c.combo : c.saved);
        EXPECT_EQ(gm_.getAllOkiami(), krill + c.combo);
        auto* count = dynamic_cast<engine::ui::Text*>(h_.find("lbOkiami"));
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->getString(), "+0000");
        EXPECT_EQ(count->getColor() == (engine::Color3B{255, 255, 0}), c.record);
        // For a combo of 6 the last value is due at about 1.16 s, and 80 frames are 1.33 s.
        h_.step(80);  // the panel's 1.1 s, then 0.01 s a value
        EXPECT_EQ(count->getString(), "+000" + std::to_string(c.combo));  // single digits here
    }
}

TEST_F(AliceGame, TheCountUpStartsOnceThePanelHasGrownIn) {
    SC_Alice* alice = open();
    ASSERT_NE(alice, nullptr);
    alice->setCombo(30);
    alice->showResult();
    auto* panel = h_.find("spResult");
    auto* count = dynamic_cast<engine::ui::Text*>(h_.find("lbOkiami"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(count, nullptr);
    // Drops the plus sign and reads the padded digits as a decimal number, so "+0012" gives 12.
    auto value = [count] { return std::stoi(count->getString().substr(1)); };

    // Waiting (0.8 s) and growing (0.3 s): nothing counted yet.
    h_.step(30);
    EXPECT_FLOAT_EQ(panel->getScale(), 0.0f);
    EXPECT_EQ(count->getString(), "+0000");
    h_.step(35);  // 1.083 s
    EXPECT_GT(panel->getScale(), 0.5f);
    // At 1.083 s the panel is 0.283 s into its 0.3 s of growth: nearly full, but not there yet, so
    // the count must still stand at zero.
    EXPECT_LT(panel->getScale(), 1.0f);
    EXPECT_EQ(count->getString(), "+0000");

    // From 1.1 s one value every 0.01 s; each action counts from its own first step, a frame
    // after it is run, so the values trail the clock by up to two frames: 1.25 s shows 10-15.
    h_.step(10);
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);
    // By the clock 1.25 s would show (1.25 - 1.1) / 0.01 = 15. Two frames of delay take off about
    // 3, and the lower limit of 10 leaves a little more room.
    EXPECT_GE(value(), 10);
    EXPECT_LE(value(), 15);
    // The last value at 1.1 + 30 x 0.01 = 1.4 s (plus those frames), not before.
    h_.step(7);  // 1.367 s
    // At 1.367 s the count can have reached 26 at most. Showing 30 already would mean that it ran
    // too fast or started too early.
    EXPECT_LT(value(), 30);
    h_.step(6);  // 1.467 s
    EXPECT_EQ(count->getString(), "+0030");
    h_.step(30);
    EXPECT_EQ(count->getString(), "+0030");
}

TEST_F(AliceGame, TheRecordAndTheRewardReachTheFileTogether) {
    gm_.saveAliceHiscore(5);
    SC_Alice* alice = open();
    ASSERT_NE(alice, nullptr);
    // Started after the record of 5 is saved, so the states it collects come from later writes
    // only. Both keys are watched together because it is their combination that matters.
    game_test::StoreWatch watch({"aliceHiscore", "all_okiami"});
    const std::string before = watch.now();
    // 9 beats the saved 5, so the record and the krill both have to change. A combo that is no
    // record would leave only one of them to write.
    alice->setCombo(9);
    alice->showResult();
    const std::string after = watch.now();

    EXPECT_EQ(after, "aliceHiscore=9 all_okiami=" + std::to_string(gm_.getAllOkiami()));
    EXPECT_NE(after, before);
    // A state with the new record and the old krill, or the other way round, would be listed here.
    // The list must be empty, so the file went from the old pair to the new one with nothing in
    // between.
    EXPECT_EQ(watch.partial(before, after), std::vector<std::string>{});
}

TEST_F(AliceGame, ShareSendsTheComboAndTheScreenshot) {
    SC_Alice* alice = start();
    ASSERT_NE(alice, nullptr);
    alice->setCombo(7);
    // Brings about the end by hand, so that the test need not wait out the nine seconds of a full
    // game.
    alice->setTime(0);
    alice->gameOver();
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(h_.tap("btnShare"));
    h_.step(1);
    const auto tweets = h_.javaCallsTo("tweet");
    // Exactly one call, so a single tap must not share twice. The number and the arguments are
    // asserted because they are indexed below.
    ASSERT_EQ(tweets.size(), 1u);
    ASSERT_EQ(tweets[0].args.size(), 2u);
    EXPECT_NE(tweets[0].args[0].find("Go to hell 7 !!"), std::string::npos);
    EXPECT_TRUE(tweets[0].args[1].ends_with(BELLORY_SCREENSHOT_FAULT_FILE));
}

TEST_F(AliceGame, RetryRestartsOnTheSameLayerAndOldCharactersIgnoreTapsWhileEnded) {
    SC_Alice* alice = start();
    ASSERT_NE(alice, nullptr);
    draws_ = {1};
    engine::RefPtr<engine::Sprite> old(alice->createEnemy({320, 500}, SC_Alice::kPilot, 0));
    alice->setCombo(3);
    alice->setTime(0);
    alice->gameOver();
    h_.step(3);
    // Ending: the character still on screen takes no tap.
    tapEnemy(old.get());
    // A pilot that took the tap would have raised the combo to 4 and the time to 1, so both values
    // together show that it was ignored.
    EXPECT_EQ(alice->getCombo(), 3);
    EXPECT_EQ(alice->getTime(), 0);
    ASSERT_TRUE(waitForResult());

    ASSERT_TRUE(h_.tap("btnRetry"));
    h_.step(1);
    // The same pointer as before: a retry starts over on the existing layer and does not open a
    // new scene, so values left from the last game have to be reset, as the checks below require.
    EXPECT_EQ(h_.screen<SC_Alice>(), alice);
    EXPECT_EQ(h_.find("btnRetry"), nullptr);
    EXPECT_EQ(alice->getTime(), 30);
    EXPECT_EQ(alice->getCombo(), 0);
    // The game runs again.
    h_.step(40);
    // 40 frames are 0.67 s, time enough for two ticks, so a clock that had stayed stopped after
    // the retry would be noticed.
    EXPECT_LT(alice->getTime(), 30);
}

TEST_F(AliceGame, ExitReturnsToTheMantaSelection) {
    SC_Alice* alice = start();
    ASSERT_NE(alice, nullptr);
    alice->setTime(0);
    alice->gameOver();
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(h_.tap("btnExit"));
    h_.step(1);
    EXPECT_NE(h_.screen<SC_SelectManta>(), nullptr);
}

TEST_F(AliceGame, AliceButtonOfTheSelectionOpensTheGame) {
    // The plays are recorded before the selection is created, and with five of them its Alice
    // button is expected to show.
    for (int i = 0; i < 5; ++i) gm_.savePlayCnt();
    engine::Director::getInstance()->replaceScene(SC_SelectManta::createScene());
    h_.step(60);
    ASSERT_NE(h_.find("btnAlice"), nullptr);
    // Finding the node is not enough, since a hidden button can be found as well.
    ASSERT_TRUE(h_.find("btnAlice")->isVisible());
    ASSERT_TRUE(h_.tap("btnAlice"));
    h_.step(1);
    EXPECT_NE(h_.screen<SC_Alice>(), nullptr);
}

}  // namespace
