/*
 * Forwards the game's sound requests to the engine's audio and keeps two volumes, one for music
 * and one for effects, which are applied again after a track or an effect is started. The two
 * on/off setters hand the choice to GameManager first, then change the kept and the live volume
 * together.
 */
#include "app/SoundUtil.h"

#include "app/GameManager.h"

#include <engine/platform/Audio.h>

void SoundUtil::playBGM(const std::string& file) {
    engine::Audio& audio = engine::Audio::getInstance();
    audio.stopBackgroundMusic(false);
    audio.playBackgroundMusic(file, true);
    audio.setBackgroundMusicVolume(bgmVolume_);
}

void SoundUtil::playSE(const std::string& file) {
    engine::Audio& audio = engine::Audio::getInstance();
    audio.playEffect(file, false, 1.0f, 0.0f, 1.0f);
    audio.setEffectsVolume(seVolume_);
}

// A pause, not a stop, keeps the track in place so that restart() has something to resume.
void SoundUtil::stopAll() { engine::Audio::getInstance().pauseBackgroundMusic(); }

void SoundUtil::playMusicCue(const std::string& cue) {
    if (cue == kStopMusic)
        stopAll();
    else if (!cue.empty())
        playBGM(cue);
}

void SoundUtil::restart() { engine::Audio::getInstance().resumeBackgroundMusic(); }

void SoundUtil::setBgmVolumeFlag(bool on) {
    GameManager::getInstance().setBgmVolumeFlag(on);
    bgmVolume_ = on ? 1.0f : 0.0f;
    engine::Audio::getInstance().setBackgroundMusicVolume(bgmVolume_);
}

void SoundUtil::setSeVolumeFlag(bool on) {
    GameManager::getInstance().setSeVolumeFlag(on);
    seVolume_ = on ? 1.0f : 0.0f;
    engine::Audio::getInstance().setEffectsVolume(seVolume_);
}
