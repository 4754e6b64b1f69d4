/*
 * Maps points between the frame, whose y grows downwards from the top, and the design space, whose
 * y grows upwards. The frame size, the design size and the policy feed updateScale, which derives
 * the scale and the centred viewport that both conversions read. A change to one of those inputs
 * must therefore be followed by updateScale, as the setters here do.
 */
#include <engine/core/View.h>

#include <algorithm>

namespace engine {

namespace {
GLContextAttrs gContextAttrs;
}

View* View::create(const std::string& name) { return createWithFrameSize(name, Size(640, 960)); }

View* View::createWithFrameSize(const std::string& name, const Size& frameSize) {
    auto* view = new View();
    view->name_ = name;
    view->frameSize_ = frameSize;
    view->updateScale();
    view->autorelease();
    return view;
}

void View::setGLContextAttrs(const GLContextAttrs& attrs) { gContextAttrs = attrs; }
GLContextAttrs View::getGLContextAttrs() { return gContextAttrs; }

void View::setFrameSize(const Size& size) {
    frameSize_ = size;
    updateScale();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A bad size is refused as a whole, so the policy passed with it is not taken either.
    if (width <= 0 || height <= 0) return;
    designSize_ = Size(width, height);
    policy_ = policy;
    updateScale();
}

void View::updateScale() {
    if (designSize_.width <= 0 || designSize_.height <= 0) return;
    float sx = frameSize_.width / designSize_.width;
    float sy = frameSize_.height / designSize_.height;
    switch (policy_) {
        case ResolutionPolicy::SHOW_ALL:
            sx = sy = std::min(sx, sy);
            break;
        case ResolutionPolicy::NO_BORDER:
            sx = sy = std::max(sx, sy);
            break;
        case ResolutionPolicy::EXACT_FIT:
            break;
    }
    scaleX_ = sx;
    scaleY_ = sy;
    const float w = designSize_.width * sx;
    const float h = designSize_.height * sy;
    // Centres the scaled design in the frame. For a 640x960 frame and a 320x640 design, SHOW_ALL
    // takes min(2, 1.5), giving 480x960 at x = 80; NO_BORDER takes 2, giving 640x1280 at y = -160.
    viewport_ = Rect((frameSize_.width - w) / 2.0f, (frameSize_.height - h) / 2.0f, w, h);
}

Vec2 View::frameToDesign(const Vec2& p) const {
    const float x = (p.x - viewport_.origin.x) / scaleX_;
    const float yFromTop = (p.y - viewport_.origin.y) / scaleY_;
    return {x, designSize_.height - yFromTop};
}

Vec2 View::designToFrame(const Vec2& p) const {
    return {viewport_.origin.x + p.x * scaleX_,
            viewport_.origin.y + (designSize_.height - p.y) * scaleY_};
}

}  // namespace engine
