// SC_Dash: the take-off between the manta selection and the stage. The bear
// runs in along the ground, speeds up to the beat of footsteps, leaps off to
// the upper right with a splash, and the stage replaces this scene a second
// later. About 1.6 s from the first frame to the leap.
#pragma once

#include "app/LayoutChild.h"
#include "app/ScenePictures.h"
#include "app/create_func.h"

#include <engine/scene/Layer.h>

#include <string>

namespace engine {
class Scene;
}

class LayerManager;
class Player;

class SC_Dash : public engine::Layer, public create_func<SC_Dash> {
public:
    struct Layout {
        static constexpr const char* kFile = "SC_Dash.csb";
        static constexpr LayoutChild<engine::Node> spBgSky{kFile, "spBgSky"};
        static constexpr LayoutChildName kChildren[] = {spBgSky};
    };
    // The leap comes once the scroll step passes this (units per frame).
    static constexpr float kLeapSpeed = 20.0f;
    // Growth of the scroll step per frame while running.
    static constexpr double kDashAccel = 0.2;
    // A footstep sounds once more than this has gathered (seconds).
    static constexpr float kStepSec = 0.5f;
    static constexpr const char* kStepSound = "se_maoudamashii_battle_gun04.mp3";
    static constexpr const char* kLeapSound = "se_maoudamashii_element_water08.mp3";

    // A scene with a physics world holding one take-off; arg is not used.
    static engine::Scene* createScene(const std::string& arg);
    // The layer alone, autoreleased; null when it cannot be made.
    using create_func<SC_Dash>::create;
    using engine::Layer::init;
    bool init(const std::string& arg);
    // Lets go of the pictures decoded ahead that were not taken.
    void onExit() override;

    // ---- properties ------------------------------------------------------------------
    virtual Player* getPlayer() const { return player_; }
    virtual void setPlayer(Player* player) { player_ = player; }
    // The ground strips, in "spBgSky".
    virtual LayerManager* getBgBase() const { return bgBase_; }
    virtual void setBgBase(LayerManager* base) { bgBase_ = base; }
    // Scroll step per frame: 1 at the start, +0.2 per running frame.
    virtual float getDashSpeed() const { return dashSpeed_; }
    virtual void setDashSpeed(float speed) { dashSpeed_ = speed; }
    // Seconds since the last footstep.
    virtual float getUpdateDashAction() const { return updateDashAction_; }
    virtual void setUpdateDashAction(float sec) { updateDashAction_ = sec; }
    // True while running; false from the leap on.
    virtual bool getDashFlag() const { return dashFlag_; }
    virtual void setDashFlag(bool flag) { dashFlag_ = flag; }

    void update(float dtSec) override;

protected:
    friend class create_func<SC_Dash>;
    SC_Dash() = default;

private:
    // Flow: the take-off ends in the stage.
    static void openStage();

    Player* player_ = nullptr;
    LayerManager* bgBase_ = nullptr;
    float dashSpeed_ = 1.0f;
    float updateDashAction_ = 0.0f;
    bool dashFlag_ = true;
    PicturesAhead picturesAhead_;
};
