// InputRouter: the desktop's input, turned into the engine's. SDL events are
// queued as they are polled and dispatched at step 1 of the next game frame
// (the director's input pump), so input keeps its place in the frame order.
//
// - The left mouse button and each touch-screen finger are one engine Touch
//   each, from BEGAN to ENDED, in design units. A touch that begins in the
//   letterbox bars is ignored; moves and ends of a held touch always go through.
//   Mouse events SDL synthesises from fingers are dropped (the finger is the touch).
// - Escape and Backspace are the back key. While a text field has focus,
//   Backspace deletes a character, Return commits, typed text (SDL_TEXTINPUT)
//   goes to the field, and the other keys stay out of the game.
// - Text input (and the input method) is switched on only while a field has
//   focus, through the switch the host installs.
#pragma once

#include <engine/base/Types.h>
#include <engine/event/Event.h>

#include <SDL_events.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Touch;
class View;
}  // namespace engine

namespace desktop {

// The keys the game hears (SDL keycodes map onto these); the rest are Other and ignored.
enum class HostKey { Escape, Backspace, Return, Space, Left, Right, Up, Down, Menu, Other };

enum class KeyRoute {
    Ignore,          // not for the game
    EngineKey,       // EventKeyboard with KeyAction::key, pressed and released
    DeleteBackward,  // TextInput::dispatchBackspace
    Commit,          // TextInput::dispatchCommit
};

struct KeyAction {
    KeyRoute route = KeyRoute::Ignore;
    engine::KeyCode key = engine::KeyCode::None;
    bool operator==(const KeyAction&) const = default;
};

class InputRouter {
public:
    InputRouter();
    ~InputRouter();
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // Drawable pixels per window coordinate (2 on a high-DPI screen).
    void setPixelRatio(const engine::Vec2& ratio) { pixelRatio_ = ratio; }
    // Called with true when a text field gains focus, false when none has it.
    void setTextInputSwitch(std::function<void(bool on)> textInputSwitch);

    // Keeps input events for the next frame; false for events that are not input.
    bool queue(const SDL_Event& event);
    // Dispatches what was queued, in order (install as the director's input pump).
    void dispatchQueued();
    std::size_t queuedCount() const { return queue_.size(); }

    // Ends every held touch as CANCELLED and forgets held keys (the app lost focus).
    void cancelAll();
    std::size_t heldTouchCount() const;

    // The input method's text being composed (not yet committed), for display.
    const std::string& composition() const { return composition_; }

    // ---- the rules, as pure functions -------------------------------------------
    // A point in window coordinates (top-left origin) to design units: window
    // coordinates times the pixel ratio give frame pixels, which the view maps.
    static engine::Vec2 windowToDesign(const engine::View& view, const engine::Vec2& windowPoint,
                                       const engine::Vec2& pixelRatio);
    // A finger position (0..1 across the window) to design units.
    static engine::Vec2 normalizedToDesign(const engine::View& view,
                                           const engine::Vec2& normalized);
    static bool isInsideDesignArea(const engine::View& view, const engine::Vec2& designPoint);
    static KeyAction routeKey(HostKey key, bool textFieldFocused);
    static HostKey hostKeyFor(SDL_Keycode key);

private:
    void dispatch(const SDL_Event& event);
    void touchBegan(std::int64_t id, const engine::Vec2& designPoint);
    void touchMoved(std::int64_t id, const engine::Vec2& designPoint);
    void touchEnded(std::int64_t id, const engine::Vec2& designPoint, bool cancelled);
    void key(const SDL_KeyboardEvent& event);
    const engine::View& view() const;

    // Held touches by source: the mouse is kMouseSource, fingers their SDL id.
    static constexpr std::int64_t kMouseSource = INT64_MIN;
    std::map<std::int64_t, engine::Touch*> touches_;  // retained
    int nextTouchId_ = 0;

    // Keys whose press went to the game, so their release does too (and no other).
    std::set<HostKey> pressedKeys_;

    std::vector<SDL_Event> queue_;
    engine::Vec2 pixelRatio_{1.0f, 1.0f};
    std::function<void(bool)> textInputSwitch_;
    std::string composition_;
    mutable engine::View* fallbackView_ = nullptr;  // retained; used until the director has one
};

}  // namespace desktop
