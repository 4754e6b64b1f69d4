// InputMap: keys and gamepad buttons acting on the game's on-screen controls.
// It never calls the game: every command becomes a touch that begins and ends
// on a control, exactly as a finger would (same sounds, same actions, same
// swallowing), through the TouchSink the input router gives it.
//
// Two modes, chosen at each press from what the screen shows:
//
//   play   the stage or the Alice game with no dialog open ("btnPause" shows).
//          Up / Down hold the stage's up and down zones ("spUp", "spDown"), or
//          drive the slider's knob at kSliderPercentPerSec while held; Pause
//          taps "btnPause"; Accept taps the header's "btnSkip" while it shows.
//   menu   every other screen, and any screen while a dialog is open. The
//          pressable, visible controls of the front-most layer (an overlay of
//          the host, else the last-drawn dialog at z >= kDialogZOrder, else the
//          scene) can take the focus; directions and Next / Previous move it,
//          Accept and PauseOrAccept press the focused one. A list view scrolls
//          to keep its focused item in view. A layer with no control at all
//          (the ranking board: "tap anywhere") is pressed at its centre.
//
// The focus highlight is hidden until a command is used and hidden again when
// the pointer moves; a command that arrives while it is hidden only shows it.
// Back is the engine's back key, so it behaves as Escape does.
#pragma once

#include <engine/base/RefPtr.h>
#include <engine/base/Types.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {
class DrawNode;
class Node;
}  // namespace engine

namespace desktop {

// Where the map's touches go: the input router, which numbers them with the
// pointer's and the fingers' touches. Points are in design units.
class TouchSink {
public:
    virtual ~TouchSink() = default;
    virtual void mapTouchBegan(int slot, const engine::Vec2& designPoint) = 0;
    virtual void mapTouchMoved(int slot, const engine::Vec2& designPoint) = 0;
    virtual void mapTouchEnded(int slot, const engine::Vec2& designPoint) = 0;
    // The engine's back key, pressed or released.
    virtual void mapBackKey(bool pressed) = 0;
};

// What a key or a pad button asks for; its meaning depends on the mode.
enum class Command {
    Up,  // arrows, W/S, D-pad, stick: play: climb / dive, menu: focus
    Down,
    Left,  // menu: focus
    Right,
    Next,  // Tab / Shift+Tab: menu: focus in reading order
    Previous,
    Accept,         // Return, pad A: play: skip the conversation, menu: press
    PauseOrAccept,  // Space, pad Start: play: pause, menu: press
    Pause,          // P: play: pause
    Back,           // pad B: the back key
};
inline constexpr std::size_t kCommandCount = 10;

// Who pressed: each keeps its own holds, so a key and a pad button on the same
// command end the hold only when both are up.
using InputSource = std::uint32_t;
inline constexpr InputSource kKeyboardSource = 0;
// Pads are kPadSourceBase + their instance id.
inline constexpr InputSource kPadSourceBase = 1;

enum class InputMode { Play, Menu };

class InputMap {
public:
    static constexpr int kDialogZOrder = 6000000;
    // Above every dialog and the host's overlays.
    static constexpr int kHighlightZOrder = 7500000;
    static constexpr const char* kHighlightName = "focusHighlight";
    // The slider's knob under a held key: full travel in one second.
    static constexpr float kSliderPercentPerSec = 100.0f;
    // Held directions repeat in menus after this delay, at this interval.
    static constexpr float kRepeatDelaySec = 0.4f;
    static constexpr float kRepeatIntervalSec = 0.12f;
    // The stick counts as a direction beyond this deflection (0..1), and stops
    // counting below the lower one, so it does not flicker at the edge.
    static constexpr float kStickOn = 0.5f;
    static constexpr float kStickOff = 0.35f;

    explicit InputMap(TouchSink& sink);
    ~InputMap();
    InputMap(const InputMap&) = delete;
    InputMap& operator=(const InputMap&) = delete;

    void press(Command command, InputSource source = kKeyboardSource);
    void release(Command command, InputSource source = kKeyboardSource);
    // A stick's position, each axis -1..1 after the dead zone, up and right
    // positive. The map uses the largest deflection of all sources.
    void setStick(InputSource source, float x, float y);
    // Forgets a source's holds (a pad was unplugged), ending their touches.
    void releaseSource(InputSource source);
    // Ends every hold and touch (the window lost focus).
    void releaseAll();
    // The pointer moved: the highlight goes until the next command.
    void pointerMoved();

    // Once per game frame, before the frame's other input: drives the slider,
    // repeats held directions, keeps the highlight on its control.
    void frame(float dtSec);

    // Lets go of every node it keeps (before the director goes).
    void detach();

    // Overlays of the host on the director's notification node that are modal
    // (they take every touch) and so become the front-most layer.
    void setModalOverlayNames(std::vector<std::string> names) { overlayNames_ = std::move(names); }

    // ---- what it sees, for tests and the host --------------------------------------
    InputMode mode() const;
    // The focused control (null when none); valid until the next frame.
    engine::Node* focused() const { return focused_.get(); }
    bool highlightShown() const { return highlightShown_; }
    // The front-most layer and its pressable controls, in reading order.
    engine::Node* frontLayer() const;
    std::vector<engine::Node*> focusables() const;

private:
    static InputMode modeFor(engine::Node* layer);
    static std::vector<engine::Node*> focusablesOf(engine::Node* layer);

    struct Hold {
        int slot = -1;  // the touch this hold began, -1 when none
        engine::Vec2 point;
    };

    void startCommand(Command command);
    void endCommand(Command command);
    bool held(Command command) const;
    void moveFocus(Command direction);
    // The focus made valid for the front-most layer (given, as the caller has it).
    void ensureFocus(engine::Node* layer);
    void setFocus(engine::Node* node);
    void scrollIntoView(engine::Node* node);
    void driveSlider(float dtSec);
    void updateHighlight(engine::Node* layer, InputMode current, float dtSec);
    void beginHold(Command command, const engine::Vec2& point);
    void endHold(Command command);
    void cancelAllHolds();
    int takeSlot();

    TouchSink& sink_;
    std::vector<std::string> overlayNames_;
    // Which sources hold each command.
    std::array<std::vector<InputSource>, kCommandCount> holders_{};
    std::array<Hold, kCommandCount> holds_{};
    struct Stick {
        engine::Vec2 value;
        bool up = false, down = false, left = false, right = false;
    };
    std::map<InputSource, Stick> sticks_;
    // Menu repeat of the held direction.
    float repeatSec_ = 0.0f;
    int nextSlot_ = 0;

    // The slider drag: a touch kept on the knob while a direction is held.
    int sliderSlot_ = -1;
    float sliderPercent_ = 0.0f;

    engine::RefPtr<engine::Node> focused_;
    engine::RefPtr<engine::Node> focusedLayer_;
    // The scene's focus, kept while a dialog is in front of it.
    engine::RefPtr<engine::Node> sceneFocus_;
    bool highlightShown_ = false;
    // Commands whose press only showed the highlight: their release does nothing.
    std::array<bool, kCommandCount> swallowed_{};
    engine::RefPtr<engine::DrawNode> highlight_;
    float pulseSec_ = 0.0f;
};

}  // namespace desktop
