// Checks of the shipped sounds (Resources/*.mp3, built by tools/build_sounds.sh): every file
// decodes with the mixer the game plays it through, every sound the game names is there, the
// music loops cleanly on its beat grid, effects are short one-shots that end in silence, and
// everything sits at one loudness.
//
// Decoding goes through SDL_mixer on the "dummy" audio driver, opened at the game's output
// format (44.1 kHz, 16-bit, stereo); Mix_LoadWAV hands back the whole file as PCM.

#include "app/SoundUtil.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRateHz = 44100;
constexpr int kChannels = 2;

// Loudness every file is mastered to (tools/build_sounds.sh): peaks at -3 dBFS, music at an
// RMS of -16 dBFS. MP3 coding moves peaks by a few tenths of a dB, hence the ranges.
constexpr double kPeakMinDb = -4.0;
constexpr double kPeakMaxDb = -2.0;
constexpr double kMusicRmsMinDb = -17.5;
constexpr double kMusicRmsMaxDb = -14.5;

// A loop's length may miss the beat grid by this much (one MP3 frame is 26 ms; the build
// is sample-exact, so anything near a frame means the encoder delay leaked back in).
constexpr double kBeatGridToleranceSec = 0.003;

// The join of a loop, and the ends of an effect, are judged over this window.
constexpr double kEdgeWindowSec = 0.005;
// A loop clicks when the step from its last sample to its first is larger than the larger of
// kSeamFloor and kSeamFactor times the largest step inside the edge windows either side.
constexpr double kSeamFloor = 0.02;
constexpr double kSeamFactor = 2.0;
// A loop has no gap at its join: its first edge window is at most 12 dB quieter than its last.
// (It may well be louder: the first bar's notes start there.)
constexpr double kSeamMaxDrop = 0.25;
// An effect has faded out: its last edge window stays below this RMS (about -40 dBFS).
constexpr double kEffectTailRms = 0.01;
constexpr double kEffectMinSec = 0.1;
constexpr double kEffectMaxSec = 1.5;
constexpr double kMusicMinSec = 20.0;
constexpr double kMusicMaxSec = 40.0;

const fs::path kResources = BELLORY_RESOURCES;
const fs::path kRoot = kResources.parent_path();
const fs::path kScores = kRoot / "art" / "sounds" / "music";

// Sounds the game starts by name in its code: title and Alice music, the logo jingle and
// every effect, plus the music the story and narration data use.
const char* const kNamedSounds[] = {
    "game_maoudamashii_7_rock16.mp3",
    "game_maoudamashii_1_battle14.mp3",
    "bellory_fix.mp3",
    "se_maoudamashii_battle02.mp3",
    "se_maoudamashii_battle03.mp3",
    "se_maoudamashii_battle_gun04.mp3",
    "se_maoudamashii_element_water08.mp3",
    "se_maoudamashii_explosion05.mp3",
    "se_maoudamashii_explosion06.mp3",
    "se_maoudamashii_magical26.mp3",
    "se_maoudamashii_onepoint09.mp3",
    "se_maoudamashii_onepoint12.mp3",
    "bgm_calm.mp3",
    "bgm_battle.mp3",
    "bgm_boss.mp3",
    "bgm_ending.mp3",
    "bgm_story.mp3",
    "bgm_max.mp3",
};

bool isMusic(const std::string& name) {
    return name.rfind("bgm_", 0) == 0 || name.rfind("game_", 0) == 0;
}

std::vector<std::string> shippedSounds() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kResources))
        if (entry.is_regular_file() && entry.path().extension() == ".mp3")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double toDb(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-9)); }

// One decoded file: interleaved samples in -1..1.
struct Pcm {
    std::vector<float> samples;
    size_t frames() const { return samples.size() / kChannels; }
    double seconds() const { return double(frames()) / kRateHz; }
    float at(size_t frame, int channel) const { return samples[frame * kChannels + channel]; }

    double peak() const {
        float p = 0;
        for (float s : samples) p = std::max(p, std::fabs(s));
        return p;
    }
    // RMS over frames [from, to) of every channel.
    double rms(size_t from, size_t to) const {
        double sum = 0;
        for (size_t f = from; f < to; ++f)
            for (int c = 0; c < kChannels; ++c) sum += double(at(f, c)) * at(f, c);
        return to > from ? std::sqrt(sum / double((to - from) * kChannels)) : 0.0;
    }
    // Largest step between neighbouring frames in [from, to) of one channel.
    double maxStep(size_t from, size_t to, int channel) const {
        double step = 0;
        for (size_t f = from + 1; f < to; ++f)
            step = std::max(step, double(std::fabs(at(f, channel) - at(f - 1, channel))));
        return step;
    }
};

struct Tempo {
    double bpm = 0;
    int meter = 0;
};

// The tempo and metre a loop was composed at, from its score's "tempo" and "meter" lines.
bool readTempo(const std::string& mp3, Tempo& tempo) {
    std::istringstream in(readFile(kScores / (fs::path(mp3).stem().string() + ".score")));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "tempo") words >> tempo.bpm;
        if (word == "meter") words >> tempo.meter;
    }
    return tempo.bpm > 0 && tempo.meter > 0;
}

class SoundAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3);
        ASSERT_EQ(Mix_OpenAudio(kRateHz, AUDIO_S16SYS, kChannels, 1024), 0) << Mix_GetError();
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        ASSERT_EQ(rate, kRateHz);
        ASSERT_EQ(format, AUDIO_S16SYS);
        ASSERT_EQ(channels, kChannels);
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
    }

    static bool decode(const std::string& name, Pcm& pcm) {
        Mix_Chunk* chunk = Mix_LoadWAV((kResources / name).string().c_str());
        if (!chunk) return false;
        const auto* s16 = reinterpret_cast<const int16_t*>(chunk->abuf);
        pcm.samples.resize(chunk->alen / sizeof(int16_t));
        for (size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = s16[i] / 32768.0f;
        Mix_FreeChunk(chunk);
        return pcm.frames() > 0;
    }
};

TEST_F(SoundAssets, EveryShippedSoundDecodesAsItIsPlayed) {
    const auto names = shippedSounds();
    ASSERT_FALSE(names.empty()) << "no .mp3 in " << kResources;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // Effects are played as chunks; music is streamed, and decoded as a chunk for the
        // checks below, so the stream must see the same length (no encoder delay or padding).
        Pcm pcm;
        EXPECT_TRUE(decode(name, pcm)) << "Mix_LoadWAV: " << Mix_GetError();
        if (isMusic(name)) {
            Mix_Music* music = Mix_LoadMUS((kResources / name).string().c_str());
            EXPECT_NE(music, nullptr) << "Mix_LoadMUS: " << Mix_GetError();
            if (!music) continue;
            EXPECT_NEAR(Mix_MusicDuration(music), pcm.seconds(), kBeatGridToleranceSec)
                << "streamed and decoded lengths differ";
            Mix_FreeMusic(music);
        }
    }
}

TEST_F(SoundAssets, EverySoundTheGameNamesIsShipped) {
    std::set<std::string> named(std::begin(kNamedSounds), std::end(kNamedSounds));

    // Music named by the story, narration and fortune scripts ("bgm"; "stop" pauses).
    for (const auto& entry : fs::directory_iterator(kResources)) {
        if (entry.path().extension() != ".json") continue;
        rapidjson::Document doc;
        doc.Parse(readFile(entry.path()).c_str());
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("narrationList") ||
            !doc["narrationList"].IsArray())
            continue;
        for (const auto& line : doc["narrationList"].GetArray()) {
            if (!line.IsObject() || !line.HasMember("bgm") || !line["bgm"].IsString()) continue;
            std::string bgm = line["bgm"].GetString();
            if (!bgm.empty() && bgm != SoundUtil::kStopMusic) named.insert(bgm);
        }
    }
    // Sound names written in the game's code.
    const fs::path classes = kRoot / "Classes";
    ASSERT_TRUE(fs::is_directory(classes)) << classes;
    const std::regex literal("\"([A-Za-z0-9_]+\\.mp3)\"");
    int scanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(classes)) {
        // Sources and headers: many names are class constants.
        const fs::path ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        ++scanned;
        const std::string code = readFile(entry.path());
        for (std::sregex_iterator m(code.begin(), code.end(), literal), end; m != end; ++m)
            named.insert((*m)[1].str());
    }
    EXPECT_GT(scanned, 0) << "no game source under " << classes;

    for (const auto& name : named)
        EXPECT_TRUE(fs::is_regular_file(kResources / name)) << name << " is named but not shipped";
}

TEST_F(SoundAssets, MusicLoopsOnItsBeatGridWithoutAClick) {
    int checked = 0;
    for (const auto& name : shippedSounds()) {
        if (!isMusic(name)) continue;
        SCOPED_TRACE(name);
        Pcm pcm;
        ASSERT_TRUE(decode(name, pcm)) << Mix_GetError();
        ++checked;

        // Length: whole bars at the score's tempo.
        Tempo tempo;
        ASSERT_TRUE(readTempo(name, tempo)) << "no tempo/meter in its score under " << kScores;
        const double beats = pcm.seconds() * tempo.bpm / 60.0;
        const double offBeatSec = std::fabs(beats - std::round(beats)) * 60.0 / tempo.bpm;
        EXPECT_LE(offBeatSec, kBeatGridToleranceSec)
            << pcm.seconds() << " s is " << beats << " beats at " << tempo.bpm << " bpm";
        EXPECT_EQ(long(std::round(beats)) % tempo.meter, 0)
            << std::round(beats) << " beats is not a whole number of " << tempo.meter
            << "-beat bars";
        EXPECT_GE(pcm.seconds(), kMusicMinSec);
        EXPECT_LE(pcm.seconds(), kMusicMaxSec);

        // Join: the last sample runs into the first like any two neighbours nearby.
        const size_t n = pcm.frames();
        const size_t w = size_t(kEdgeWindowSec * kRateHz);
        ASSERT_GT(n, 2 * w);
        for (int c = 0; c < kChannels; ++c) {
            const double seam = std::fabs(pcm.at(0, c) - pcm.at(n - 1, c));
            const double nearby = std::max(pcm.maxStep(0, w, c), pcm.maxStep(n - w, n, c));
            EXPECT_LE(seam, std::max(kSeamFloor, kSeamFactor * nearby))
                << "channel " << c << ": seam step " << seam << ", largest step nearby " << nearby;
        }
        const double endRms = pcm.rms(n - w, n), startRms = pcm.rms(0, w);
        EXPECT_GE(startRms, kSeamMaxDrop * endRms)
            << "RMS of the last " << kEdgeWindowSec * 1000 << " ms " << endRms << ", of the first "
            << startRms;
    }
    EXPECT_GT(checked, 0) << "no music in " << kResources;
}

TEST_F(SoundAssets, EffectsAreShortOneShotsThatEndInSilence) {
    int checked = 0;
    for (const auto& name : shippedSounds()) {
        if (isMusic(name)) continue;
        SCOPED_TRACE(name);
        Pcm pcm;
        ASSERT_TRUE(decode(name, pcm)) << Mix_GetError();
        ++checked;
        EXPECT_GE(pcm.seconds(), kEffectMinSec);
        EXPECT_LE(pcm.seconds(), kEffectMaxSec);
        const size_t n = pcm.frames(), w = size_t(kEdgeWindowSec * kRateHz);
        EXPECT_LE(pcm.rms(n - w, n), kEffectTailRms) << "cut off instead of faded out";
        // Punchy: the sound is well under way within its first tenth of a second.
        EXPECT_GE(toDb(pcm.rms(0, size_t(0.1 * kRateHz))), toDb(pcm.peak()) - 30.0)
            << "starts with near silence";
    }
    EXPECT_GT(checked, 0) << "no effects in " << kResources;
}

TEST_F(SoundAssets, EverySoundSitsAtOneLoudness) {
    for (const auto& name : shippedSounds()) {
        SCOPED_TRACE(name);
        Pcm pcm;
        ASSERT_TRUE(decode(name, pcm)) << Mix_GetError();
        const double peakDb = toDb(pcm.peak());
        EXPECT_GE(peakDb, kPeakMinDb);
        EXPECT_LE(peakDb, kPeakMaxDb);
        if (isMusic(name)) {
            const double rmsDb = toDb(pcm.rms(0, pcm.frames()));
            EXPECT_GE(rmsDb, kMusicRmsMinDb);
            EXPECT_LE(rmsDb, kMusicRmsMaxDb);
        }
    }
}

}  // namespace
