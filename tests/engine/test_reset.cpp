// Many runs in one process: engine::resetAll puts every engine singleton back
// the way a fresh process has it, runs the hooks that code above the engine
// registered, in their order, and the harness does both on construction and
// destruction.
#include "EngineSpies.h"
#include "test_platform_support.h"

#include <engine/base/Random.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/core/Reset.h>
#include <engine/core/View.h>
#include <engine/event/TextInput.h>
#include <engine/platform/Audio.h>
#include <engine/platform/FileUtils.h>
#include <engine/platform/JavaBridge.h>
#include <engine/platform/Language.h>
#include <engine/platform/UserDefault.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Animation.h>
#include <engine/scene/AnimationCache.h>
#include <engine/scene/SpriteFrame.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/scene/TextureCache.h>
#include <engine/testing/Harness.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace enginetest;
using ::testing::ElementsAre;

namespace {

// Accepts text input and drops it. The tests need only an object whose address can hold the focus,
// so that a reset has a focus to clear.
struct NullReceiver final : TextInputReceiver {
    void insertText(const std::string&) override {}
    void deleteBackward() override {}
};

// Fills every engine singleton with something a fresh process does not have.
void dirtyTheEngine(const std::string& dataDir, Log* sceneLog, int* observerCalls,
                    TextInputReceiver* receiver) {
    FileUtils& files = FileUtils::getInstance();
    files.setResourceRoot(BELLORY_TEST_FIXTURES);
    files.addSearchPath("platform");
    // Must come before the first use of UserDefault below, so that the store opens in the caller's
    // directory and the key is written there.
    files.setWritablePath(dataDir);
    UserDefault::getInstance().setIntegerForKey("playCnt", 7);

    // Three frames run before the pause, so that the frame count, the running scene and the paused
    // flag all differ from a fresh Director when the reset comes.
    Director::getInstance()->runWithScene(SpyScene::create("old", sceneLog));
    frame(3);
    Director::getInstance()->pause();

    // One placeholder texture serves both the texture cache and the sprite frame, since only the
    // number of entries in each cache is checked afterwards.
    Texture2D* texture = Texture2D::createPlaceholder();
    TextureCache::getInstance().addTexture(texture, "dirty");
    SpriteFrameCache::getInstance().addSpriteFrame(SpriteFrame::createWithTexture(texture), "f");
    AnimationCache::getInstance().addAnimation(Animation::create(), "a");

    Audio::getInstance().playBackgroundMusic("music.mp3", true);
    Audio::getInstance().playEffect("effect.mp3");
    JavaBridge::getInstance().registerClass("com/example/Dirty");
    // The observer goes in before the focus is set, so this one change of focus brings the
    // caller's count to exactly 1.
    TextInput::setFocusObserver([observerCalls](bool) { ++*observerCalls; });
    TextInput::setFocus(receiver);
    Application::setCurrentLanguage(LanguageType::JAPANESE);
    View::setGLContextAttrs(GLContextAttrs{1, 2, 3, 4, 5, 6});
    // Seeding changes the sequence and drawing moves along it, so a reset has to undo both the
    // seed and the draw count.
    Random::seed(99);
    Random::next();
}

// Hooks are plain functions that live for the whole process; they only note
// their calls while a test listens.
Log* gHookLog = nullptr;

// Registered before secondHook, so it is expected to run after it: hooks run newest first.
void firstHook() {
    if (gHookLog) gHookLog->push_back("first");
}

// Reports not only that it ran but what it found: a search path still present means the file state
// had not been cleared when the hook was called.
void secondHook() {
    if (!gHookLog) return;
    // The engine's own state is reset after the hooks, so theirs can still lean on it.
    const bool filesKept = !FileUtils::getInstance().getSearchPaths().empty();
    gHookLog->push_back(filesKept ? "second (files kept)" : "second (files gone)");
}

// Offered under a name that firstHook already holds. If it ever replaced firstHook or ran beside
// it, "duplicate" would turn up in the log.
void lateDuplicate() {
    if (gHookLog) gHookLog->push_back("duplicate");
}

}  // namespace

TEST(Reset, EveryEngineSingletonReturnsToAFreshProcesssState) {
    platform_test::TempDir dir;
    Log sceneLog;
    int observerCalls = 0;
    NullReceiver receiver;
    // Takes the reference draw from a generator that has just been reset. This has to happen
    // before dirtyTheEngine seeds it with 99, as the draw after resetAll is compared with this
    // value.
    Random::reset();
    const long firstDraw = Random::next();
    dirtyTheEngine(dir.path(), &sceneLog, &observerCalls, &receiver);
    // Shows that the observer really was listening. Without this, an unchanged count after the
    // reset would prove nothing.
    ASSERT_EQ(observerCalls, 1);

    resetAll();

    // The last entry matters most: the scene is freed by the reset, not merely taken off the
    // screen.
    EXPECT_THAT(sceneLog, ElementsAre("old:enter", "old:exit", "old:destroyed"));
    Director* director = Director::getInstance();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(director->getTotalFrames(), 0u);

    EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 0u);
    EXPECT_EQ(SpriteFrameCache::getInstance().getSpriteFrameCount(), 0u);
    EXPECT_EQ(AnimationCache::getInstance().getAnimationCount(), 0u);

    const AudioState& audio = Audio::getInstance().state();
    EXPECT_EQ(audio.musicFile, "");
    EXPECT_FALSE(audio.musicPlaying);
    EXPECT_TRUE(audio.effects.empty());
    EXPECT_EQ(audio.effectsStarted, 0);

    EXPECT_FALSE(JavaBridge::getInstance().hasClass("com/example/Dirty"));
    EXPECT_EQ(TextInput::focused(), nullptr);
    // Two more focus changes would take the count from 1 to 3 if the observer had survived. Ending
    // on null also leaves no focus on the local receiver when the test returns.
    TextInput::setFocus(&receiver);
    TextInput::setFocus(nullptr);
    EXPECT_EQ(observerCalls, 1) << "the old observer was neither told of the reset nor kept";

    // Compared with what detection gives on this machine, so the test holds whatever the system
    // language is.
    EXPECT_EQ(Application::getCurrentLanguage(), detectSystemLanguage());
    const GLContextAttrs attrs = View::getGLContextAttrs();
    EXPECT_EQ(attrs.redBits, GLContextAttrs{}.redBits);
    EXPECT_EQ(attrs.stencilBits, GLContextAttrs{}.stencilBits);
    // Read before the draw on the next line, so that this draw cannot disturb the count.
    EXPECT_EQ(Random::drawCount(), 0u);
    EXPECT_EQ(Random::next(), firstDraw) << "the generator is back to its unseeded state";

    FileUtils& files = FileUtils::getInstance();
    EXPECT_EQ(files.getResourceRoot(), "");
    EXPECT_TRUE(files.getSearchPaths().empty());
    // The store was closed: pointed elsewhere it opens there, without the old key.
    platform_test::TempDir other;
    // The new directory has no saved playCnt, so the default -1 comes back. A store still open
    // from before would answer 7.
    files.setWritablePath(other.path());
    EXPECT_EQ(UserDefault::getInstance().getIntegerForKey("playCnt", -1), -1);
    resetAll();  // closes the store before its directory goes
}

TEST(Reset, HooksRunOnceNewestFirstAfterTheSceneAndBeforeTheEnginesOwnState) {
    Log log;
    addResetHook("test.first", &firstHook);
    addResetHook("test.second", &secondHook);
    // A second registration under a taken name is ignored: the name stays listed once, and the log
    // below shows firstHook running, not this function.
    addResetHook("test.first", &lateDuplicate);
    const std::vector<std::string> names = resetHookNames();
    // Counts single names instead of comparing the whole list, so hooks registered by other code
    // do not matter here.
    EXPECT_EQ(std::count(names.begin(), names.end(), "test.first"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "test.second"), 1);

    // Gives secondHook something to find. If the engine cleared its files before calling the
    // hooks, the log would read "second (files gone)".
    FileUtils::getInstance().addSearchPath("somewhere");
    Director::getInstance()->runWithScene(SpyScene::create("scene", &log));
    // Set only around the reset. The hooks stay registered after this test, while the log is a
    // local, so later resets must find a null pointer here.
    gHookLog = &log;
    resetAll();
    gHookLog = nullptr;
    EXPECT_THAT(log, ElementsAre("scene:enter", "scene:exit", "scene:destroyed",
                                 "second (files kept)", "first"));
}

TEST(Reset, EachHarnessStartsAsAFreshProcessAndLeavesNothingBehind) {
    {
        // Lives in its own block, so its destructor has run by the time the checks after the block
        // look at the engine.
        engine::testing::Harness first;
        FileUtils::getInstance().addSearchPath("layouts");
        UserDefault::getInstance().setIntegerForKey("playCnt", 3);
        Director::getInstance()->runWithScene(Scene::create());
        TextureCache::getInstance().addTexture(Texture2D::createPlaceholder(), "dirty");
        Audio::getInstance().playEffect("effect.mp3");
        JavaBridge::getInstance().registerClass("com/example/Dirty");
        Random::next();
        first.step(2);
        // Proves that the harness did record the effect, which gives meaning to the empty log
        // expected from the second one.
        ASSERT_TRUE(first.logged("effect.mp3"));
    }
    // Gone with the first harness already.
    EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 0u);
    EXPECT_FALSE(JavaBridge::getInstance().hasClass("com/example/Dirty"));
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);

    // State made outside any harness goes when the next one starts.
    FileUtils::getInstance().addSearchPath("/nowhere");
    // Moves the draw count off zero with no harness alive, so only the constructor of the next one
    // can put it back.
    Random::next();
    engine::testing::Harness second;
    EXPECT_TRUE(FileUtils::getInstance().getSearchPaths().empty());
    EXPECT_EQ(Random::drawCount(), 0u);
    // The 3 stored under the first harness must not be readable here, so the default comes back.
    EXPECT_EQ(UserDefault::getInstance().getIntegerForKey("playCnt", -1), -1);
    EXPECT_TRUE(second.audio().effects.empty());
    EXPECT_TRUE(second.logLines().empty());
    EXPECT_EQ(second.elapsed(), 0.0);
}
