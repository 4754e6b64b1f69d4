// SC_Dash: the take-off run, its footsteps and the leap into the stage.
#include "stage/SC_Dash.h"

#include "app/SoundUtil.h"
#include "stage/BackGroundSprite.h"
#include "stage/LayerManager.h"
#include "stage/Player.h"
#include "stage/SC_Main.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>

engine::Scene* SC_Dash::createScene(const std::string& arg) {
    return sceneWithLayer<SC_Dash>(engine::Scene::createWithPhysics(), "SC_Dash", arg);
}

bool SC_Dash::init(const std::string& /*arg*/) {
    if (!Layer::init()) return false;

    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load(Layout::kFile);
    addChild(layout);
    engine::Node* sky = findChild(layout, Layout::spBgSky);
    if (!sky) {
        // Still a take-off, only without the layout's sky.
        engine::log("SC_Dash: \"spBgSky\" is missing from %s; using the layer", Layout::kFile);
        sky = this;
    }

    bgBase_ = LayerManager::create();
    bgBase_->addLayer(BackGroundSprite::create("bg_ground.png", 1, 1, false), 0,
                      engine::Vec2(0, 0));
    bgBase_->addLayer(BackGroundSprite::create("bg_grass.png", 1, 1, false), 0,
                      engine::Vec2(0, 300));
    sky->addChild(bgBase_);

    player_ = Player::create();
    if (!player_) return false;
    player_->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    player_->setPosition(-500, 460);
    player_->setScale(0.4f);
    player_->actionRun();
    sky->addChild(player_);
    player_->runAction(engine::MoveTo::create(0.7f, engine::Vec2(150, 460)));
    // The running bear holds the manta higher than a riding one.
    engine::Sprite* manta = player_->getManta();
    manta->setPositionY(manta->getPositionY() + 50);

    dashSpeed_ = 1.0f;
    updateDashAction_ = 0.0f;
    dashFlag_ = true;
    // The stage is made in the take-off's last frame and opens with these.
    picturesAhead_.fetch(stageStartPictures());
    scheduleUpdate();
    return true;
}

void SC_Dash::update(float dtSec) {
    updateDashAction_ += dtSec;
    bgBase_->move(-dashSpeed_, 0);

    if (dashSpeed_ > kLeapSpeed && dashFlag_) {
        SoundUtil::getInstance().playSE(kLeapSound);
        dashFlag_ = false;
        player_->runAction(
            engine::Sequence::create(engine::MoveBy::create(1.0f, engine::Vec2(1000, 500)),
                                     engine::CallFunc::create([] { openStage(); })));
    }

    if (!dashFlag_) return;
    dashSpeed_ = static_cast<float>(static_cast<double>(dashSpeed_) + kDashAccel);
    if (updateDashAction_ > kStepSec) {
        SoundUtil::getInstance().playSE(kStepSound);
        updateDashAction_ = 0.0f;
        // The legs keep pace with the ground.
        auto* run = dynamic_cast<engine::Speed*>(
            player_->getTrueForm()->getActionByTag(Player::kRunSpeedTag));
        if (run) run->setSpeed(dashSpeed_ / 4);
    }
}

void SC_Dash::openStage() {
    engine::Scene* stage = SC_Main::createScene("");
    if (!stage) {
        // Staying on the take-off beats replacing the scene with nothing.
        engine::log("SC_Dash: the stage could not be made; staying on the take-off");
        return;
    }
    engine::Director::getInstance()->replaceScene(stage);
}

void SC_Dash::onExit() {
    picturesAhead_.release();
    Layer::onExit();
}
