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
// - Keys and gamepads also drive the input map (InputMap.h): arrows and W/S,
//   Tab, Return, Space and P become its commands, pads through Gamepads. Its
//   touches are numbered with the pointer's and the fingers'. Any pointer or
//   finger movement hides its focus highlight.
#pragma once

#include "Gamepads.h"
#include "InputEvent.h"
#include "InputMap.h"

#include <engine/base/Types.h>
#include <engine/event/Event.h>

#include <SDL_events.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Touch;
class View;
}  // namespace engine

namespace desktop {

// The keys the game hears (SDL keycodes map onto these); the rest are Other and ignored.
enum class HostKey {
    Escape,
    Backspace,
    Return,
    Space,
    Left,
    Right,
    Up,
    Down,
    Menu,
    W,
    S,
    P,
    Tab,
    Other
};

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

class InputRouter final : public TouchSink {
public:
    InputRouter();
    ~InputRouter() override;
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // Drawable pixels per window coordinate (2 on a high-DPI screen).
    void setPixelRatio(const engine::Vec2& ratio) { pixelRatio_ = ratio; }
    // Called with true when a text field gains focus, false when none has it.
    void setTextInputSwitch(std::function<void(bool on)> textInputSwitch);

    // Keeps input events for the next frame; false for events that are not input.
    bool queue(const SDL_Event& event);
    // Dispatches what was queued, in order.
    void dispatchQueued();
    // A frame's input: what was queued, then what was injected, then the input
    // map's frame (install as the director's input pump). Counts the frames.
    void pumpFrame();
    // Input in the game's terms, applied at the start of the next frame after the
    // devices' (the autopilot, a replay).
    void inject(InputEvent event);
    // Applies one event now.
    void apply(const InputEvent& event);
    // Told of every event applied, with its frame (a recorder).
    using Observer = std::function<void(std::uint64_t frame, const InputEvent& event)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }
    // Told at the start of each frame, before its input (checkpoints, a replay's feed).
    void setFrameObserver(std::function<void(std::uint64_t frame)> observer) {
        frameObserver_ = std::move(observer);
    }
    // Frames pumped so far: the frame now running, counted from 1.
    std::uint64_t frame() const { return frame_; }
    std::size_t queuedCount() const { return queue_.size(); }

    // Ends every held touch as CANCELLED and forgets held keys (the app lost focus).
    void cancelAll();
    std::size_t heldTouchCount() const;

    InputMap& map() { return map_; }
    Gamepads& gamepads() { return pads_; }
    // Lets go of the scene's nodes and the pads (before the director and SDL go).
    void shutdown();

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
    // The input map's command for a key; none for keys the map does not use.
    static std::optional<Command> commandForKey(HostKey key, bool shift);

    // ---- TouchSink: the input map's touches and back key ---------------------------------
    void mapTouchBegan(int slot, const engine::Vec2& designPoint) override;
    void mapTouchMoved(int slot, const engine::Vec2& designPoint) override;
    void mapTouchEnded(int slot, const engine::Vec2& designPoint) override;
    void mapBackKey(bool pressed) override;

private:
    void dispatch(const SDL_Event& event);
    void touchBegan(std::int64_t id, const engine::Vec2& designPoint);
    void touchMoved(std::int64_t id, const engine::Vec2& designPoint);
    void touchEnded(std::int64_t id, const engine::Vec2& designPoint, bool cancelled);
    void key(const SDL_KeyboardEvent& event);
    const engine::View& view() const;

    // Held touches by source: the mouse is kMouseSource, the input map's
    // kMapSourceBase + its slot, fingers their SDL id.
    static constexpr std::int64_t kMouseSource = INT64_MIN;
    static constexpr std::int64_t kMapSourceBase = INT64_MIN + 1;
    std::map<std::int64_t, engine::Touch*> touches_;  // retained

    // Keys whose press went to the game, so their release does too (and no other).
    std::set<HostKey> pressedKeys_;
    // Keys whose press went to the input map, with the command they pressed.
    std::map<HostKey, Command> mapKeys_;
    InputMap map_{*this};
    Gamepads pads_;

    std::vector<SDL_Event> queue_;
    std::vector<InputEvent> injected_;
    std::uint64_t frame_ = 0;
    Observer observer_;
    std::function<void(std::uint64_t)> frameObserver_;
    engine::Vec2 pixelRatio_{1.0f, 1.0f};
    std::function<void(bool)> textInputSwitch_;
    std::string composition_;
    mutable engine::View* fallbackView_ = nullptr;  // retained; used until the director has one
};

}  // namespace desktop
