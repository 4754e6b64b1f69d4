/*
 * Draws a frame by collecting the scene and overlay trees into one draw list and passing it to the
 * back end. The list is a member, refilled each frame; without a back end nothing is drawn or
 * counted.
 */
#include <engine/render/SceneRenderer.h>
#include <engine/scene/Node.h>

#include <cmath>

namespace engine {

SceneRenderer::SceneRenderer(std::unique_ptr<RenderBackend> backend)
    : backend_(std::move(backend)) {}

SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::drawsEveryFrame() const { return backend_ && backend_->drawsEveryFrame(); }

void SceneRenderer::buildDrawList(DrawList& list, Node* scene, Node* overlay) {
    list.clear();
    if (scene) scene->visit(list, AffineTransform::IDENTITY);
    // Visited after the scene, so the overlay is drawn on top.
    if (overlay) overlay->visit(list, AffineTransform::IDENTITY);
}

void SceneRenderer::renderFrame(Node* scene, Node* overlay) {
    if (!backend_) return;
    if (View* view = backend_->getView()) {
        const Size& design = view->getDesignResolutionSize();
        const Rect vp = backend_->frameViewport();
        auto whole = [](float v) { return v == std::floor(v); };
        // The flag holds only if all four viewport edges lie on whole pixels; an edge at 10.5
        // clears it.
        list_.setViewRect(Rect(0, 0, design.width, design.height),
                          whole(vp.getMinX()) && whole(vp.getMinY()) && whole(vp.getMaxX()) &&
                              whole(vp.getMaxY()));
    }
    buildDrawList(list_, scene, overlay);
    // Must come before beginFrame, where the SDL back end uses up the flag to decide whether to
    // clear.
    backend_->setNextFrameCovered(list_.coversView());
    backend_->beginFrame(clearColor_);
    backend_->drawList(list_);
    backend_->endFrame();
    ++framesDrawn_;
}

}  // namespace engine
