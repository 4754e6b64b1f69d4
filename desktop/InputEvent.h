// InputEvent: one piece of input as the game receives it, after the host has
// turned SDL's events into the game's terms (design units, the back key,
// text, the input map's commands). It is the one door input comes through:
// the window, the tests, the autopilot and replays all hand the input router
// these, and a recording is a list of them with their frame numbers.
#pragma once

#include "InputMap.h"

#include <engine/base/Types.h>
#include <engine/event/Event.h>

#include <cstdint>
#include <string>

namespace desktop {

enum class InputKind {
    TouchBegan,      // source, point (design units)
    TouchMoved,      // source, point
    TouchEnded,      // source, point
    TouchCancelled,  // source, point
    EngineKey,       // key, pressed
    Text,            // text, to the focused text field
    DeleteBackward,  // in the focused text field
    Commit,          // finishes the focused text field
    Command,         // command, source, pressed: the input map
    Stick,           // source, point = the stick (-1..1, up and right positive)
    PointerMoved,    // the pointer moved: the focus highlight hides
    SourceGone,      // source: a pad was unplugged; its holds end
    CancelAll,       // the window lost focus: held touches and holds end
};

struct InputEvent {
    InputKind kind = InputKind::PointerMoved;
    std::int64_t source = 0;
    engine::Vec2 point;
    engine::KeyCode key = engine::KeyCode::None;
    Command command = Command::Up;
    bool pressed = false;
    std::string text;

    bool operator==(const InputEvent&) const = default;

    static InputEvent touch(InputKind kind, std::int64_t source, const engine::Vec2& point) {
        InputEvent e;
        e.kind = kind;
        e.source = source;
        e.point = point;
        return e;
    }
    static InputEvent engineKey(engine::KeyCode key, bool pressed) {
        InputEvent e;
        e.kind = InputKind::EngineKey;
        e.key = key;
        e.pressed = pressed;
        return e;
    }
    static InputEvent commandEvent(Command command, InputSource source, bool pressed) {
        InputEvent e;
        e.kind = InputKind::Command;
        e.command = command;
        e.source = source;
        e.pressed = pressed;
        return e;
    }
    static InputEvent stick(InputSource source, float x, float y) {
        InputEvent e;
        e.kind = InputKind::Stick;
        e.source = source;
        e.point = engine::Vec2(x, y);
        return e;
    }
    static InputEvent of(InputKind kind, std::int64_t source = 0) {
        InputEvent e;
        e.kind = kind;
        e.source = source;
        return e;
    }
    static InputEvent textEvent(std::string text) {
        InputEvent e;
        e.kind = InputKind::Text;
        e.text = std::move(text);
        return e;
    }
};

}  // namespace desktop
