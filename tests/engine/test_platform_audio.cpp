#include "test_platform_support.h"

#include <engine/platform/Audio.h>
#include <engine/platform/AudioBackend.h>
#include <engine/platform/FileUtils.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using engine::Audio;
using engine::AudioBackend;
using engine::FileUtils;
using platform_test::LogCapture;
using platform_test::TempDir;

namespace {

// Records what reaches the device, so a test can tell "volume changed" from
// "track restarted". Files exist when FileUtils finds them, as on the silent back end.
class SpyBackend final : public AudioBackend {
public:
    // The vector is held by reference and must outlive the back end. With initOk false, init()
    // fails and Audio has to fall back.
    explicit SpyBackend(std::vector<std::string>& events, bool initOk = true)
        : events_(events), initOk_(initOk) {}

    const char* name() const override { return "spy"; }
    bool init() override { return initOk_; }
    // The fallback test looks for this text in the log, so the two strings must stay the same.
    std::string initError() const override { return "spy device unplugged"; }
    void shutdown() override {}

    bool loadMusic(const std::string& file) override {
        // Recorded before the existence check, so a load that fails still shows up as an event.
        events_.push_back("load " + file);
        return FileUtils::getInstance().isFileExist(file);
    }
    void playMusic(bool loop) override { events_.push_back(loop ? "play loop" : "play once"); }
    void pauseMusic() override { events_.push_back("pause"); }
    void resumeMusic() override { events_.push_back("resume"); }
    void stopMusic() override { events_.push_back("stop"); }
    void releaseMusic() override { events_.push_back("release"); }
    void setMusicVolume(float v) override { events_.push_back("music volume " + fmt(v)); }
    // Preloading and unloading leave no event, so sequences compared in the tests show only
    // playback and volume calls.
    bool preloadEffect(const std::string& file) override {
        return FileUtils::getInstance().isFileExist(file);
    }
    void unloadEffect(const std::string&) override {}
    // Only the file name is recorded here; loop, pitch, pan and gain are checked through Audio's
    // own effect records.
    bool playEffect(const std::string& file, bool, float, float, float) override {
        events_.push_back("effect " + file);
        return FileUtils::getInstance().isFileExist(file);
    }
    void setEffectsVolume(float v) override { events_.push_back("effects volume " + fmt(v)); }
    void stopAllEffects() override { events_.push_back("stop effects"); }

private:
    // std::to_string gives six decimals, so 1.0f becomes "1.000000" and is cut to "1.0". The cut
    // does not round: 0.25f would read "0.2", so compare events only for volumes with one decimal.
    static std::string fmt(float v) { return std::to_string(v).substr(0, 3); }
    std::vector<std::string>& events_;
    bool initOk_;
};

using Events = std::vector<std::string>;

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The contents are plain text because the spy only asks whether a file exists. A back end
        // that decodes sound needs real files, as in the SDL_mixer test.
        for (const char* name : {"title.mp3", "battle.mp3", "bellory_fix.mp3", "hit.mp3"}) {
            FileUtils::getInstance().writeStringToFile("not really audio", tmp_ / name);
        }
        FileUtils::getInstance().setResourceRoot(tmp_.path());
    }
    void TearDown() override {
        // Audio goes first, while FileUtils and the events_ vector that the spy writes to still
        // exist.
        Audio::destroyInstance();
        FileUtils::destroyInstance();
    }

    Audio& audio() { return Audio::getInstance(); }
    // Installs the spy and forgets the set-up calls it saw.
    void useSpy() {
        // A failed ASSERT leaves only this helper; the calling test carries on after it.
        ASSERT_TRUE(audio().useBackendOrSilent(std::make_unique<SpyBackend>(events_)));
        events_.clear();
    }

    TempDir tmp_;
    Events events_;
};

// --- Music --------------------------------------------------------------------------------

TEST_F(AudioTest, ANewTrackStopsThePreviousOne) {
    useSpy();
    audio().playBackgroundMusic("title.mp3", true);
    audio().playBackgroundMusic("battle.mp3", true);

    // The volume is sent between load and play, so a track never starts at the wrong level. The
    // switch sends "stop" but no "release".
    EXPECT_EQ(events_, (Events{"load title.mp3", "music volume 1.0", "play loop", "stop",
                               "load battle.mp3", "music volume 1.0", "play loop"}));
    EXPECT_EQ(audio().state().musicFile, "battle.mp3");
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

TEST_F(AudioTest, PauseKeepsTheTrackAndResumeContinuesIt) {
    useSpy();
    audio().playBackgroundMusic("title.mp3", true);
    events_.clear();

    audio().pauseBackgroundMusic();
    EXPECT_EQ(audio().state().musicFile, "title.mp3");
    // A paused track still counts as musicPlaying in the state; isBackgroundMusicPlaying() is true
    // only when it is also not paused.
    EXPECT_TRUE(audio().state().musicPlaying);
    EXPECT_TRUE(audio().state().musicPaused);
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());

    audio().pauseBackgroundMusic();  // twice is once
    audio().resumeBackgroundMusic();
    audio().resumeBackgroundMusic();  // nothing is paused any more
    EXPECT_FALSE(audio().state().musicPaused);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    // Four calls give two events, because a repeated pause or resume does not reach the device.
    EXPECT_EQ(events_, (Events{"pause", "resume"}));

    // A new track ends the pause.
    audio().pauseBackgroundMusic();
    audio().playBackgroundMusic("battle.mp3", true);
    EXPECT_FALSE(audio().state().musicPaused);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

TEST_F(AudioTest, StopClearsPlayingAndLeavesNothingToResume) {
    useSpy();
    audio().playBackgroundMusic("title.mp3", false);
    audio().pauseBackgroundMusic();
    audio().stopBackgroundMusic();
    // After a stop there is no paused track left, so this call must add no "resume" to the events
    // below.
    audio().resumeBackgroundMusic();

    EXPECT_FALSE(audio().state().musicPlaying);
    EXPECT_FALSE(audio().state().musicPaused);
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(audio().state().musicFile, "");
    EXPECT_EQ(events_,
              (Events{"load title.mp3", "music volume 1.0", "play once", "pause", "stop"}));

    audio().playBackgroundMusic("title.mp3", true);
    events_.clear();
    // The true argument also gives up the loaded track, which adds "release" after "stop".
    audio().stopBackgroundMusic(true);
    EXPECT_EQ(events_, (Events{"stop", "release"}));
}

TEST_F(AudioTest, AVolumeChangeReachesTheRunningTrackWithoutRestartingIt) {
    useSpy();
    // Set before a track exists, the volume must be kept and still be in force once the track
    // starts.
    audio().setBackgroundMusicVolume(0.0f);
    audio().playBackgroundMusic("title.mp3", true);
    EXPECT_EQ(audio().getBackgroundMusicVolume(), 0.0f);
    events_.clear();

    audio().setBackgroundMusicVolume(1.0f);
    EXPECT_EQ(audio().getBackgroundMusicVolume(), 1.0f);
    // A single volume event, with no load or play beside it, shows that the track was not
    // restarted.
    EXPECT_EQ(events_, (Events{"music volume 1.0"}));
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());

    struct Case {
        float given;
        float kept;
    };
    // Values are clamped to 0..1, so 1.5 is kept as 1 and -0.5 as 0. NAN changes nothing, so it
    // leaves the 0.25 of the case before it; that case must stay last.
    for (const Case c :
         {Case{1.5f, 1.0f}, Case{-0.5f, 0.0f}, Case{0.25f, 0.25f}, Case{NAN, 0.25f}}) {
        audio().setBackgroundMusicVolume(c.given);
        EXPECT_EQ(audio().getBackgroundMusicVolume(), c.kept) << "given " << c.given;
        audio().setEffectsVolume(c.given);
        EXPECT_EQ(audio().getEffectsVolume(), c.kept) << "given " << c.given;
    }
}

// --- Effects ------------------------------------------------------------------------------

TEST_F(AudioTest, EachEffectRecordsTheEffectsVolumeInForce) {
    useSpy();
    audio().setEffectsVolume(0.0f);
    // Called with the name alone, so the checks on effects[0] also pin the defaults: no loop,
    // pitch 1, pan 0 and gain 1.
    const int first = audio().playEffect("bellory_fix.mp3");
    audio().setEffectsVolume(1.0f);
    const int second = audio().playEffect("hit.mp3", true, 1.5f, -0.5f, 0.8f);

    const auto& effects = audio().state().effects;
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_LT(first, second);
    EXPECT_EQ(effects[0].id, first);
    EXPECT_EQ(effects[0].file, "bellory_fix.mp3");
    // The first record keeps the 0 it was started with, although the volume was raised to 1
    // afterwards.
    EXPECT_EQ(effects[0].effectsVolume, 0.0f);
    EXPECT_FALSE(effects[0].loop);
    EXPECT_EQ(effects[0].pitch, 1.0f);
    EXPECT_EQ(effects[0].pan, 0.0f);
    EXPECT_EQ(effects[0].gain, 1.0f);
    EXPECT_EQ(effects[1].effectsVolume, 1.0f);
    EXPECT_TRUE(effects[1].loop);
    EXPECT_EQ(effects[1].pitch, 1.5f);
    EXPECT_EQ(effects[1].pan, -0.5f);
    EXPECT_EQ(effects[1].gain, 0.8f);
    EXPECT_EQ(events_, (Events{"effects volume 0.0", "effect bellory_fix.mp3", "effects volume 1.0",
                               "effect hit.mp3"}));
}

TEST_F(AudioTest, TheEffectListKeepsTheNewestAndCountsAll) {
    // Five more than the list holds, so the five oldest records have to drop out while
    // effectsStarted goes on counting.
    const std::size_t total = engine::AudioState::kMaxEffectRecords + 5;
    for (std::size_t i = 0; i < total; ++i) audio().playEffect("hit.mp3");
    EXPECT_EQ(audio().state().effects.size(), engine::AudioState::kMaxEffectRecords);
    EXPECT_EQ(audio().state().effectsStarted, static_cast<std::int64_t>(total));
    // Ids count up from 1 in a fresh Audio, so the newest one equals the number of effects
    // started. This relies on TearDown destroying the instance.
    EXPECT_EQ(audio().state().effects.back().id, static_cast<int>(total));
}

TEST_F(AudioTest, AMissingSoundLogsOnceAndIsStillRecorded) {
    LogCapture logs;
    audio().useSilentBackend();
    audio().playBackgroundMusic("missing_bgm.mp3", true);
    audio().playBackgroundMusic("missing_bgm.mp3", true);
    audio().preloadEffect("missing_se.mp3");
    // The preload above already reported this name, so these three plays must add no further line.
    for (int i = 0; i < 3; ++i) audio().playEffect("missing_se.mp3");
    audio().playEffect("hit.mp3");

    EXPECT_EQ(logs.count({"missing_bgm.mp3"}), 1u) << logs.joined();
    EXPECT_EQ(logs.count({"missing_se.mp3"}), 1u) << logs.joined();
    // Two lines in total also shows that hit.mp3, which exists, logged nothing.
    EXPECT_EQ(logs.lines().size(), 2u) << logs.joined();
    EXPECT_EQ(audio().state().musicFile, "missing_bgm.mp3");
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    // Three missing plays and one of hit.mp3 make four; the preload is not recorded as an effect.
    EXPECT_EQ(audio().state().effects.size(), 4u);
}

// --- Back ends ----------------------------------------------------------------------------

TEST_F(AudioTest, WithoutADeviceTheSilentBackEndTakesOverWithALogLine) {
    // Gives Audio a track and a volume other than 1 before the back end changes, so the checks in
    // the loop have something to lose.
    audio().playBackgroundMusic("title.mp3", true);
    audio().setBackgroundMusicVolume(0.0f);

    struct Case {
        const char* what;
        std::function<bool()> open;
        const char* reason;
    };
    // Only gives the failing spy somewhere to write; its contents are not checked.
    Events events;
    const Case cases[] = {
        {"a back end whose device does not open",
         [&] { return audio().useBackendOrSilent(std::make_unique<SpyBackend>(events, false)); },
         "spy device unplugged"},
        {"SDL with an audio driver that does not exist",
         [&] {
             ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
             // SDL picks its driver from the environment when its audio starts, so the variable
             // has to be set before this call.
             return audio().openDeviceOrSilent();
         },
         "SDL audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Captured afresh for each case, so the count of one line applies to that fallback alone.
        LogCapture logs;
        EXPECT_FALSE(c.open());
        EXPECT_STREQ(audio().backendName(), "silent");
        EXPECT_EQ(logs.count({"no audio device", c.reason}), 1u) << logs.joined();
        EXPECT_EQ(logs.lines().size(), 1u) << logs.joined();
        // The game's view of the music is untouched.
        EXPECT_EQ(audio().state().musicFile, "title.mp3");
        EXPECT_TRUE(audio().isBackgroundMusicPlaying());
        EXPECT_EQ(audio().getBackgroundMusicVolume(), 0.0f);
    }
}

TEST_F(AudioTest, SdlMixerPlaysOnTheDummyDriverAndReportsMissingFiles) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Replaces the temporary root from SetUp, because SDL_mixer has to decode a real sound file.
    // SDL's dummy driver needs no sound hardware.
    FileUtils::getInstance().setResourceRoot(std::string(BELLORY_TEST_FIXTURES) + "/platform");
    FileUtils::getInstance().addSearchPath("sounds");

    LogCapture logs;
    ASSERT_TRUE(audio().openDeviceOrSilent()) << logs.joined();
    EXPECT_STREQ(audio().backendName(), "sdl_mixer");

    audio().preloadEffect("beep.wav");
    audio().playEffect("beep.wav", false, 1.0f, 0.5f, 0.5f);
    audio().playBackgroundMusic("beep.wav", true);
    audio().setBackgroundMusicVolume(0.5f);
    audio().pauseBackgroundMusic();
    audio().resumeBackgroundMusic();
    // These calls return nothing that is checked, so the empty log is what shows that loading and
    // playing worked.
    EXPECT_TRUE(logs.lines().empty()) << logs.joined();

    audio().playEffect("not_here.mp3");
    audio().playBackgroundMusic("not_here_either.mp3", true);
    // "not_here.mp3" is not part of "not_here_either.mp3", so each count sees only its own file.
    EXPECT_EQ(logs.count({"not_here.mp3"}), 1u) << logs.joined();
    EXPECT_EQ(logs.count({"not_here_either.mp3"}), 1u) << logs.joined();

    // Playing effects are halted before the sound they use is unloaded.
    audio().stopAllEffects();
    audio().unloadEffect("beep.wav");
    audio().stopBackgroundMusic(true);
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
}

}  // namespace
