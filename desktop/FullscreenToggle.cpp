#include "FullscreenToggle.h"

#include <engine/platform/UserDefault.h>

#include <SDL.h>

#include <algorithm>

namespace desktop {

bool storedFullscreen() {
    return engine::UserDefault::getInstance().getBoolForKey(kFullscreenKey, false);
}

void storeFullscreen(bool on) {
    engine::UserDefault::getInstance().setBoolForKey(kFullscreenKey, on);
}

bool FullscreenKeys::take(const SDL_Event& event, bool& switchNow) {
    switchNow = false;
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
    const SDL_Keysym& key = event.key.keysym;
    const auto held = std::find(held_.begin(), held_.end(), key.scancode);

    if (event.type == SDL_KEYUP) {
        if (held == held_.end()) return false;
        held_.erase(held);
        return true;
    }
    // Held down: the repeats of a toggle press stay ours, the rest are the game's.
    if (event.key.repeat) return held != held_.end();

    const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    const bool toggle = key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) != 0);
    if (!toggle) {
        // A fresh press is the game's even if a release of ours went missing.
        if (held != held_.end()) held_.erase(held);
        return false;
    }
    if (held == held_.end()) held_.push_back(key.scancode);
    switchNow = true;
    return true;
}

}  // namespace desktop
