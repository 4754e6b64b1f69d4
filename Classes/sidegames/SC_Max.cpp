/*
 * Plays a fortune-telling visit as a script: init() picks the script from the time since the last
 * present, wires the buttons and runs the first entry, and each accepted tap on btnNext_ runs one
 * more through step(). The events hand results on through members, so the script has to order
 * them: the deal sets card_ and cardNum_, the reading turns cardNum_ into two messages and a
 * present, and the later events show, capture, share and pay these. The first visit after a
 * present's rest is decided by the time saved along with that present.
 */
#include "sidegames/SC_Max.h"

#include "GameSettings.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/SoundUtil.h"
#include "app/Utils.h"
#include "platform/SnsInterface.h"
#include "screens/SC_SelectManta.h"
#include "screens/StoryPage.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/base/Random.h>
#include <engine/base/RefPtr.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/core/Reset.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/Capture.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>
#include <engine/ui/Text.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

// Test seams; a reset puts the game's clock and the engine's generator back.
std::function<int()>& clockFn() {
    static std::function<int()> fn;
    // The comma expression registers the hook while this static is initialised, so it happens
    // once, on the first call. The lambda needs no capture because fn is static too.
    static const bool hooked = (engine::addResetHook("SC_Max clock", [] { fn = nullptr; }), true);
    (void)hooked;
    // Returned by reference, so that setClock() replaces the stored function itself and now() sees
    // it on its next call.
    return fn;
}

std::function<int()>& randomFn() {
    static std::function<int()> fn;
    static const bool hooked = (engine::addResetHook("SC_Max random", [] { fn = nullptr; }), true);
    (void)hooked;
    return fn;
}

// ---- fortunes ------------------------------------------------------------------------------

// A group of cards sharing a heading, a present rule and three lines; every
// line holds one "%s" that the heading replaces.
struct FortuneGroup {
    int firstCard;
    int lastCard;
    // Present = fixedPresent, or card × perCard when fixedPresent is 0.
    int fixedPresent;
    int perCard;
    // Each heading ends in a newline, so once fill() has put it in front, the remark starts on its
    // own line.
    const char* headingJp;
    const char* headingEg;
    const char* linesJp[3];
    const char* linesEg[3];
};

// The ranges do not overlap and together cover 1 to 6 and 8 to 13. Card 7 is left out because
// createResult() answers it from kSevens before it searches here; a card without a group would
// leave the previous messages and present in place.
const FortuneGroup kFortunes[] = {
    {1,
     1,
     1,
     0,
     "ハートが・・・１つだけか・・・\n",
     "Heart is only 1...\n",
     {"%sでも俺がいるぜマイフレンド！", "%s人間の心臓は１つだし問題ないぜ！",
      "%s・・・・・・１つか・・・"},
     {"%sStill, I'm here!", "%sHuman heart is 1,no problem!", "%s....1....."}},
    {2,
     3,
     0,
     10,
     "ハートが少ないから今日はヤバイな！\n",
     "Be careful today.\n",
     {"%sでも愛は自分で掴み取るものだぜ！", "%s今日はエイリアン映画でも観てな！",
      "%sまぁ、こういう日もあるってことさ！"},
     {"%sBut\b, you must obtain love!", "%sPlease see an alien movie!",
      "%sThere is also such time!"}},
    {4,
     6,
     0,
     15,
     "まぁ悪くはないハートの数だな！\n",
     "So-so.\n",
     {"%s今日のおまえはまぁまぁだぜ！", "%s恋愛の相談？自分で頑張れよ！！",
      "%sうん、悪くはないぜマイフレンド！"},
     {"%sSo-so,So-so!", "%sConsultation of love? I don't know!",
      "%sSo-so,So-so! yeah, My friend!!"}},
    {8,
     10,
     0,
     15,
     "ハートがたくさんあるぜ！やったな！\n",
     "A heart is much!\n",
     {"%sやった！やった！やったー！！", "%sだからといって油断は禁物だぜ！",
      "%s今日のおまえは比較的マシだぜ！"},
     {"%sYes!Yes!Ye----s!", "%sBut... don't be careless!", "%sYou're slightly cool!"}},
    {11,
     11,
     200,
     0,
     "いえぁ、ハートのジャックだ！\n",
     "Yes, Jack of heart!\n",
     {"%s今日からおまえの名はジャックだぜ！", "%sあの子のハートもジャックしてこいよ！",
      "%sよかったな！ハートのジャックだ！"},
     {"%sYour name is Jack from today!", "%sYou're a hunter of love!",
      "%sYesYesYes,  Jack of heart!"}},
    {12,
     12,
     300,
     0,
     "ひょおお、ハートのクイーンだ！\n",
     "Yes, Queen of heart!\n",
     {"%sおまえは愛の女神だったんだな！", "%sでもアリスは渡さないぜマイフレンド！",
      "%s今日はあの子と目が合うかもな！"},
     {"%sWere you a goddess?", "%sBut, Alice is mine!", "%sThere may be a good thing today!"}},
    {13,
     13,
     500,
     0,
     "おいおいおいおい、ハートキングだぜ！\n",
     "Oh Ye--s!!, King of heart!\n",
     {"%s今ならエイリアンともキスできるぜ！", "%sBELLORYとのハネムーンも夢じゃないぜ！",
      "%s一体何人の女を泣かす気だマイフレンド!?"},
     {"%sYou can kiss with an alien, too!", "%sYou can love with BELLORY!",
      "%sThey seem to fall in a lot of love!"}},
};

// The sevens, by the count of sevens in a row (1, 2, 3 or more).
struct SevenFortune {
    const char* headingJp;
    const char* lineJp;
    // A complete text, heading included: it is used as it stands, while the Japanese line goes
    // through fill().
    const char* fortuneEg;
    int present;
};

const SevenFortune kSevens[] = {
    {"なんてこった！7を出しやがった！\n", "%s今のおまえは愛のギャンブラーだぜ！",
     "Oh my God!! 7!!\nYou're Lovely Gambler!!", 77},
    {"おいおいマジかよ！2回連続だ！\n", "%sこのラブリーイカサマ師め！ははっ！！",
     "Oh my God!! 77!!\nYou're Lovely Magician!!", 777},
    {"なんてこった！スリーセブンだぜ！\n", "%s恋愛の神様とはおまえのことだぜ！",
     "Oh my God!! 777!!\nYou're Lovely Godness!!", 7777},
};

// line with its "%s" replaced by heading (the texts are ours, not a format).
std::string fill(const char* line, const char* heading) {
    std::string text(line);
    // Only the first "%s" is replaced, and a line without one comes back unchanged.
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, heading);
    return text;
}

// The format must hold exactly one int conversion. A result over 255 bytes is cut, which could
// split a multi-byte Japanese character, so keep longer texts out of here.
std::string formatInt(const char* format, int value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The layout's label in the game font, looked up again after the replacement.
engine::ui::Text* fontLabel(engine::Node* layout, const LayoutChild<engine::ui::Text>& name) {
    auto* label = findChild(layout, name);
    if (!label) {
        engine::log("SC_Max: %s has no text \"%s\"", SC_Max::Layout::kFile, name.path);
        return nullptr;
    }
    // Callers must keep the returned pointer rather than the label found above, since the font
    // step may put another node in its place.
    return GameManager::getInstance().applyTextFont(label);
}

// A missing child is logged and returned as null, so callers have to test the result before using
// it.
template <typename T>
T* child(engine::Node* layout, const LayoutChild<T>& name) {
    auto* node = findChild(layout, name);
    if (!node) engine::log("SC_Max: %s has no \"%s\"", SC_Max::Layout::kFile, name.path);
    return node;
}

// Five places in one row, 105 units apart; index kTurnedCard is the middle one at x 320, the card
// that is turned later.
const engine::Vec2 kCardTargets[] = {{110, 300}, {215, 300}, {320, 300}, {425, 300}, {530, 300}};
constexpr int kTurnedCard = 2;

}  // namespace

// ---- creation ------------------------------------------------------------------------------

engine::Scene* SC_Max::createScene() {
    return sceneWithLayer<SC_Max>(engine::Scene::create(), "SC_Max");
}

void SC_Max::setClock(std::function<int()> clock) { clockFn() = std::move(clock); }

void SC_Max::setRandom(std::function<int()> random) { randomFn() = std::move(random); }

int SC_Max::now() { return clockFn() ? clockFn()() : GameManager::getInstance().getNowTime(); }

// The source must give non-negative numbers: callers reduce the draw with %, which keeps the sign,
// and a negative remainder would index outside the fortune lines.
int SC_Max::draw() { return randomFn() ? randomFn()() : engine::Random::next(); }

bool SC_Max::init() {
    if (!Layer::init()) return false;
    GameManager& manager = GameManager::getInstance();

    // Zero means no present has been recorded, so the first visit gets the normal script whatever
    // the clock says.
    const int maxTime = manager.loadMaxTime();
    // A clock set back before "maxTime" counts as within the hour.
    const bool busy = maxTime != 0 && now() - maxTime < kRestSec;
    storyList_ = manager.loadOp(busy ? kRetryScriptFile : kScriptFile);

    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load(Layout::kFile);
    spImg_ = child(layout, Layout::spMax);
    lbJp_ = fontLabel(layout, Layout::lbJp);
    lbEg_ = fontLabel(layout, Layout::lbEg);

    if (auto* skip = child(layout, Layout::btnSkip)) {
        // The layout's skip button has no use here: it gets an empty handler and stays hidden.
        Utils::onReleased(skip, [] {});
        skip->setVisible(false);
    }
    btnExit_ = child(layout, Layout::btnExit);
    if (btnExit_) {
        Utils::onReleased(btnExit_, [this] { openSelectManta(); });
        btnExit_->setVisible(false);
    }
    btnShare_ = child(layout, Layout::btnShare);
    if (btnShare_) {
        // Message and path are read at the tap, not now, so the handler sees what createResult()
        // and saveSC() have stored by then. Without a run status the path is empty.
        Utils::onReleased(btnShare_, [this] {
            const bool japanese =
                engine::Application::getCurrentLanguage() == engine::LanguageType::JAPANESE;
            const std::string text = japanese ? "「" + resMsgJp_ + "」" : resMsgEg_;
            const std::string path = GameManager::getInstance().getGameStatus()
                                         ? GameManager::getInstance().getGameStatus()->getScPath()
                                         : std::string();
            SnsInterface::tweet(text.c_str(), path.c_str());
        });
        btnShare_->setVisible(false);
    }
    btnNext_ = child(layout, Layout::btnNext);
    if (btnNext_) {
        Utils::onReleased(btnNext_, [this] {
            if (!tapEnable_) return;
            // step() sets the flag again at its end, so this refuses a tap that arrives while an
            // entry is still being run. After the last entry step() is not called, and the flag
            // stays false.
            tapEnable_ = false;
            if (idxStory_ < static_cast<int>(storyList_.size())) step();
        });
    }

    // The state must be cleared before the step() below, which already runs the first entry and
    // advances the index.
    cardNum_ = 0;
    idxStory_ = 0;
    presentOkiami_ = 0;
    tapEnable_ = true;
    resMsgJp_.clear();
    resMsgEg_.clear();

    if (storyList_.empty()) {
        // Nothing to play: back to the selection on the first frame the scene
        // runs (a change asked for while it is built would be overridden by the
        // caller's own replacement).
        engine::log("SC_Max: script %s is empty or missing; back to the manta selection",
                    busy ? kRetryScriptFile : kScriptFile);
        runAction(engine::CallFunc::create([this] { openSelectManta(); }));
    } else {
        step();
    }
    addChild(layout);
    return true;
}

// ---- script --------------------------------------------------------------------------------

void SC_Max::step() {
    if (idxStory_ < 0 || idxStory_ >= static_cast<int>(storyList_.size())) {
        engine::log("SC_Max: no entry %d in a script of %zu", idxStory_, storyList_.size());
        return;
    }
    RefStory* entry = storyList_.at(static_cast<std::size_t>(idxStory_));
    GameManager& manager = GameManager::getInstance();
    // Picture and music change before the event is handled; the returned delay holds back both
    // text fades at the end.
    const float delaySec = StoryPage::showPictureAndMusic(*entry, spImg_);

    // Copies, because several events replace the script's words with computed ones. An event
    // without a branch below shows the entry's own texts.
    std::string textJp = entry->getTextJp();
    std::string textEg = entry->getTextEg();
    const std::string& event = entry->getEventId();

    if (event == "sendCard") {
        for (int i = 0; i < 5; ++i) {
            engine::Sprite* sent = sendCard(kCardTargets[i]);
            if (i == kTurnedCard) card_ = sent;
        }
        // The card is settled at the deal, and turning it only reveals it. A draw of 25 gives 25 %
        // 13 + 1 = 13, the king; a draw of 6 gives 7.
        cardNum_ = draw() % 13 + 1;
        SoundUtil::getInstance().playSE("se_maoudamashii_battle02.mp3");
    } else if (event == "openCard") {
        if (card_ && cardNum_ >= 1 && cardNum_ <= 13) {
            engine::Sprite* card = card_;
            const std::string face = formatInt("trump_%02d.png", cardNum_);
            // The flip narrows the card to zero width, swaps the picture while nothing of it can
            // be seen, then widens it and enlarges it to 0.5. Z order 2 lifts it above the other
            // four, which stay at 1. The raw pointer holds because the card itself runs the
            // sequence.
            card->runAction(engine::Sequence::create(
                engine::ScaleTo::create(0.2f, 0.0f, 0.25f), engine::CallFunc::create([card, face] {
                    card->setTexture(face);
                    card->setLocalZOrder(2);
                }),
                engine::ScaleTo::create(0.2f, 0.25f), engine::DelayTime::create(0.1f),
                engine::ScaleTo::create(0.1f, 0.5f)));
        } else {
            engine::log("SC_Max: \"openCard\" before a card was dealt");
        }
    } else if (event == "exeCard") {
        textJp = formatInt("選んだカードはハートの%dか・・・\n・・・", cardNum_);
        textEg = formatInt("Card number is Heart %d...\numm...", cardNum_);
        // Has to run before "exeFortune" and "presentOkiami", which only read the messages and the
        // amount stored here.
        createResult(cardNum_);
    } else if (event == "exeFortune") {
        textJp = resMsgJp_;
        textEg = resMsgEg_;
        // Hidden so that the button is not in the picture and the script waits for it; saveSC()
        // shows it again once the capture has reported.
        if (btnNext_) btnNext_->setVisible(false);
        runAction(engine::Sequence::create(engine::DelayTime::create(kCaptureDelaySec),
                                           engine::CallFunc::create([this] { saveSC(); })));
    } else if (event == "presentOkiami") {
        if (btnExit_) btnExit_->setVisible(true);
        if (btnShare_) btnShare_->setVisible(true);
        // With btnNext_ hidden, the exit button is the way on from here.
        if (btnNext_) btnNext_->setVisible(false);
        // The present and the hour Max then rests, together: a crash must not leave
        // the krill without the rest, or the rest without the krill.
        manager.saveTogether([&] {
            manager.addAllOkiami(presentOkiami_);
            manager.saveMaxTime();
        });
        manager.showMsgDialog(this, formatInt("%d krill(okiami) get!!", presentOkiami_));
        SoundUtil::getInstance().playSE("se_maoudamashii_onepoint09.mp3");
        textJp = "また来いよマイフレンド！";
        textEg = "Good bye! my friend!!";
    } else if (event == "nowWorking") {
        // Integer division truncates toward zero, as the rest is counted.
        const int elapsedMin = (now() - manager.loadMaxTime()) / 60;
        // After 1799 seconds, 29 full minutes have passed and 31 are announced. At 3600 seconds,
        // still within kRestSec, the result is 0 and is raised to 1. A clock set back by 120
        // seconds gives 62.
        int remainingMin = 60 - elapsedMin;
        if (remainingMin <= 0) remainingMin = 1;
        textJp = formatInt("今はアリスの相手で忙しいんだ！\nあと%d分待っててくれ！", remainingMin);
        textEg = formatInt("I'm busy with Alice now!\nPlease come %d minutes later.", remainingMin);
    } else if (event == "exit") {
        // step() does not stop here: the fades and the advance below still run after the scene
        // change has been asked for.
        openSelectManta();
    }

    StoryPage::fadeInText(lbJp_, textJp, delaySec);
    StoryPage::fadeInText(lbEg_, textEg, delaySec);
    ++idxStory_;
    tapEnable_ = true;
}

engine::Sprite* SC_Max::sendCard(const engine::Vec2& target) {
    engine::Sprite* card = engine::Sprite::create("trump.png");
    card->setAnchorPoint({0.5f, 0.5f});
    // Without Max's picture the cards start from a fixed point, so the deal still works.
    card->setPosition(spImg_ ? spImg_->getPosition() : engine::Vec2(320, 480));
    card->setScale(0.25f);
    // Added to the layer itself, not to the layout, with z order 1 to draw above it.
    addChild(card, 1);
    card->runAction(engine::MoveTo::create(0.3f, target));
    return card;
}

// ---- fortune -------------------------------------------------------------------------------

void SC_Max::createResult(int cardNum) {
    if (cardNum < 1 || cardNum > 13) {
        engine::log("SC_Max: no fortune for card %d", cardNum);
        return;
    }
    GameManager& manager = GameManager::getInstance();
    if (cardNum == 7) {
        const int sevens = manager.loadMaxCard7Cnt() + 1;
        // The third seven in a row pays the top prize and stores 0, so the run starts over: four
        // sevens in succession pay 77, 777, 7777 and 77 again.
        manager.saveMaxCard7Cnt(sevens >= 3 ? 0 : sevens);
        const SevenFortune& seven = kSevens[sevens >= 3 ? 2 : sevens - 1];
        resMsgJp_ = fill(seven.lineJp, seven.headingJp);
        resMsgEg_ = seven.fortuneEg;
        presentOkiami_ = seven.present;
        return;
    }
    // A second draw, taken only for cards other than 7, picks one of three remarks; the same k
    // serves both languages so that they match.
    const int k = draw() % 3;
    for (const FortuneGroup& group : kFortunes) {
        if (cardNum < group.firstCard || cardNum > group.lastCard) continue;
        resMsgJp_ = fill(group.linesJp[k], group.headingJp);
        resMsgEg_ = fill(group.linesEg[k], group.headingEg);
        // Card 5 pays 5 × 15 = 75 krill, while card 12 pays its fixed 300.
        presentOkiami_ = group.fixedPresent != 0 ? group.fixedPresent : cardNum * group.perCard;
        break;
    }
    // Any other valid card breaks the run of sevens.
    manager.saveMaxCard7Cnt(0);
}

void SC_Max::saveSC() {
    // The layer stays alive until the capture has reported.
    engine::RefPtr<SC_Max> self(this);
    engine::captureScreen(
        [self](bool succeeded, const std::string& fullPath) {
            // A failed capture clears the path, so that sharing cannot pick up a picture from an
            // earlier fortune.
            if (GameStatus* status = GameManager::getInstance().getGameStatus())
                status->setScPath(succeeded ? fullPath : std::string());
            // Shown after a failure as well; otherwise the player could not go on to the present.
            if (self->btnNext_) self->btnNext_->setVisible(true);
        },
        BELLORY_SCREENSHOT_FAULT_FILE);
}

// Shared by the exit button, the "exit" event and the empty-script case in init().
void SC_Max::openSelectManta() {
    // Once per frame: the exit button released twice in one frame leaves once.
    Utils::replaceSceneOnce([] { return SC_SelectManta::createScene(); });
}
