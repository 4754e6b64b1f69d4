// Utils: small helpers shared by the screens (no state).
#pragma once

#include "Singleton.h"

#include <functional>

namespace engine {
class Node;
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

private:
    friend class Singleton<Utils>;
    Utils() = default;
};
