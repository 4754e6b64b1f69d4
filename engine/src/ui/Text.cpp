/*
 * Shows a string by wrapping a single Label child. The setters pass their value to the label, and
 * those that can alter its extent then call syncSize, so the widget's content size, which hit
 * tests use, follows the label. The label is created in init and used without a check, so init
 * must succeed before any other call.
 */
#include "Utf8.h"

#include <engine/ui/Text.h>

namespace engine::ui {

Text* Text::create() {
    auto* text = new Text();
    return finishCreate(text, text->init());
}

Text* Text::create(const std::string& utf8, const std::string& fontFile, float fontSize) {
    Text* text = create();
    if (!text) return nullptr;
    text->setFontName(fontFile);
    text->setFontSize(fontSize);
    text->setString(utf8);
    return text;
}

bool Text::init() {
    if (!Widget::init()) return false;
    label_ = Label::create();
    label_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // The low z-order keeps the label beneath children added with ordinary z-orders.
    addChild(label_, -1000);
    syncSize();
    return true;
}

void Text::syncSize() { Widget::setContentSize(label_->getContentSize()); }

void Text::setString(const std::string& utf8) {
    label_->setString(utf8);
    syncSize();
}

// Counts characters, not bytes: "é" takes two bytes in UTF-8 and counts as one.
std::size_t Text::getStringLength() const { return utf8::length(label_->getString()); }

void Text::setFontSize(float size) {
    label_->setFontSize(size);
    syncSize();
}

void Text::setFontName(const std::string& fontFile) {
    label_->setFontFile(fontFile.empty() ? std::string(Label::DEFAULT_FONT_FILE) : fontFile);
    syncSize();
}

// Colour does not change the label's extent, so no syncSize is needed.
void Text::setTextColor(const Color4B& color) { label_->setTextColor(color); }

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    label_->setHorizontalAlignment(alignment);
    syncSize();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    label_->setVerticalAlignment(alignment);
    syncSize();
}

void Text::setTextAreaSize(const Size& size) {
    label_->setDimensions(size.width, size.height);
    syncSize();
}

void Text::enableOutline(const Color4B& color, int outlineSize) {
    label_->enableOutline(color, outlineSize);
    syncSize();
}

void Text::disableEffect() {
    label_->disableEffect();
    syncSize();
}

}  // namespace engine::ui
