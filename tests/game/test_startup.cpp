// Start-up: what the application object sets up, the timed flow from the splash
// through the intro to the start scene, the basic manta's unlock, and the
// background / foreground hooks.
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/RefManta.h"
#include "app/SoundUtil.h"
#include "screens/SC_Bellory.h"
#include "screens/SC_Splash.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"

#include <engine/core/Director.h>
#include <engine/core/View.h>
#include <engine/platform/Audio.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using engine::testing::Harness;

// The layer the scene was built with, as T (null when it is another one).
template <typename T>
T* layerOf(engine::Scene* scene) {
    // Child 0 is read only after the count check, so a null or empty scene gives null and never
    // indexes an empty list. The scene needs no running director, which lets a test look into one
    // that was merely built.
    if (!scene || scene->getChildrenCount() == 0) return nullptr;
    return dynamic_cast<T*>(scene->getChildren().at(0));
}

// Makes a bare object that carries nothing but its id and is not taken from the manager's list.
// The unlock test asks about the same object before and after the launch, so the answer has to
// come from the id.
RefManta* mantaWithId(const char* id) {
    RefManta* manta = create_func<RefManta>::create();
    manta->setMantaId(id);
    return manta;
}

// The harness is declared before the app here and in the other tests. Locals are destroyed in
// reverse order, so the app goes first and the harness outlives it.
TEST(Startup, SetsContextAttributesViewFrameIntervalAndDesignResolution) {
    Harness h;
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));

    const engine::GLContextAttrs attrs = engine::View::getGLContextAttrs();
    EXPECT_EQ(attrs.redBits, 8);
    EXPECT_EQ(attrs.greenBits, 8);
    EXPECT_EQ(attrs.blueBits, 8);
    EXPECT_EQ(attrs.alphaBits, 8);
    EXPECT_EQ(attrs.depthBits, 24);
    EXPECT_EQ(attrs.stencilBits, 8);

    engine::Director* director = engine::Director::getInstance();
    engine::View* view = director->getOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewName(), "Bellory");
    // The frame counts in these tests rest on this interval: at 60 frames a second, 0.5 s is 30
    // frames and 1.0 s is 60.
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(view->getDesignResolutionSize(), engine::Size(640, 960));
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::SHOW_ALL);

    // Fatal on purpose, because the next line dereferences the running scene.
    ASSERT_NE(h.screen<SC_Splash>(), nullptr);
    EXPECT_TRUE(h.runningScene()->isPhysicsWorld());
}

// The view must be set before the launch. Comparing pointers shows that the launch made no second
// view, and the size check shows that the host's view still gets the design resolution.
TEST(Startup, KeepsAViewTheHostAlreadyMade) {
    Harness h;
    engine::View* hostView = engine::View::create("host window");
    engine::Director::getInstance()->setOpenGLView(hostView);
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    EXPECT_EQ(engine::Director::getInstance()->getOpenGLView(), hostView);
    EXPECT_EQ(hostView->getDesignResolutionSize(), engine::Size(640, 960));
}

// Splash 0.5 s, then the intro, whose jingle follows the effects switch; 1.0 s
// after the jingle the start scene. The splash's action starts on the first
// frame (counting no time), so the intro takes over at frame 31, plays the
// jingle on its first frame (32) and hands over at frame 92.
TEST(Startup, FirstLaunchGoesSplashThenIntroWithJingleThenOpeningStory) {
    // The switch decides how loud the jingle is, not whether it plays: both cases expect one
    // effect, at volume 1 or 0.
    struct Case {
        bool effectsOn;
        float jingleVolume;
    };
    for (const Case c : {Case{true, 1.0f}, Case{false, 0.0f}}) {
        SCOPED_TRACE(c.effectsOn ? "effects on" : "effects off");
        Harness h;
        // Set after the harness exists and before the launch, so the whole timed flow runs under
        // the chosen switch.
        GameManager::getInstance().setSeVolumeFlag(c.effectsOn);
        AppDelegate app;
        ASSERT_TRUE(h.launch(app));

        // Frame 1 counts no time, so 30 frames amount to 29/60 s, about 0.483 s. Frame 31
        // completes 30/60 = 0.5 s.
        h.step(30);
        ASSERT_NE(h.screen<SC_Splash>(), nullptr) << "the splash left before 0.5 s";
        h.step(1);
        ASSERT_NE(h.screen<SC_Bellory>(), nullptr) << "no intro after 0.5 s";
        EXPECT_FALSE(h.runningScene()->isPhysicsWorld());
        // On frame 31 the intro is up but has not had a frame of its own, so the jingle is still
        // due.
        EXPECT_EQ(h.effectCount("bellory_fix.mp3"), 0);

        h.step(1);
        ASSERT_EQ(h.effectCount("bellory_fix.mp3"), 1);
        // Checks the volume recorded with the jingle as well as the current one. The fatal count
        // above guarantees that the list is not empty when back() is called.
        EXPECT_FLOAT_EQ(h.audio().effects.back().effectsVolume, c.jingleVolume);
        EXPECT_FLOAT_EQ(h.audio().effectsVolume, c.jingleVolume);
        EXPECT_FALSE(h.audio().musicPlaying) << "the jingle is an effect, not music";

        // This runs up to frame 91, which is 59/60 s after the jingle on frame 32. One more frame
        // completes the second.
        h.step(59);
        ASSERT_NE(h.screen<SC_Bellory>(), nullptr) << "the intro left before 1.0 s";
        h.step(1);
        ASSERT_NE(h.screen<SC_Story>(), nullptr) << "no opening story after the intro";
        EXPECT_EQ(h.screen<SC_Story>()->getStoryList().size(),
                  GameManager::getInstance().getOpeningList().size());
        EXPECT_EQ(h.effectCount("bellory_fix.mp3"), 1);
    }
}

// Asks the manager directly, with no app launched and no scene run, so the choice between the two
// screens depends on the flag set here and not on timing.
TEST(Startup, StartSceneIsTheOpeningStoryUntilTheTitleWasReached) {
    Harness h;
    GameManager& manager = GameManager::getInstance();
    manager.setAppFirst(true);
    engine::Scene* opening = manager.getStartScene();
    ASSERT_NE(layerOf<SC_Story>(opening), nullptr);
    EXPECT_TRUE(opening->isPhysicsWorld());
    EXPECT_TRUE(manager.getAppFirst()) << "the story alone must not clear the flag";

    manager.setAppFirst(false);
    engine::Scene* title = manager.getStartScene();
    ASSERT_NE(layerOf<SC_Title>(title), nullptr);
    EXPECT_TRUE(title->isPhysicsWorld());
}

// Two launches on one data directory: the first reaches the title, the second
// goes from the intro straight there.
TEST(Startup, OnceTheTitleWasShownTheNextLaunchGoesFromTheIntroToTheTitle) {
    // mkdtemp overwrites the X characters in place with a unique suffix. That is why the path is a
    // writable string and is copied into the options only after the call.
    std::string dataDir =
        (std::filesystem::temp_directory_path() / "bellory-relaunch-XXXXXX").string();
    ASSERT_NE(mkdtemp(dataDir.data()), nullptr);
    engine::testing::HarnessOptions options;
    options.dataDir = dataDir;
    {
        // The inner block ends the first harness and app before the second pair is made. Both
        // harnesses get the same options, so the second finds what the first saved in the
        // directory.
        Harness h(options);
        AppDelegate app;
        ASSERT_TRUE(h.launch(app));
        // 1.6 s is 96 frames, a little past frame 92 where the intro hands over.
        h.advance(1.6f);
        ASSERT_NE(h.screen<SC_Story>(), nullptr);
        // Puts the title up directly instead of turning the story's pages; building the title is
        // what clears the flag that the second launch reads.
        engine::Director::getInstance()->replaceScene(SC_Title::createScene());
        h.step(1);
        ASSERT_NE(h.screen<SC_Title>(), nullptr);
    }
    {
        Harness h(options);
        AppDelegate app;
        ASSERT_TRUE(h.launch(app));
        h.step(31);
        ASSERT_NE(h.screen<SC_Bellory>(), nullptr);
        // 31 + 61 = 92, the same handover frame as on a first launch; only the destination
        // differs.
        h.step(61);
        EXPECT_NE(h.screen<SC_Title>(), nullptr) << "the intro did not lead to the title";
    }
    // The error_code overload does not throw, so a failed clean-up cannot turn a passed test into
    // a failed one.
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

TEST(Startup, TouchesAndTheBackKeyDoNothingOnSplashAndIntro) {
    Harness h;
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    // Tries each kind of input once: a tap on the scene, a touch in the middle of the 640 x 960
    // design area, and a release of the back key.
    const auto poke = [&h] {
        h.tap(h.runningScene());
        h.touchBegin({320, 480});
        h.touchEnd({320, 480});
        h.keyRelease(engine::KeyCode::Back);
    };
    h.step(1);
    poke();
    // The first poke comes after frame 1, when the splash's action has started. Frame 30 is the
    // splash's last, so a splash cut short by input would already be gone here.
    h.step(29);
    ASSERT_NE(h.screen<SC_Splash>(), nullptr);
    h.step(2);
    ASSERT_NE(h.screen<SC_Bellory>(), nullptr);
    poke();
    // 32 + 59 = 91, one frame before the intro would leave by itself.
    h.step(59);
    EXPECT_NE(h.screen<SC_Bellory>(), nullptr);
}

TEST(Startup, BasicMantaIsUnlockedOnAFreshInstall) {
    Harness h;
    GameManager& manager = GameManager::getInstance();
    RefManta* basic = mantaWithId("manta");
    RefManta* red = mantaWithId("mantared");
    // Without this check, the unlock after the launch would prove nothing, as the manta might have
    // been unlocked already.
    ASSERT_FALSE(manager.isReleasedManta(basic));

    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    EXPECT_TRUE(manager.isReleasedManta(basic));
    EXPECT_FALSE(manager.isReleasedManta(red));
    EXPECT_EQ(manager.getAllOkiami(), 0);
}

TEST(Startup, BackgroundStopsFramesAndPausesMusicForegroundResumesBoth) {
    Harness h;
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    // The test starts a track itself, so that there is music to pause and a file name to find
    // again afterwards.
    SoundUtil::getInstance().playBGM("bgm_calm.mp3");
    engine::Director* director = engine::Director::getInstance();

    app.applicationDidEnterBackground();
    EXPECT_FALSE(director->isAnimating());
    EXPECT_TRUE(h.audio().musicPaused);
    EXPECT_EQ(h.audio().musicFile, "bgm_calm.mp3");

    // Frames do nothing while in the background: the splash does not move on.
    h.step(60);
    // 60 frames are nearly twice the 31 the splash needs, so a clock still running in the
    // background would show here.
    EXPECT_NE(h.screen<SC_Splash>(), nullptr);

    app.applicationWillEnterForeground();
    EXPECT_TRUE(director->isAnimating());
    EXPECT_FALSE(h.audio().musicPaused);
    EXPECT_TRUE(h.audio().musicPlaying);
    EXPECT_EQ(h.audio().musicFile, "bgm_calm.mp3");
    // No frame ran before the app went to the background, so the splash still needs its full 31
    // frames.
    h.step(31);
    EXPECT_NE(h.screen<SC_Bellory>(), nullptr);
}

}  // namespace
