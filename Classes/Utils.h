// Utils: small helpers shared by the screens (no state).
#pragma once

#include "Singleton.h"

namespace engine {
class Node;
}

class Utils : public Singleton<Utils> {
public:
    // Makes dialog modal: a swallowing touch listener on it claims every touch,
    // so nothing drawn beneath it hears one while its own buttons (drawn above
    // its root) still do. The listener goes with the dialog.
    void modalNode(engine::Node* dialog);

private:
    friend class Singleton<Utils>;
    Utils() = default;
};
