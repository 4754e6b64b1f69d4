/*
 * Puts up the splash layout and lets a timed action, started in init, replace the scene without
 * waiting for input.
 */
#include "screens/SC_Splash.h"

#include "screens/SC_Bellory.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>

#include <new>

engine::Scene* SC_Splash::createScene() {
    return sceneWithLayer<SC_Splash>(engine::Scene::createWithPhysics(), "SC_Splash");
}

bool SC_Splash::init() {
    if (!Layer::init()) return false;

    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load(Layout::kFile);

    // The intro scene is made inside the callback, so it is not built until the 0.5 s are over.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(kShowSec), engine::CallFunc::create([] {
            engine::Director::getInstance()->replaceScene(SC_Bellory::createScene());
        })));
    addChild(layout);
    return true;
}
