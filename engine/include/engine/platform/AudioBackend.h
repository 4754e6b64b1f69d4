// AudioBackend: what Audio needs from a sound device. Audio keeps all state that
// the game can observe; a back end only makes (or does not make) the noise.
// Volumes are 0..1. File names are asset names, resolved through FileUtils.
#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Short name for log lines ("sdl_mixer", "silent").
    virtual const char* name() const = 0;
    // False when no device can be opened; shutdown() is then not needed.
    virtual bool init() = 0;
    // Why init() failed, for the log line.
    virtual std::string initError() const { return {}; }
    virtual void shutdown() = 0;

    // --- Music: one track at a time ---
    // Makes file the current track (stopping the previous one); false if it cannot be
    // loaded. The data stays cached until releaseMusic() or another track is loaded.
    virtual bool loadMusic(const std::string& file) = 0;
    virtual void playMusic(bool loop) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void stopMusic() = 0;
    virtual void releaseMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;

    // --- Effects: any number at once ---
    virtual bool preloadEffect(const std::string& file) = 0;
    virtual void unloadEffect(const std::string& file) = 0;
    // Pan -1 (left) .. 1 (right); gain scales the effects volume for this one. False only
    // when the file cannot be loaded.
    virtual bool playEffect(const std::string& file, bool loop, float pitch, float pan,
                            float gain) = 0;
    // Applies at once to the effects that are sounding.
    virtual void setEffectsVolume(float volume) = 0;
    virtual void stopAllEffects() = 0;
};

// Plays nothing; it still checks that the files exist so a missing asset shows up
// in tests the same way it does on a real device.
std::unique_ptr<AudioBackend> makeSilentAudioBackend();
// SDL_mixer on SDL's audio subsystem: mp3, ogg and wav.
std::unique_ptr<AudioBackend> makeSdlMixerAudioBackend();

}  // namespace engine
