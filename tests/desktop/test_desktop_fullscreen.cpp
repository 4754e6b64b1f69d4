// Fullscreen on the desktop: F11 and Alt+Enter are the host's keys (their press
// and release never reach the game), the choice is kept in the settings store,
// and a launch opens the way the flags say, else the way the player left it.
#include "DesktopHost.h"
#include "DesktopOptions.h"
#include "FullscreenToggle.h"
#include "ScreenRegistry.h"

#include <engine/base/Sanitizer.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/core/View.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/platform/UserDefault.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if ENGINE_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;
using desktop::FullscreenKeys;

// SDL's own key map is empty until its video starts: the keys these tests use.
SDL_Scancode scancodeOf(SDL_Keycode sym) {
    // A test that uses another key needs a case here, or its events carry SDL_SCANCODE_UNKNOWN.
    switch (sym) {
        case SDLK_F11:
            return SDL_SCANCODE_F11;
        case SDLK_RETURN:
            return SDL_SCANCODE_RETURN;
        case SDLK_KP_ENTER:
            return SDL_SCANCODE_KP_ENTER;
        case SDLK_LALT:
            return SDL_SCANCODE_LALT;
        case SDLK_SPACE:
            return SDL_SCANCODE_SPACE;
        default:
            return SDL_SCANCODE_UNKNOWN;
    }
}

// Builds a key event by hand, with no window or keyboard involved. The pressed state follows from
// the event type, and fields not set here stay zero.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancodeOf(sym);
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { return keyEvent(SDL_KEYDOWN, sym, mod); }
// SDL reports a held key as further KEYDOWN events with the repeat flag set. Only that flag tells
// them from a fresh press, so a toggle that ignored it would flip on every repeat.
SDL_Event repeat(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    return keyEvent(SDL_KEYDOWN, sym, mod, true);
}
SDL_Event up(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { return keyEvent(SDL_KEYUP, sym, mod); }

// ---- The keys -----------------------------------------------------------------------------

TEST(DesktopFullscreenKeys, TheTogglesPressAndReleaseAreTakenAndEverythingElsePasses) {
    // One event with the two answers expected from take(): whether the host keeps the event from
    // the game, and whether this event switches the mode. A kept event need not switch, as repeats
    // and releases show.
    struct Step {
        SDL_Event event;
        bool taken;
        bool switches;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Each case is a sequence because the answer for a repeat or a release depends on the press
    // before it. Return's release is taken after Alt+Return but passes after a plain Return, even
    // though the event itself is the same. Likewise, Alt arriving while a plain Return repeats
    // does not turn that Return into the toggle.
    const Case cases[] = {
        {"F11, held, released",
         {{down(SDLK_F11), true, true},
          {repeat(SDLK_F11), true, false},
          {up(SDLK_F11), true, false}}},
        {"Alt+Enter, Alt let go first: the lone Return release is still ours",
         {{down(SDLK_LALT, KMOD_LALT), false, false},
          {down(SDLK_RETURN, KMOD_LALT), true, true},
          {up(SDLK_LALT), false, false},
          {repeat(SDLK_RETURN), true, false},
          {up(SDLK_RETURN), true, false}}},
        {"right Alt with the keypad's Enter",
         {{down(SDLK_KP_ENTER, KMOD_RALT), true, true},
          {up(SDLK_KP_ENTER, KMOD_RALT), true, false}}},
        {"F11 with Shift still toggles", {{down(SDLK_F11, KMOD_LSHIFT), true, true}}},
        {"Return alone, and its repeats, are the game's",
         {{down(SDLK_RETURN), false, false},
          {repeat(SDLK_RETURN), false, false},
          {up(SDLK_RETURN), false, false}}},
        {"Ctrl+Return and Alt+Space are not the toggle",
         {{down(SDLK_RETURN, KMOD_LCTRL), false, false},
          {down(SDLK_SPACE, KMOD_LALT), false, false}}},
        {"Alt pressed while Return repeats: still the game's Return",
         {{down(SDLK_RETURN), false, false},
          {repeat(SDLK_RETURN, KMOD_LALT), false, false},
          {up(SDLK_RETURN), false, false}}},
        {"a release whose press went missing: the next plain press is the game's",
         {{down(SDLK_RETURN, KMOD_LALT), true, true},
          {down(SDLK_RETURN), false, false},
          {up(SDLK_RETURN), false, false}}},
        {"not a key event", {{SDL_Event{SDL_MOUSEBUTTONDOWN}, false, false}}},
    };
    for (const Case& c : cases) {
        // A new tracker for each case: some sequences end without a release, such as Shift+F11,
        // and a press remembered from one would change the answers in the next.
        FullscreenKeys keys;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // Starting from the opposite of the expected value catches a take() that leaves its
            // output alone, also for events it lets pass.
            bool switches = !step.switches;  // must be overwritten
            EXPECT_EQ(keys.take(step.event, switches), step.taken) << c.what << ", step " << i;
            EXPECT_EQ(switches, step.switches) << c.what << ", step " << i;
        }
    }
}

// ---- The launch rule ----------------------------------------------------------------------

TEST(DesktopFullscreenLaunch, FlagsDecideThisLaunchElseTheStoredChoice) {
    // The flags of one launch, the choice found in the store, and whether the launch should be
    // fullscreen.
    struct Case {
        std::vector<std::string> args;
        bool stored;
        bool fullscreen;
    };
    // The order of precedence: --fullscreen wins whatever is stored and wherever it stands among
    // the flags; --window alone gives a window even when fullscreen is stored; with neither, the
    // stored value decides. So a stored true gives false with only --window 480x720, and true once
    // --fullscreen is added.
    const Case cases[] = {
        {{}, false, false},
        {{}, true, true},
        {{"--fullscreen"}, false, true},
        {{"--fullscreen"}, true, true},
        {{"--window", "480x720"}, false, false},
        {{"--window", "480x720"}, true, false},
        // Both: fullscreen now, and 480 x 720 is the window it leaves to.
        {{"--window", "480x720", "--fullscreen"}, false, true},
        {{"--fullscreen", "--window=480x720"}, true, true},
        // Flags that say nothing about the window leave it to the stored choice.
        {{"--disable-sound", "--frames", "5"}, true, true},
    };
    for (const Case& c : cases) {
        const desktop::ParsedCommandLine parsed = desktop::parseCommandLine(c.args);
        ASSERT_EQ(parsed.command, desktop::DesktopCommand::Run) << parsed.error;
        std::string args;
        for (const std::string& a : c.args) args += a + " ";
        EXPECT_EQ(desktop::launchesFullscreen(parsed.options, c.stored), c.fullscreen)
            << "args [" << args << "], stored " << c.stored;
    }
}

TEST(DesktopFullscreenLaunch, TheChoiceSurvivesARestartAndFlagsDoNotChangeIt) {
    engine::testing::Harness h;  // a fresh data folder as the writable path
    const std::string file = h.dataDir() + engine::UserDefault::kFileName;
    // Decides as a launch would, from the flags and the choice stored at the moment of the call.
    // Nothing is captured, so each call reads the store again.
    const auto launch = [](std::vector<std::string> args) {
        return desktop::launchesFullscreen(desktop::parseCommandLine(args).options,
                                           desktop::storedFullscreen());
    };
    EXPECT_FALSE(launch({})) << "a first launch opens a window";

    desktop::storeFullscreen(true);  // what F11 does after switching
    // Dropping the settings singleton stands in for quitting: the next read has to come from the
    // file and not from values still held in memory.
    engine::UserDefault::destroyInstance();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(launch({})) << "the next launch did not open fullscreen";
    EXPECT_FALSE(launch({"--window", "480x720"}));
    // Dropped again before the next check, so that a value written by the flagged launch would
    // show up when the file is read back.
    engine::UserDefault::destroyInstance();
    EXPECT_TRUE(launch({})) << "--window changed the stored choice";

    desktop::storeFullscreen(false);
    engine::UserDefault::destroyInstance();
    EXPECT_FALSE(launch({}));
    // The same check the other way round: false is stored, the flag opens fullscreen once, and the
    // launch after it is windowed again.
    EXPECT_TRUE(launch({"--fullscreen"}));
    engine::UserDefault::destroyInstance();
    EXPECT_FALSE(launch({})) << "--fullscreen changed the stored choice";
}

// ---- In a window --------------------------------------------------------------------------

// Runs a bare scene that counts the Return key the game hears, notes the window's
// state each frame, and pushes the given key events after the second frame.
class KeyProbe final : public engine::Application {
public:
    // The host pointer may still be null here. It is bound by reference and first read in the
    // scheduled callback.
    KeyProbe(const desktop::DesktopHost*& host, std::vector<SDL_Event> events)
        : host_(host), events_(std::move(events)) {}

    bool applicationDidFinishLaunching() override {
        engine::Scene* scene = engine::Scene::create();
        auto* keys = engine::EventListenerKeyboard::create();
        keys->onKeyPressed = [this](engine::KeyCode key, engine::Event*) {
            if (key == engine::KeyCode::Enter) ++enterPresses;
        };
        keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
            if (key == engine::KeyCode::Enter) ++enterReleases;
        };
        engine::Director::getInstance()
            ->getEventDispatcher()
            ->addEventListenerWithSceneGraphPriority(keys, scene);
        // An interval of 0 runs the callback every frame. It records the state before it pushes
        // any events, so the first two entries show how the launch opened and later ones show what
        // the keys did.
        scene->schedule(
            [this](float) {
                fullscreenByFrame.push_back(host_->isFullscreen());
                frameByFrame.push_back(
                    engine::Director::getInstance()->getOpenGLView()->getFrameSize());
                SDL_Rect bounds{};
                // If SDL cannot report the bounds, display keeps its previous value, which is a
                // default Size in the first frame.
                if (SDL_GetDisplayBounds(0, &bounds) == 0)
                    display = engine::Size(bounds.w, bounds.h);
                // The size equals 2 in one frame only, so the events are pushed once. They go
                // through SDL's own queue, and so reach the host the way real key presses do.
                if (fullscreenByFrame.size() == 2) {
                    for (SDL_Event e : events_) SDL_PushEvent(&e);
                }
            },
            0.0f, "probe");
        engine::Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    std::vector<bool> fullscreenByFrame;
    // The view's frame size (drawable pixels) in each frame.
    std::vector<engine::Size> frameByFrame;
    engine::Size display;
    int enterPresses = 0;
    int enterReleases = 0;

private:
    // A reference to the caller's pointer, because the probe is built before the host exists.
    // runWindowed fills the pointer in before it calls run().
    const desktop::DesktopHost*& host_;
    std::vector<SDL_Event> events_;
};

// The probe's findings, copied out because the probe and its host are gone when runWindowed
// returns.
struct WindowedRun {
    std::vector<bool> fullscreenByFrame;
    std::vector<engine::Size> frameByFrame;
    engine::Size display;
    int enterPresses = 0;
    int enterReleases = 0;
};

// Plays one whole launch, from command line to exit, ended by the frame limit. Running it again
// with the same folder acts as a restart, since the stored choice is all that carries over.
WindowedRun runWindowed(const std::string& dataDir, std::vector<std::string> args,
                        std::vector<SDL_Event> events) {
    args.insert(args.end(), {"--frames", "12", "--disable-sound", "--data-dir", dataDir});
    const desktop::ParsedCommandLine parsed = desktop::parseCommandLine(args);
    EXPECT_EQ(parsed.command, desktop::DesktopCommand::Run) << parsed.error;
    desktop::ScreenRegistry screens;
    const desktop::DesktopHost* current = nullptr;
    KeyProbe game(current, std::move(events));
    // Declared after the registry and the probe, so it is destroyed before them.
    desktop::DesktopHost host(parsed.options, screens, dataDir);
    current = &host;
    EXPECT_EQ(host.run(game), 0);
    return {game.fullscreenByFrame, game.frameByFrame, game.display, game.enterPresses,
            game.enterReleases};
}

// Opens a store of its own on the file, so it sees what was really written and not the values the
// host's singleton holds. A key that was never written reads as false.
bool storedIn(const std::string& dataDir) {
    engine::UserDefault store(dataDir + "/" + engine::UserDefault::kFileName);
    return store.getBoolForKey(desktop::kFullscreenKey, false);
}

TEST(DesktopFullscreenWindow, F11AndAltEnterSwitchTheWindowAndTheNextLaunchOpensAsLeft) {
    // This test needs a real window, so without a display it is skipped and not failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
#if ENGINE_ADDRESS_SANITIZER
    // SDL's video layer leaves allocations in the system libraries it loads.
    __lsan::ScopedDisabler systemLibrariesLeak;
#endif
    std::string pattern = (fs::temp_directory_path() / "bellory-fullscreen-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why it gets the string's own buffer.
    // All three launches below share this folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;

    // Windowed (nothing stored); F11 switches to fullscreen.
    WindowedRun run = runWindowed(dir, {"--window", "320x480"}, {down(SDLK_F11), up(SDLK_F11)});
    // Two entries come before the events are pushed, so at least four are needed for the last one
    // to lie clearly after them.
    ASSERT_GE(run.fullscreenByFrame.size(), 4u);
    EXPECT_FALSE(run.fullscreenByFrame.front());
    EXPECT_TRUE(run.fullscreenByFrame.back()) << "F11 did not switch to fullscreen";
    // The letterbox follows: the view's frame is the whole screen (the display
    // is not high-DPI under Xvfb, so pixels and coordinates agree).
    EXPECT_EQ(run.frameByFrame.front(), engine::Size(320, 480));
    // Compared with the bounds the probe measured, so the test does not depend on one screen size.
    EXPECT_EQ(run.frameByFrame.back(), run.display);
    EXPECT_TRUE(storedIn(dir)) << "the toggle did not store its choice";

    // The restart opens fullscreen; Alt+Enter leaves it and the game hears no Return.
    // A plain Return afterwards shows that the game would have heard one.
    run = runWindowed(dir, {},
                      {down(SDLK_LALT, KMOD_LALT), down(SDLK_RETURN, KMOD_LALT), up(SDLK_LALT),
                       up(SDLK_RETURN), down(SDLK_RETURN), up(SDLK_RETURN)});
    ASSERT_GE(run.fullscreenByFrame.size(), 4u);
    EXPECT_TRUE(run.fullscreenByFrame.front()) << "the stored choice was not used at launch";
    EXPECT_FALSE(run.fullscreenByFrame.back()) << "Alt+Enter did not leave fullscreen";
    EXPECT_EQ(run.frameByFrame.front(), run.display);
    // No --window is given in this launch, so the test fixes no window size and only asks for less
    // than the screen's height.
    EXPECT_LT(run.frameByFrame.back().height, run.display.height)
        << "leaving fullscreen kept the screen's size";
    // Two Return presses were pushed, one with Alt and one plain. A count of 2 means the toggle
    // leaked through to the game, and 0 means the plain press was lost.
    EXPECT_EQ(run.enterPresses, 1) << "the game heard Alt+Enter's Return (or not the plain one)";
    EXPECT_EQ(run.enterReleases, 1);
    EXPECT_FALSE(storedIn(dir));

    // --fullscreen is for this launch only.
    run = runWindowed(dir, {"--fullscreen"}, {});
    // No keys are sent in this launch and only the first entry is read, so one frame is enough.
    ASSERT_FALSE(run.fullscreenByFrame.empty());
    EXPECT_TRUE(run.fullscreenByFrame.front());
    // The launch before this one left false in the store, so a true here could only have come from
    // the flag.
    EXPECT_FALSE(storedIn(dir)) << "--fullscreen changed the stored choice";

    std::error_code ec;
    // The error_code overload does not throw, so a folder that cannot be removed does not fail the
    // test.
    fs::remove_all(dir, ec);
}

}  // namespace
