// Desktop input: window and finger positions to design units (letterboxing,
// high-DPI), SDL events to engine touches and keys in frame order, and the
// back-key / text-field routing.
#include "InputRouter.h"

#include <engine/base/AutoreleasePool.h>
#include <engine/core/Director.h>
#include <engine/core/View.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/TextInput.h>
#include <engine/event/Touch.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using desktop::HostKey;
using desktop::InputRouter;
using desktop::KeyAction;
using desktop::KeyRoute;
using engine::EventTouch;
using engine::KeyCode;
using engine::Vec2;

std::string str(const Vec2& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
}

engine::View* makeView(float frameW, float frameH) {
    engine::View* view = engine::View::createWithFrameSize("test", engine::Size(frameW, frameH));
    view->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::SHOW_ALL);
    return view;
}

// ---- the mapping, as a pure function ----------------------------------------------------

// Views are autoreleased; with no director frame to drain the pool, the tests do.
struct DrainPool {
    ~DrainPool() { engine::AutoreleasePool::current().clear(); }
};

TEST(DesktopInputMapping, WindowPointsMapToDesignPointsThroughTheLetterbox) {
    struct Case {
        const char* what;
        float frameW, frameH;  // drawable pixels
        Vec2 ratio;            // pixels per window coordinate
        Vec2 window;
        Vec2 design;
    };
    const Case cases[] = {
        {"design-sized window, top-left", 640, 960, {1, 1}, {0, 0}, {0, 960}},
        {"design-sized window, centre", 640, 960, {1, 1}, {320, 480}, {320, 480}},
        // 1080 x 1920: scale 1.6875, bars of 150 px above and below.
        {"tall frame, top of the design area", 1080, 1920, {1, 1}, {540, 150}, {320, 960}},
        {"tall frame, bottom of the design area", 1080, 1920, {1, 1}, {540, 1770}, {320, 0}},
        {"tall frame, left edge", 1080, 1920, {1, 1}, {0, 960}, {0, 480}},
        // The same frame on a high-DPI screen: a 540 x 960 window, 2 pixels a coordinate.
        {"high-DPI, top of the design area", 1080, 1920, {2, 2}, {270, 75}, {320, 960}},
        {"high-DPI, centre", 1080, 1920, {2, 2}, {270, 480}, {320, 480}},
        // 1920 x 1080: scale 1.125, bars of 600 px left and right.
        {"wide frame, top-left of the design area", 1920, 1080, {1, 1}, {600, 0}, {0, 960}},
        {"wide frame, bottom-right", 1920, 1080, {1, 1}, {1320, 1080}, {640, 0}},
        {"wide frame, in the left bar", 1920, 1080, {1, 1}, {150, 540}, {-400, 480}},
    };
    DrainPool drain;
    for (const Case& c : cases) {
        engine::View* view = makeView(c.frameW, c.frameH);
        const Vec2 got = InputRouter::windowToDesign(*view, c.window, c.ratio);
        EXPECT_TRUE(got.equals(c.design, 1e-3f))
            << c.what << ": expected " << str(c.design) << ", got " << str(got);
    }
}

TEST(DesktopInputMapping, FingerPositionsSpanTheWholeFrame) {
    DrainPool drain;
    engine::View* view = makeView(1080, 1920);
    EXPECT_TRUE(InputRouter::normalizedToDesign(*view, {0.5f, 0.5f}).equals({320, 480}, 1e-3f));
    const Vec2 top = InputRouter::normalizedToDesign(*view, {0.5f, 150.0f / 1920.0f});
    EXPECT_TRUE(top.equals({320, 960}, 1e-2f)) << "got " << str(top);
    EXPECT_FALSE(InputRouter::isInsideDesignArea(
        *view, InputRouter::normalizedToDesign(*view, {0.5f, 0.02f})))
        << "the bar above the design area";
}

// ---- the routing rule ----------------------------------------------------------------------

TEST(DesktopInputRouting, BackspaceIsBackUnlessATextFieldHasFocus) {
    struct Case {
        HostKey key;
        bool focused;
        KeyAction expected;
    };
    const Case cases[] = {
        {HostKey::Escape, false, {KeyRoute::EngineKey, KeyCode::Back}},
        {HostKey::Escape, true, {KeyRoute::EngineKey, KeyCode::Back}},
        {HostKey::Backspace, false, {KeyRoute::EngineKey, KeyCode::Back}},
        {HostKey::Backspace, true, {KeyRoute::DeleteBackward, KeyCode::None}},
        {HostKey::Return, false, {KeyRoute::EngineKey, KeyCode::Enter}},
        {HostKey::Return, true, {KeyRoute::Commit, KeyCode::None}},
        {HostKey::Space, false, {KeyRoute::EngineKey, KeyCode::Space}},
        {HostKey::Space, true, {KeyRoute::Ignore, KeyCode::None}},  // typed as text instead
        {HostKey::Left, true, {KeyRoute::Ignore, KeyCode::None}},
        {HostKey::Other, false, {KeyRoute::Ignore, KeyCode::None}},
    };
    for (const Case& c : cases) {
        const KeyAction got = InputRouter::routeKey(c.key, c.focused);
        EXPECT_EQ(got, c.expected)
            << "key " << static_cast<int>(c.key) << (c.focused ? " focused" : "")
            << ": expected route " << static_cast<int>(c.expected.route) << " key "
            << static_cast<int>(c.expected.key) << ", got route " << static_cast<int>(got.route)
            << " key " << static_cast<int>(got.key);
    }
    EXPECT_EQ(InputRouter::hostKeyFor(SDLK_ESCAPE), HostKey::Escape);
    EXPECT_EQ(InputRouter::hostKeyFor(SDLK_AC_BACK), HostKey::Escape);
    EXPECT_EQ(InputRouter::hostKeyFor(SDLK_BACKSPACE), HostKey::Backspace);
    EXPECT_EQ(InputRouter::hostKeyFor(SDLK_KP_ENTER), HostKey::Return);
    EXPECT_EQ(InputRouter::hostKeyFor(SDLK_a), HostKey::Other);
}

// ---- SDL events through the router -------------------------------------------------------

struct TouchRecord {
    EventTouch::EventCode code;
    int id;
    Vec2 location;
    engine::Touch* touch;
};

struct KeyRecord {
    KeyCode key;
    bool pressed;
    bool operator==(const KeyRecord&) const = default;
};

class FakeField : public engine::TextInputReceiver {
public:
    void insertText(const std::string& utf8) override { text += utf8; }
    void deleteBackward() override { ++deletes; }
    void commitText() override {
        ++commits;
        engine::TextInput::releaseFocus(this);
    }
    std::string text;
    int deletes = 0;
    int commits = 0;
};

class DesktopInputEvents : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director* director = engine::Director::getInstance();
        // A 540 x 960 window on a high-DPI screen: 1080 x 1920 drawable pixels.
        director->setOpenGLView(makeView(1080, 1920));
        router_.setPixelRatio({2, 2});

        auto* touches = engine::EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [this](engine::Touch* t, engine::Event*) {
            record(EventTouch::EventCode::BEGAN, t);
            return true;
        };
        touches->onTouchMoved = [this](engine::Touch* t, engine::Event*) {
            record(EventTouch::EventCode::MOVED, t);
        };
        touches->onTouchEnded = [this](engine::Touch* t, engine::Event*) {
            record(EventTouch::EventCode::ENDED, t);
        };
        touches->onTouchCancelled = [this](engine::Touch* t, engine::Event*) {
            record(EventTouch::EventCode::CANCELLED, t);
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(touches, -1);

        auto* keys = engine::EventListenerKeyboard::create();
        keys->onKeyPressed = [this](KeyCode k, engine::Event*) { keys_.push_back({k, true}); };
        keys->onKeyReleased = [this](KeyCode k, engine::Event*) { keys_.push_back({k, false}); };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(keys, -1);
    }

    void TearDown() override {
        engine::TextInput::setFocus(nullptr);
        engine::Director::destroyInstance();
    }

    void record(EventTouch::EventCode code, engine::Touch* t) {
        touches_.push_back({code, t->getId(), t->getLocation(), t});
    }

    static SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event mouseMotion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        return e;
    }

    void send(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& e : events) router_.queue(e);
        router_.dispatchQueued();
    }

    InputRouter router_;
    std::vector<TouchRecord> touches_;
    std::vector<KeyRecord> keys_;
};

TEST_F(DesktopInputEvents, MouseDragIsOneTouchInDesignUnitsDispatchedAtTheFrame) {
    router_.queue(mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480));
    router_.queue(mouseMotion(135, 480));
    router_.queue(mouseButton(SDL_MOUSEBUTTONUP, 135, 75));
    EXPECT_TRUE(touches_.empty()) << "nothing is dispatched before the frame's input step";
    EXPECT_EQ(router_.queuedCount(), 3u);

    router_.dispatchQueued();
    ASSERT_EQ(touches_.size(), 3u);
    const Vec2 expected[] = {{320, 480}, {160, 480}, {160, 960}};
    const EventTouch::EventCode codes[] = {
        EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED, EventTouch::EventCode::ENDED};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(touches_[i].code, codes[i]) << "phase " << i;
        EXPECT_TRUE(touches_[i].location.equals(expected[i], 1e-3f))
            << "phase " << i << ": expected " << str(expected[i]) << ", got "
            << str(touches_[i].location);
        EXPECT_EQ(touches_[i].touch, touches_[0].touch) << "one Touch object from began to ended";
    }
    EXPECT_EQ(router_.heldTouchCount(), 0u);
}

TEST_F(DesktopInputEvents, FingersAreSeparateTouchesAndTheirMouseEchoesAreDropped) {
    send({finger(SDL_FINGERDOWN, 70, 0.5f, 0.5f),
          // SDL's mouse made up from that finger: must not become a second touch.
          mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480, SDL_TOUCH_MOUSEID),
          finger(SDL_FINGERDOWN, 90, 0.25f, 0.5f), finger(SDL_FINGERMOTION, 70, 0.5f, 0.25f),
          finger(SDL_FINGERUP, 70, 0.5f, 0.25f), finger(SDL_FINGERUP, 90, 0.25f, 0.5f)});

    ASSERT_EQ(touches_.size(), 5u);
    EXPECT_EQ(touches_[0].id, 0);
    EXPECT_EQ(touches_[1].id, 1) << "a second finger while the first is down";
    EXPECT_NE(touches_[0].touch, touches_[1].touch);
    EXPECT_TRUE(touches_[1].location.equals({160, 480}, 1e-3f)) << str(touches_[1].location);
    EXPECT_EQ(touches_[2].code, EventTouch::EventCode::MOVED);
    EXPECT_EQ(touches_[2].touch, touches_[0].touch);
    // 0.25 of 1920 px is 480 px: 330 px below the top of the design area.
    EXPECT_TRUE(touches_[2].location.equals({320, 960 - 330 / 1.6875f}, 1e-2f))
        << str(touches_[2].location);
    EXPECT_EQ(touches_[3].code, EventTouch::EventCode::ENDED);
    EXPECT_EQ(touches_[4].touch, touches_[1].touch);
}

TEST_F(DesktopInputEvents, TouchBeganInTheLetterboxIsIgnoredWithItsMovesAndEnd) {
    // Window y 40 is pixel 80: inside the 150 px bar above the design area.
    send({mouseButton(SDL_MOUSEBUTTONDOWN, 270, 40), mouseMotion(270, 480),
          mouseButton(SDL_MOUSEBUTTONUP, 270, 480)});
    EXPECT_TRUE(touches_.empty()) << "got " << touches_.size() << " touch events";

    // A touch that began inside may wander into the bar; it still moves and ends.
    send({mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480), mouseMotion(270, 40),
          mouseButton(SDL_MOUSEBUTTONUP, 270, 40)});
    ASSERT_EQ(touches_.size(), 3u);
    EXPECT_GT(touches_[2].location.y, 960.0f);
}

TEST_F(DesktopInputEvents, BackspaceGoesToTheFocusedFieldAndIsBackOtherwise) {
    send({key(SDL_KEYDOWN, SDLK_BACKSPACE), key(SDL_KEYUP, SDLK_BACKSPACE)});
    EXPECT_EQ(keys_, (std::vector<KeyRecord>{{KeyCode::Back, true}, {KeyCode::Back, false}}));

    FakeField field;
    engine::TextInput::setFocus(&field);
    keys_.clear();
    send({key(SDL_KEYDOWN, SDLK_BACKSPACE), key(SDL_KEYDOWN, SDLK_BACKSPACE, 1),
          key(SDL_KEYUP, SDLK_BACKSPACE), text("クマ"), key(SDL_KEYDOWN, SDLK_a),
          key(SDL_KEYUP, SDLK_a), key(SDL_KEYDOWN, SDLK_SPACE), text(" x")});
    EXPECT_EQ(field.deletes, 2) << "a held Backspace repeats its delete";
    EXPECT_EQ(field.text, "クマ x");
    EXPECT_TRUE(keys_.empty()) << "typing reached the game: " << keys_.size() << " key events";

    // Return commits (the field lets go); Escape is still the back key.
    send({key(SDL_KEYDOWN, SDLK_RETURN), key(SDL_KEYUP, SDLK_RETURN)});
    EXPECT_EQ(field.commits, 1);
    EXPECT_EQ(engine::TextInput::focused(), nullptr);
    EXPECT_TRUE(keys_.empty())
        << "the Return whose press committed must not be released to the game";
}

TEST_F(DesktopInputEvents, HeldBackKeyIsOnePressAndItsReleaseArrivesEvenAfterFocusChanges) {
    FakeField field;
    send({key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_ESCAPE, 1)});
    engine::TextInput::setFocus(&field);
    send({key(SDL_KEYUP, SDLK_ESCAPE)});
    EXPECT_EQ(keys_, (std::vector<KeyRecord>{{KeyCode::Back, true}, {KeyCode::Back, false}}));

    // Pressed for the field, released after it let go: not a lone back release.
    send({key(SDL_KEYDOWN, SDLK_BACKSPACE)});
    engine::TextInput::setFocus(nullptr);
    send({key(SDL_KEYUP, SDLK_BACKSPACE)});
    EXPECT_EQ(keys_.size(), 2u);
    EXPECT_EQ(field.deletes, 1);
}

TEST_F(DesktopInputEvents, TextInputIsSwitchedOnOnlyWhileAFieldHasFocus) {
    std::vector<bool> switched;
    router_.setTextInputSwitch([&](bool on) { switched.push_back(on); });
    FakeField a, b;
    engine::TextInput::setFocus(&a);
    engine::TextInput::setFocus(&b);  // focus moves: text input stays on
    engine::TextInput::releaseFocus(&a);
    engine::TextInput::releaseFocus(&b);
    EXPECT_EQ(switched, (std::vector<bool>{false, true, false}))
        << "off at start (SDL starts with it on), on at the first focus, off when none has it";
}

TEST_F(DesktopInputEvents, LosingFocusCancelsHeldTouchesAfterTheQueuedInput) {
    send({mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480)});
    router_.queue(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    router_.cancelAll();
    ASSERT_EQ(touches_.size(), 4u);
    EXPECT_EQ(touches_[1].code, EventTouch::EventCode::BEGAN) << "the queued finger came first";
    EXPECT_EQ(touches_[2].code, EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(touches_[3].code, EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(router_.heldTouchCount(), 0u);

    send({mouseButton(SDL_MOUSEBUTTONUP, 270, 480)});
    EXPECT_EQ(touches_.size(), 4u) << "the late release of a cancelled touch is dropped";
}

}  // namespace
