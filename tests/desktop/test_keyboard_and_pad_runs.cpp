// Whole runs with no pointer at all: from the first launch through the opening
// story, the title, the selection, the control dialog and the take-off to a
// lost run's result and back to the title, once with the keyboard alone and
// once with a gamepad alone (SDL's virtual joystick, plugged in while the game
// runs, unplugged and plugged in again on the way).
#include "DesktopRun.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "screens/SC_Result.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"
#include "sidegames/SC_Alice.h"
#include "sidegames/SC_Max.h"
#include "stage/Player.h"
#include "stage/SC_Dash.h"
#include "stage/SC_Main.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using desktop_test::DesktopRun;

// The player's hands: one "press" (down for a frame, then up) of a command and
// the wait a player gives a screen before pressing again.
struct Hands {
    std::function<void()> accept;       // press the focused control
    std::function<void()> next;         // focus the next control
    std::function<void()> holdDown;     // start diving
    std::function<void()> releaseDown;  // stop
};

// Presses until the focus is on `name`; false when a round of the controls did not find it.
bool focusOn(DesktopRun& run, const Hands& hands, const std::string& name) {
    for (std::size_t i = 0; i <= run.router.map().focusables().size() + 1; ++i) {
        if (run.router.map().highlightShown() && run.focusName() == name) return true;
        hands.next();
    }
    return false;
}

// The whole loop; each step says where it stopped.
void playFirstLaunchToAResultAndBack(DesktopRun& run, const Hands& hands) {
    ASSERT_TRUE(run.launch());
    ASSERT_TRUE(run.waitFor<SC_Story>(3)) << "a first launch opens with the story";

    // The opening: the first press shows the focus on "btnNext", each later one turns a page.
    for (int page = 0; page < 60 && run.screen<SC_Story>(); ++page) {
        run.h.advance(0.7f);
        hands.accept();
    }
    ASSERT_NE(run.screen<SC_Title>(), nullptr) << "the opening ends on the title";

    run.h.advance(0.7f);  // the start button grows in
    ASSERT_EQ(run.focusName(), "btnStart");
    hands.accept();
    ASSERT_TRUE(run.waitFor<SC_SelectManta>(3));

    run.h.advance(1.5f);  // the mantas slide in
    auto* list = run.h.find("listView");
    ASSERT_NE(list, nullptr);
    hands.accept();  // the basic manta, first in the list
    ASSERT_NE(run.h.find("btnButton"), nullptr) << "the control dialog of an unlocked manta";
    run.h.step(1);
    ASSERT_EQ(run.focusName(), "btnButton");
    hands.accept();
    ASSERT_TRUE(run.waitFor<SC_Dash>(1));
    ASSERT_TRUE(run.waitFor<SC_Main>(5)) << "the take-off hands over to the stage";
    EXPECT_EQ(GameManager::getInstance().getControlType(), 0);

    // Diving the whole way: the sea floor's hazards end the run well before the stage does.
    hands.holdDown();
    run.h.step(2);
    EXPECT_EQ(run.screen<SC_Main>()->getPlayer()->getState(), PlayerState::kDown) << "diving";
    const bool lost = run.waitFor<SC_Result>(340);
    hands.releaseDown();
    ASSERT_TRUE(lost) << "the run ends on the result screen";
    EXPECT_EQ(GameManager::getInstance().getGameStatus()->getPower(), 0) << "a lost run";

    run.h.advance(4);  // the result's entrance and count-up
    ASSERT_TRUE(focusOn(run, hands, "btnTitle"));
    hands.accept();
    ASSERT_TRUE(run.waitFor<SC_Title>(1)) << "back to the title";
}

TEST(KeyboardRun, FromTheFirstLaunchToAResultAndBackToTheTitleWithKeysAlone) {
    DesktopRun run;
    Hands keys{
        [&] { run.press(SDLK_RETURN); },
        [&] { run.press(SDLK_TAB); },
        [&] { run.keyDown(SDLK_DOWN); },
        [&] { run.keyUp(SDLK_DOWN); },
    };
    playFirstLaunchToAResultAndBack(run, keys);
}

// Both side games from the selection and back with Return and Tab. The Alice
// game's characters are the pointer's; nobody taps them here.
TEST(KeyboardRun, BothSideGamesAreVisitedAndLeftWithKeysAlone) {
    DesktopRun run;
    ASSERT_TRUE(run.launch());
    GameManager& gm = GameManager::getInstance();
    gm.setAppFirst(false);
    for (int i = 0; i < 5; ++i) gm.savePlayCnt();  // both buttons show from five plays on
    ASSERT_TRUE(run.waitFor<SC_Title>(3));
    run.h.advance(0.7f);
    run.press(SDLK_RETURN);  // shows the focus on "btnStart"
    run.press(SDLK_RETURN);
    ASSERT_TRUE(run.waitFor<SC_SelectManta>(3));
    run.h.advance(1.0f);

    // Presses Return on `name`, reached with Tab, and then Return (Tab to "btnExit"
    // where there is one) until the selection is back.
    auto visit = [&](const char* name) {
        for (int i = 0; i < 12 && run.focusName() != name; ++i) run.press(SDLK_TAB);
        ASSERT_EQ(run.focusName(), name);
        run.press(SDLK_RETURN);
        for (int i = 0; i < 200 && !run.screen<SC_SelectManta>(); ++i) {
            run.h.advance(0.5f);
            // A result offers a retry first; the way out is a Tab or two away.
            for (engine::Node* n : run.router.map().focusables()) {
                if (n->getName() != "btnExit") continue;
                for (int t = 0; t < 12 && run.focusName() != "btnExit"; ++t) run.press(SDLK_TAB);
            }
            run.press(SDLK_RETURN);
        }
        ASSERT_NE(run.screen<SC_SelectManta>(), nullptr) << "back from " << name;
        run.h.advance(1.0f);
    };
    const int purse = gm.getAllOkiami();
    visit("btnMax");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_GT(gm.loadMaxTime(), 0) << "the fortune was told to its end";
    EXPECT_GT(gm.getAllOkiami(), purse) << "and its present paid";
    visit("btnAlice");
}

// ---- the gamepad ----------------------------------------------------------------------

// A virtual pad with the standard controller layout, which SDL maps by itself.
class VirtualPad {
public:
    VirtualPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() { unplug(); }
    bool plugged() const { return joystick_ != nullptr; }
    void unplug() {
        if (!joystick_) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
    }
    void set(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    void stickY(Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, value);
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

class PadRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        run.pollSdl = true;
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }

    // Down for a frame, up the next, as a thumb taps a button.
    void tap(VirtualPad& pad, SDL_GameControllerButton button) {
        pad.set(button, true);
        run.h.step(1);
        pad.set(button, false);
        run.h.step(1);
    }

    DesktopRun run;
};

TEST_F(PadRun, FromTheFirstLaunchToAResultAndBackToTheTitleWithAPadAlone) {
    auto pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->plugged()) << SDL_GetError();
    bool replugged = false;
    Hands thumbs{
        [&] {
            tap(*pad, SDL_CONTROLLER_BUTTON_A);
            // Unplugged and plugged in again once, in the middle of the opening.
            if (!replugged && run.screen<SC_Story>()) {
                replugged = true;
                pad.reset();
                run.h.step(2);
                EXPECT_EQ(run.router.gamepads().openCount(), 0u) << "the unplugged pad is gone";
                pad = std::make_unique<VirtualPad>();
                run.h.step(2);
                EXPECT_EQ(run.router.gamepads().openCount(), 1u) << "and the new one is in use";
            }
        },
        [&] { tap(*pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER); },
        [&] { pad->set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true); },
        [&] { pad->set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false); },
    };
    playFirstLaunchToAResultAndBack(run, thumbs);
    EXPECT_TRUE(replugged);
}

TEST_F(PadRun, TwoPadsAtOnceAndAPadUnpluggedMidHoldLetsGo) {
    VirtualPad first;
    VirtualPad second;
    ASSERT_TRUE(first.plugged() && second.plugged()) << SDL_GetError();
    ASSERT_TRUE(run.launch());
    run.h.step(2);
    EXPECT_EQ(run.router.gamepads().openCount(), 2u);

    // The stage, through the --scene path's manta, with each pad holding down in turn.
    GameManager::getInstance().setAppFirst(false);
    ASSERT_TRUE(run.waitFor<SC_Title>(3));
    GameStatus* status = GameManager::getInstance().getGameStatus();
    for (RefManta* m : GameManager::getInstance().getMantaList())
        if (m->getMantaId() == "manta") status->setRefManta(m);
    engine::Director::getInstance()->replaceScene(SC_Main::createScene(""));
    run.h.step(2);
    SC_Main* stage = run.screen<SC_Main>();
    ASSERT_NE(stage, nullptr);

    first.stickY(32000);  // the stick down, past the dead zone
    run.h.step(2);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kDown) << "the first pad's stick dives";
    second.set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    run.h.step(2);
    first.stickY(0);
    run.h.step(2);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kDown)
        << "the second pad still holds down";
    second.unplug();
    run.h.step(2);
    EXPECT_EQ(run.router.gamepads().openCount(), 1u);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kNone)
        << "an unplugged pad's hold ends with it";

    first.stickY(4000);  // inside the dead zone
    run.h.step(2);
    EXPECT_EQ(stage->getPlayer()->getState(), PlayerState::kNone)
        << "a resting stick steers nothing";
}

}  // namespace
