/*
 * Plays music and sound effects through SDL_mixer behind the AudioBackend interface. init() opens
 * the device; tracks and effects are then loaded on demand and cached under the file name the
 * caller gave, and the backend owns them until they are released or shutdown() frees the rest.
 * Music has one current track, chosen by loadMusic() and started by playMusic(). Effects share a
 * pool of channels that grows when it is full, and a channel's loudness is its own gain times the
 * common effects volume.
 */
#include <engine/base/Log.h>
#include <engine/platform/AudioBackend.h>
#include <engine/platform/FileUtils.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

constexpr int kSampleRateHz = 44100;
constexpr int kChunkSizeSamples = 1024;
constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;

// Points the process's stderr at /dev/null while alive. The sound libraries SDL
// loads (ALSA, JACK, PulseAudio clients) print their own diagnostics there while
// they look for a device, a dozen lines when there is none; Audio says it in one
// line instead, with SDL's reason. Other threads' stderr is lost meanwhile too, so
// the span is only the device opening. Does nothing when stderr cannot be saved.
class QuietStderr {
public:
    QuietStderr() {
        // Text buffered before this point still belongs on the real stderr, so it is flushed
        // before the descriptor changes.
        std::fflush(stderr);
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_ < 0) return;
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // If the redirection fails, the saved copy is dropped and saved_ goes back to -1, which
        // tells the destructor there is nothing to restore.
        if (null < 0 || dup2(null, STDERR_FILENO) < 0) {
            close(saved_);
            saved_ = -1;
        }
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        // Flushed while the descriptor still points at /dev/null; otherwise buffered library
        // output would appear after the restore.
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// Scales 0..1 to SDL_mixer's 0..MIX_MAX_VOLUME (128), rounding to the nearest step: 0.3 gives
// 38.4, so 38. Values outside the range are clamped first.
int toMixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

class SdlMixerAudioBackend final : public AudioBackend {
public:
    ~SdlMixerAudioBackend() override { shutdown(); }

    const char* name() const override { return "sdl_mixer"; }

    bool init() override {
        // Lives until init() returns, so stderr is back on both the success and the failure paths.
        // The reason for a failure is kept in failure_ instead of being printed here.
        const QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure_ = std::string("SDL audio: ") + SDL_GetError();
            return false;
        }
        if (Mix_OpenAudio(kSampleRateHz, MIX_DEFAULT_FORMAT, 2, kChunkSizeSamples) != 0) {
            failure_ = std::string("Mix_OpenAudio: ") + Mix_GetError();
            // SDL counts subsystem starts, so the one made above is given back. open_ stays false,
            // and shutdown() will not repeat this.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        channels_ = Mix_AllocateChannels(kInitialChannels);
        // gains_ is indexed by channel number and must have an entry for each of the channels_
        // channels.
        gains_.assign(static_cast<std::size_t>(channels_), 1.0f);
        open_ = true;
        return true;
    }

    void shutdown() override {
        // Makes a second call harmless, such as the destructor's after an explicit shutdown.
        if (!open_) return;
        // The order matters: playback stops before its data is freed, and the data is freed while
        // the mixer is still open.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [file, music] : music_) Mix_FreeMusic(music);
        for (auto& [file, chunk] : chunks_) Mix_FreeChunk(chunk);
        music_.clear();
        chunks_.clear();
        current_ = nullptr;
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open_ = false;
    }

    std::string initError() const override { return failure_; }

    // --- Music ---

    bool loadMusic(const std::string& file) override {
        // The old track stops even when the new one cannot be loaded. current_ is then null, and
        // playMusic() does nothing.
        Mix_HaltMusic();
        current_ = nullptr;
        currentFile_.clear();
        auto it = music_.find(file);
        if (it == music_.end()) {
            const std::string path = FileUtils::getInstance().fullPathForFilename(file);
            Mix_Music* music = path.empty() ? nullptr : Mix_LoadMUS(path.c_str());
            // A failed load is not cached, so the next call for this name tries again.
            if (!music) return false;
            it = music_.emplace(file, music).first;
        }
        current_ = it->second;
        currentFile_ = file;
        return true;
    }

    void playMusic(bool loop) override {
        // -1 repeats the track until it is halted; 1 plays it through once.
        if (current_ && Mix_PlayMusic(current_, loop ? -1 : 1) != 0) {
            log("Audio: cannot play '%s': %s", currentFile_.c_str(), Mix_GetError());
        }
    }
    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }
    void stopMusic() override { Mix_HaltMusic(); }

    void releaseMusic() override {
        Mix_HaltMusic();
        if (!current_) return;
        Mix_FreeMusic(current_);
        // The cache holds the same pointer as current_, so the entry must go too, or a later
        // loadMusic() would hand out a freed track. Other cached tracks stay.
        music_.erase(currentFile_);
        current_ = nullptr;
        currentFile_.clear();
    }

    void setMusicVolume(float volume) override { Mix_VolumeMusic(toMixVolume(volume)); }

    // --- Effects ---

    bool preloadEffect(const std::string& file) override { return chunkFor(file) != nullptr; }

    void unloadEffect(const std::string& file) override {
        auto it = chunks_.find(file);
        if (it == chunks_.end()) return;
        for (int ch = 0; ch < channels_; ++ch) {
            // Mix_GetChunk() can still report the last chunk of a channel that has finished, so
            // Mix_Playing() is asked first.
            if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
        }
        Mix_FreeChunk(it->second);
        chunks_.erase(it);
    }

    bool playEffect(const std::string& file, bool loop, float /*pitch: not supported*/, float pan,
                    float gain) override {
        Mix_Chunk* chunk = chunkFor(file);
        if (!chunk) return false;
        // Channel -1 asks for a free one. The loop count here is of extra repeats, so 0 plays the
        // effect once.
        int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0 && channels_ < kMaxChannels) {
            // Every channel busy: grow rather than drop the sound.
            channels_ = Mix_AllocateChannels(std::min(channels_ * 2, kMaxChannels));
            // Doubling goes 32, 64, 128, 256 and stops at kMaxChannels. New channels start with
            // gain 1, and gains_ grows along with channels_.
            gains_.resize(static_cast<std::size_t>(channels_), 1.0f);
            ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (ch < 0) {
            // Loaded fine, so not a missing file: say why it is silent and carry on.
            log("Audio: no free channel for '%s'", file.c_str());
            return true;
        }
        // The gain is remembered so that setEffectsVolume() can recompute this channel later. With
        // effects volume 0.5 and gain 0.5 the mixer gets 0.25 * 128 = 32.
        gains_[static_cast<std::size_t>(ch)] = std::clamp(gain, 0.0f, 1.0f);
        Mix_Volume(ch, toMixVolume(effectsVolume_ * gains_[static_cast<std::size_t>(ch)]));
        const float p = std::clamp(pan, -1.0f, 1.0f);
        // Panning only lowers the far side: the centre gives 255 and 255, p = 0.5 gives left 128
        // and right 255, and p = -1 gives left 255 and right 0.
        const auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - p)));
        const auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + p)));
        Mix_SetPanning(ch, left, right);
        return true;
    }

    void setEffectsVolume(float volume) override {
        effectsVolume_ = volume;
        for (int ch = 0; ch < channels_; ++ch) {
            Mix_Volume(ch, toMixVolume(effectsVolume_ * gains_[static_cast<std::size_t>(ch)]));
        }
    }

    void stopAllEffects() override { Mix_HaltChannel(-1); }

private:
    // Returns the cached effect or loads it now, so playEffect() works without a preload. The
    // pointer belongs to chunks_ and is valid until unloadEffect() or shutdown(); null means the
    // file was not found or could not be loaded.
    Mix_Chunk* chunkFor(const std::string& file) {
        auto it = chunks_.find(file);
        if (it != chunks_.end()) return it->second;
        const std::string path = FileUtils::getInstance().fullPathForFilename(file);
        Mix_Chunk* chunk = path.empty() ? nullptr : Mix_LoadWAV(path.c_str());
        if (!chunk) return nullptr;
        chunks_.emplace(file, chunk);
        return chunk;
    }

    bool open_ = false;
    std::string failure_;
    std::map<std::string, Mix_Music*> music_;
    Mix_Music* current_ = nullptr;
    std::string currentFile_;
    std::map<std::string, Mix_Chunk*> chunks_;
    int channels_ = 0;
    std::vector<float> gains_;
    float effectsVolume_ = 1.0f;
};

}  // namespace

std::unique_ptr<AudioBackend> makeSdlMixerAudioBackend() {
    return std::make_unique<SdlMixerAudioBackend>();
}

}  // namespace engine
