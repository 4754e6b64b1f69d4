// AppLifecycle: turns the window system's many overlapping signals (minimised,
// hidden, focus lost, restored, focus gained, ...) into the application's two
// hooks, each called once per change: minimising a window also takes its focus,
// and the game must not hear "enter background" twice.
#pragma once

#include <functional>

union SDL_Event;

namespace desktop {

enum class LifecycleSignal { None, Background, Foreground };

class AppLifecycle {
public:
    AppLifecycle(std::function<void()> enterBackground, std::function<void()> enterForeground);

    // Forwards only a change of state; returns true when a hook was called.
    bool signal(LifecycleSignal signal);
    bool isInBackground() const { return inBackground_; }

    // Minimised, hidden or focus lost: Background; restored, shown or focus
    // gained: Foreground (also the app events of touch-screen systems).
    static LifecycleSignal signalFor(const SDL_Event& event);

private:
    std::function<void()> enterBackground_;
    std::function<void()> enterForeground_;
    bool inBackground_ = false;
};

}  // namespace desktop
