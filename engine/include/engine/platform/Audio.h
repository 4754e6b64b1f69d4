// Audio: the game's simple audio engine, one background music track and any
// number of one-shot effects. It keeps its own state (what the game asked for)
// whatever the back end does, so tests and the harness can read it. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

class AudioBackend;

struct AudioEffectRecord {
    int id = 0;
    std::string file;
    bool loop = false;
    float pitch = 1.0f;
    float pan = 0.0f;
    float gain = 1.0f;
    // The effects volume in force when the effect was started.
    float effectsVolume = 1.0f;
};

struct AudioState {
    // The current track; empty once stopped.
    std::string musicFile;
    bool musicLoop = false;
    // True from play until stop, also while paused.
    bool musicPlaying = false;
    bool musicPaused = false;
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
    // The most recent effects started, oldest first (at most kMaxEffectRecords). A deque:
    // once full, every effect drops the oldest record.
    std::deque<AudioEffectRecord> effects;
    // Every effect ever started, also those that dropped out of the list.
    std::int64_t effectsStarted = 0;

    static constexpr std::size_t kMaxEffectRecords = 1024;
};

class Audio {
public:
    // Starts on the silent back end; the desktop host calls openDeviceOrSilent().
    static Audio& getInstance();
    static void destroyInstance();

    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Tries SDL_mixer; when no device opens, uses the silent back end and logs one line.
    // Returns true when a real device is in use.
    bool openDeviceOrSilent();
    // Same, with a back end of the caller's choice (tests inject failing ones).
    bool useBackendOrSilent(std::unique_ptr<AudioBackend> backend);
    void useSilentBackend();
    const char* backendName() const;

    // --- Music ---
    void preloadBackgroundMusic(const std::string& file);
    // Stops the previous track (its data stays cached) and starts file.
    void playBackgroundMusic(const std::string& file, bool loop = true);
    // releaseData frees the track's data as well.
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    // Resumes whatever was paused.
    void resumeBackgroundMusic();
    // Playing and not paused.
    bool isBackgroundMusicPlaying() const;
    // 0..1, clamped; applies to the running track at once.
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return state_.musicVolume; }

    // --- Effects ---
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);
    // Returns the effect's id (from 1 up), also when the file could not be played.
    int playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                   float gain = 1.0f);
    // 0..1, clamped; applies to the sounding effects and every later one.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return state_.effectsVolume; }
    void stopAllEffects();

    const AudioState& state() const { return state_; }

private:
    Audio();

    void setBackend(std::unique_ptr<AudioBackend> backend);
    // Logs once per file name, so a missing sound in a loop does not flood the log.
    void reportMissing(const std::string& file);
    static bool acceptVolume(float& volume, const char* what);

    static std::unique_ptr<Audio> instance_;

    std::unique_ptr<AudioBackend> backend_;
    AudioState state_;
    std::set<std::string> reportedMissing_;
    int nextEffectId_ = 1;
};

}  // namespace engine
