// Utils: small helpers shared by the screens (no state).
#pragma once

#include "app/Singleton.h"

#include <functional>

namespace engine {
class Node;
class Scene;
namespace ui {
class Button;
}
}  // namespace engine

class Utils : public Singleton<Utils> {
public:
    // Makes dialog modal: a swallowing touch listener on it claims every touch,
    // so nothing drawn beneath it hears one while its own buttons (drawn above
    // its root) still do. The listener goes with the dialog.
    void modalNode(engine::Node* dialog);

    // Runs fn when a touch that began on the button is released on it (the
    // touch-ended event; every other phase is ignored). A null button is skipped.
    static void onReleased(engine::ui::Button* button, std::function<void()> fn);

    // Leaves for the scene make() builds, unless a scene change already waits for
    // this frame's switch: then make() is not called. Two releases in one frame (two
    // fingers, a quick double click) would otherwise build a second scene, and
    // building some of them counts (a result credits the run's krill and play).
    static void replaceSceneOnce(const std::function<engine::Scene*()>& make);

private:
    friend class Singleton<Utils>;
    Utils() = default;
};
