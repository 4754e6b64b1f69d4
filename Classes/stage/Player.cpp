// Player: sheets and animations by manta, postures, the tilt switch between
// flying and diving, and the remark bubbles.
#include "stage/Player.h"

#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"

#include <engine/action/Actions.h>
#include <engine/action/Animate.h>
#include <engine/base/Log.h>
#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/core/Reset.h>
#include <engine/scene/AnimationCache.h>
#include <engine/scene/SpriteFrameCache.h>

#include <cstdlib>

std::string Player::FrameWuzoFly;
std::string Player::FrameWuzoRun;
std::string Player::FrameWuzoDown;
std::string Player::FrameMantaFly = "manta_fly";
std::string Player::FrameMantaDown = "manta_down";
std::string Player::FrameSeaSpeed = "sea_speed";

namespace {

void resetFrameNames() {
    Player::FrameWuzoFly.clear();
    Player::FrameWuzoRun.clear();
    Player::FrameWuzoDown.clear();
    Player::FrameMantaFly = "manta_fly";
    Player::FrameMantaDown = "manta_down";
    Player::FrameSeaSpeed = "sea_speed";
}

// The run's manta id; an ordinary manta when the run has none, so a player
// built outside a run still shows something.
std::string runMantaId() {
    GameStatus* status = GameManager::getInstance().getGameStatus();
    RefManta* manta = status ? status->getRefManta() : nullptr;
    if (!manta) {
        engine::log("Player: no manta in the run status; showing the basic manta");
        return "manta";
    }
    return manta->getMantaId();
}

// The named animation looping for ever, or null when the cache lacks it.
engine::RepeatForever* loopOf(const std::string& name) {
    engine::Animation* animation = engine::AnimationCache::getInstance().getAnimation(name);
    if (!animation) {
        engine::log("Player: animation \"%s\" is not in the animation cache", name.c_str());
        return nullptr;
    }
    return engine::RepeatForever::create(engine::Animate::create(animation));
}

void runIf(engine::Node* node, engine::Action* action) {
    if (action) node->runAction(action);
}

}  // namespace

// ---- creation ------------------------------------------------------------------------------

bool Player::init() {
    if (!engine::Sprite::init()) return false;
    setContentSize(engine::Size(700, 700));

    trueForm_ = engine::Sprite::create();
    trueForm_->setContentSize(engine::Size(350, 350));
    trueForm_->setScale(2.0f);
    trueForm_->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    trueForm_->setPosition(350, 350);
    addChild(trueForm_);

    manta_ = engine::Sprite::create();
    manta_->setContentSize(engine::Size(700, 700));
    manta_->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    manta_->setPosition(350, 450);
    addChild(manta_);

    setScale(0.3f);

    GameManager& gm = GameManager::getInstance();
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();

    // The names are shared by every player; a reset puts back the ones a fresh process has.
    static const bool hooked = (engine::addResetHook("Player frames", &resetFrameNames), true);
    (void)hooked;

    // The bear: the Christmas manta's rider wears the festive sheet.
    FrameWuzoFly = "wuzo_fly";
    FrameWuzoRun = "wuzo_dash";
    FrameWuzoDown = "wuzo_down";
    if (gm.isXmasManta()) {
        frames.addSpriteFramesWithFile("sprites_wuzo_s_x.plist");
        FrameWuzoFly += "_x";
        FrameWuzoRun += "_x";
        FrameWuzoDown += "_x";
    } else {
        frames.addSpriteFramesWithFile("sprites_wuzo_s.plist");
    }
    gm.addAnimationCache(FrameWuzoFly, 0, 2, 0.2f);
    gm.addAnimationCache(FrameWuzoDown, 0, 0, 0.2f);
    gm.addAnimationCache(FrameWuzoRun, 0, 6, 0.1f);

    // The manta: the big one is the basic manta at double size; four mantas'
    // pictures sit 100 lower in their frames.
    std::string id = runMantaId();
    if (id == "mantabig") {
        manta_->setScale(2.0f);
        id = "manta";
    } else if (id == "mantablack" || id == "mantagreen" || id == "mantax" || id == "mantany") {
        manta_->setPositionY(manta_->getPositionY() - 100);
    }
    frames.addSpriteFramesWithFile("sprites_" + id + ".plist");
    FrameMantaFly = id + "_fly";
    FrameMantaDown = id + "_down";
    gm.addAnimationCache(FrameMantaFly, 0, 2, 0.2f);
    gm.addAnimationCache(FrameMantaDown, 0, 0, 0.2f);

    frames.addSpriteFramesWithFile("sprites_sea_speed.plist");
    gm.addAnimationCache(FrameSeaSpeed, 0, 1, 0.1f);
    belloryMsg_.clear();
    seaSpeed_ = engine::Sprite::create();
    runIf(seaSpeed_, loopOf(FrameSeaSpeed));
    seaSpeed_->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    seaSpeed_->setPosition(270, -20);
    seaSpeed_->setVisible(false);
    addChild(seaSpeed_);

    flagDown_ = false;
    flagUpdate_ = false;
    strPosiList_ = {"str_posi_hajimari.png", "str_posi_hyuu.png", "str_posi_ikari.png",
                    "str_posi_shisha.png"};
    strNegaList_ = {"str_nega_bacana.png", "str_nega_choushi.png", "str_nega_kaeru.png",
                    "str_nega_made.png",   "str_nega_nante.png",   "str_nega_sos.png",
                    "str_nega_yamete.png", "str_nega_god.png",     "str_nega_gaaaa.png",
                    "str_nega_hirani.png"};
    strDamageList_ = strNegaList_;
    strRedMantaList_ = {"str_redmanta_onsoku.png"};
    strBigMantaList_ = {"str_bigmanta_dekai.png", "str_bigmanta_mienai.png"};
    strBlackMantaList_ = {"str_blackmanta_yami.png"};
    strGreenMantaList_ = {"str_greenmanta_karada.png", "str_greenmanta_manta.png"};
    strXmasMantaList_ = {"str_mantax_xmas.png", "str_mantax_nana.png"};
    strNewYearMantaList_ = {"str_mantany_kotoyoro.png"};
    strOkiamiList_ = {"str_okiami.png"};
    strOkiamiNegaList_ = {"str_okiami_must.png"};

    scheduleUpdate();
    return true;
}

// ---- postures ------------------------------------------------------------------------------

void Player::playLoop(const std::string& bearAnim, const std::string& mantaAnim) {
    trueForm_->stopAllActions();
    manta_->stopAllActions();
    runIf(trueForm_, loopOf(bearAnim));
    runIf(manta_, loopOf(mantaAnim));
}

void Player::actionNormal() {
    playLoop(FrameWuzoFly, FrameMantaFly);
    trueForm_->runAction(engine::RotateTo::create(0.3f, 0));
    manta_->runAction(engine::RotateTo::create(0.3f, 0));
}

void Player::actionUp() {
    playLoop(FrameWuzoFly, FrameMantaFly);
    trueForm_->runAction(engine::RotateBy::create(0.2f, -45));
    manta_->runAction(engine::RotateBy::create(0.2f, -45));
}

void Player::actionDown() {
    playLoop(FrameWuzoDown, FrameMantaDown);
    trueForm_->runAction(engine::RotateBy::create(0.2f, 45));
    manta_->runAction(engine::RotateBy::create(0.2f, 45));
}

void Player::actionRun() {
    trueForm_->stopAllActions();
    manta_->stopAllActions();
    if (engine::RepeatForever* run = loopOf(FrameWuzoRun)) {
        engine::Speed* speed = engine::Speed::create(run, 1.0f);
        speed->setTag(kRunSpeedTag);
        trueForm_->runAction(speed);
    }
    if (engine::RepeatForever* fly = loopOf(FrameMantaFly)) {
        manta_->runAction(engine::Speed::create(fly, 10.0f));
    }
    manta_->runAction(engine::RotateTo::create(0.3f, -20));
}

// Hits show as the stage's particle effect; the pair itself does not react.
void Player::actionDamage() {}

void Player::setSeaSpeed(bool visible) {
    if (seaSpeed_) seaSpeed_->setVisible(visible);
}

// ---- tilt ----------------------------------------------------------------------------------

void Player::update(float /*dtSec*/) {
    // The pair may move while a bubble shows.
    for (engine::Node* child : getChildren())
        if (child->getTag() == kBubbleTag) keepOnScreen(child);
    if (!flagUpdate_) return;
    const float r = trueForm_->getRotation();
    if (r > kDownAngle && !flagDown_) {
        flagDown_ = true;
        playLoop(FrameWuzoDown, FrameMantaDown);
    } else if (r < kDownAngle && flagDown_) {
        flagDown_ = false;
        playLoop(FrameWuzoFly, FrameMantaFly);
    }
}

// ---- remarks -------------------------------------------------------------------------------

void Player::showMsg(const StrList& list) {
    if (list.empty()) {
        engine::log("Player::showMsg: empty remark list ignored");
        return;
    }
    const std::string pick = list[static_cast<std::size_t>(engine::Random::next()) % list.size()];
    if (!belloryMsg_.empty()) return;  // one bubble at a time; the new one is dropped

    belloryMsg_ = pick;
    engine::Sprite* bubble = engine::Sprite::create(pick);
    bubble->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    bubble->setTag(kBubbleTag);
    addChild(bubble);
    keepOnScreen(bubble);
    bubble->setScale(0.0f);
    // The hold ends before the shrink, so the next bubble may grow meanwhile;
    // the shrunk one is of no further use.
    bubble->runAction(engine::Sequence::create(
        engine::ScaleTo::create(kMsgGrowSec, 1.0f), engine::DelayTime::create(kMsgHoldSec),
        engine::CallFunc::create([this] { belloryMsg_.clear(); }),
        engine::ScaleTo::create(kMsgGrowSec, 0.0f), engine::RemoveSelf::create()));
}

void Player::keepOnScreen(engine::Node* bubble) const {
    // The full-size box at the bubble's own place over the pair, in screen units: the bubble
    // grows from its centre, so this is the most it ever covers.
    const engine::Size size = bubble->getContentSize();
    const engine::Vec2 half(size.width / 2, size.height / 2);
    const engine::Vec2 place = kBubblePlace;
    const engine::Vec2 lo = convertToWorldSpace(place - half);
    const engine::Vec2 hi = convertToWorldSpace(place + half);
    engine::Director* director = engine::Director::getInstance();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Size visible = director->getVisibleSize();
    if (hi.x <= lo.x || hi.y <= lo.y || visible.width <= 0 || visible.height <= 0) {
        bubble->setPosition(place);  // a pair shrunk to nothing: nothing to keep in
        return;
    }
    // Shifted in by what sticks out; a box larger than the screen keeps its left or top edge.
    auto shift = [](float low, float high, float from, float to, bool keepHigh) {
        if (high - low >= to - from) return keepHigh ? to - high : from - low;
        if (low < from) return from - low;
        if (high > to) return to - high;
        return 0.0f;
    };
    const float dx = shift(lo.x, hi.x, origin.x + kScreenMargin,
                           origin.x + visible.width - kScreenMargin, false);
    const float dy = shift(lo.y, hi.y, origin.y + kScreenMargin,
                           origin.y + visible.height - kScreenMargin, true);
    if (dx == 0 && dy == 0) {
        bubble->setPosition(place);  // exactly, not through two transforms
        return;
    }
    const engine::Vec2 centre = convertToWorldSpace(place) + engine::Vec2(dx, dy);
    bubble->setPosition(convertToNodeSpace(centre));
}

const Player::StrList* Player::mantaList() const {
    const std::string id = runMantaId();
    if (id == "mantared") return &strRedMantaList_;
    if (id == "mantabig") return &strBigMantaList_;
    if (id == "mantablack") return &strBlackMantaList_;
    if (id == "mantagreen") return &strGreenMantaList_;
    if (id == "mantax") return &strXmasMantaList_;
    if (id == "mantany") return &strNewYearMantaList_;
    return nullptr;
}

void Player::showMsgNormal(BELLORY_FASE fase) {
    if (fase != FASE_CALM) {
        showMsg(strNegaList_);
        return;
    }
    if (engine::Random::next() % 2 == 1) {
        showMsg(strPosiList_);
        return;
    }
    const StrList* own = mantaList();
    showMsg(own ? *own : strPosiList_);
}

void Player::showMsgUp(BELLORY_FASE fase) {
    showMsg(fase == FASE_CALM ? strPosiList_ : strNegaList_);
}

void Player::showMsgDown(BELLORY_FASE fase) {
    showMsg(fase == FASE_CALM ? strPosiList_ : strNegaList_);
}

void Player::showMsgHighSpeed(BELLORY_FASE /*fase*/) { showMsg(strPosiList_); }

void Player::showMsgDamage(BELLORY_FASE /*fase*/) { showMsg(strDamageList_); }

void Player::showMsgOkiami(BELLORY_FASE fase) {
    showMsg(fase == FASE_CALM ? strOkiamiList_ : strOkiamiNegaList_);
}

void Player::showMsgClear() {
    if (!GameManager::getInstance().isNewYearManta()) return;
    belloryMsg_.clear();
    showMsg(strNewYearMantaList_);
}
