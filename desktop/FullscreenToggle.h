// FullscreenToggle: F11 and Alt+Enter switch desktop fullscreen. These keys are
// the host's own: their press and the matching release are kept from the game,
// so Alt+Enter is never heard as Return (a dialog would take it as "press the
// focused button"). The player's last choice is kept in the game's settings
// store under a key of the host's, and the next launch opens the same way
// unless --fullscreen or --window says otherwise (launchesFullscreen).
#pragma once

#include <SDL_scancode.h>

#include <vector>

union SDL_Event;

namespace desktop {

// The settings-store key of the last choice (a bool; absent: windowed).
inline constexpr const char* kFullscreenKey = "desktopFullscreen";

// The last choice, from engine::UserDefault (the writable path must be set).
bool storedFullscreen();
// Called by the toggle with the state it switched to.
void storeFullscreen(bool on);

// Sorts key events into the toggle's and the game's.
class FullscreenKeys {
public:
    // True when the event is the toggle's and must not reach the game. switchNow
    // is set on the press that should switch (not on its repeats or its release).
    bool take(const SDL_Event& event, bool& switchNow);

private:
    // Pressed as the toggle, release not seen yet. One whose release never came
    // (focus lost) is dropped at its next plain press.
    std::vector<SDL_Scancode> held_;
};

}  // namespace desktop
