/*
 * Turns SDL events into calls of two hooks. signalFor sorts an event into Background, Foreground
 * or None without touching any state; signal compares that with inBackground_ and calls a hook
 * only when the side changes.
 */
#include "AppLifecycle.h"

#include <SDL.h>

namespace desktop {

AppLifecycle::AppLifecycle(std::function<void()> enterBackground,
                           std::function<void()> enterForeground)
    : enterBackground_(std::move(enterBackground)), enterForeground_(std::move(enterForeground)) {}

bool AppLifecycle::signal(LifecycleSignal signal) {
    if (signal == LifecycleSignal::None) return false;
    const bool toBackground = signal == LifecycleSignal::Background;
    // The object starts in the foreground, so a Foreground signal at launch ends here.
    if (toBackground == inBackground_) return false;
    // Set before the hook runs, so a hook that calls isInBackground() sees the new state.
    inBackground_ = toBackground;
    const auto& hook = toBackground ? enterBackground_ : enterForeground_;
    // An empty hook is skipped, but the change still counts and true is returned.
    if (hook) hook();
    return true;
}

LifecycleSignal AppLifecycle::signalFor(const SDL_Event& event) {
    switch (event.type) {
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            return LifecycleSignal::Background;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            return LifecycleSignal::Foreground;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    return LifecycleSignal::Background;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    return LifecycleSignal::Foreground;
                default:
                    return LifecycleSignal::None;
            }
        default:
            return LifecycleSignal::None;
    }
}

}  // namespace desktop
