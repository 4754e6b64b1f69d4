/*
 * Holds one global receiver for typed text and forwards text, backspace and commit to it, dropping
 * them when there is none. The receiver is a raw pointer that is not owned, so it must give up the
 * focus through releaseFocus before it is destroyed.
 */
#include <engine/event/TextInput.h>

namespace engine {

namespace {
TextInputReceiver* gFocused = nullptr;
std::function<void(bool)> gObserver;
}  // namespace

void TextInput::setFocus(TextInputReceiver* receiver) {
    // Only a change between some focus and none counts; moving from one field to another is not
    // reported.
    const bool changed = (gFocused != nullptr) != (receiver != nullptr);
    gFocused = receiver;
    if (changed && gObserver) gObserver(receiver != nullptr);
}

void TextInput::releaseFocus(TextInputReceiver* receiver) {
    if (gFocused == receiver) setFocus(nullptr);
}

TextInputReceiver* TextInput::focused() { return gFocused; }

void TextInput::dispatchText(const std::string& utf8) {
    if (gFocused && !utf8.empty()) gFocused->insertText(utf8);
}

void TextInput::dispatchBackspace() {
    if (gFocused) gFocused->deleteBackward();
}

void TextInput::dispatchCommit() {
    if (gFocused) gFocused->commitText();
}

void TextInput::setFocusObserver(std::function<void(bool)> observer) {
    gObserver = std::move(observer);
}

void TextInput::reset() {
    // Cleared directly, not through setFocus, so the observer is not called.
    gFocused = nullptr;
    gObserver = nullptr;
}

}  // namespace engine
