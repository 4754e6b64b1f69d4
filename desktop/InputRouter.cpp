/*
 * Turns SDL events, injected events and the input map's output into engine touches, keys and text.
 * Polled events wait in queue_; pumpFrame counts the frame, dispatches them, applies the injected
 * ones and then runs the map. dispatch and key translate SDL events into InputEvents, and apply
 * acts on each one after telling the observer, so device and injected input take one path. The
 * map's own touches and back key skip apply and so go unobserved. Mouse, fingers and map share
 * touches_, where an entry lasts from BEGAN to its end and owns one reference to its Touch.
 */
#include "InputRouter.h"

#include <engine/core/Director.h>
#include <engine/core/View.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/TextInput.h>
#include <engine/event/Touch.h>

#include <SDL.h>

namespace desktop {

using engine::Vec2;

InputRouter::InputRouter() {
    engine::TextInput::setFocusObserver([this](bool focused) {
        // An unfinished composition belongs to the field that lost focus, so composition() must
        // not show it any longer.
        if (!focused) composition_.clear();
        if (textInputSwitch_) textInputSwitch_(focused);
    });
}

InputRouter::~InputRouter() {
    // The observer captured this, so it has to be gone before the members it uses are.
    engine::TextInput::setFocusObserver(nullptr);
    // Touches still held give back their reference without a CANCELLED; code that wants listeners
    // told calls cancelAll first.
    for (auto& [source, touch] : touches_) touch->release();
    if (fallbackView_) fallbackView_->release();
}

void InputRouter::setTextInputSwitch(std::function<void(bool on)> textInputSwitch) {
    textInputSwitch_ = std::move(textInputSwitch);
    // Matches the switch to the focus now: SDL starts with text input on.
    if (textInputSwitch_) textInputSwitch_(engine::TextInput::focused() != nullptr);
}

// ---- queueing ------------------------------------------------------------------------

bool InputRouter::queue(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Press and release pass the same test, so letting go of the right button cannot end
            // the left button's touch, which is held under the single kMouseSource.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
                return false;
            }
            break;
        case SDL_MOUSEMOTION:
            // Kept without a button too: any movement hides the focus highlight.
            if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
            break;
        default:
            if (!Gamepads::isPadEvent(event)) return false;
            break;
    }
    // A plain copy is enough to wait a frame: the text of SDL_TEXTINPUT and SDL_TEXTEDITING lies
    // inside the event, not behind a pointer.
    queue_.push_back(event);
    return true;
}

void InputRouter::dispatchQueued() {
    // Handlers may be slow or re-enter; take the batch first.
    std::vector<SDL_Event> batch;
    // An event queued by a handler lands in the emptied queue_ and waits for the next dispatch,
    // and the loop below never walks a vector that is growing.
    batch.swap(queue_);
    for (const SDL_Event& event : batch) dispatch(event);
}

void InputRouter::pumpFrame() {
    // Counted before anything else, so the frame observer and every event applied below see the
    // same number; the first frame is 1.
    ++frame_;
    // Runs before injected_ is taken, so whatever this observer injects is still applied in this
    // very frame.
    if (frameObserver_) frameObserver_(frame_);
    dispatchQueued();
    // Injected input (the autopilot, a replay) comes after the devices', in its own order.
    std::vector<InputEvent> injected;
    // Input injected while the queued events were handled is in this batch; input injected from
    // the loop below waits for the next frame.
    injected.swap(injected_);
    for (const InputEvent& event : injected) apply(event);
    // Last, so the map has heard all of this frame's presses and releases. Its step is the
    // director's animation interval, not a time measured here.
    map_.frame(static_cast<float>(engine::Director::getInstance()->getAnimationInterval()));
}

void InputRouter::inject(InputEvent event) { injected_.push_back(std::move(event)); }

void InputRouter::shutdown() {
    // The pads' closing events go through apply, so they reach the map and the observer; that is
    // why the map is detached afterwards.
    pads_.closeAll([this](const InputEvent& e) { apply(e); });
    map_.detach();
}

// ---- SDL's events into the game's ----------------------------------------------------------

void InputRouter::dispatch(const SDL_Event& event) {
    auto touch = [this](InputKind kind, std::int64_t source, const Vec2& point) {
        apply(InputEvent::touch(kind, source, point));
    };
    auto window = [this](int x, int y) {
        return windowToDesign(view(), Vec2(static_cast<float>(x), static_cast<float>(y)),
                              pixelRatio_);
    };
    auto finger = [this](const SDL_TouchFingerEvent& f) {
        return normalizedToDesign(view(), Vec2(f.x, f.y));
    };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Sent ahead of the touch, so the map has heard of the pointer before any listener
            // handles BEGAN.
            apply(InputEvent::of(InputKind::PointerMoved));
            touch(InputKind::TouchBegan, kMouseSource, window(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            apply(InputEvent::of(InputKind::PointerMoved));
            // Movement with the left button up ends here: it is news for the map, but no touch.
            if (!(event.motion.state & SDL_BUTTON_LMASK)) break;
            touch(InputKind::TouchMoved, kMouseSource, window(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            touch(InputKind::TouchEnded, kMouseSource, window(event.button.x, event.button.y));
            break;
        case SDL_FINGERDOWN:
            apply(InputEvent::of(InputKind::PointerMoved));
            touch(InputKind::TouchBegan, event.tfinger.fingerId, finger(event.tfinger));
            break;
        case SDL_FINGERMOTION:
            touch(InputKind::TouchMoved, event.tfinger.fingerId, finger(event.tfinger));
            break;
        case SDL_FINGERUP:
            touch(InputKind::TouchEnded, event.tfinger.fingerId, finger(event.tfinger));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(event.key);
            break;
        case SDL_TEXTINPUT:
            // Committed text replaces what was being composed. Clearing first means a handler of
            // the text already finds composition() empty.
            composition_.clear();
            apply(InputEvent::textEvent(event.text.text));
            break;
        case SDL_TEXTEDITING:
            // Composition is display state and not an InputEvent, so the observer does not hear of
            // it.
            if (engine::TextInput::focused()) composition_ = event.edit.text;
            break;
        default:
            if (Gamepads::isPadEvent(event))
                pads_.handle(event, [this](const InputEvent& e) { apply(e); });
            break;
    }
}

void InputRouter::cancelAll() {
    // What came before the loss of focus still happens first.
    dispatchQueued();
    // Their releases will arrive in another window, if at all.
    pressedKeys_.clear();
    // No release is applied per key, since CancelAll below makes the map release everything. A
    // key-up that does arrive later finds no entry in either container and does nothing.
    mapKeys_.clear();
    apply(InputEvent::of(InputKind::CancelAll));
}

// ---- the game's input, applied --------------------------------------------------------------

void InputRouter::apply(const InputEvent& event) {
    // Told before the event takes effect, so anything a handler applies in turn is reported after
    // its cause. Events that turn out to do nothing, such as a move of a touch not held, are
    // reported too.
    if (observer_) observer_(frame_, event);
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    switch (event.kind) {
        case InputKind::TouchBegan:
            touchBegan(event.source, event.point);
            break;
        case InputKind::TouchMoved:
            touchMoved(event.source, event.point);
            break;
        case InputKind::TouchEnded:
            touchEnded(event.source, event.point, false);
            break;
        case InputKind::TouchCancelled:
            touchEnded(event.source, event.point, true);
            break;
        case InputKind::EngineKey:
            dispatcher->dispatchKey(event.key, event.pressed);
            break;
        case InputKind::Text:
            engine::TextInput::dispatchText(event.text);
            break;
        case InputKind::DeleteBackward:
            engine::TextInput::dispatchBackspace();
            break;
        case InputKind::Commit:
            engine::TextInput::dispatchCommit();
            break;
        case InputKind::Command:
            // Commands, sticks and SourceGone carry their InputSource in the event's 64-bit source
            // field, hence the casts; for touches the same field is the key into touches_.
            if (event.pressed) {
                map_.press(event.command, static_cast<InputSource>(event.source));
            } else {
                map_.release(event.command, static_cast<InputSource>(event.source));
            }
            break;
        case InputKind::Stick:
            // The two stick axes travel in point, which here is not a position.
            map_.setStick(static_cast<InputSource>(event.source), event.point.x, event.point.y);
            break;
        case InputKind::PointerMoved:
            map_.pointerMoved();
            break;
        case InputKind::SourceGone:
            map_.releaseSource(static_cast<InputSource>(event.source));
            break;
        case InputKind::CancelAll: {
            // Emptied before the first dispatch, so a listener that re-enters finds no touch held
            // and none is cancelled twice. The clear is needed because a moved-from map is not
            // guaranteed to be empty.
            auto held = std::move(touches_);
            touches_.clear();
            for (auto& [source, touch] : held) {
                dispatcher->dispatchTouch(engine::EventTouch::EventCode::CANCELLED, touch);
                touch->release();
            }
            // After the touches: should the map now end touches of its own, touchEnded finds no
            // entry and returns, so listeners hear CANCELLED and no ENDED after it.
            map_.releaseAll();
            break;
        }
    }
}

// Includes the input map's touches, not just the mouse and fingers.
std::size_t InputRouter::heldTouchCount() const { return touches_.size(); }

// ---- touches -------------------------------------------------------------------------

void InputRouter::touchBegan(std::int64_t source, const Vec2& designPoint) {
    // A touch whose end never came (the button went up outside any window) ends now.
    if (touches_.count(source)) touchEnded(source, touches_[source]->getLocation(), true);
    // Tested after the stale touch is ended, so that one goes even if the new press lands in the
    // bars. Returning without an entry makes the moves and the end of this press do nothing as
    // well.
    if (!isInsideDesignArea(view(), designPoint)) return;

    // The lowest free id, as a touch screen numbers its fingers.
    auto taken = [this](int candidate) {
        for (const auto& [s, t] : touches_) {
            if (t->getId() == candidate) return true;
        }
        return false;
    };
    // With ids 0 and 2 held, 0 is taken and 1 is free, so the new touch gets 1. The source itself
    // would not do: it is 64 bits wide and the mouse's is INT64_MIN.
    int id = 0;
    while (taken(id)) ++id;
    engine::Touch* touch = engine::Touch::create(id, designPoint);
    // This reference belongs to touches_. touchEnded, CancelAll or the destructor gives it back,
    // whichever takes the entry out.
    touch->retain();
    touches_[source] = touch;
    engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(
        engine::EventTouch::EventCode::BEGAN, touch);
}

void InputRouter::touchMoved(std::int64_t source, const Vec2& designPoint) {
    auto it = touches_.find(source);
    // Not held: the press began in the bars or was already cancelled. There is no area test here,
    // so a drag may leave the design area and carry on.
    if (it == touches_.end()) return;
    it->second->moveTo(designPoint);
    engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(
        engine::EventTouch::EventCode::MOVED, it->second);
}

void InputRouter::touchEnded(std::int64_t source, const Vec2& designPoint, bool cancelled) {
    auto it = touches_.find(source);
    if (it == touches_.end()) return;
    engine::Touch* touch = it->second;
    // Out of the map before listeners run, so a handler that calls cancelAll cannot end this touch
    // a second time. The reference is still ours until the release below.
    touches_.erase(it);
    // Listeners read the position from the touch, so it has to be at the end point before the
    // dispatch.
    touch->moveTo(designPoint);
    engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(
        cancelled ? engine::EventTouch::EventCode::CANCELLED : engine::EventTouch::EventCode::ENDED,
        touch);
    touch->release();
}

// ---- keys ----------------------------------------------------------------------------

void InputRouter::key(const SDL_KeyboardEvent& event) {
    // A key takes two independent paths, first to the input map and then to the engine. Return
    // with no field focused presses Command::Accept and then KeyCode::Enter; W gives only
    // Command::Up, Escape only KeyCode::Back.
    const HostKey hostKey = hostKeyFor(event.keysym.sym);

    if (event.type == SDL_KEYUP) {
        if (auto it = mapKeys_.find(hostKey); it != mapKeys_.end()) {
            // The command is the one remembered from the press, not worked out again: Tab pressed
            // with Shift is Previous, and must be released as Previous even if Shift went up
            // first. Focus is not asked either, so a key held while a field gains focus is still
            // released.
            const Command command = it->second;
            mapKeys_.erase(it);
            apply(InputEvent::commandEvent(command, kKeyboardSource, false));
        }
    } else if (!event.repeat && !engine::TextInput::focused() &&
               !(event.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) &&
               !mapKeys_.count(hostKey)) {
        // Typing and shortcuts are not steering; the map repeats held keys itself.
        if (const std::optional<Command> command =
                commandForKey(hostKey, (event.keysym.mod & KMOD_SHIFT) != 0)) {
            mapKeys_[hostKey] = *command;
            apply(InputEvent::commandEvent(*command, kKeyboardSource, true));
        }
    }

    // The release is routed as if no field had focus, because that is how a key enters
    // pressedKeys_. If a field gained focus in between, Backspace would otherwise route to
    // DeleteBackward with KeyCode::None instead of releasing Back.
    if (event.type == SDL_KEYUP) {
        // Only keys whose press reached the game: Backspace that deleted text
        // must not arrive as a lone back-key release.
        if (pressedKeys_.erase(hostKey))
            apply(InputEvent::engineKey(routeKey(hostKey, false).key, false));
        return;
    }

    const KeyAction action = routeKey(hostKey, engine::TextInput::focused() != nullptr);
    switch (action.route) {
        case KeyRoute::EngineKey:
            // Held keys repeat; the game hears one press per press.
            if (event.repeat || pressedKeys_.count(hostKey)) return;
            pressedKeys_.insert(hostKey);
            apply(InputEvent::engineKey(action.key, true));
            break;
        // Neither this route nor Commit enters pressedKeys_, so letting the key go sends nothing
        // to the game.
        case KeyRoute::DeleteBackward:
            apply(
                InputEvent::of(InputKind::DeleteBackward));  // repeats delete on, as in any editor
            break;
        case KeyRoute::Commit:
            if (!event.repeat) apply(InputEvent::of(InputKind::Commit));
            break;
        case KeyRoute::Ignore:
            break;
    }
}

// ---- rules -------------------------------------------------------------------------------

Vec2 InputRouter::windowToDesign(const engine::View& view, const Vec2& windowPoint,
                                 const Vec2& pixelRatio) {
    // With a ratio of 2, window point (100, 50) is frame pixel (200, 100).
    return view.frameToDesign(Vec2(windowPoint.x * pixelRatio.x, windowPoint.y * pixelRatio.y));
}

Vec2 InputRouter::normalizedToDesign(const engine::View& view, const Vec2& normalized) {
    const engine::Size frame = view.getFrameSize();
    // No pixel ratio here, as the frame size is already in the units frameToDesign takes: (0.5,
    // 0.25) in a 1280 by 720 frame is (640, 180).
    return view.frameToDesign(Vec2(normalized.x * frame.width, normalized.y * frame.height));
}

bool InputRouter::isInsideDesignArea(const engine::View& view, const Vec2& designPoint) {
    const engine::Size design = view.getDesignResolutionSize();
    // Design units start at 0, so in a 640 by 960 design a point at x = -10 lies in the left bar
    // and is outside.
    return engine::Rect(0, 0, design.width, design.height).containsPoint(designPoint);
}

KeyAction InputRouter::routeKey(HostKey key, bool textFieldFocused) {
    using engine::KeyCode;
    // The first switch holds the keys that mean something even while typing; Escape and Menu route
    // alike with or without a field.
    switch (key) {
        case HostKey::Escape:
            return {KeyRoute::EngineKey, KeyCode::Back};
        case HostKey::Backspace:
            if (textFieldFocused) return {KeyRoute::DeleteBackward, KeyCode::None};
            return {KeyRoute::EngineKey, KeyCode::Back};
        case HostKey::Return:
            if (textFieldFocused) return {KeyRoute::Commit, KeyCode::None};
            return {KeyRoute::EngineKey, KeyCode::Enter};
        case HostKey::Menu:
            return {KeyRoute::EngineKey, KeyCode::Menu};
        default:
            break;
    }
    // Typing must not steer the game: with a field focused, the rest is text.
    if (textFieldFocused) return {KeyRoute::Ignore, KeyCode::None};
    // W, S, P and Tab fall to Ignore on purpose of the split: commandForKey handles them, and the
    // engine has no key event for them here.
    switch (key) {
        case HostKey::Space:
            return {KeyRoute::EngineKey, KeyCode::Space};
        case HostKey::Left:
            return {KeyRoute::EngineKey, KeyCode::Left};
        case HostKey::Right:
            return {KeyRoute::EngineKey, KeyCode::Right};
        case HostKey::Up:
            return {KeyRoute::EngineKey, KeyCode::Up};
        case HostKey::Down:
            return {KeyRoute::EngineKey, KeyCode::Down};
        default:
            return {KeyRoute::Ignore, KeyCode::None};
    }
}

HostKey InputRouter::hostKeyFor(SDL_Keycode key) {
    // Keycodes follow the keyboard layout, so W, S and P are the letters wherever they sit. Codes
    // that share a HostKey count as one key: with Return held, pressing keypad Enter adds no
    // second press.
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return HostKey::Escape;
        case SDLK_BACKSPACE:
            return HostKey::Backspace;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return HostKey::Return;
        case SDLK_SPACE:
            return HostKey::Space;
        case SDLK_LEFT:
            return HostKey::Left;
        case SDLK_RIGHT:
            return HostKey::Right;
        case SDLK_UP:
            return HostKey::Up;
        case SDLK_DOWN:
            return HostKey::Down;
        case SDLK_MENU:
        case SDLK_APPLICATION:
            return HostKey::Menu;
        case SDLK_w:
            return HostKey::W;
        case SDLK_s:
            return HostKey::S;
        case SDLK_p:
            return HostKey::P;
        case SDLK_TAB:
            return HostKey::Tab;
        default:
            return HostKey::Other;
    }
}

std::optional<Command> InputRouter::commandForKey(HostKey key, bool shift) {
    switch (key) {
        case HostKey::Up:
        case HostKey::W:
            return Command::Up;
        case HostKey::Down:
        case HostKey::S:
            return Command::Down;
        case HostKey::Left:
            return Command::Left;
        case HostKey::Right:
            return Command::Right;
        case HostKey::Tab:
            // Shift matters for Tab alone; the other keys give the same command with or without
            // it.
            return shift ? Command::Previous : Command::Next;
        case HostKey::Return:
            return Command::Accept;
        case HostKey::Space:
            return Command::PauseOrAccept;
        case HostKey::P:
            return Command::Pause;
        default:
            // Escape and Backspace stay the engine's back key.
            return std::nullopt;
    }
}

// ---- the input map's touches ---------------------------------------------------------------

void InputRouter::mapTouchBegan(int slot, const Vec2& designPoint) {
    // Slot 0 becomes INT64_MIN + 1, right beside the mouse's INT64_MIN, so slots must not be
    // negative: -1 would be the mouse. Calling touchBegan directly keeps the map's output from the
    // observer, which a replay would otherwise apply twice.
    touchBegan(kMapSourceBase + slot, designPoint);
}

void InputRouter::mapTouchMoved(int slot, const Vec2& designPoint) {
    touchMoved(kMapSourceBase + slot, designPoint);
}

void InputRouter::mapTouchEnded(int slot, const Vec2& designPoint) {
    // The map's touches finish as ENDED on this path; they become CANCELLED through CancelAll or
    // when the slot begins again while still held.
    touchEnded(kMapSourceBase + slot, designPoint, false);
}

void InputRouter::mapBackKey(bool pressed) {
    // The map's output, not input: a replay re-runs the map, so this is not observed.
    engine::Director::getInstance()->getEventDispatcher()->dispatchKey(engine::KeyCode::Back,
                                                                       pressed);
}

const engine::View& InputRouter::view() const {
    // Asked anew on each call, so the director's view takes over from the fallback as soon as
    // there is one. Callers use the reference at once and do not keep it.
    if (engine::View* v = engine::Director::getInstance()->getOpenGLView()) return *v;
    if (!fallbackView_) {
        // Made at the first need and then kept, from a const method, which is why the member is
        // mutable. The destructor releases it.
        fallbackView_ = engine::View::create("fallback");
        fallbackView_->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::SHOW_ALL);
        fallbackView_->retain();
    }
    return *fallbackView_;
}

}  // namespace desktop
