#include "screens/SC_Title.h"

#include "GameSettings.h"
#include "app/GameManager.h"
#include "app/SoundUtil.h"
#include "app/Utils.h"
#include "platform/SnsInterface.h"
#include "screens/SC_SelectManta.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>
#include <engine/ui/Button.h>

#include <functional>
#include <string>

namespace {

// Marks the farewell blink: while it runs the start has already been asked for.
constexpr int kBlinkTag = 4201;

engine::ui::Button* findButton(engine::Node* layout, const LayoutChild<engine::ui::Button>& name) {
    auto* button = findChild(layout, name);
    if (!button)
        engine::log("SC_Title: %s has no button \"%s\"", SC_Title::Layout::kFile, name.path);
    return button;
}

}  // namespace

engine::Scene* SC_Title::createScene() {
    return sceneWithLayer<SC_Title>(engine::Scene::createWithPhysics(), "SC_Title");
}

bool SC_Title::init() {
    if (!Layer::init()) return false;

    GameManager::getInstance().setAppFirst(false);

    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load(Layout::kFile);
    addChild(layout);

    if (engine::ui::Button* start = findButton(layout, Layout::btnStart)) setUpStart(start);
    if (engine::ui::Button* lond = findButton(layout, Layout::btnLond))
        setUpPromotion(lond, BELLORY_URL_LOND_STORE_PAGE);
    if (engine::ui::Button* vio = findButton(layout, Layout::btnVio))
        setUpPromotion(vio, BELLORY_URL_VIO_STORE_PAGE);

    // Registered so that keys reach this screen and are dropped here: the back
    // key must not leave the title.
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [](engine::KeyCode, engine::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    SoundUtil::getInstance().playBGM(kMusic);
    picturesAhead_.fetch(selectionPictures());
    return true;
}

void SC_Title::setUpStart(engine::ui::Button* button) {
    Utils::onReleased(button, [this, button] { onStartReleased(button); });
    button->setScale(0.0f);
    button->runAction(engine::Sequence::create(engine::DelayTime::create(kStartDelaySec),
                                               engine::ScaleTo::create(kStartGrowSec, 1.0f)));
    const auto move = [](float dx) { return engine::MoveBy::create(kShakeMoveSec, {dx, 0.0f}); };
    button->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(kShakeLeadSec), move(-kShakeStep), move(2 * kShakeStep),
        move(-kShakeStep), move(-kShakeStep), move(2 * kShakeStep), move(-kShakeStep),
        engine::DelayTime::create(kShakeTailSec))));
}

void SC_Title::setUpPromotion(engine::ui::Button* button, const char* url) {
    Utils::onReleased(button, [url] { SnsInterface::openBrowser(url); });
    button->setScale(0.0f);
    button->runAction(engine::Sequence::create(engine::DelayTime::create(kPromoDelaySec),
                                               engine::ScaleTo::create(kPromoGrowSec, 1.0f)));
}

void SC_Title::onStartReleased(engine::ui::Button* button) {
    // A second release before the scene switch (two taps in one frame) would make
    // a second selection scene and replay the effect.
    if (button->getActionByTag(kBlinkTag)) return;

    // Takes effect at the frame's scene switch, so the blink and the effect below
    // still start here; the title music is left running for the selection.
    engine::Director::getInstance()->replaceScene(SC_SelectManta::createScene());

    button->stopAllActions();
    engine::Action* blink = engine::Blink::create(kBlinkSec, kBlinkTimes);
    blink->setTag(kBlinkTag);
    button->runAction(blink);

    SoundUtil::getInstance().playSE(kStartEffect);
}

void SC_Title::onExit() {
    picturesAhead_.release();
    Layer::onExit();
}
