/*
 * Builds the screen after a run in one pass: init reads the run's krill, compares it with the
 * stored high scores, saves the results and lets four helpers dress the nodes of the loaded
 * layout. The order matters, because the record test and the play count must be read before the
 * save changes them. What happens later is left to node actions and input callbacks, which hold
 * copies of plain values and fetch the run status afresh. A missing layout child costs only the
 * part that depends on it.
 */
#include "screens/SC_Result.h"

#include "GameSettings.h"
#include "app/GameManager.h"
#include "app/Utils.h"
#include "platform/NendUtil.h"
#include "platform/SnsInterface.h"
#include "screens/SC_Title.h"
#include "stage/SC_Main.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/base/Random.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/Capture.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>
#include <engine/ui/Text.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// ---- helpers ---------------------------------------------------------------------------------

// A child of the layout by name, as T; null (with a log line) when the layout lacks it,
// so a damaged layout shows less instead of crashing.
template <typename T>
T* child(engine::Node* layout, const LayoutChild<T>& name) {
    T* node = findChild(layout, name);
    if (!node)
        engine::log("SC_Result: %s has no \"%s\"; skipped", SC_Result::Layout::kFile, name.path);
    return node;
}

// Pads with zeros to at least four digits: 7 gives "0007", while 12345 keeps its five. The buffer
// holds any 32-bit value with its sign.
std::string fourDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", n);
    return text;
}

// Six quick moves, the wobble of the stamp and of the clear promotion.
engine::Sequence* sixMoves(float stepSec, const engine::Vec2 (&moves)[6]) {
    // Both move lists used here add up to zero, so the node ends where it began and endless
    // repeats do not drift. At 0.05 seconds a step, the six moves take 0.3 seconds.
    std::vector<engine::FiniteTimeAction*> steps;
    for (const engine::Vec2& move : moves) steps.push_back(engine::MoveBy::create(stepSec, move));
    return engine::Sequence::create(steps);
}

// Can be null, so callers test it. Callbacks call this again when they fire instead of keeping a
// pointer from the time the screen was built.
GameStatus* runStatus() { return GameManager::getInstance().getGameStatus(); }

}  // namespace

// ---- creation --------------------------------------------------------------------------------

engine::Scene* SC_Result::createScene(int type) {
    return sceneWithLayer<SC_Result>(engine::Scene::createWithPhysics(), "SC_Result", type);
}

// An unknown type becomes a game over before anything else reads it, so the helpers have only two
// cases to tell apart.
bool SC_Result::init(int type) {
    if (!Layer::init()) return false;
    if (type != kGameOver && type != kGameClear) {
        engine::log("SC_Result: unknown result type %d, shown as a game over", type);
        type = kGameOver;
    }

    GameManager& manager = GameManager::getInstance();
    GameStatus* status = runStatus();
    if (!status) engine::log("SC_Result: no run status; the run counts as 0 krill");
    const int krill = status ? status->getOkiami() : 0;
    // Without a run status there is no manta either: no high score is saved, but the play count is
    // still saved.
    RefManta* manta = status ? status->getRefManta() : nullptr;

    // 1. The layout.
    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load(Layout::kFile);
    addChild(layout);

    // 2. A new record beats every manta's high score, tested before anything is saved.
    bool newRecord = true;
    // A tie is no record. With stored scores of 30 and 50, a run of 50 fails at the second manta,
    // while 51 passes both. An empty list leaves newRecord true.
    for (RefManta* each : manager.getMantaList()) {
        if (manager.loadHiscore(each) >= krill) {
            newRecord = false;
            break;
        }
    }

    // 4. The promotions, decided by the play count before this visit.
    const int playCount = manager.loadPlayCnt();
    const bool reviewClicked = manager.loadReviewClick();
    bool showReview = false;
    bool showSticker = false;
    // At play count 0 nothing is promoted. At 1 only the sticker can come, when k is 1. At 2 the
    // review is set whatever k is, even if it was clicked before, and k of 1 sets the sticker flag
    // as well. From 3 on, k of 0 means the review unless it was clicked, 1 the sticker and 2
    // neither.
    if (newRecord && playCount > 0) {
        if (playCount == 2) showReview = true;
        const int k = engine::Random::next() % 3;
        if (playCount > 2 && !reviewClicked && k == 0) showReview = true;
        if (k == 1) showSticker = true;
    }

    // 3, 5 and 18. What the visit earns, saved at once and together, so a crash
    // keeps all of it or none: the manta's own high score (it only ever rises), one
    // more result screen, and the run's krill in the purse. Nothing built below
    // reads them.
    manager.saveTogether([&] {
        // Independent of newRecord: a run of 40 raises this manta's own 30 even though another
        // manta holds 50.
        if (manta && manager.loadHiscore(manta) < krill) manager.saveHiscore(manta, krill);
        // The local playCount keeps the value from before this save. The interstitial test further
        // down relies on that: it is first true at 2, which is the third visit.
        manager.savePlayCnt();
        manager.addAllOkiami(krill);
    });

    // 6. The stamp.
    if (newRecord) buildStamp(layout, showReview, showSticker);

    // 7-10. The title picture, the result line and the promotion buttons.
    buildTitleAndPromotions(layout, type);

    // 11-15. The panel's buttons.
    buildButtons(layout, type);

    // 16-17. The krill count and the panel's entrance.
    buildCount(layout, krill);

    // 19. The interstitial, after a game over from the third visit on.
    if (type == kGameOver && playCount > 1) NendUtil::show_is_result();

    // 20. Every key, the back key included, does nothing here.
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [](engine::KeyCode, engine::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

// ---- stamp -----------------------------------------------------------------------------------

void SC_Result::buildStamp(engine::Node* layout, bool showReview, bool showSticker) {
    auto* stamp = child(layout, Layout::spStamp);
    if (!stamp) return;
    // kStampPictureCount must not exceed the number of entries in kStampPictures, or the draw
    // could index past the end.
    stamp->setTexture(kStampPictures[engine::Random::next() % kStampPictureCount]);
    auto* caption = child(layout, Layout::spStr);

    const bool promote = showReview || showSticker;
    // When both flags are set the review wins, and the touch handler below also tests showReview
    // first, so the caption and the opened page agree. Without a promotion this value goes unused.
    const char* captionPicture = showReview ? kCaptionReview : kCaptionSticker;
    // Static, so the callback can use it without a capture after this method has returned.
    static constexpr engine::Vec2 kWobble[6] = {{0, -20}, {0, 20},  {0, -20},
                                                {0, 20},  {0, -20}, {0, 20}};
    // The stamp waits 2.0 seconds and slides in by 2.3. The caption exchange starts at 3.3, one
    // second after the slide, and by then the caption's own entrance, from 2.3 to 2.6, is over.
    // The two must not overlap, since both drive the caption's scale.
    stamp->runAction(engine::Sequence::create(
        engine::DelayTime::create(kStampWaitSec), engine::MoveBy::create(kSlideSec, {330, 0}),
        engine::CallFuncN::create([](engine::Node* node) {
            // An endless repeat never finishes, so it is started as an action of its own; as a
            // step of the outer sequence it would keep the caption step from being reached. The
            // first wobble comes 3 seconds after the slide.
            node->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::DelayTime::create(kWobbleWaitSec), sixMoves(kWobbleStepSec, kWobble))));
        }),
        engine::DelayTime::create(kCaptionWaitSec),
        engine::CallFunc::create([caption, promote, captionPicture] {
            if (!promote || !caption) return;
            caption->runAction(
                engine::Sequence::create(engine::ScaleTo::create(kPopSec, 0.0f),
                                         engine::CallFunc::create([caption, captionPicture] {
                                             // The picture changes while the caption is scaled to
                                             // 0, so the switch itself is not visible.
                                             caption->setTexture(captionPicture);
                                         }),
                                         engine::ScaleTo::create(kPopSec, 0.5f)));
        })));

    if (caption) {
        caption->setScale(0.0f);
        caption->runAction(
            engine::Sequence::create(engine::DelayTime::create(kStampWaitSec + kSlideSec),
                                     engine::ScaleTo::create(kPopSec, 0.5f)));
    }

    auto* touch = engine::EventListenerTouchOneByOne::create();
    // A touch on the stamp is the stamp's alone, not also a button's beneath it.
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [stamp, showReview](engine::Touch* t, engine::Event*) {
        // The bounding box is in the parent's coordinates, so the touch has to be converted to
        // that space before the two are compared.
        engine::Node* parent = stamp->getParent();
        const engine::Vec2 at =
            parent ? parent->convertToNodeSpace(t->getLocation()) : t->getLocation();
        // Returning false leaves the touch to other listeners; only a hit is claimed and
        // swallowed.
        if (!stamp->getBoundingBox().containsPoint(at)) return false;
        // Saving the click stops the random review requests from play count 3 on. Without a review
        // request, a touch opens the sticker shop, even when no promotion was drawn.
        if (showReview) {
            GameManager::getInstance().saveReviewClick();
            SnsInterface::openBrowser(BELLORY_URL_STORE_PAGE);
        } else {
            SnsInterface::openBrowser(BELLORY_URL_STICKER_SHOP);
        }
        return true;
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, stamp);
}

// ---- title picture and promotions ------------------------------------------------------------

void SC_Result::buildTitleAndPromotions(engine::Node* layout, int type) {
    auto* title = child(layout, Layout::spGameover);
    if (title) {
        title->setScale(3.0f);
        title->runAction(engine::ScaleTo::create(kPopSec, 1.0f));
    }

    if (auto* label = child(layout, Layout::lbGameResult)) {
        // The label to go on with is the one applyTextFont returns, so the text is set on that and
        // not on the pointer looked up before.
        label = GameManager::getInstance().applyTextFont(label);
        label->setString(type == kGameOver ? "GAME OVER" : "GAME CLEAR!!");
    }

    auto* lond = child(layout, Layout::btnLond);
    auto* vio = child(layout, Layout::btnVio);
    auto* nextAndroid = child(layout, Layout::btnNextAndroid);
    auto* nextIos = child(layout, Layout::btnNextIos);
    Utils::onReleased(lond, [] { SnsInterface::openBrowser(BELLORY_URL_LOND_STORE_PAGE); });
    Utils::onReleased(vio, [] { SnsInterface::openBrowser(BELLORY_URL_VIO_STORE_PAGE); });
    // Both result types start with these two at scale 0. A game over lets them grow from 2.0 to
    // 2.3 seconds, and a clear hides them altogether.
    for (engine::ui::Button* button : {lond, vio})
        if (button) button->setScale(0.0f);
    if (nextIos) nextIos->setVisible(false);

    if (type == kGameOver) {
        if (nextAndroid) nextAndroid->setVisible(false);
        for (engine::ui::Button* button : {lond, vio}) {
            if (!button) continue;
            button->runAction(engine::Sequence::create(engine::DelayTime::create(kPromotionWaitSec),
                                                       engine::ScaleTo::create(kPopSec, 1.0f)));
        }
        return;
    }

    // From here on only a clear is handled: the title takes a clear picture and btnNextAndroid
    // becomes the promotion.
    for (engine::ui::Button* button : {lond, vio})
        if (button) button->setVisible(false);
    if (title)
        title->setTexture(GameManager::getInstance().isXmasManta() ? kClearPictureXmas
                                                                   : kClearPicture);
    if (nextAndroid) {
        Utils::onReleased(nextAndroid,
                          [] { SnsInterface::openBrowser(BELLORY_URL_LOND_STORE_PAGE); });
        // Moved 640 to the right and later slid back by the same amount, so it ends where the
        // layout put it: from x 320 it starts at 960 and returns to 320. Changing one distance
        // means changing the other.
        nextAndroid->setPositionX(nextAndroid->getPositionX() + 640.0f);
        nextAndroid->runAction(
            engine::Sequence::create(engine::DelayTime::create(kPromotionWaitSec),
                                     engine::MoveBy::create(kSlideSec, {-640, 0})));
        // The running offsets are -20, 20, 0, -20, 20 and 0, so each round swings to both sides
        // twice and ends in place.
        static constexpr engine::Vec2 kShake[6] = {{-20, 0}, {40, 0}, {-20, 0},
                                                   {-20, 0}, {40, 0}, {-20, 0}};
        // Runs beside the slide as a separate action. The slide is over at 2.3 seconds and the
        // first shake starts at 3.0, so they do not mix; a full round lasts 3.6 seconds.
        nextAndroid->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::DelayTime::create(kWobbleWaitSec), sixMoves(kWobbleStepSec, kShake),
            engine::DelayTime::create(kSlideSec))));
    }
}

// ---- panel buttons -----------------------------------------------------------------------------

void SC_Result::buildButtons(engine::Node* layout, int type) {
    // The scene factories for retry and title are handed over uncalled, so the next scene is not
    // built while this screen is being set up.
    if (auto* retry = child(layout, Layout::btnRetry)) {
        retry->setScale(0.7f);
        retry->runAction(
            engine::RepeatForever::create(engine::RotateBy::create(kRetryTurnSec, 360.0f)));
        // The run status still holds the manta: the stage starts again without a new choice.
        Utils::onReleased(retry,
                          [] { Utils::replaceSceneOnce([] { return SC_Main::createScene(""); }); });
    }

    // The high scores are read when the button is released, by which time init has already saved
    // this run.
    Utils::onReleased(child(layout, Layout::btnRanking), [this] {
        GameManager& manager = GameManager::getInstance();
        manager.showRanking(this, kRankingBoard, manager.getAllHiscore());
    });

    Utils::onReleased(child(layout, Layout::btnTitle),
                      [] { Utils::replaceSceneOnce(&SC_Title::createScene); });

    // Only the type is captured; krill and screenshot path are read from the run status on
    // release. Without a status the text reports 0 krill. c_str() is never null, so the null test
    // in tweet cannot refuse the call.
    Utils::onReleased(child(layout, Layout::btnShare), [type] {
        GameStatus* status = runStatus();
        const std::string text = shareText(type, status ? status->getOkiami() : 0);
        const std::string path = status ? status->getScPath() : std::string();
        SnsInterface::tweet(text.c_str(), path.c_str());
    });

    Utils::onReleased(child(layout, Layout::btnApp),
                      [] { SnsInterface::openBrowser(BELLORY_URL_DEVELOPER_PAGE); });
}

// ---- krill count -------------------------------------------------------------------------------

void SC_Result::buildCount(engine::Node* layout, int krill) {
    engine::ui::Text* count = child(layout, Layout::lbOkiami);
    if (count) {
        count->setString(fourDigits(0));
        // count must take the returned label before the action below captures it, so that the
        // count-up writes to the label in use.
        count = GameManager::getInstance().applyTextFont(count);
    }

    engine::Node* panel = child(layout, Layout::spResult);
    if (!panel) return;
    panel->setScale(0.0f);
    // The count-up hangs on the end of the panel's entrance, at 0.8 + 0.3 = 1.1 seconds, so it
    // does not run while the panel is still growing.
    panel->runAction(engine::Sequence::create(
        engine::DelayTime::create(kPanelWaitSec), engine::ScaleTo::create(kPopSec, 1.0f),
        engine::CallFunc::create([count, krill] {
            if (!count) return;
            // One action per value, side by side: the label passes through every count.
            for (int i = 1; i <= krill; ++i) {
                // Value i is set after i hundredths of a second: 250 krill take 2.5 seconds and
                // queue 250 actions at once. With 0 krill the loop adds none and the label stays
                // at "0000".
                count->runAction(engine::Sequence::create(
                    engine::DelayTime::create(static_cast<float>(i) * kCountStepSec),
                    engine::CallFunc::create([count, i] { count->setString(fourDigits(i)); })));
            }
        })));
}

// ---- sharing -----------------------------------------------------------------------------------

std::string SC_Result::shareText(int type, int krill) {
    // Each of the four formats takes exactly one %d, matching the single krill argument; a new
    // text has to keep that. Any type other than kGameClear gets the game-over wording.
    const bool japanese =
        engine::Application::getCurrentLanguage() == engine::LanguageType::JAPANESE;
    const char* format = nullptr;
    if (type == kGameClear)
        format =
            japanese ? "オキアミを%d個取ってクリアしたクマ！" : "get %d Krill! and game clear!";
    else
        format = japanese ? "オキアミを%d個取ったけど撃沈クマ！" : "get %d Krill! but gameover!";
    // In UTF-8 the longest Japanese text has 17 characters of three bytes, 51 in all, and a 32-bit
    // number adds at most 11, so 128 leaves room. snprintf would cut a longer text short.
    char text[128];
    std::snprintf(text, sizeof text, format, krill);
    return text;
}

// The callback owns a copy of text, so it does not depend on the caller's string still existing
// when the capture finishes.
void SC_Result::saveSCandTweet(const std::string& text) {
    engine::captureScreen(
        [text](bool succeeded, const std::string& fullPath) {
            GameStatus* status = runStatus();
            // A failed capture stores an empty path, which replaces the path of an earlier picture
            // in the run status, and the text is still shared.
            const std::string path = succeeded ? fullPath : std::string();
            if (status) status->setScPath(path);
            SnsInterface::tweet(text.c_str(), path.c_str());
        },
        BELLORY_SCREENSHOT_CLEAR_FILE);
}
