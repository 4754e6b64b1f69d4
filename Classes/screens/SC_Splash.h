// SC_Splash: the first screen after launch. It shows "SC_Splash.csb" for half a
// second, then hands over to the intro (SC_Bellory). No touch or key does anything here.
#pragma once

#include "app/LayoutChild.h"
#include "app/create_func.h"

#include <engine/scene/Layer.h>

namespace engine {
class Scene;
}

class SC_Splash : public engine::Layer, public create_func<SC_Splash> {
public:
    // Shown as it is: nothing in it is looked up.
    struct Layout {
        static constexpr const char* kFile = "SC_Splash.csb";
        static constexpr std::span<const LayoutChildName> kChildren{};
    };
    // Seconds the splash stays up.
    static constexpr float kShowSec = 0.5f;

    // A scene with a physics world holding the layer.
    static engine::Scene* createScene();
    // Null when the layer cannot be made.
    using create_func<SC_Splash>::create;
    bool init() override;

protected:
    friend class create_func<SC_Splash>;
    SC_Splash() = default;
};
