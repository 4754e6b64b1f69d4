// Layer: a full-screen node that screens use as their root content.
#pragma once

#include <engine/scene/Node.h>

namespace engine {

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

protected:
    Layer() = default;
};

}  // namespace engine
