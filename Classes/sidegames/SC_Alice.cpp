/*
 * Runs the tapping game, driven by update on one side and touches on the other. init builds the
 * screen with the clock at 0, so update idles until startGame, reached from the explanation or the
 * retry button, fills it. update spends time and spawns characters; onEnemyTouch gives time back
 * through a character's tag, or zeroes the clock when the tag is 0. Either end goes through
 * gameOver to saveSC, whose capture callback opens showResult, so the picture path is stored
 * before the share button can read it.
 */
#include "sidegames/SC_Alice.h"

#include "GameSettings.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/SoundUtil.h"
#include "app/Utils.h"
#include "platform/NendUtil.h"
#include "platform/SnsInterface.h"
#include "screens/SC_SelectManta.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/base/Random.h>
#include <engine/base/RefPtr.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/core/Reset.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/Capture.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/ParticleSystem.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>
#include <engine/ui/Text.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

constexpr const char* kBgm = "game_maoudamashii_1_battle14.mp3";
constexpr const char* kTapSe = "se_maoudamashii_battle03.mp3";
constexpr const char* kHellParticle = "particle_texture_hell.plist";
constexpr const char* kTapParticle = "particle_texture.plist";
// Width of the bar per tick left: 30 ticks give 500, 15 give 250.
constexpr float kPowerPerTick = 16.666666666666668f;
constexpr float kPowerHeight = 18.0f;
// Replaces the 0.5 second spawn interval of startGame from the first tick on.
constexpr float kSpawnSecAfterFirstTick = 0.3f;

// A test seam; a reset puts the engine's generator back.
std::function<int()>& randomFn() {
    static std::function<int()> fn;
    // A static initialiser runs once, so the hook is registered on the first call and not again.
    // Clearing fn makes draw() fall back to engine::Random.
    static const bool hooked =
        (engine::addResetHook("SC_Alice random", [] { fn = nullptr; }), true);
    (void)hooked;
    return fn;
}

// format must hold exactly one int conversion. Text beyond 255 bytes is cut off, since snprintf
// keeps the last byte for the terminator.
std::string formatInt(const char* format, int value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

template <typename T>
T* child(engine::Node* layout, const LayoutChild<T>& name) {
    // A null layout and a missing child both end in the log line and a null result, so callers
    // that use the node directly test it first.
    auto* node = layout ? findChild(layout, name) : nullptr;
    if (!node) engine::log("SC_Alice: %s has no \"%s\"", name.file, name.path);
    return node;
}

engine::Node* loadLayout(const char* file) {
    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load(file);
    if (!layout) engine::log("SC_Alice: layout %s could not be loaded", file);
    return layout;
}

// Grow to scale, wait, shrink away and leave.
engine::Sequence* popUp(float scale, float staySec) {
    // The stay does not include the two scalings: staySec 1.0 gives a character 1.2 seconds in
    // all.
    return engine::Sequence::create(
        engine::ScaleTo::create(0.1f, scale), engine::DelayTime::create(staySec),
        engine::ScaleTo::create(0.1f, 0.0f), engine::RemoveSelf::create());
}

}  // namespace

// ---- creation ------------------------------------------------------------------------------

engine::Scene* SC_Alice::createScene() {
    return sceneWithLayer<SC_Alice>(engine::Scene::create(), "SC_Alice");
}

void SC_Alice::setRandom(std::function<int()> random) { randomFn() = std::move(random); }

int SC_Alice::draw() {
    // Every use is a modulo: a negative draw from a replaced source is folded back.
    const int d = randomFn() ? randomFn()() : engine::Random::next();
    // Adding 1 before negating keeps the lowest int from overflowing: -1 becomes 0 and INT_MIN
    // becomes INT_MAX.
    return d < 0 ? -(d + 1) : d;
}

bool SC_Alice::init() {
    if (!Layer::init()) return false;
    GameManager& manager = GameManager::getInstance();

    stampList_ = {"stamp_toberu.png", "stamp_made.png", "stamp_hirani.png", "stamp_onegai.png",
                  "stamp_doumo.png"};
    time_ = 0;

    engine::Node* layout = loadLayout(Layout::kFile);
    if (!layout) return false;

    if (auto* label = child(layout, Layout::lbAlice)) {
        // The pointer that applyTextFont returns is the one kept and written to from here on, not
        // the one found in the layout.
        lbAlice_ = manager.applyTextFont(label);
        lbAlice_->setString(formatInt("Go to hell!!\nHiscore %d", manager.loadAliceHiscore()));
    }
    if (auto* label = child(layout, Layout::lbScore)) {
        lbScore_ = manager.applyTextFont(label);
        lbScore_->setColor(engine::Color3B{200, 0, 0});
        // Re-parented to the root, above the characters.
        lbScore_->retain();
        // The retain above keeps the label alive while it has no parent; the release after
        // addChild leaves the layout as its holder again.
        lbScore_->removeFromParent();
        layout->addChild(lbScore_, kDialogZOrder);
        lbScore_->release();
        lbScore_->setVisible(false);
    }

    spPower_ = engine::Sprite::create();
    spPower_->setPosition(34, 930);
    // Anchored at the lower left corner, so the bar's left end stays put while updatePower changes
    // its width.
    spPower_->setAnchorPoint({0, 0});
    spPower_->setColor(engine::Color3B{255, 0, 0});
    addChild(spPower_, 2000000);

    Utils::onReleased(child(layout, Layout::btnPause), [this] {
        engine::Director::getInstance()->pause();
        GameManager::getInstance().showSettingDialog(
            this, [] { engine::Director::getInstance()->resume(); });
    });

    addChild(layout);
    scheduleUpdate();

    if (auto* hell = engine::ParticleSystem::create(kHellParticle)) {
        hell->setPosition(320, -100);
        hell->setAutoRemoveOnFinish(true);
        addChild(hell, 100000);
    } else {
        engine::log("SC_Alice: particles %s could not be loaded", kHellParticle);
    }

    NendUtil::show_bn_main();
    showExplain();
    return true;
}

// ---- dialogs -------------------------------------------------------------------------------

void SC_Alice::showExplain() {
    engine::Node* dialog = loadLayout(ExplainDialog::kFile);
    if (!dialog) {
        // Without the explanation there is nothing to press: start at once.
        startGame();
        return;
    }
    dialog->setPosition(0, 0);
    // The dialog goes last: removing it may free the button whose handler is still running, so
    // nothing captured is used afterwards.
    Utils::onReleased(child(dialog, ExplainDialog::btnOk), [this, dialog] {
        startGame();
        dialog->removeFromParent();
    });
    Utils::getInstance().modalNode(dialog);
    addChild(dialog, kDialogZOrder);
}

void SC_Alice::showResult() {
    GameManager& manager = GameManager::getInstance();
    // A copy, because retry sets combo_ back to 0 while the handlers and the count-up below still
    // need the score of the finished game.
    const int combo = combo_;
    // Compared before saving, as the saved value would otherwise already equal the combo. A tie is
    // not a record.
    const bool record = manager.loadAliceHiscore() < combo;
    // The record and the reward together (a crash keeps both or neither); the reward
    // does not depend on the dialog being shown.
    manager.saveTogether([&] {
        if (record) manager.saveAliceHiscore(combo);
        manager.addAllOkiami(combo);
    });

    engine::Node* dialog = loadLayout(ResultDialog::kFile);
    if (!dialog) return;
    dialog->setPosition(0, 0);

    auto* panel = child(dialog, ResultDialog::spResult);
    if (auto* label = child(dialog, ResultDialog::lbGameResult)) manager.applyTextFont(label);

    if (auto* retry = child(dialog, ResultDialog::btnRetry)) {
        retry->setScale(0.7f);
        retry->runAction(engine::RepeatForever::create(engine::RotateBy::create(2.0f, 360.0f)));
        Utils::onReleased(retry, [this, dialog] {
            startGame();
            dialog->removeFromParent();
        });
    }
    Utils::onReleased(child(dialog, ResultDialog::btnShare), [combo] {
        const bool japanese =
            engine::Application::getCurrentLanguage() == engine::LanguageType::JAPANESE;
        const std::string text =
            formatInt(japanese ? "%d人をGo to hellした！！" : "Go to hell %d !!", combo);
        GameStatus* status = GameManager::getInstance().getGameStatus();
        // saveSC has stored this path before the dialog opens; it is empty when the capture failed
        // or there is no status.
        const std::string path = status ? status->getScPath() : std::string();
        SnsInterface::tweet(text.c_str(), path.c_str());
    });
    Utils::onReleased(child(dialog, ResultDialog::btnExit),
                      [] { Utils::replaceSceneOnce(&SC_SelectManta::createScene); });
    // Sends the saved high score, which may be higher than the combo of the game just played.
    Utils::onReleased(child(dialog, ResultDialog::btnRanking), [this] {
        GameManager& gm = GameManager::getInstance();
        gm.showRanking(this, kRankingBoard, gm.loadAliceHiscore());
    });
    Utils::onReleased(child(dialog, ResultDialog::btnApp),
                      [] { SnsInterface::openBrowser(BELLORY_URL_DEVELOPER_PAGE); });

    engine::ui::Text* count = nullptr;
    if (auto* found = child(dialog, ResultDialog::lbOkiami)) {
        found->setString(formatInt("+%04d", 0));
        count = manager.applyTextFont(found);
        if (record) count->setColor(engine::Color3B{255, 255, 0});
    }
    // One action per value, side by side, so the label passes through every count.
    auto countUp = [count, combo] {
        if (!count) return;
        // Value i is shown i hundredths of a second after the start: a combo of 3 shows +0001,
        // +0002 and +0003 at 0.01, 0.02 and 0.03 seconds, and a combo of 100 takes one second. A
        // combo of 0 leaves +0000.
        for (int i = 1; i <= combo; ++i) {
            count->runAction(engine::Sequence::create(
                engine::DelayTime::create(static_cast<float>(i) * 0.01f),
                engine::CallFunc::create([count, i] { count->setString(formatInt("+%04d", i)); })));
        }
    };
    if (panel) {
        // The count starts once the panel has grown in, so a short one is seen.
        panel->setScale(0);
        panel->runAction(engine::Sequence::create(engine::DelayTime::create(0.8f),
                                                  engine::ScaleTo::create(0.3f, 1.0f),
                                                  engine::CallFunc::create(countUp)));
    } else {
        countUp();
    }

    Utils::getInstance().modalNode(dialog);
    addChild(dialog, kDialogZOrder);
}

// ---- game ----------------------------------------------------------------------------------

int SC_Alice::level() const {
    // The result serves as a modulus for Papa's moves and the stamp pictures, so it must stay at
    // least 1 and no larger than stampList_. A combo of 29 gives 1, 30 gives 2 and 150 gives 5.
    if (combo_ < 30) return 1;
    if (combo_ < 50) return 2;
    if (combo_ < 100) return 3;
    if (combo_ < 150) return 4;
    return 5;
}

void SC_Alice::startGame() {
    updateEnemyMax_ = 0.5f;
    updateEnemyCnt_ = 0;
    time_ = kTimeMax;
    combo_ = 0;
    papaCnt_ = 0;
    // Gives 10 to 12; Papa is the character that reaches this count, so with 10 he comes after
    // nine others.
    papaMax_ = 10 + draw() % 3;
    papaMaxBase_ = 8;
    SoundUtil::getInstance().playBGM(kBgm);
}

void SC_Alice::update(float dt) {
    // Holds the game still before startGame and after its end, which also keeps the tick below
    // from calling gameOver again.
    if (time_ < 1) return;
    updateEnemyCnt_ += dt;
    updateTimeCnt_ += dt;

    // The counter restarts from 0 instead of keeping the excess, so a long frame costs a single
    // tick. With no time won back, 30 ticks last about 9 seconds.
    if (updateTimeCnt_ >= kTickSec) {
        updateTimeCnt_ = 0;
        --time_;
        updatePower();
        updateEnemyMax_ = kSpawnSecAfterFirstTick;
        if (time_ < 1) gameOver();
    }

    if (updateEnemyCnt_ > updateEnemyMax_) {
        updateEnemyCnt_ = 0;
        // Keeps x within 70 to 569 and y within 240 to 739. Separate statements fix the order of
        // the draws, which matters to a source set through setRandom.
        const int x = draw() % 500 + 70;
        const int y = draw() % 500 + 240;
        ++papaCnt_;
        if (papaCnt_ < papaMax_) {
            createEnemy(engine::Vec2(x, y), draw() % 4 + 1, 0);
        } else {
            papaCnt_ = 0;
            // Uses the base worked out at the previous Papa; the one computed below counts from
            // the next. A combo of 100 gives 8 - 2 = 6, and from 250 on the base stays at 3.
            papaMax_ = papaMaxBase_ + draw() % 3;
            createEnemy(engine::Vec2(x, y), kPapa, 0);
            papaMaxBase_ = std::max(3, 8 - combo_ / 50);
        }
    }
}

void SC_Alice::updatePower() {
    // Caps time won by taps: 29 ticks plus a bonus of 3 would be 32 and becomes 30.
    time_ = std::clamp(time_, 0, kTimeMax);
    if (spPower_)
        spPower_->setTextureRect(
            engine::Rect(0, 0, static_cast<float>(time_ * kPowerPerTick), kPowerHeight));
}

engine::Sprite* SC_Alice::createEnemy(const engine::Vec2& position, int type, int /*extra*/) {
    engine::Sprite* enemy = engine::Sprite::create();
    enemy->setContentSize({150, 150});
    enemy->setTag(type);
    enemy->setPosition(position);
    // Characters that pop up grow from here; flyAcross sets its own scale instead.
    enemy->setScale(0);
    enemy->setLocalZOrder(kEnemyZOrder);

    // A speech picture on an even draw, its index limited by how far the game went.
    auto speech = [this, enemy](const char* format, int count) {
        if (draw() % 2 != 0) return;
        // One more picture becomes possible every 30 combo, up to count: a combo of 65 allows
        // indexes 0 to 2.
        const int n = std::min(combo_ / 30 + 1, count);
        engine::Sprite* words = engine::Sprite::create(formatInt(format, draw() % n));
        words->setPosition(200, 200);
        words->setScale(0.5f);
        enemy->addChild(words);
    };
    // Replaces only x and keeps the drawn height. Starting at 800 and moving -900 ends at -100,
    // where the character removes itself.
    auto flyAcross = [enemy](float startX, float dx, float sec, float scale) {
        enemy->setPositionX(startX);
        enemy->setScale(scale);
        enemy->runAction(engine::Sequence::create(engine::MoveBy::create(sec, {dx, 0}),
                                                  engine::RemoveSelf::create()));
    };
    auto randomOffset = [] {
        // Each offset lies between -499 and 500.
        const int dx = 500 - draw() % 1000;
        const int dy = 500 - draw() % 1000;
        return engine::Vec2(dx, dy);
    };

    switch (type) {
        case kPapa: {
            enemy->setTexture("icon_papa2.png");
            // Tag 0 marks the character whose tap ends the game; the tags set in the other cases
            // are the ticks won.
            enemy->setTag(0);
            const float s = 1.0f + static_cast<float>(combo_) / 200.0f;
            // Harder moves join as the level rises: level 1 knows only the first, level 5 all
            // five.
            const int k = draw() % level();
            engine::Action* action = nullptr;
            if (k == 0) {
                action = popUp(s, 1.0f);
            } else if (k == 1) {
                action = popUp(s, 1.5f);
            } else if (k == 2) {
                action = engine::Sequence::create(
                    engine::ScaleTo::create(0.1f, s), engine::DelayTime::create(0.5f),
                    engine::MoveBy::create(0.5f, randomOffset()),
                    engine::ScaleTo::create(0.1f, 0.0f), engine::RemoveSelf::create());
            } else if (k == 3) {
                // Needs level 4, so the combo is at least 100 and s at least 1.5; the step down to
                // 1.0 is therefore a visible shrink.
                action = engine::Sequence::create(
                    engine::ScaleTo::create(0.1f, s), engine::DelayTime::create(1.0f),
                    engine::ScaleTo::create(0.1f, 1.0f), engine::DelayTime::create(0.5f),
                    engine::ScaleTo::create(0.1f, 0.0f), engine::RemoveSelf::create());
            } else {
                action = engine::Sequence::create(
                    engine::ScaleTo::create(0.1f, s), engine::DelayTime::create(1.0f),
                    engine::FadeTo::create(0.3f, 100), engine::MoveBy::create(0.5f, randomOffset()),
                    engine::ScaleTo::create(0.1f, 0.0f), engine::RemoveSelf::create());
            }
            enemy->runAction(action);
            break;
        }
        case kMax:
            enemy->setTexture("icon_max.png");
            enemy->setTag(2);
            enemy->runAction(popUp(1.0f, 1.0f));
            speech("str_max_%02d.png", 6);
            break;
        case kLaser:
            enemy->setTexture("enemy_rasar.png");
            enemy->setTag(1);
            flyAcross(800, -900, 0.7f, 0.6f);
            break;
        case kPilot:
            enemy->setTexture("icon_pilot.png");
            enemy->setTag(1);
            enemy->runAction(popUp(1.0f, 1.3f));
            speech("str_eddie_%02d.png", 10);
            break;
        case kStamp:
        default: {
            // init lists five stamps to match the highest level; at() throws if a shorter list was
            // set and the draw goes past its end.
            const std::string picture =
                type == kStamp ? stampList_.at(static_cast<std::size_t>(draw() % level()))
                               : std::string("stamp_toberu.png");
            enemy->setTexture(picture);
            enemy->setTag(3);
            flyAcross(-200, 900, 0.9f, 1.0f);
            break;
        }
    }
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // An accepted touch is swallowed, so one tap on overlapping characters counts for one of them.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this, enemy](engine::Touch* touch, engine::Event*) {
        return onEnemyTouch(enemy, touch->getLocation());
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, enemy);

    addChild(enemy, kEnemyZOrder);
    return enemy;
}

bool SC_Alice::onEnemyTouch(engine::Sprite* enemy, const engine::Vec2& location) {
    // Characters can still be on screen after the end; refusing them here keeps a finished game
    // from scoring or ending twice.
    if (time_ <= 0) return false;
    // Tested in the character's own coordinates, so the hit area follows its current scale and
    // position.
    const engine::Vec2 p = enemy->convertToNodeSpace(location);
    const engine::Size size = enemy->getContentSize();
    if (!engine::Rect(0, 0, size.width, size.height).containsPoint(p)) return false;

    if (auto* burst = engine::ParticleSystem::create(kTapParticle)) {
        burst->setPosition(enemy->getPosition());
        burst->setScale(1.2f);
        burst->setAutoRemoveOnFinish(true);
        addChild(burst, kEnemyZOrder);
    }
    SoundUtil::getInstance().playSE(kTapSe);

    // Ends the flight or pop-up together with its pending removal, so the new sequence has to
    // finish with a RemoveSelf of its own.
    enemy->stopAllActions();
    enemy->runAction(
        engine::Sequence::create(engine::Spawn::create(engine::RotateBy::create(0.5f, 720.0f),
                                                       engine::MoveTo::create(0.5f, {320, 0}),
                                                       engine::ScaleTo::create(0.5f, 0.0f)),
                                 engine::RemoveSelf::create()));

    const int bonus = enemy->getTag();
    if (bonus != 0) {
        ++combo_;
        setMessage(formatInt("Go to hell!! x%d", combo_));
        time_ += bonus;
        updatePower();
    } else {
        setMessage(formatInt("Go to hell!! x%d...\nPapa-!!!", combo_));
        // Zeroed before gameOver so that update and further taps stop at once, not only when the
        // result appears.
        time_ = 0;
        gameOver();
    }
    if (lbAlice_) {
        lbAlice_->runAction(engine::Sequence::create(engine::ScaleTo::create(0.1f, 1.3f),
                                                     engine::ScaleTo::create(0.1f, 1.0f)));
    }
    return true;
}

void SC_Alice::setMessage(const std::string& text) {
    if (lbAlice_) lbAlice_->setString(text);
}

// ---- end of a game -------------------------------------------------------------------------

void SC_Alice::gameOver() {
    // The short wait gives the last message time to be drawn before the capture.
    runAction(engine::Sequence::create(engine::DelayTime::create(0.1f),
                                       engine::CallFunc::create([this] { saveSC(); })));
}

void SC_Alice::saveSC() {
    // The layer stays alive until the capture has reported.
    engine::RefPtr<SC_Alice> self(this);
    engine::captureScreen(
        [self](bool succeeded, const std::string& fullPath) {
            // A failed capture clears the path, so the picture of an earlier game is not shared
            // with this score.
            if (GameStatus* status = GameManager::getInstance().getGameStatus())
                status->setScPath(succeeded ? fullPath : std::string());
            // Opened only now, which keeps the dialog out of the picture; it follows a failed
            // capture too, so score and reward are still saved.
            self->showResult();
        },
        BELLORY_SCREENSHOT_FAULT_FILE);
}
