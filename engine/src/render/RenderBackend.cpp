#include <engine/render/RenderBackend.h>

namespace engine {

namespace {
std::uint64_t gNextBackendId = 1;
}

RenderBackend::RenderBackend() : id_(gNextBackendId++) {
    view_ = View::create("render");
    view_->setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);
}

RenderBackend::~RenderBackend() = default;

void RenderBackend::setView(View* view) {
    if (view) view_ = view;
}

}  // namespace engine
