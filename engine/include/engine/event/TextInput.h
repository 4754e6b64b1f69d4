// TextInput: routes typed text to the one focused receiver (a text field).
// The desktop host feeds it from SDL text input; the harness from typeText().
#pragma once

#include <functional>
#include <string>

namespace engine {

class TextInputReceiver {
public:
    virtual ~TextInputReceiver() = default;
    // UTF-8 text as typed or committed by the input method.
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    // Enter or the input method's done key.
    virtual void commitText() {}
};

class TextInput {
public:
    static void setFocus(TextInputReceiver* receiver);
    // Clears the focus only if receiver holds it.
    static void releaseFocus(TextInputReceiver* receiver);
    static TextInputReceiver* focused();

    static void dispatchText(const std::string& utf8);
    static void dispatchBackspace();
    static void dispatchCommit();

    // The host starts and stops its text input (and IME) when focus comes and goes.
    static void setFocusObserver(std::function<void(bool focused)> observer);

    // No focus and no observer, without telling the old observer (its host may be gone).
    static void reset();
};

}  // namespace engine
