/*
 * Shows the splash layout for kShowSec and then replaces the scene with the SC_Bellory screen. The
 * timer is an action on the layer itself, so the layer has to be part of the running scene for the
 * change to come.
 */
#include "SC_Splash.h"

#include "SC_Bellory.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>

#include <new>

engine::Scene* SC_Splash::createScene() {
    engine::Scene* scene = engine::Scene::createWithPhysics();
    if (!scene) return nullptr;
    if (SC_Splash* layer = create()) {
        scene->addChild(layer);
    } else {
        // An empty screen still moves on: better than no first scene at all.
        engine::log("SC_Splash: the layer could not be made");
    }
    return scene;
}

SC_Splash* SC_Splash::create() {
    auto* layer = new (std::nothrow) SC_Splash();
    return engine::finishCreate(layer, layer && layer->init());
}

bool SC_Splash::init() {
    if (!Layer::init()) return false;

    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load("SC_Splash.csb");

    runAction(engine::Sequence::create(
        engine::DelayTime::create(kShowSec), engine::CallFunc::create([] {
            // The next scene is created when the delay has passed, so its own timed sequence is
            // not set up while the splash is still showing.
            engine::Director::getInstance()->replaceScene(SC_Bellory::createScene());
        })));
    addChild(layout);
    return true;
}
