// SoundUtil: the one way the game plays sound. It wraps the engine's audio
// (one looping music track, one-shot effects) and turns the player's two
// on/off settings into volumes: sound off is volume zero, so a track started
// while music is off keeps running silently and becomes audible when switched on.
#pragma once

#include "app/Singleton.h"

#include <string>

class SoundUtil : public Singleton<SoundUtil> {
public:
    virtual int getCurrentBgmId() const { return currentBgmId_; }
    virtual void setCurrentBgmId(int id) { currentBgmId_ = id; }
    virtual int getCurrentSeId() const { return currentSeId_; }
    virtual void setCurrentSeId(int id) { currentSeId_ = id; }
    // 1.0 with music on, 0.0 with it off (0.0 until start-up applies the setting).
    virtual float getBgmVolume() const { return bgmVolume_; }
    virtual void setBgmVolume(float volume) { bgmVolume_ = volume; }
    virtual float getSeVolume() const { return seVolume_; }
    virtual void setSeVolume(float volume) { seVolume_ = volume; }

    // Stops the current track (its data stays loaded), loops file, applies BgmVolume.
    void playBGM(const std::string& file);
    // Plays file once (no loop, pitch 1, pan 0, gain 1), then applies SeVolume.
    void playSE(const std::string& file);
    // Pauses the music; effects are left alone.
    void stopAll();
    // A script line's music cue: "" leaves the music alone, kStopMusic pauses it,
    // any other name loops that track.
    static constexpr const char* kStopMusic = "stop";
    void playMusicCue(const std::string& cue);
    // Resumes whatever track was paused.
    void restart();
    // Saves the setting ("bgmVolumeFlag") and applies it to the music at once.
    void setBgmVolumeFlag(bool on);
    // Saves the setting ("seVolumeFlag") and applies it to the effects at once.
    void setSeVolumeFlag(bool on);

private:
    friend class Singleton<SoundUtil>;
    SoundUtil() = default;

    int currentBgmId_ = 0;
    int currentSeId_ = 0;
    float bgmVolume_ = 0.0f;
    float seVolume_ = 0.0f;
};
