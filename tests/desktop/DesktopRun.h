// DesktopRun: the game in the harness with the desktop's own input door in
// front of it. Keys and pad events are SDL events handed to the same
// InputRouter the window uses (and so to its input map and gamepads), and are
// dispatched at the start of the next frame, as in the window loop.
#pragma once

#include "GameSettings.h"
#include "HostActivity.h"
#include "InputRouter.h"
#include "app/AppDelegate.h"

#include <engine/core/Director.h>
#include <engine/testing/Harness.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace desktop_test {

class DesktopRun {
public:
    explicit DesktopRun(engine::testing::HarnessOptions options = {}) : h(std::move(options)) {
        // The desktop's own host methods (ranking board, sharing), with pages recorded, not opened.
        desktop::HostActivity::Settings settings;
        settings.classPath = BELLORY_HOST_ACTIVITY_CLASS;
        settings.opener = [this](const std::vector<std::string>& argv) {
            opened.push_back(argv.back());
            desktop::HostActivity::Spawn spawn;
            spawn.started = true;
            return spawn;
        };
        host = std::make_unique<desktop::HostActivity>(std::move(settings));
        host->registerMethods();
        engine::Director::getInstance()->setInputPump([this] {
            if (pollSdl) pumpSdl();
            router.pumpFrame();
        });
    }
    ~DesktopRun() {
        engine::Director::getInstance()->setInputPump(nullptr);
        router.shutdown();
        host.reset();
    }

    bool launch() { return h.launch(app); }

    // ---- keys ---------------------------------------------------------------------------
    void keyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE) { queueKey(SDL_KEYDOWN, key, mod); }
    void keyUp(SDL_Keycode key, Uint16 mod = KMOD_NONE) { queueKey(SDL_KEYUP, key, mod); }
    // Down for one frame, up the next.
    void press(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        keyDown(key, mod);
        h.step(1);
        keyUp(key, mod);
        h.step(1);
    }
    void moveMouse(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        router.queue(e);
    }

    // ---- screens ------------------------------------------------------------------------
    template <typename T>
    T* screen() {
        return h.screen<T>();
    }
    // Steps until the screen is T, at most maxSec of game time.
    template <typename T>
    bool waitFor(float maxSec) {
        return h.waitForScreen<T>(maxSec);
    }
    // The focused control's name ("" when none).
    std::string focusName() {
        engine::Node* node = router.map().focused();
        return node ? node->getName() : "";
    }

    // Real SDL events (pads) are polled into the router before each frame.
    bool pollSdl = false;

    engine::testing::Harness h;
    AppDelegate app;
    desktop::InputRouter router;
    std::unique_ptr<desktop::HostActivity> host;
    // Pages the game asked the system to open.
    std::vector<std::string> opened;

private:
    void queueKey(Uint32 type, SDL_Keycode key, Uint16 mod) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        router.queue(e);
    }
    void pumpSdl() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) router.queue(e);
    }
};

}  // namespace desktop_test
