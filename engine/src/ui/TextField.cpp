/*
 * Holds one editable string, shows it or a placeholder through a Label child, and takes typed text
 * while it has the input focus. A completed tap reaches attachWithIME through releaseUpEvent;
 * insertText and deleteBackward then edit text_, refresh the label and fire an event. A line
 * break, commitText, a touch outside or leaving the scene ends the session through detachWithIME.
 * While attached, an extra listener watches for those outside touches.
 */
#include "Utf8.h"

#include <engine/base/Log.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/ui/TextField.h>

namespace engine::ui {

namespace {
// Asked before every scene-graph listener, so a touch claimed elsewhere still detaches.
constexpr int kOutsideWatchPriority = -1000;
}  // namespace

TextField* TextField::create() {
    auto* field = new TextField();
    return finishCreate(field, field->init());
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontFile,
                             float fontSize) {
    TextField* field = create();
    if (!field) return nullptr;
    field->setFontName(fontFile);
    field->setFontSize(fontSize);
    field->setPlaceHolder(placeholder);
    return field;
}

bool TextField::init() {
    if (!Widget::init()) return false;
    label_ = Label::create();
    label_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addChild(label_, -1000);
    setTouchEnabled(true);
    // Gives the widget its first size and colour, before any setter has run.
    updateLabel();
    return true;
}

TextField::~TextField() {
    // The watcher's handler captures a raw this, so it has to be gone before the field is.
    watchOutsideTouches(false);
    // The text input must never keep a pointer to a dead field.
    TextInput::releaseFocus(this);
}

// ---- text ------------------------------------------------------------------------------

void TextField::setString(const std::string& utf8) {
    // The limit counts characters and cuts between them: with a limit of 3, "añbc" becomes "añb",
    // which is four bytes. No event is fired for text set by code.
    text_ = maxLengthEnabled_ ? std::string(utf8::prefix(utf8, maxLength_)) : utf8;
    updateLabel();
}

std::size_t TextField::getStringLength() const { return utf8::length(text_); }

void TextField::setPlaceHolder(const std::string& utf8) {
    placeholder_ = utf8;
    updateLabel();
}

void TextField::setPlaceHolderColor(const Color4B& color) {
    placeholderColor_ = color;
    updateLabel();
}

void TextField::setMaxLengthEnabled(bool enabled) {
    maxLengthEnabled_ = enabled;
    // Trims what is already there; switching the limit off later does not bring the cut text back.
    // The argument is text_ itself, which works because setString builds a new string before
    // assigning.
    if (enabled) setString(text_);
}

void TextField::setMaxLength(std::size_t characters) {
    maxLength_ = characters;
    if (maxLengthEnabled_) setString(text_);
}

// ---- look -----------------------------------------------------------------------------------

void TextField::updateLabel() {
    // The placeholder is only displayed, never stored in text_, so the length and the limit ignore
    // it.
    const bool empty = text_.empty();
    label_->setString(empty ? placeholder_ : text_);
    label_->setTextColor(empty ? placeholderColor_ : textColor_);
    // One positive dimension is enough to fix the field's size to areaSize_; otherwise the field
    // follows its label.
    if (areaSize_.width > 0 || areaSize_.height > 0) {
        label_->setDimensions(areaSize_.width, areaSize_.height);
        Widget::setContentSize(areaSize_);
    } else {
        // Clears a box set earlier, so that the label's own size is read on the next line.
        label_->setDimensions(0, 0);
        Widget::setContentSize(label_->getContentSize());
    }
}

void TextField::setFontSize(float size) {
    label_->setFontSize(size);
    updateLabel();
}

void TextField::setFontName(const std::string& fontFile) {
    label_->setFontFile(fontFile.empty() ? std::string(Label::DEFAULT_FONT_FILE) : fontFile);
    updateLabel();
}

void TextField::setTextColor(const Color4B& color) {
    textColor_ = color;
    updateLabel();
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    label_->setHorizontalAlignment(alignment);
    updateLabel();
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    label_->setVerticalAlignment(alignment);
    updateLabel();
}

void TextField::setTextAreaSize(const Size& size) {
    areaSize_ = size;
    updateLabel();
}

// ---- input ------------------------------------------------------------------------------------

void TextField::fireEvent(EventType type) {
    if (!callback_) return;
    // The callback may release the field or replace callback_, so both are kept alive for the
    // call.
    RefPtr<TextField> hold(this);
    Callback callback = callback_;
    callback(this, type);
}

void TextField::attachWithIME() {
    if (isAttached()) return;
    // Only one field holds the input; the previous one is told it lost it.
    if (auto* other = dynamic_cast<TextField*>(TextInput::focused())) other->detachWithIME();
    // Focus and watcher are in place before the event fires, so a callback that detaches straight
    // away undoes both.
    TextInput::setFocus(this);
    watchOutsideTouches(true);
    fireEvent(EventType::ATTACH_WITH_IME);
}

void TextField::detachWithIME() {
    // Done before the check, so the watcher goes even when the focus has already been lost. The
    // check then keeps a repeated detach from firing a second event.
    watchOutsideTouches(false);
    if (!isAttached()) return;
    TextInput::releaseFocus(this);
    fireEvent(EventType::DETACH_WITH_IME);
}

// Called by Widget::onTouchEnded for a release inside, before the ENDED callback, so the attach
// event comes first.
void TextField::releaseUpEvent() { attachWithIME(); }

void TextField::insertText(const std::string& utf8) {
    // A line break is the commit key of a one-line field.
    const std::size_t lineBreak = utf8.find_first_of("\r\n");
    // Whatever follows the first line break is dropped: "ab\ncd" types "ab" and then detaches.
    std::string_view typed(utf8.data(), lineBreak == std::string::npos ? utf8.size() : lineBreak);
    std::size_t at = 0;
    if (const char* problem = utf8::typedTextProblem(typed, at)) {
        // Whatever the text goes on to (a name on the ranking, a file), it must be text.
        log("TextField '%s': refused %zu typed byte(s): %s at byte %zu", getName().c_str(),
            typed.size(), problem, at);
        // One bad character refuses the whole run: "a\tb" is rejected at byte 1 and nothing is
        // inserted. A line break after it still detaches.
        typed = {};
    }
    if (maxLengthEnabled_) {
        const std::size_t have = utf8::length(text_);
        // Only the room left is filled: with a limit of 5 and 4 characters present, "xyz" adds
        // "x". The comparison keeps the unsigned subtraction from wrapping to a huge number.
        typed = utf8::prefix(typed, have >= maxLength_ ? 0 : maxLength_ - have);
    }
    if (!typed.empty()) {
        text_.append(typed);
        updateLabel();
        fireEvent(EventType::INSERT_TEXT);
    }
    if (lineBreak != std::string::npos) detachWithIME();
}

void TextField::deleteBackward() {
    // Removes a whole character, however many bytes it has; on an empty field no event is fired.
    if (!utf8::popBack(text_)) return;
    updateLabel();
    fireEvent(EventType::DELETE_BACKWARD);
}

void TextField::commitText() { detachWithIME(); }

void TextField::watchOutsideTouches(bool watch) {
    if (!watch) {
        if (outsideListener_) {
            if (outsideListener_->isRegistered())
                getEventDispatcher()->removeEventListener(outsideListener_);
            outsideListener_->onTouchBegan = nullptr;
            outsideListener_.reset();
        }
        return;
    }
    // At most one watcher exists per field.
    if (outsideListener_) return;
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        if (!hitTest(touch->getLocation())) detachWithIME();
        return false;  // only watches; the touch goes on to whoever is beneath
    };
    // Fixed priority ties the listener to no node, so detachWithIME, cleanup and the destructor
    // take it out explicitly.
    getEventDispatcher()->addEventListenerWithFixedPriority(listener, kOutsideWatchPriority);
    outsideListener_ = listener;
}

void TextField::onExit() {
    // Detaches first, so the DETACH_WITH_IME event goes out before the base class handles the
    // exit.
    detachWithIME();
    Widget::onExit();
}

void TextField::cleanup() {
    watchOutsideTouches(false);
    Widget::cleanup();
}

}  // namespace engine::ui
