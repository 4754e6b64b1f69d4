#include "screens/SC_Story.h"

#include "app/GameManager.h"
#include "app/SoundUtil.h"
#include "app/Utils.h"
#include "screens/SC_Result.h"
#include "screens/SC_Title.h"
#include "screens/StoryPage.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>
#include <engine/ui/Text.h>

namespace {

// The layout's label in the game font, looked up again after the replacement.
engine::ui::Text* fontLabel(engine::Node* layout, const LayoutChild<engine::ui::Text>& name) {
    auto* label = findChild(layout, name);
    if (!label) {
        engine::log("SC_Story: %s has no text \"%s\"", SC_Story::Layout::kFile, name.path);
        return nullptr;
    }
    GameManager::getInstance().applyTextFont(label);
    return findChild(layout, name);
}

}  // namespace

engine::Scene* SC_Story::createScene(int mode) {
    return sceneWithLayer<SC_Story>(engine::Scene::createWithPhysics(), "SC_Story", mode);
}

bool SC_Story::init(int mode) {
    if (!Layer::init()) return false;

    GameManager& manager = GameManager::getInstance();
    if (mode == kModeOpening) {
        storyList_ = manager.getOpeningList();
    } else if (mode == kModeEnding) {
        manager.loadEnd(manager.isXmasManta() ? kXmasEndingFile : kEndingFile);
        storyList_ = manager.getEndingList();
    } else {
        engine::log("SC_Story: unknown story mode %d", mode);
    }

    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load(Layout::kFile);
    spImg_ = findChild(layout, Layout::spImg);
    if (!spImg_) engine::log("SC_Story: %s has no sprite \"spImg\"", Layout::kFile);
    lbJp_ = fontLabel(layout, Layout::lbJp);
    lbEg_ = fontLabel(layout, Layout::lbEg);

    if (auto* skip = findChild(layout, Layout::btnSkip)) {
        Utils::onReleased(skip, [this, mode] { goScene(mode); });
        // The story cannot be skipped.
        skip->setVisible(false);
    }
    if (auto* next = findChild(layout, Layout::btnNext)) {
        Utils::onReleased(next, [this, mode] {
            if (idxStory_ < static_cast<int>(storyList_.size()))
                showStory();
            else
                goScene(mode);
        });
    } else {
        engine::log("SC_Story: %s has no button \"btnNext\"", Layout::kFile);
    }

    idxStory_ = 0;
    if (storyList_.empty()) {
        // Nothing to tell: go where the last page would have led, on the first
        // frame the scene runs (a change asked for while it is being built would
        // be overridden by the caller's own replacement).
        engine::log("SC_Story: story %d has no lines; leaving it at once", mode);
        runAction(engine::CallFunc::create([this, mode] { goScene(mode); }));
    } else {
        showStory();
    }

    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [](engine::KeyCode, engine::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    addChild(layout);
    // The later pages as the player reads on, then where the story leads.
    std::vector<std::string> pages;
    for (RefStory* line : storyList_)
        if (!line->getImgId().empty()) pages.push_back(line->getImgId());
    picturesAhead_.fetch(pages);
    if (mode == kModeOpening) picturesAhead_.fetch(titlePictures());
    if (mode == kModeEnding) picturesAhead_.fetch(resultPictures());
    return true;
}

void SC_Story::showStory() {
    if (idxStory_ < 0 || idxStory_ >= static_cast<int>(storyList_.size())) {
        engine::log("SC_Story: no line %d in a story of %zu", idxStory_, storyList_.size());
        return;
    }
    RefStory* line = storyList_.at(static_cast<std::size_t>(idxStory_));
    const float delaySec = StoryPage::showPictureAndMusic(*line, spImg_);
    StoryPage::fadeInText(lbJp_, line->getTextJp(), delaySec);
    StoryPage::fadeInText(lbEg_, line->getTextEg(), delaySec);
    ++idxStory_;
}

void SC_Story::goScene(int mode) {
    // Once per frame: a second release of the last page in the same frame would
    // build a second result, and credit the run twice.
    if (mode == kModeOpening)
        Utils::replaceSceneOnce([] { return SC_Title::createScene(); });
    else if (mode == kModeEnding)
        Utils::replaceSceneOnce([] { return SC_Result::createScene(SC_Result::kGameClear); });
}

void SC_Story::onExit() {
    picturesAhead_.release();
    Layer::onExit();
}
