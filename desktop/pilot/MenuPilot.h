// MenuPilot: the autopilot's hands in the menus, from the first screen to the
// stage and, after a clear, through the ending story. It plays as a player
// with a keyboard does: it looks for the control it wants among the ones the
// input map lets it focus (the highlight a player sees), moves the focus there
// with Next (Up and Down along the manta list) and presses Accept, one press
// at a time at a player's pace. Screens it has no business on it leaves alone.
#pragma once

#include "InputMap.h"

#include <string>

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace desktop {
class InputRouter;
}

namespace pilot {

class MenuPilot {
public:
    // Frames between two presses (each is held for one frame).
    static constexpr int kPaceFrames = 18;

    MenuPilot(desktop::InputRouter& router, desktop::InputSource source, std::string mantaId,
              int controlType);

    // One frame off the stage.
    void onFrame();
    // Lets go of a press in progress (the stage begins, or the pilot stops).
    void release();

    // Why the pilot cannot go on ("the manta 'x' is locked"), or "".
    const std::string& trouble() const { return trouble_; }

private:
    // The control the pilot wants pressed on this screen, or null to wait.
    engine::Node* goal(engine::Scene* scene);
    engine::Node* mantaItem();
    void press(desktop::Command command);

    desktop::InputRouter& router_;
    desktop::InputSource source_;
    std::string mantaId_;
    int controlType_;
    bool holding_ = false;
    desktop::Command held_ = desktop::Command::Accept;
    int wait_ = kPaceFrames;
    std::string trouble_;
};

}  // namespace pilot
