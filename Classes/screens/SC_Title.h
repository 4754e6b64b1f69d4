// SC_Title: the title screen. The start button pops in and keeps shaking; its
// release leads to the manta selection, with the title music carrying on there.
// Two promotion buttons appear a little later and open the store pages of the
// Lond and Vio apps. Building the screen clears "appFirst", so later launches
// go from the intro straight here. Keys do nothing.
#pragma once

#include "app/LayoutChild.h"
#include "app/ScenePictures.h"
#include "app/create_func.h"

#include <engine/scene/Layer.h>

namespace engine {
class Scene;
namespace ui {
class Button;
}
}  // namespace engine

class SC_Title : public engine::Layer, public create_func<SC_Title> {
public:
    struct Layout {
        static constexpr const char* kFile = "SC_Title.csb";
        static constexpr LayoutChild<engine::ui::Button> btnStart{kFile, "btnStart"};
        static constexpr LayoutChild<engine::ui::Button> btnLond{kFile, "btnLond"};
        static constexpr LayoutChild<engine::ui::Button> btnVio{kFile, "btnVio"};
        static constexpr LayoutChildName kChildren[] = {btnStart, btnLond, btnVio};
    };
    static constexpr const char* kMusic = "game_maoudamashii_7_rock16.mp3";
    static constexpr const char* kStartEffect = "bellory_fix.mp3";

    // The start button waits, then grows to full size (seconds).
    static constexpr float kStartDelaySec = 0.3f;
    static constexpr float kStartGrowSec = 0.3f;
    // Its shake: a pause, six short moves that sum to zero, a pause (seconds, units).
    static constexpr float kShakeLeadSec = 0.8f;
    static constexpr float kShakeMoveSec = 0.05f;
    static constexpr float kShakeTailSec = 0.3f;
    static constexpr float kShakeStep = 20.0f;
    // The promotion buttons wait, then grow to full size (seconds).
    static constexpr float kPromoDelaySec = 2.0f;
    static constexpr float kPromoGrowSec = 0.3f;
    // The start button's farewell blink.
    static constexpr float kBlinkSec = 1.0f;
    static constexpr int kBlinkTimes = 10;

    // A scene with a physics world holding the layer.
    static engine::Scene* createScene();
    // The layer alone, autoreleased; null when it cannot be made.
    using create_func<SC_Title>::create;
    bool init() override;
    // Lets go of the pictures decoded ahead that were not taken.
    void onExit() override;

protected:
    friend class create_func<SC_Title>;
    SC_Title() = default;

private:
    void setUpStart(engine::ui::Button* button);
    // A promotion button that opens url when released.
    static void setUpPromotion(engine::ui::Button* button, const char* url);
    void onStartReleased(engine::ui::Button* button);
    PicturesAhead picturesAhead_;
};
