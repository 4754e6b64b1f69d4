// DemoScene: the screen the desktop host shows until the game's own start-up
// exists. One of each engine feature on a 640 x 960 page: sprites (a texture-less
// colour bar, a flipped sprite), labels (English, Japanese, outlined), widgets (a
// button counting taps, a check box switching the sparkles, a slider driving a
// bar, a text field greeting by name), a drawing node, a particle system, and a
// count of back-key releases (Escape, or Backspace outside the text field).
// Engine-only code; its pictures live in Resources/demo/.
#pragma once

#include <engine/scene/Scene.h>

#include <string>

namespace engine {
class Label;
class ParticleSystem;
class Sprite;
}  // namespace engine

namespace desktop {

class DemoScene final : public engine::Scene {
public:
    static DemoScene* create();
    // The registry's factory.
    static engine::Scene* createScene() { return create(); }
    bool init() override;

    // Width of the slider-driven bar at 100 %, design units.
    static constexpr float kBarWidth = 320.0f;

    int getTapCount() const { return taps_; }
    int getBackCount() const { return backs_; }

private:
    DemoScene() = default;

    void addBackdrop();
    void addSprites();
    void addLabels();
    void addButton();
    void addCheckBox();
    void addSlider();
    void addTextField();
    void addDrawing();
    void addBackKeyCounter();
    void setBarPercent(int percent);

    int taps_ = 0;
    int backs_ = 0;
    engine::Label* tapsLabel_ = nullptr;  // children, owned by the scene
    engine::Label* barLabel_ = nullptr;
    engine::Label* helloLabel_ = nullptr;
    engine::Label* backLabel_ = nullptr;
    engine::Sprite* bar_ = nullptr;
    engine::ParticleSystem* sparkles_ = nullptr;
};

}  // namespace desktop
