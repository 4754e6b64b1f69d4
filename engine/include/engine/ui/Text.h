// Text: a text widget backed by a Label child. Its content size is the
// label's, so anchors and hit tests work on the text itself. It exposes what
// a caller needs to rebuild it in another font: the string, font file, size
// and text colour here, anchor / position / name / z-order on the node.
#pragma once

#include <engine/scene/Label.h>
#include <engine/ui/Widget.h>

#include <string>

namespace engine::ui {

class Text : public Widget {
public:
    static Text* create();
    // fontFile: a font file through FileUtils ("" = the game font).
    static Text* create(const std::string& text, const std::string& fontFile, float fontSize);
    bool init() override;

    void setString(const std::string& utf8);
    const std::string& getString() const { return label_->getString(); }
    // Characters, not bytes.
    std::size_t getStringLength() const;

    void setFontSize(float size);
    float getFontSize() const { return label_->getFontSize(); }
    void setFontName(const std::string& fontFile);
    const std::string& getFontName() const { return label_->getFontFile(); }

    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return label_->getTextColor(); }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const { return label_->getHorizontalAlignment(); }
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const { return label_->getVerticalAlignment(); }
    // The text's area (wrapping at its width); Size::ZERO fits the text.
    void setTextAreaSize(const Size& size);
    Size getTextAreaSize() const { return label_->getDimensions(); }

    void enableOutline(const Color4B& color, int outlineSize);
    void disableEffect();

    Label* getVirtualRenderer() const { return label_; }

protected:
    Text() = default;

private:
    // The content size follows the label after each change.
    void syncSize();

    Label* label_ = nullptr;  // a child
};

}  // namespace engine::ui
