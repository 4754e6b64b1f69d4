// Slider: a horizontal bar with a progress bar over its left part and a ball
// at the current value, an integer percent 0..100. A touch that begins on the
// slider (the bar or the ball) sets the percent from the touch's x across the
// bar's width, clamped at both ends, and so does every move of that touch; each
// of those fires ON_PERCENTAGE_CHANGED. setPercent from code fires nothing.
#pragma once

#include <engine/ui/Widget.h>

#include <functional>
#include <string>

namespace engine::ui {

class Slider : public Widget {
public:
    enum class EventType { ON_PERCENTAGE_CHANGED };
    using Callback = std::function<void(Ref* sender, EventType type)>;

    static Slider* create();
    static Slider* create(const std::string& bar, const std::string& ball,
                          TextureResType type = TextureResType::LOCAL);
    bool init() override;

    // ---- pictures ---------------------------------------------------------------------
    // The content size follows the bar until a size is set.
    void loadBarTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& name,
                                TextureResType type = TextureResType::LOCAL);
    // One ball picture for every state; the pressed and disabled ones are optional.
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "",
                              TextureResType type = TextureResType::LOCAL);
    Sprite* getBarPicture() const { return bar_; }
    Sprite* getProgressBarPicture() const { return progress_; }
    // The ball picture showing now.
    Sprite* getBallPicture() const;

    // Kept for layouts and the game's stage; the bar is stretched as a whole when a
    // size is set (no nine-slice drawing).
    void setScale9Enabled(bool enabled) { scale9Enabled_ = enabled; }
    bool isScale9Enabled() const { return scale9Enabled_; }

    // ---- value ---------------------------------------------------------------------------
    // Clamped to 0..100.
    void setPercent(int percent);
    int getPercent() const { return percent_; }
    // The percent a touch at the world point maps to.
    int percentAt(const Vec2& worldPoint) const;

    void addEventListener(Callback callback) { callback_ = std::move(callback); }

    // The bar's rectangle, or the ball's when it sticks out.
    bool hitTest(const Vec2& worldPoint) const override;
    void setContentSize(const Size& size) override;

protected:
    Slider() = default;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onPressStateChanged() override { updateLayout(); }
    void onLookChanged() override { updateLayout(); }

private:
    void setPercentFromTouch(const Vec2& worldPoint);
    void updateLayout();

    Sprite* bar_ = nullptr;  // children
    Sprite* progress_ = nullptr;
    Sprite* ballNormal_ = nullptr;
    Sprite* ballPressed_ = nullptr;
    Sprite* ballDisabled_ = nullptr;
    Size progressPictureSize_;  // the progress picture's whole size, before cutting
    Rect progressPictureRect_;
    bool customSize_ = false;
    bool scale9Enabled_ = false;
    int percent_ = 0;
    Callback callback_;
};

}  // namespace engine::ui
