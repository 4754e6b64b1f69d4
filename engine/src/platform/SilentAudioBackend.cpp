/*
 * Stands in for a sound device: it accepts the AudioBackend calls and plays nothing. Loading or
 * playing still reports whether the file exists, so a caller learns of a missing file as it would
 * with sound. The names of effects already found are the only state.
 */
#include <engine/platform/AudioBackend.h>
#include <engine/platform/FileUtils.h>

#include <string>
#include <unordered_set>

namespace engine {

namespace {

class SilentAudioBackend final : public AudioBackend {
public:
    const char* name() const override { return "silent"; }
    bool init() override { return true; }
    void shutdown() override {}

    // Asks the file system on each call; unlike effects, music names are not remembered.
    bool loadMusic(const std::string& file) override { return exists(file); }
    void playMusic(bool) override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void stopMusic() override {}
    void releaseMusic() override {}
    void setMusicVolume(float) override {}

    bool preloadEffect(const std::string& file) override { return exists(file); }
    void unloadEffect(const std::string&) override {}
    bool playEffect(const std::string& file, bool, float, float, float) override {
        // An effect plays many times a second: a file found once is not looked for again.
        if (foundEffects_.count(file)) return true;
        if (!exists(file)) return false;
        foundEffects_.insert(file);
        return true;
    }
    void setEffectsVolume(float) override {}
    void stopAllEffects() override {}

private:
    // Holds successes only, so a missing effect is looked for again at the next play. Entries last
    // as long as the backend, and unloadEffect() leaves them in place.
    std::unordered_set<std::string> foundEffects_;

    static bool exists(const std::string& file) {
        return FileUtils::getInstance().isFileExist(file);
    }
};

}  // namespace

std::unique_ptr<AudioBackend> makeSilentAudioBackend() {
    return std::make_unique<SilentAudioBackend>();
}

}  // namespace engine
