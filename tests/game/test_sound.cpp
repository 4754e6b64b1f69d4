// Sound: the on/off settings act as volumes on the running track and on
// effects, and a paused track comes back after the background hooks, whoever
// paused it.
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/SoundUtil.h"

#include <engine/platform/Audio.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

namespace {

using engine::testing::Harness;

TEST(Sound, AFreshInstallPlaysMusicAndEffectsAtFullVolume) {
    Harness h;
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    SoundUtil& sound = SoundUtil::getInstance();

    sound.playBGM("game_maoudamashii_7_rock16.mp3");
    EXPECT_EQ(h.audio().musicFile, "game_maoudamashii_7_rock16.mp3");
    EXPECT_TRUE(h.audio().musicLoop);
    EXPECT_FLOAT_EQ(h.audio().musicVolume, 1.0f);

    sound.playSE("se_maoudamashii_onepoint09.mp3");
    ASSERT_FALSE(h.audio().effects.empty());
    const engine::AudioEffectRecord& effect = h.audio().effects.back();
    EXPECT_EQ(effect.file, "se_maoudamashii_onepoint09.mp3");
    EXPECT_FALSE(effect.loop);
    EXPECT_FLOAT_EQ(effect.pitch, 1.0f);
    EXPECT_FLOAT_EQ(effect.pan, 0.0f);
    EXPECT_FLOAT_EQ(effect.gain, 1.0f);
    EXPECT_FLOAT_EQ(effect.effectsVolume, 1.0f);

    // Each start applies the service's volume again, whatever the engine was left at.
    engine::Audio::getInstance().setBackgroundMusicVolume(0.3f);
    engine::Audio::getInstance().setEffectsVolume(0.3f);
    sound.playBGM("bgm_calm.mp3");
    EXPECT_FLOAT_EQ(h.audio().musicVolume, 1.0f);
    sound.playSE("se_maoudamashii_onepoint09.mp3");
    EXPECT_FLOAT_EQ(h.audio().effectsVolume, 1.0f);
}

TEST(Sound, MusicOffStartsTheTrackSilentAndSwitchingOnMakesItAudibleInPlace) {
    Harness h;
    GameManager::getInstance().setBgmVolumeFlag(false);
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    SoundUtil& sound = SoundUtil::getInstance();
    EXPECT_FLOAT_EQ(sound.getBgmVolume(), 0.0f);

    sound.playBGM("game_maoudamashii_7_rock16.mp3");
    EXPECT_TRUE(h.audio().musicPlaying) << "music off still starts the track";
    EXPECT_FLOAT_EQ(h.audio().musicVolume, 0.0f);

    sound.setBgmVolumeFlag(true);
    EXPECT_FLOAT_EQ(h.audio().musicVolume, 1.0f);
    EXPECT_TRUE(h.audio().musicPlaying);
    EXPECT_FALSE(h.audio().musicPaused);
    EXPECT_EQ(h.audio().musicFile, "game_maoudamashii_7_rock16.mp3");
    EXPECT_TRUE(GameManager::getInstance().getBgmVolumeFlag()) << "the setting is saved";

    // A new track after switching on starts audible; switching off silences it at once.
    sound.playBGM("bgm_battle.mp3");
    EXPECT_FLOAT_EQ(h.audio().musicVolume, 1.0f);
    sound.setBgmVolumeFlag(false);
    EXPECT_FLOAT_EQ(h.audio().musicVolume, 0.0f);
    EXPECT_FALSE(GameManager::getInstance().getBgmVolumeFlag());
}

TEST(Sound, EffectsOffPlayAtZeroAndTheNextEffectAfterSwitchingOnAtOne) {
    Harness h;
    GameManager::getInstance().setSeVolumeFlag(false);
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    SoundUtil& sound = SoundUtil::getInstance();

    sound.playSE("se_maoudamashii_battle02.mp3");
    ASSERT_FALSE(h.audio().effects.empty());
    EXPECT_FLOAT_EQ(h.audio().effects.back().effectsVolume, 0.0f);
    EXPECT_FLOAT_EQ(h.audio().effectsVolume, 0.0f);

    sound.setSeVolumeFlag(true);
    EXPECT_TRUE(GameManager::getInstance().getSeVolumeFlag());
    sound.playSE("se_maoudamashii_battle03.mp3");
    EXPECT_EQ(h.audio().effects.back().file, "se_maoudamashii_battle03.mp3");
    EXPECT_FLOAT_EQ(h.audio().effects.back().effectsVolume, 1.0f);
    EXPECT_FLOAT_EQ(h.audio().effectsVolume, 1.0f);
}

// A story line with the music "stop" pauses through stopAll; the foreground hook
// resumes that track too, and stopAll leaves effects alone.
TEST(Sound, MusicPausedByAStoryLineResumesAfterBackgroundAndForeground) {
    Harness h;
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    SoundUtil& sound = SoundUtil::getInstance();
    sound.playBGM("bgm_story.mp3");

    sound.stopAll();
    EXPECT_TRUE(h.audio().musicPaused);
    sound.playSE("se_maoudamashii_onepoint12.mp3");
    EXPECT_EQ(h.audio().effects.back().file, "se_maoudamashii_onepoint12.mp3");

    app.applicationDidEnterBackground();
    EXPECT_TRUE(h.audio().musicPaused);
    app.applicationWillEnterForeground();
    EXPECT_FALSE(h.audio().musicPaused);
    EXPECT_TRUE(h.audio().musicPlaying);
    EXPECT_EQ(h.audio().musicFile, "bgm_story.mp3");

    // A new track also ends a pause.
    sound.stopAll();
    sound.playBGM("bgm_calm.mp3");
    EXPECT_FALSE(h.audio().musicPaused);
    EXPECT_EQ(h.audio().musicFile, "bgm_calm.mp3");
}

}  // namespace
