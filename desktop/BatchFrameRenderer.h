// BatchFrameRenderer: sits between the director and the real frame renderer
// and lets only the last game frame of each batch the pacer hands out reach a
// window, so catching up after a slow present runs the game's logic for every
// frame but presents once (a vsynced present per frame would fall behind again).
// Offscreen renderers draw only on request (captures), and always get it.
#pragma once

#include <engine/core/Director.h>

namespace desktop {

class BatchFrameRenderer final : public engine::FrameRenderer {
public:
    // inner: not owned; must outlive this.
    explicit BatchFrameRenderer(engine::FrameRenderer* inner) : inner_(inner) {}

    // Set before each frame: whether it is the batch's last.
    void setLastOfBatch(bool last) { lastOfBatch_ = last; }

    void renderFrame(engine::Node* scene, engine::Node* overlay) override {
        if (lastOfBatch_ || !inner_->drawsEveryFrame()) inner_->renderFrame(scene, overlay);
    }
    bool drawsEveryFrame() const override { return inner_->drawsEveryFrame(); }
    engine::RenderBackend* getRenderBackend() const override { return inner_->getRenderBackend(); }

private:
    engine::FrameRenderer* inner_;
    bool lastOfBatch_ = true;
};

}  // namespace desktop
