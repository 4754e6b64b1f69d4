/*
 * Shows a timed logo screen that plays a jingle, then hands over to the start scene GameManager
 * picks. While it is up, it fetches the pictures of the screen to come; they are released when the
 * layer leaves.
 */
#include "SC_Bellory.h"

#include "GameManager.h"
#include "SoundUtil.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>

#include <new>

engine::Scene* SC_Bellory::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return nullptr;
    if (SC_Bellory* layer = create()) {
        scene->addChild(layer);
    } else {
        engine::log("SC_Bellory: the layer could not be made");
    }
    return scene;
}

SC_Bellory* SC_Bellory::create() {
    auto* layer = new (std::nothrow) SC_Bellory();
    return engine::finishCreate(layer, layer && layer->init());
}

bool SC_Bellory::init() {
    if (!Layer::init()) return false;

    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load("SC_Bellory.csb");

    // Sound and scene change are queued as actions, so init can return before either happens. The
    // start scene is built inside the last callback, not now, so it is made only when it is about
    // to be shown.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.0f),
        engine::CallFunc::create([] { SoundUtil::getInstance().playSE(kJingle); }),
        engine::DelayTime::create(kShowSec), engine::CallFunc::create([] {
            engine::Director::getInstance()->replaceScene(
                GameManager::getInstance().getStartScene());
        })));
    addChild(layout);
    // Tests the same flag as getStartScene, so the pictures fetched belong to the scene that
    // follows. The two choices must be changed together.
    picturesAhead_.fetch(GameManager::getInstance().getAppFirst() ? openingStoryPictures()
                                                                  : titlePictures());
    return true;
}

void SC_Bellory::onExit() {
    picturesAhead_.release();
    Layer::onExit();
}
