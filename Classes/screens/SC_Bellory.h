// SC_Bellory: the intro. It shows "SC_Bellory.csb", plays the jingle as an
// effect (so it follows the effects switch) and one second later hands over to
// GameManager::getStartScene(). No touch or key does anything here.
#pragma once

#include "app/LayoutChild.h"
#include "app/ScenePictures.h"
#include "app/create_func.h"

#include <engine/scene/Layer.h>

namespace engine {
class Scene;
}

class SC_Bellory : public engine::Layer, public create_func<SC_Bellory> {
public:
    // Shown as it is: nothing in it is looked up.
    struct Layout {
        static constexpr const char* kFile = "SC_Bellory.csb";
        static constexpr std::span<const LayoutChildName> kChildren{};
    };
    static constexpr const char* kJingle = "bellory_fix.mp3";
    // Seconds from the jingle to the next scene.
    static constexpr float kShowSec = 1.0f;

    // A plain scene holding the layer.
    static engine::Scene* createScene();
    // Null when the layer cannot be made.
    using create_func<SC_Bellory>::create;
    bool init() override;
    // Lets go of the pictures decoded ahead that were not taken.
    void onExit() override;

protected:
    friend class create_func<SC_Bellory>;
    SC_Bellory() = default;

private:
    PicturesAhead picturesAhead_;
};
