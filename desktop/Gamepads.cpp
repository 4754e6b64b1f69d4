/*
 * Translates SDL game controller events into the game's input events: buttons become commands, the
 * left stick a pair of deflections, and a lost pad a SourceGone. handle() opens each pad when SDL
 * announces it and keeps it in pads_ under its joystick instance id; later events are matched by
 * that id, and those of unopened pads are dropped. The id added to kPadSourceBase tells the
 * receiver which pad an event came from. Pads still open at the end are closed by closeAll.
 */
#include "Gamepads.h"

#include <engine/base/Log.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>

namespace desktop {

// The empty callback closes the pads without sending events. After an earlier closeAll the map is
// empty and this does nothing.
Gamepads::~Gamepads() { closeAll({}); }

void Gamepads::loadMappings(const std::string& dataDir) {
    const std::filesystem::path file = std::filesystem::path(dataDir) / kMappingFile;
    std::error_code ec;
    // The mapping file is optional, so its absence is not logged. The error_code form keeps an
    // unreadable path from throwing.
    if (dataDir.empty() || !std::filesystem::is_regular_file(file, ec)) return;
    const int added = SDL_GameControllerAddMappingsFromFile(file.string().c_str());
    if (added < 0) {
        engine::log("Bellory: cannot read pad mappings from %s: %s", file.string().c_str(),
                    SDL_GetError());
    } else {
        engine::log("Bellory: %d pad mappings from %s", added, file.string().c_str());
    }
}

// Keep these cases in step with the ones handle() acts on.
bool Gamepads::isPadEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            return true;
        default:
            return false;
    }
}

// Buttons without a case give nullopt, and handle() then emits nothing for them.
std::optional<Command> Gamepads::commandFor(int sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A:
            return Command::Accept;
        case SDL_CONTROLLER_BUTTON_B:
            return Command::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return Command::PauseOrAccept;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Command::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Command::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Command::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Command::Right;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return Command::Previous;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return Command::Next;
        default:
            return std::nullopt;
    }
}

void Gamepads::applyDeadZone(int rawX, int rawY, float& x, float& y) {
    // The raw range is -32768 to 32767, so full left would come out just beyond -1 without the
    // clamp. SDL's y axis grows downwards; the minus sign below makes up positive.
    const float fx = std::max(-1.0f, static_cast<float>(rawX) / 32767.0f);
    const float fy = -std::max(-1.0f, static_cast<float>(rawY) / 32767.0f);
    const float length = std::sqrt(fx * fx + fy * fy);
    // The zone is a circle around the centre, measured on both axes together. A centred stick has
    // length 0 and leaves here, before the divisions by length.
    if (length <= kDeadZone) {
        x = y = 0;
        return;
    }
    // Rescaled so the deflection grows from 0 at the dead zone's edge to 1.
    const float scaled = std::min(1.0f, (length - kDeadZone) / (1.0f - kDeadZone));
    // Dividing by length keeps only the direction. Both raw values at 32767 give a length of about
    // 1.41; scaled is capped at 1, so the result is about 0.71 and -0.71.
    x = fx / length * scaled;
    y = fy / length * scaled;
}

void Gamepads::handle(const SDL_Event& event, const Emit& emit) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is the device index here; the instance id names it from now on.
            SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
            if (!controller) {
                engine::log("Bellory: a gamepad was plugged in but cannot be opened: %s",
                            SDL_GetError());
                return;
            }
            const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            if (pads_.count(id)) {
                // SDL counts the opens of a controller, so this gives back only the extra one and
                // the stored pointer stays valid.
                SDL_GameControllerClose(controller);  // already open: SDL sends both kinds of add
                return;
            }
            pads_[id] = Pad{controller};
            const char* name = SDL_GameControllerName(controller);
            engine::log("Bellory: gamepad %d connected (%s)", id, name ? name : "unnamed");
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            // On removal `which` is already the instance id, unlike on adding.
            const int id = event.cdevice.which;
            auto it = pads_.find(id);
            if (it == pads_.end()) return;
            SDL_GameControllerClose(it->second.controller);
            pads_.erase(it);
            // A button held while the pad vanishes gets no release event of its own; this event is
            // the sign that the source has ended.
            emit(InputEvent::of(InputKind::SourceGone,
                                kPadSourceBase + static_cast<InputSource>(id)));
            engine::log("Bellory: gamepad %d disconnected", id);
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (!pads_.count(event.cbutton.which)) return;
            const std::optional<Command> command = commandFor(event.cbutton.button);
            if (!command) return;
            const InputSource source =
                kPadSourceBase + static_cast<InputSource>(event.cbutton.which);
            emit(
                InputEvent::commandEvent(*command, source, event.type == SDL_CONTROLLERBUTTONDOWN));
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = pads_.find(event.caxis.which);
            if (it == pads_.end()) return;
            Pad& pad = it->second;
            // A motion event carries one axis, so the last raw value of each is kept and the dead
            // zone is applied to the pair.
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                pad.rawX = event.caxis.value;
            } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                pad.rawY = event.caxis.value;
            } else {
                // The right stick and the triggers are not used.
                return;
            }
            float x = 0, y = 0;
            applyDeadZone(pad.rawX, pad.rawY, x, y);
            // Sent inside the dead zone too, as 0 and 0, so the receiver learns that the stick was
            // let go.
            emit(InputEvent::stick(kPadSourceBase + static_cast<InputSource>(it->first), x, y));
            return;
        }
        default:
            return;
    }
}

void Gamepads::closeAll(const Emit& emit) {
    for (auto& [id, pad] : pads_) {
        // Calling an empty callback would throw, and the destructor passes one. The callback must
        // not change pads_ while this loop walks it.
        if (emit)
            emit(InputEvent::of(InputKind::SourceGone,
                                kPadSourceBase + static_cast<InputSource>(id)));
        SDL_GameControllerClose(pad.controller);
    }
    pads_.clear();
}

}  // namespace desktop
