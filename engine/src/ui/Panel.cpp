/*
 * Draws a rectangular container widget with an optional flat colour and an optional stretched
 * picture behind its children. The setters store the colour or swap the picture sprite, and a size
 * change refits that sprite. While drawing, visit wraps the widget's own pass in a clip rectangle
 * when clipping is on, and draw emits the colour as one quad.
 */
#include <engine/render/DrawList.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Panel.h>

#include <limits>

namespace engine::ui {

namespace {
// Beneath anything a user adds, negative z-orders included.
constexpr int kBackgroundZ = std::numeric_limits<int>::min();
}  // namespace

Panel* Panel::create() {
    auto* panel = new Panel();
    return finishCreate(panel, panel->init());
}

bool Panel::init() {
    if (!Widget::init()) return false;
    // Replaces the middle anchor set by Widget::init, so a panel's position means its lower left
    // corner.
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    return true;
}

void Panel::setBackGroundColor(const Color3B& color) {
    backgroundColor_ = color;
    backgroundColorEnabled_ = true;
}

void Panel::setBackGroundImage(const std::string& fileName) {
    backgroundImageFile_ = fileName;
    if (backgroundImage_) {
        backgroundImage_->removeFromParent();
        backgroundImage_ = nullptr;
    }
    // An empty name just removes the picture, which has already happened above.
    if (fileName.empty()) return;
    backgroundImage_ = Sprite::create(fileName);
    if (!backgroundImage_) return;
    backgroundImage_->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    addChild(backgroundImage_, kBackgroundZ);
    layoutBackgroundImage();
}

void Panel::layoutBackgroundImage() {
    if (!backgroundImage_) return;
    const Size& size = getContentSize();
    const Size& picture = backgroundImage_->getContentSize();
    backgroundImage_->setPosition(size.width / 2, size.height / 2);
    // Each axis scales on its own, so the aspect ratio is not kept: a 50x50 picture in a 200x100
    // panel gets scales 4 and 2. The check avoids dividing by an empty picture's size.
    if (picture.width > 0 && picture.height > 0)
        backgroundImage_->setScale(size.width / picture.width, size.height / picture.height);
}

void Panel::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    layoutBackgroundImage();
}

Rect Panel::getWorldClipRect(const AffineTransform& worldTransform) const {
    const Size& size = getContentSize();
    return worldTransform.applyToRect(Rect(0, 0, size.width, size.height));
}

void Panel::draw(DrawList& list, const AffineTransform& worldTransform) {
    if (!backgroundColorEnabled_) return;
    const Size& size = getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    const Color3B shown = getDisplayedColor();
    // Multiplies two 0..255 channels and rounds down: 128 with 200 gives 25600 / 255 = 100, and
    // 255 leaves the other value unchanged.
    auto mul = [](unsigned a, unsigned b) { return static_cast<std::uint8_t>(a * b / 255); };
    const Color4B color(mul(backgroundColor_.r, shown.r), mul(backgroundColor_.g, shown.g),
                        mul(backgroundColor_.b, shown.b),
                        mul(backgroundOpacity_, getDisplayedOpacity()));
    const Vec2 corners[4] = {worldTransform.apply({0, 0}), worldTransform.apply({size.width, 0}),
                             worldTransform.apply({0, size.height}),
                             worldTransform.apply({size.width, size.height})};
    // Same order as corners; v is 1 along the bottom edge and 0 along the top.
    const Vec2 uv[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    list.addQuad(nullptr, corners, uv, color);
}

void Panel::visit(DrawList& list, const AffineTransform& parentTransform) {
    // An invisible panel pushes no clip; each pushClip below is matched by its popClip.
    if (!clippingEnabled_ || !isVisible()) {
        Widget::visit(list, parentTransform);
        return;
    }
    list.pushClip(getWorldClipRect(parentTransform * getNodeToParentTransform()));
    Widget::visit(list, parentTransform);
    list.popClip();
}

}  // namespace engine::ui
