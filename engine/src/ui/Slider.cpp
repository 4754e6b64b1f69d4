/*
 * Shows a value from 0 to 100 as a bar, a progress picture cut to the value and a ball, and lets
 * touches set it. The pictures are child sprites; updateLayout places them again from percent_ and
 * the content size whenever a picture, the size or the value changes. A touch goes through
 * percentAt to setPercent and then to the callback, while setPercent called directly changes the
 * value without notifying.
 */
#include <engine/base/Numeric.h>
#include <engine/base/RefPtr.h>
#include <engine/event/Touch.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Slider.h>

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
// Back to front: bar, progress, ball. The large negative values keep all three beneath children
// added with ordinary z-orders.
constexpr int kBarZ = -1002;
constexpr int kProgressZ = -1001;
constexpr int kBallZ = -1000;
}  // namespace

Slider* Slider::create() {
    auto* slider = new Slider();
    return finishCreate(slider, slider->init());
}

Slider* Slider::create(const std::string& bar, const std::string& ball, TextureResType type) {
    Slider* slider = create();
    if (!slider) return nullptr;
    // The bar comes first because its picture gives the slider the size the ball is then placed
    // by.
    slider->loadBarTexture(bar, type);
    slider->loadSlidBallTextures(ball, "", "", type);
    return slider;
}

bool Slider::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

// ---- pictures ---------------------------------------------------------------------------

void Slider::loadBarTexture(const std::string& name, TextureResType type) {
    bar_ = loadPicture(bar_, name, type, kBarZ);
    // The slider takes the bar picture's size until a caller sets one. Calling the Widget version
    // keeps customSize_ false, so a later bar picture can still resize it.
    if (bar_ && !customSize_) Widget::setContentSize(bar_->getContentSize());
    updateLayout();
}

void Slider::loadProgressBarTexture(const std::string& name, TextureResType type) {
    progress_ = loadPicture(progress_, name, type, kProgressZ);
    if (progress_) {
        // The full rectangle and size are kept because updateLayout narrows the sprite's own
        // rectangle; cutting from an already cut one would shrink the picture further at each
        // change.
        progressPictureRect_ = progress_->getTextureRect();
        progressPictureSize_ = progress_->getContentSize();
    }
    updateLayout();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType type) {
    ballNormal_ = loadPicture(ballNormal_, normal, type, kBallZ);
    ballPressed_ = loadPicture(ballPressed_, pressed, type, kBallZ);
    ballDisabled_ = loadPicture(ballDisabled_, disabled, type, kBallZ);
    updateLayout();
}

Sprite* Slider::getBallPicture() const {
    // The disabled look wins over the pressed one, and a state without its own picture falls back
    // to the normal ball, which may itself be null.
    if (showsDisabledLook() && ballDisabled_) return ballDisabled_;
    if (isHighlighted() && ballPressed_) return ballPressed_;
    return ballNormal_;
}

void Slider::setContentSize(const Size& size) {
    customSize_ = true;
    Widget::setContentSize(size);
    updateLayout();
}

void Slider::updateLayout() {
    const Size& size = getContentSize();
    const float fraction = static_cast<float>(percent_) / 100.0f;
    if (bar_) {
        bar_->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        bar_->setPosition(size.width / 2, size.height / 2);
        const Size& own = bar_->getContentSize();
        if (own.width > 0 && own.height > 0)
            bar_->setScale(size.width / own.width, size.height / own.height);
    }
    if (progress_ && progressPictureSize_.width > 0 && progressPictureSize_.height > 0) {
        // Shows the left part of the picture, as wide as the value, stretched to the bar.
        const float sx = size.width / progressPictureSize_.width;
        const float sy = size.height / progressPictureSize_.height;
        Rect cut = progressPictureRect_;
        // At 37 percent a 200-wide picture is cut to 74; on a slider 400 wide sx is 2, so the cut
        // covers 148.
        cut.size.width = std::round(progressPictureRect_.size.width * fraction);
        // A cut that rounds to nothing hides the sprite and leaves its rectangle alone: 1 percent
        // of a 40-wide picture is 0.4, which rounds to 0.
        progress_->setVisible(cut.size.width > 0);
        if (cut.size.width > 0) progress_->setTextureRect(cut);
        // Anchored at its left edge, so the cut picture grows rightwards from the start of the
        // bar.
        progress_->setAnchorPoint({0.0f, 0.5f});
        progress_->setPosition(0, size.height / 2);
        progress_->setScale(sx, sy);
    }
    Sprite* ball = getBallPicture();
    // The hidden balls are moved along with the shown one.
    for (Sprite* p : {ballNormal_, ballPressed_, ballDisabled_}) {
        if (!p) continue;
        p->setVisible(p == ball);
        p->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        p->setPosition(size.width * fraction, size.height / 2);
    }
}

// ---- value ---------------------------------------------------------------------------------

void Slider::setPercent(int percent) {
    percent_ = std::clamp(percent, 0, 100);
    updateLayout();
}

int Slider::percentAt(const Vec2& worldPoint) const {
    const float width = getContentSize().width;
    if (width <= 0) return 0;
    // Node space makes the result independent of the slider's position and scale: x = 50 on a
    // width of 200 gives 25.
    const float x = convertToNodeSpace(worldPoint).x;
    // A layout may make the bar tiny or huge: the quotient can be anything, even past int.
    return roundToInt(x / width * 100.0f, 0, 100);
}

bool Slider::hitTest(const Vec2& worldPoint) const {
    // At either end the ball is centred on the slider's edge, so part of it hangs outside the
    // content rectangle; testing the ball as well lets that part be grabbed.
    if (Widget::hitTest(worldPoint)) return true;
    Sprite* ball = getBallPicture();
    if (!ball || !ball->isVisible()) return false;
    const Vec2 p = ball->convertToNodeSpace(worldPoint);
    const Size& size = ball->getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(p);
}

void Slider::setPercentFromTouch(const Vec2& worldPoint) {
    setPercent(percentAt(worldPoint));
    // Runs for each touch step, even when the percent stays the same. The hold and the copy let
    // the callback release the slider or replace callback_ while it runs.
    if (!callback_) return;
    RefPtr<Slider> hold(this);
    Callback callback = callback_;
    callback(this, EventType::ON_PERCENTAGE_CHANGED);
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    // The value jumps to the touched point at once, but only when the base class accepts the
    // touch.
    if (!Widget::onTouchBegan(touch, event)) return false;
    setPercentFromTouch(touch->getLocation());
    return true;
}

void Slider::onTouchMoved(Touch* touch, Event* event) {
    Widget::onTouchMoved(touch, event);
    setPercentFromTouch(touch->getLocation());
}

}  // namespace engine::ui
