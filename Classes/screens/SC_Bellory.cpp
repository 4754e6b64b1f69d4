/*
 * Shows a layout, plays a jingle and then replaces itself with the start scene, while pictures for
 * the next screen are fetched in the meantime. init starts both the timed sequence and the fetch;
 * onExit releases the fetched pictures before the base class does its own exit work.
 */
#include "screens/SC_Bellory.h"

#include "app/GameManager.h"
#include "app/SoundUtil.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>

#include <new>

engine::Scene* SC_Bellory::createScene() {
    return sceneWithLayer<SC_Bellory>(engine::Scene::create(), "SC_Bellory");
}

bool SC_Bellory::init() {
    if (!Layer::init()) return false;

    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load(Layout::kFile);

    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.0f),
        engine::CallFunc::create([] { SoundUtil::getInstance().playSE(kJingle); }),
        engine::DelayTime::create(kShowSec), engine::CallFunc::create([] {
            engine::Director::getInstance()->replaceScene(
                GameManager::getInstance().getStartScene());
        })));
    addChild(layout);
    // The choice follows getAppFirst and helps only if getStartScene leads to the same screen.
    picturesAhead_.fetch(GameManager::getInstance().getAppFirst() ? openingStoryPictures()
                                                                  : titlePictures());
    return true;
}

void SC_Bellory::onExit() {
    picturesAhead_.release();
    Layer::onExit();
}
