// Panel: a rectangular container widget. It can fill its content rectangle
// with a colour or stretch a picture over it, and can clip its children (and
// bound their hit tests) to that rectangle. Touch is off by default; a
// touch-enabled empty panel is how a list item becomes one tappable widget.
#pragma once

#include <engine/ui/Widget.h>

#include <cstdint>
#include <string>

namespace engine {
class Sprite;
}

namespace engine::ui {

class Panel : public Widget {
public:
    static Panel* create();
    bool init() override;

    // ---- background ------------------------------------------------------------
    void setBackGroundColorEnabled(bool enabled) { backgroundColorEnabled_ = enabled; }
    bool isBackGroundColorEnabled() const { return backgroundColorEnabled_; }
    // Also turns the colour fill on.
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return backgroundColor_; }
    // 0..255, multiplied with the panel's displayed opacity.
    void setBackGroundColorOpacity(std::uint8_t opacity) { backgroundOpacity_ = opacity; }
    std::uint8_t getBackGroundColorOpacity() const { return backgroundOpacity_; }
    // A picture (file name through the texture cache) stretched over the panel; "" removes it.
    void setBackGroundImage(const std::string& fileName);
    const std::string& getBackGroundImageFile() const { return backgroundImageFile_; }

    // ---- clipping ---------------------------------------------------------------
    void setClippingEnabled(bool enabled) { clippingEnabled_ = enabled; }
    bool isClippingEnabled() const override { return clippingEnabled_; }
    // The content rectangle in design space (its axis-aligned bounds when rotated).
    Rect getWorldClipRect(const AffineTransform& worldTransform) const;

    void setContentSize(const Size& size) override;
    void draw(DrawList& list, const AffineTransform& worldTransform) override;
    void visit(DrawList& list, const AffineTransform& parentTransform) override;

protected:
    Panel() = default;

private:
    void layoutBackgroundImage();

    bool backgroundColorEnabled_ = false;
    Color3B backgroundColor_ = Color3B::WHITE;
    std::uint8_t backgroundOpacity_ = 255;
    std::string backgroundImageFile_;
    Sprite* backgroundImage_ = nullptr;  // a child, drawn beneath every other child
    bool clippingEnabled_ = false;
};

}  // namespace engine::ui
