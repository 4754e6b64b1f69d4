// SceneRenderer: the director's FrameRenderer. Each frame it builds one
// DrawList from the running scene and then the overlay (Node::visit from the
// identity transform) and hands it to its back end. It draws every frame when
// the back end is a window, and only when the director asks (captures) when
// it is offscreen.
//
//   auto renderer = std::make_unique<SceneRenderer>(WindowBackend::create(opts));
//   Director::getInstance()->setFrameRenderer(renderer.get());
#pragma once

#include <engine/core/Director.h>
#include <engine/render/DrawList.h>
#include <engine/render/RenderBackend.h>

#include <memory>

namespace engine {

class Node;

class SceneRenderer final : public FrameRenderer {
public:
    explicit SceneRenderer(std::unique_ptr<RenderBackend> backend);
    ~SceneRenderer() override;

    void renderFrame(Node* scene, Node* overlay) override;
    bool drawsEveryFrame() const override;
    RenderBackend* getRenderBackend() const override { return backend_.get(); }

    // The design area's background (default black).
    void setClearColor(const Color4B& color) { clearColor_ = color; }
    const Color4B& getClearColor() const { return clearColor_; }

    RenderBackend* getBackend() const { return backend_.get(); }
    // Culling of what cannot change a pixel (DrawList::setCulling); on by default.
    // Off is a debug switch: the heavy-frame bench draws both ways and compares.
    void setCulling(bool on) { list_.setCulling(on); }
    bool isCulling() const { return list_.isCulling(); }
    // The list of the last frame drawn (tests inspect batching).
    const DrawList& getLastDrawList() const { return list_; }
    std::uint64_t getFramesDrawn() const { return framesDrawn_; }

    // Fills list with scene then overlay; either may be null.
    static void buildDrawList(DrawList& list, Node* scene, Node* overlay);

private:
    std::unique_ptr<RenderBackend> backend_;
    DrawList list_;
    Color4B clearColor_{0, 0, 0, 255};
    std::uint64_t framesDrawn_ = 0;
};

}  // namespace engine
