/*
 * Connects the application's life cycle to the engine: context attributes first, then view, data
 * and first scene, then pause and resume. The game data is loaded before the splash scene is made,
 * so later screens find it ready.
 */
#include "app/AppDelegate.h"

#include "app/GameManager.h"
#include "app/RefManta.h"
#include "app/SoundUtil.h"
#include "screens/SC_Splash.h"

#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/core/View.h>
#include <engine/scene/Scene.h>

void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    engine::View::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Director* director = engine::Director::getInstance();
    engine::View* view = director->getOpenGLView();
    if (!view) {
        view = engine::View::create(kViewName);
        director->setOpenGLView(view);
    }
    director->setAnimationInterval(kFrameIntervalSec);
    // SHOW_ALL scales by the smaller ratio, so the whole design area stays visible. On a 1080x1920
    // screen the ratios are 1.6875 and 2, so 640x960 becomes 1080x1620 and the remaining height
    // stays empty.
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::SHOW_ALL);

    GameManager& manager = GameManager::getInstance();
    manager.load();

    // Written again at every launch; the record itself is not kept.
    if (RefManta* basic = create_func<RefManta>::create()) {
        // The id is all releaseManta needs, as it forms the saved key: "manta" gives
        // "manta_released".
        basic->setMantaId(kBasicMantaId);
        manager.releaseManta(basic);
    }

    engine::Scene* first = SC_Splash::createScene();
    if (!first) {
        engine::log("AppDelegate: the splash scene could not be made; the game cannot start");
        return false;
    }
    director->runWithScene(first);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    SoundUtil::getInstance().stopAll();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
    SoundUtil::getInstance().restart();
}
