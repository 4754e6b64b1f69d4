/*
 * Turns the game's music and effect requests into calls on one replaceable back end and keeps its
 * own record of them in state_. That record lets setBackend swap the output at run time, as it
 * hands the volumes and the current track to the newcomer. A silent back end stands in from
 * construction on and when a device cannot be opened, so the play and stop calls need no null
 * check. Effects are recorded but not replayed after a swap.
 */
#include <engine/base/Log.h>
#include <engine/platform/Audio.h>
#include <engine/platform/AudioBackend.h>

#include <algorithm>
#include <cmath>

namespace engine {

std::unique_ptr<Audio> Audio::instance_;

Audio& Audio::getInstance() {
    if (!instance_) instance_.reset(new Audio());
    return *instance_;
}

void Audio::destroyInstance() { instance_.reset(); }

Audio::Audio() { setBackend(makeSilentAudioBackend()); }

Audio::~Audio() {
    if (backend_) backend_->shutdown();
}

// --- Back ends ----------------------------------------------------------------------------

bool Audio::openDeviceOrSilent() { return useBackendOrSilent(makeSdlMixerAudioBackend()); }

// init runs before setBackend, so the old back end keeps going until the new one has started. If
// the new one is null or does not start, the old one is still replaced, by the silent one.
bool Audio::useBackendOrSilent(std::unique_ptr<AudioBackend> backend) {
    if (backend && backend->init()) {
        setBackend(std::move(backend));
        return true;
    }
    const std::string why = backend ? backend->initError() : "no back end given";
    log("Audio: no audio device (%s); running without sound",
        why.empty() ? "unknown reason" : why.c_str());
    useSilentBackend();
    return false;
}

void Audio::useSilentBackend() {
    auto silent = makeSilentAudioBackend();
    silent->init();
    setBackend(std::move(silent));
}

const char* Audio::backendName() const { return backend_->name(); }

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (backend_) backend_->shutdown();
    backend_ = std::move(backend);
    // A new back end has not seen the volumes set earlier, so it gets them before any music
    // starts.
    backend_->setMusicVolume(state_.musicVolume);
    backend_->setEffectsVolume(state_.effectsVolume);
    // The game does not notice the switch: a running track carries on.
    if (state_.musicPlaying && backend_->loadMusic(state_.musicFile)) {
        backend_->playMusic(state_.musicLoop);
        if (state_.musicPaused) backend_->pauseMusic();
    }
}

void Audio::reportMissing(const std::string& file) {
    // insert reports true only for a name not yet in the set, so a missing sound asked for every
    // frame is logged once.
    if (reportedMissing_.insert(file).second) {
        log("Audio: cannot load sound '%s' (missing or unreadable)", file.c_str());
    }
}

bool Audio::acceptVolume(float& volume, const char* what) {
    // std::clamp would let a NaN through, since every comparison with it is false. Other values
    // are pulled into range in place: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    if (std::isnan(volume)) {
        log("Audio: ignoring a NaN %s volume", what);
        return false;
    }
    volume = std::clamp(volume, 0.0f, 1.0f);
    return true;
}

// --- Music --------------------------------------------------------------------------------

void Audio::preloadBackgroundMusic(const std::string& file) {
    // Loading makes it the back end's current track, so only when nothing is playing.
    if (state_.musicPlaying) return;
    if (!backend_->loadMusic(file)) reportMissing(file);
}

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    if (state_.musicPlaying) backend_->stopMusic();
    // Set before the load, so a track that cannot be loaded still counts as playing, and
    // setBackend tries it again on the next back end.
    state_.musicFile = file;
    state_.musicLoop = loop;
    state_.musicPlaying = true;
    state_.musicPaused = false;
    if (!backend_->loadMusic(file)) {
        reportMissing(file);
        return;
    }
    backend_->setMusicVolume(state_.musicVolume);
    backend_->playMusic(loop);
}

void Audio::stopBackgroundMusic(bool releaseData) {
    backend_->stopMusic();
    if (releaseData) backend_->releaseMusic();
    state_.musicFile.clear();
    state_.musicPlaying = false;
    state_.musicPaused = false;
}

void Audio::pauseBackgroundMusic() {
    if (!state_.musicPlaying || state_.musicPaused) return;
    state_.musicPaused = true;
    backend_->pauseMusic();
}

void Audio::resumeBackgroundMusic() {
    if (!state_.musicPlaying || !state_.musicPaused) return;
    state_.musicPaused = false;
    backend_->resumeMusic();
}

bool Audio::isBackgroundMusicPlaying() const { return state_.musicPlaying && !state_.musicPaused; }

void Audio::setBackgroundMusicVolume(float volume) {
    if (!acceptVolume(volume, "music")) return;
    state_.musicVolume = volume;
    backend_->setMusicVolume(volume);
}

// --- Effects ------------------------------------------------------------------------------

void Audio::preloadEffect(const std::string& file) {
    if (!backend_->preloadEffect(file)) reportMissing(file);
}

void Audio::unloadEffect(const std::string& file) { backend_->unloadEffect(file); }

int Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    const int id = nextEffectId_++;
    // The oldest record goes before the new one is added, which bounds the list while
    // effectsStarted goes on counting. An effect whose file is missing is recorded too and gets an
    // id.
    if (state_.effects.size() >= AudioState::kMaxEffectRecords) {
        state_.effects.pop_front();
    }
    state_.effects.push_back({id, file, loop, pitch, pan, gain, state_.effectsVolume});
    ++state_.effectsStarted;
    if (!backend_->playEffect(file, loop, pitch, pan, gain)) reportMissing(file);
    return id;
}

void Audio::setEffectsVolume(float volume) {
    if (!acceptVolume(volume, "effects")) return;
    state_.effectsVolume = volume;
    backend_->setEffectsVolume(volume);
}

void Audio::stopAllEffects() { backend_->stopAllEffects(); }

}  // namespace engine
