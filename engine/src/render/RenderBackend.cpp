/*
 * Gives each back end a process-wide id and a view, which starts at the default design size and is
 * replaced only by a non-null one.
 */
#include <engine/render/RenderBackend.h>

namespace engine {

namespace {
std::uint64_t gNextBackendId = 1;
}

RenderBackend::RenderBackend() : id_(gNextBackendId++) {
    view_ = View::create("render");
    view_->setDesignResolutionSize(kDefaultDesignWidth, kDefaultDesignHeight,
                                   ResolutionPolicy::SHOW_ALL);
}

RenderBackend::~RenderBackend() = default;

void RenderBackend::setView(View* view) {
    if (view) view_ = view;
}

Rect RenderBackend::frameViewport() {
    const Size output = getOutputSize();
    // An output without area, as before a renderer exists, leaves the last frame size standing.
    if (!(view_->getFrameSize() == output) && output.width > 0 && output.height > 0)
        view_->setFrameSize(output);
    return view_->getViewportRect();
}

}  // namespace engine
