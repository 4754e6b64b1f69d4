// The window system's signals become "enter background" and "enter foreground"
// once per change, and a batch of caught-up frames presents once.
#include "AppLifecycle.h"
#include "BatchFrameRenderer.h"

#include <engine/core/Director.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using desktop::AppLifecycle;
using desktop::LifecycleSignal;

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event appEvent(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

TEST(DesktopLifecycle, WindowAndAppEventsMapToBackgroundAndForeground) {
    struct Case {
        const char* what;
        SDL_Event event;
        LifecycleSignal expected;
    };
    const Case cases[] = {
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), LifecycleSignal::Background},
        {"hidden", windowEvent(SDL_WINDOWEVENT_HIDDEN), LifecycleSignal::Background},
        {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), LifecycleSignal::Background},
        {"restored", windowEvent(SDL_WINDOWEVENT_RESTORED), LifecycleSignal::Foreground},
        {"shown", windowEvent(SDL_WINDOWEVENT_SHOWN), LifecycleSignal::Foreground},
        {"focus gained", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), LifecycleSignal::Foreground},
        {"app to background", appEvent(SDL_APP_WILLENTERBACKGROUND), LifecycleSignal::Background},
        {"app to foreground", appEvent(SDL_APP_DIDENTERFOREGROUND), LifecycleSignal::Foreground},
        {"resized", windowEvent(SDL_WINDOWEVENT_RESIZED), LifecycleSignal::None},
        {"a key", appEvent(SDL_KEYDOWN), LifecycleSignal::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppLifecycle::signalFor(c.event), c.expected) << c.what;
    }
}

TEST(DesktopLifecycle, MinimiseAndRestoreCallEachHookOnceInOrder) {
    std::string calls;
    AppLifecycle lifecycle([&] { calls += "B"; }, [&] { calls += "F"; });
    // What a window system sends for: start-up, minimise, restore, click elsewhere, click back.
    const Uint8 sequence[] = {SDL_WINDOWEVENT_SHOWN,      SDL_WINDOWEVENT_FOCUS_GAINED,
                              SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED,
                              SDL_WINDOWEVENT_HIDDEN,     SDL_WINDOWEVENT_SHOWN,
                              SDL_WINDOWEVENT_RESTORED,   SDL_WINDOWEVENT_FOCUS_GAINED,
                              SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED};
    for (Uint8 what : sequence) lifecycle.signal(AppLifecycle::signalFor(windowEvent(what)));
    EXPECT_EQ(calls, "BFBF") << "expected one background and one foreground per change";
    EXPECT_FALSE(lifecycle.isInBackground());
}

// Draws every frame, like a window; counts what reaches it.
class CountingRenderer : public engine::FrameRenderer {
public:
    explicit CountingRenderer(bool everyFrame) : everyFrame_(everyFrame) {}
    void renderFrame(engine::Node*, engine::Node*) override { ++drawn; }
    bool drawsEveryFrame() const override { return everyFrame_; }
    int drawn = 0;

private:
    bool everyFrame_;
};

TEST(DesktopFrameBatch, OnlyTheLastFrameOfABatchReachesTheWindow) {
    CountingRenderer window(true);
    desktop::BatchFrameRenderer batch(&window);
    engine::Director* director = engine::Director::getInstance();
    director->setFrameRenderer(&batch);

    const int frames = 3;  // what the pacer hands out after a slow present
    for (int i = 0; i < frames; ++i) {
        batch.setLastOfBatch(i == frames - 1);
        director->mainLoop(1.0f / 60.0f);
    }
    EXPECT_EQ(window.drawn, 1) << "expected one present for the batch, got " << window.drawn;
    EXPECT_EQ(director->getTotalFrames(), 3u) << "every frame still ran";

    // Offscreen renderers draw only when asked (captures), and are never held back.
    CountingRenderer offscreen(false);
    desktop::BatchFrameRenderer offscreenBatch(&offscreen);
    director->setFrameRenderer(&offscreenBatch);
    offscreenBatch.setLastOfBatch(false);
    bool captured = false;
    director->runAfterDraw([&] { captured = true; });
    director->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(offscreen.drawn, 1);
    EXPECT_TRUE(captured);

    director->setFrameRenderer(nullptr);
    engine::Director::destroyInstance();
}

}  // namespace
