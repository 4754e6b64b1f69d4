// Gamepads: SDL's game controllers, turned into the input map's commands.
// Pads come and go at any moment (SDL's device events); any number may be in
// use at once, each a source of its own. Mappings are SDL's database, the
// SDL_GAMECONTROLLERCONFIG variable (SDL reads it) and, when present, a
// gamecontrollerdb.txt in the data folder, for pads SDL does not know.
//
//   D-pad, left stick   Up / Down / Left / Right (the stick with a dead zone)
//   A                   Accept: press the focused control, skip the conversation
//   B                   Back
//   Start               PauseOrAccept: pause, or press in menus
//   LB / RB             Previous / Next
#pragma once

#include "InputEvent.h"

#include <SDL_events.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

struct _SDL_GameController;

namespace desktop {

class Gamepads {
public:
    // Of full deflection: the stick counts as centred inside this radius.
    static constexpr float kDeadZone = 0.25f;
    static constexpr const char* kMappingFile = "gamecontrollerdb.txt";

    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Adds the mappings of <dataDir>/gamecontrollerdb.txt when it exists.
    void loadMappings(const std::string& dataDir);

    // True for the controller events it handles (device, button, axis).
    static bool isPadEvent(const SDL_Event& event);
    // Where the commands go.
    using Emit = std::function<void(const InputEvent&)>;
    // Opens and closes pads, and turns buttons and sticks into commands.
    void handle(const SDL_Event& event, const Emit& emit);
    // Closes every pad (before SDL_Quit), ending their holds.
    void closeAll(const Emit& emit);
    std::size_t openCount() const { return pads_.size(); }

    static std::optional<Command> commandFor(int sdlButton);
    // One axis pair (SDL's -32768..32767, y down) to -1..1 with y up, radial dead zone.
    static void applyDeadZone(int rawX, int rawY, float& x, float& y);

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int rawX = 0;
        int rawY = 0;
    };
    std::map<int, Pad> pads_;  // by joystick instance id
};

}  // namespace desktop
