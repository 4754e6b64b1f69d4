#include <engine/platform/AudioBackend.h>
#include <engine/platform/FileUtils.h>

namespace engine {

namespace {

class SilentAudioBackend final : public AudioBackend {
public:
    const char* name() const override { return "silent"; }
    bool init() override { return true; }
    void shutdown() override {}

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
        return exists(file);
    }
    void setEffectsVolume(float) override {}
    void stopAllEffects() override {}

private:
    static bool exists(const std::string& file) {
        return FileUtils::getInstance().isFileExist(file);
    }
};

}  // namespace

std::unique_ptr<AudioBackend> makeSilentAudioBackend() {
    return std::make_unique<SilentAudioBackend>();
}

}  // namespace engine
