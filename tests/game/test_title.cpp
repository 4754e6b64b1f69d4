// Title: the start button's pop-in and shake, the promotion buttons' late
// appearance and their store links, the start into the manta selection with
// the title music carried over, "appFirst" cleared by building the screen,
// and keys and early taps that do nothing.
#include "GameSettings.h"
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Title.h"

#include <engine/core/Director.h>
#include <engine/platform/Audio.h>
#include <engine/platform/AudioBackend.h>
#include <engine/platform/JavaBridge.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Button.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using engine::testing::Harness;

// JNI notation for a method that takes one Java string and returns nothing. It is used with the
// name "openBrowser" when the method is registered.
constexpr const char* kBrowserSig = "(Ljava/lang/String;)V";

// Launches the game, then puts the title in place of the splash. `at(sec)` steps
// to that title time: the title's actions take their first step (counting no
// time) on the frame after it starts running.
class TitleRun {
public:
    // Keeps a reference, so the harness must outlive this object. Tests declare it first for that
    // reason.
    explicit TitleRun(Harness& h) : h_(h) {}

    ::testing::AssertionResult open() {
        // Returns a result with a message instead of asserting here, so that the caller's
        // ASSERT_TRUE stops the test itself and prints which step failed.
        if (!h_.launch(app_)) return ::testing::AssertionFailure() << "launch failed";
        engine::Director::getInstance()->replaceScene(SC_Title::createScene());
        // This frame makes the switch and is not counted in frames_. The title's clock therefore
        // still stands at 0 when open returns.
        h_.step(1);
        if (!h_.screen<SC_Title>()) return ::testing::AssertionFailure() << "no title";
        return ::testing::AssertionSuccess();
    }

    // The return type is void because ASSERT_GE needs a plain return. A failure there leaves this
    // method, but the calling test goes on.
    void at(double sec) {
        // The extra 1 is the frame on which the actions start without counting time: 0.0 s is
        // frame 1 and 0.45 s is frame 28. Rounding matters because a product such as 0.85 * 60 may
        // come out just below 51, and a plain cast would lose a frame.
        const int target = 1 + static_cast<int>(std::lround(sec * 60.0));
        ASSERT_GE(target, frames_) << "time runs forward only";
        // Steps just the difference: going from 0.3 s (frame 19) to 0.45 s (frame 28) runs 9
        // frames. Asking for the same time twice runs none.
        h_.step(target - frames_);
        frames_ = target;
    }

    engine::ui::Button* button(const char* name) const {
        // Null when the layout has no such node or when it is not a button, so callers check
        // before use.
        return dynamic_cast<engine::ui::Button*>(h_.find(name));
    }

private:
    Harness& h_;
    AppDelegate app_;
    int frames_ = 0;
};

// Counts the music starts that reach the device, to tell "kept playing" from
// "stopped and started again".
class CountingAudioBackend final : public engine::AudioBackend {
public:
    // The counter belongs to the test because the backend itself is handed over to Audio, where
    // the test can no longer read from it.
    explicit CountingAudioBackend(int* musicStarts) : musicStarts_(musicStarts) {}
    const char* name() const override { return "counting"; }
    bool init() override { return true; }
    void shutdown() override {}
    bool loadMusic(const std::string&) override { return true; }
    // Only real starts count. resumeMusic adds nothing, so a pause followed by a resume would not
    // show in this number.
    void playMusic(bool) override { ++*musicStarts_; }
    void pauseMusic() override {}
    void resumeMusic() override {}
    void stopMusic() override {}
    void releaseMusic() override {}
    void setMusicVolume(float) override {}
    bool preloadEffect(const std::string&) override { return true; }
    void unloadEffect(const std::string&) override {}
    bool playEffect(const std::string&, bool, float, float, float) override { return true; }
    void setEffectsVolume(float) override {}
    void stopAllEffects() override {}

private:
    int* musicStarts_;
};

TEST(Title, StartButtonPopsInFromHiddenAndPromotionButtonsFollowAtTwoSeconds) {
    Harness h;
    TitleRun title(h);
    ASSERT_TRUE(title.open());
    engine::ui::Button* start = title.button("btnStart");
    engine::ui::Button* lond = title.button("btnLond");
    engine::ui::Button* vio = title.button("btnVio");
    // All three are dereferenced in the loop below, so a missing one has to end the test here.
    ASSERT_TRUE(start && lond && vio);

    // The times must rise from case to case, since at() cannot go back. start is the scale of the
    // start button, promotion that of both store buttons. Growth runs from 0.3 to 0.6 s and from
    // 2.0 to 2.3 s, so 2.15 s gives 0.15 / 0.3 = 0.5.
    struct Case {
        double sec;
        float start;
        float promotion;
    };
    // Linear growth over 0.3 s: half size half-way through.
    for (const Case c : {Case{0.0, 0.0f, 0.0f}, Case{0.3, 0.0f, 0.0f}, Case{0.45, 0.5f, 0.0f},
                         Case{0.6, 1.0f, 0.0f}, Case{2.0, 1.0f, 0.0f}, Case{2.15, 1.0f, 0.5f},
                         Case{2.3, 1.0f, 1.0f}, Case{5.0, 1.0f, 1.0f}}) {
        title.at(c.sec);
        SCOPED_TRACE("at " + std::to_string(c.sec) + " s");
        EXPECT_NEAR(start->getScale(), c.start, 1e-3);
        EXPECT_NEAR(lond->getScale(), c.promotion, 1e-3);
        EXPECT_NEAR(vio->getScale(), c.promotion, 1e-3);
    }
}

TEST(Title, StartButtonShakesSidewaysAndIsBackInPlaceEveryCycle) {
    Harness h;
    TitleRun title(h);
    ASSERT_TRUE(title.open());
    engine::ui::Button* start = title.button("btnStart");
    ASSERT_NE(start, nullptr);
    // Read before the first call of at(), so the shake cannot have moved the button yet.
    const engine::Vec2 home = start->getPosition();

    // dx is the distance from home, not the size of one move. The moves add up to -20, 20, 0, -20,
    // 20, 0, so a round ends where it began. In the second round 1.4 + 0.8 + 0.05 = 2.25 s gives
    // -20 again, and 14.0 s is the end of the tenth round, where any drift would have piled up.
    struct Case {
        double sec;
        float dx;
    };
    // 0.8 s still, six 0.05 s moves (-20, +40, -20, -20, +40, -20), 0.3 s still: 1.4 s a round.
    for (const Case c : {Case{0.45, 0}, Case{0.8, 0}, Case{0.85, -20}, Case{0.9, 20}, Case{0.95, 0},
                         Case{1.0, -20}, Case{1.05, 20}, Case{1.1, 0}, Case{1.4, 0},
                         Case{2.25, -20}, Case{2.3, 20}, Case{14.0, 0}}) {
        title.at(c.sec);
        SCOPED_TRACE("at " + std::to_string(c.sec) + " s");
        EXPECT_NEAR(start->getPositionX() - home.x, c.dx, 1e-2);
        EXPECT_FLOAT_EQ(start->getPositionY(), home.y);
    }
}

TEST(Title, StartLeadsToTheSelectionWithTheTitleMusicStillPlaying) {
    Harness h;
    int musicStarts = 0;
    // Installed before the launch and before the title is built, because building it starts the
    // music. The single start expected below thus covers the launch as well.
    engine::Audio::getInstance().useBackendOrSilent(
        std::make_unique<CountingAudioBackend>(&musicStarts));
    TitleRun title(h);
    ASSERT_TRUE(title.open());
    ASSERT_EQ(musicStarts, 1);

    // One full round of the shake: the button has its full size since 0.6 s and is back in place.
    title.at(1.4);
    engine::ui::Button* start = title.button("btnStart");
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(h.tap(start));
    // The switch waits for the frame; the title is still up and already says goodbye.
    EXPECT_NE(h.screen<SC_Title>(), nullptr);
    EXPECT_EQ(h.effectCount(SC_Title::kStartEffect), 1);
    EXPECT_EQ(start->getNumberOfRunningActions(), 1u) << "the shake and pop-in go, the blink runs";

    // The title is replaced on this frame, so the start pointer is not used any more from here on.
    h.step(1);
    ASSERT_NE(h.screen<SC_SelectManta>(), nullptr);
    EXPECT_EQ(h.audio().musicFile, SC_Title::kMusic);
    EXPECT_TRUE(h.audio().musicPlaying);
    EXPECT_FALSE(h.audio().musicPaused);
    EXPECT_EQ(musicStarts, 1) << "the title track was restarted";

    // Two more seconds would reveal a selection screen that starts the track again a little later.
    h.advance(2.0f);
    EXPECT_EQ(h.audio().musicFile, SC_Title::kMusic);
    EXPECT_EQ(musicStarts, 1);
}

TEST(Title, TwoReleasesInOneFrameStartOnce) {
    Harness h;
    TitleRun title(h);
    ASSERT_TRUE(title.open());
    title.at(1.4);
    ASSERT_TRUE(h.tap("btnStart"));
    // The switch waits for the next frame, so the title is still there to receive this second
    // release. The effect count shows that it was ignored.
    ASSERT_TRUE(h.tap("btnStart"));
    EXPECT_EQ(h.effectCount(SC_Title::kStartEffect), 1);
    h.step(1);
    EXPECT_NE(h.screen<SC_SelectManta>(), nullptr);
}

TEST(Title, BuildingTheTitleStartsItsMusicUnderTheMusicSetting) {
    for (const bool musicOn : {true, false}) {
        SCOPED_TRACE(musicOn ? "music on" : "music off");
        Harness h;
        // The setting has to be in place before the title is built, since that is when the track
        // starts. A new harness for each setting keeps the first case from reaching into the
        // second.
        GameManager::getInstance().setBgmVolumeFlag(musicOn);
        TitleRun title(h);
        ASSERT_TRUE(title.open());
        EXPECT_EQ(h.audio().musicFile, SC_Title::kMusic);
        EXPECT_TRUE(h.audio().musicLoop);
        EXPECT_TRUE(h.audio().musicPlaying) << "music off still runs the track, silently";
        EXPECT_FLOAT_EQ(h.audio().musicVolume, musicOn ? 1.0f : 0.0f);
    }
}

TEST(Title, BuildingTheTitleClearsAppFirstWithoutPressingStart) {
    Harness h;
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    GameManager& manager = GameManager::getInstance();
    // The flag must be set beforehand, or finding it cleared below would say nothing about the
    // title.
    ASSERT_TRUE(manager.getAppFirst()) << "a fresh install starts with the opening story";

    // The scene is not handed to the director, so the cleared flag can only come from building it.
    engine::Scene* scene = SC_Title::createScene();  // built, never shown
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(manager.getAppFirst());
}

TEST(Title, PromotionButtonsOpenTheirStorePagesOnceShown) {
    struct Case {
        const char* button;
        const char* url;
    };
    for (const Case c : {Case{"btnLond", BELLORY_URL_LOND_STORE_PAGE},
                         Case{"btnVio", BELLORY_URL_VIO_STORE_PAGE}}) {
        SCOPED_TRACE(c.button);
        Harness h;
        TitleRun title(h);
        ASSERT_TRUE(title.open());
        // Registered before the tap, so that the call to the host has a method to reach and can be
        // recorded.
        engine::JavaBridge::getInstance().registerStaticMethod(BELLORY_HOST_ACTIVITY_CLASS,
                                                               "openBrowser", kBrowserSig);
        // The store buttons reach full size at exactly this time.
        title.at(2.3);
        ASSERT_TRUE(h.tap(c.button));
        const auto calls = h.javaCalls();
        // One release makes one call. The fatal check also protects the calls[0] reads below.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, "openBrowser");
        EXPECT_EQ(calls[0].args, std::vector<std::string>{c.url});

        h.step(2);
        EXPECT_NE(h.screen<SC_Title>(), nullptr) << "a store page leaves the title in place";
    }
}

// Scale 0 means nothing to see, so nothing to press.
TEST(Title, ButtonsDoNothingBeforeTheyAppear) {
    Harness h;
    TitleRun title(h);
    ASSERT_TRUE(title.open());
    // Registered here too, although no call is expected: a page opened by mistake then has a
    // method to reach.
    engine::JavaBridge::getInstance().registerStaticMethod(BELLORY_HOST_ACTIVITY_CLASS,
                                                           "openBrowser", kBrowserSig);
    // Earlier than both 0.3 s and 2.0 s, so all three buttons still have scale 0.
    title.at(0.2);
    // A true result from tap does not mean that the button reacted; the checks after the frame
    // show that nothing happened.
    for (const char* name : {"btnStart", "btnLond", "btnVio"}) ASSERT_TRUE(h.tap(name));
    h.step(1);
    EXPECT_NE(h.screen<SC_Title>(), nullptr);
    EXPECT_EQ(h.effectCount(SC_Title::kStartEffect), 0);
    EXPECT_TRUE(h.javaCalls().empty());
}

TEST(Title, BackKeyAndOtherKeysAreIgnored) {
    Harness h;
    TitleRun title(h);
    ASSERT_TRUE(title.open());
    title.at(1.0);
    for (const engine::KeyCode key :
         {engine::KeyCode::Back, engine::KeyCode::Menu, engine::KeyCode::Enter}) {
        h.keyPress(key);
        h.keyRelease(key);
    }
    // Half a second more gives a delayed reaction to a key time to show.
    title.at(1.5);
    EXPECT_NE(h.screen<SC_Title>(), nullptr);
    EXPECT_EQ(h.audio().musicFile, SC_Title::kMusic);
    EXPECT_FALSE(h.audio().musicPaused);
    EXPECT_EQ(h.effectCount(SC_Title::kStartEffect), 0);
}

TEST(Title, ALayoutWithoutTheStartButtonStillBuildsTheScreen) {
    engine::testing::HarnessOptions options;
    // The fixture folder supplies a title layout that lacks this one button.
    options.searchPaths = {BELLORY_TEST_FIXTURES "/game/title_without_start"};
    Harness h(options);
    TitleRun title(h);
    ASSERT_TRUE(title.open());
    EXPECT_TRUE(h.logged("no button \"btnStart\""));
    // The flag is cleared and the music runs although the button is missing, so the gap does not
    // cut the rest of the set-up short.
    EXPECT_FALSE(GameManager::getInstance().getAppFirst());
    EXPECT_EQ(h.audio().musicFile, SC_Title::kMusic);
    // The store buttons' animation must still be set up, and it ends at this time with full size.
    title.at(2.3);
    ASSERT_NE(title.button("btnLond"), nullptr);
    EXPECT_NEAR(title.button("btnLond")->getScale(), 1.0f, 1e-3);
}

}  // namespace
