// TextField: an editable one-line (or wrapped) text. A tap on it attaches it
// to the text input (TextInput::setFocus), so typed text lands here; a touch
// that begins anywhere else, a commit (Enter / done) or leaving the scene
// detaches it. It counts its maximum length in characters, not bytes (a
// Japanese character is one), and shows its placeholder greyed while empty.
// Typed text that is not valid UTF-8 or holds a control character (C0, DEL, C1)
// is refused whole, with a log line; a line break still ends the input.
// Events: ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD.
#pragma once

#include <engine/base/RefPtr.h>
#include <engine/event/EventListener.h>
#include <engine/event/TextInput.h>
#include <engine/scene/Label.h>
#include <engine/ui/Widget.h>

#include <functional>
#include <string>

namespace engine::ui {

class TextField : public Widget, public TextInputReceiver {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using Callback = std::function<void(Ref* sender, EventType type)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontFile,
                             float fontSize);
    bool init() override;
    ~TextField() override;

    // ---- text ------------------------------------------------------------------------
    // Cut to the maximum length when one is enabled; fires no event.
    void setString(const std::string& utf8);
    const std::string& getString() const { return text_; }
    // Characters, not bytes.
    std::size_t getStringLength() const;

    void setPlaceHolder(const std::string& utf8);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceHolderColor(const Color4B& color);
    const Color4B& getPlaceHolderColor() const { return placeholderColor_; }
    // True while the placeholder is what shows.
    bool isPlaceHolderShown() const { return text_.empty(); }

    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    // In characters.
    void setMaxLength(std::size_t characters);
    std::size_t getMaxLength() const { return maxLength_; }

    // ---- look --------------------------------------------------------------------------
    void setFontSize(float size);
    float getFontSize() const { return label_->getFontSize(); }
    void setFontName(const std::string& fontFile);
    const std::string& getFontName() const { return label_->getFontFile(); }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const { return label_->getHorizontalAlignment(); }
    void setTextVerticalAlignment(TextVAlignment alignment);
    // The field's area; Size::ZERO makes the field as large as what it shows.
    void setTextAreaSize(const Size& size);
    Size getTextAreaSize() const { return areaSize_; }
    Label* getVirtualRenderer() const { return label_; }

    // ---- input --------------------------------------------------------------------------
    void attachWithIME();
    void detachWithIME();
    bool isAttached() const { return TextInput::focused() == this; }

    void addEventListener(Callback callback) { callback_ = std::move(callback); }

    // TextInputReceiver: text from the host's input (or the harness).
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void commitText() override;

    void onExit() override;
    void cleanup() override;

protected:
    TextField() = default;

    void releaseUpEvent() override;

private:
    void updateLabel();
    void fireEvent(EventType type);
    // While attached: a touch beginning outside the field detaches it.
    void watchOutsideTouches(bool watch);

    Label* label_ = nullptr;  // a child
    std::string text_;
    std::string placeholder_;
    Color4B textColor_ = Color4B::WHITE;
    Color4B placeholderColor_ = Color4B(Color3B::GRAY, 255);
    bool maxLengthEnabled_ = false;
    std::size_t maxLength_ = 0;
    Size areaSize_;
    Callback callback_;
    RefPtr<EventListenerTouchOneByOne> outsideListener_;
};

}  // namespace engine::ui
