// The data files and the assets they name agree: every picture and track a story,
// narration or Max line names is shipped, every manta's picture stem has its
// pictures, and the game font covers every character the data shows.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Follows file names from the JSON data to the disk, and characters from the same data to the
// font. The script tests run over kScripts, so a narration file is covered once it is listed
// there, while manta.json has its own list and fields and is read apart. For pictures and tracks
// the check goes no further than existence, with names taken relative to Resources/.
const fs::path kResources = BELLORY_RESOURCES;

// Reports nothing itself: a missing or malformed file yields a null document, which the first two
// tests catch with IsObject().
rapidjson::Document readJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    return doc;
}

const char* const kScripts[] = {"op.json",       "narration.json", "narration_x.json",
                                "ending.json",   "ending_x.json",  "max.json",
                                "max_retry.json"};

// Decodes UTF-8 into code points; the data files are checked to be valid elsewhere.
std::vector<char32_t> codePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // Keeps the payload bits of the lead byte. For é, bytes C3 A9, extra is 1 and the mask
        // 0x1F, so cp goes from 0x3 to 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace

TEST(AssetReferences, EveryPictureAndTrackAScriptNamesIsShipped) {
    for (const char* script : kScripts) {
        SCOPED_TRACE(script);
        const rapidjson::Document doc = readJson(kResources / script);
        ASSERT_TRUE(doc.IsObject() && doc.HasMember("narrationList"));
        const auto& lines = doc["narrationList"];
        for (rapidjson::SizeType i = 0; i < lines.Size(); ++i) {
            // Every line must hold both "imgId" and "bgm" as strings; an empty one names no file
            // and is skipped below.
            const std::string picture = lines[i]["imgId"].GetString();
            const std::string track = lines[i]["bgm"].GetString();
            if (!picture.empty()) {
                EXPECT_TRUE(fs::exists(kResources / picture)) << "line " << i << ": " << picture;
            }
            // "stop" may stand in the data where a track name would, so no file is looked for.
            if (!track.empty() && track != "stop") {
                EXPECT_TRUE(fs::exists(kResources / track)) << "line " << i << ": " << track;
            }
        }
    }
}

TEST(AssetReferences, EveryMantaPictureStemHasItsPictureAndShadow) {
    const rapidjson::Document doc = readJson(kResources / "manta.json");
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("mantaList"));
    for (const auto& manta : doc["mantaList"].GetArray()) {
        const std::string stem = manta["imgId"].GetString();
        // The data gives a stem without an extension: a stem "m1" needs both m1.png and
        // m1_shadow.png.
        EXPECT_TRUE(fs::exists(kResources / (stem + ".png"))) << stem;
        EXPECT_TRUE(fs::exists(kResources / (stem + "_shadow.png"))) << stem;
    }
}

TEST(AssetReferences, TheGameFontCoversEveryCharacterTheDataShows) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    TTF_Font* font = TTF_OpenFont((kResources / "fonts/JKG-M_3.ttf").c_str(), 24);
    ASSERT_NE(font, nullptr) << TTF_GetError();

    // Gathered over all the data first, so that a single failure lists each uncovered character
    // once.
    std::set<char32_t> missing;
    auto check = [&](const std::string& text) {
        // Control characters, line breaks among them, lie below 0x20 and need no glyph.
        for (char32_t cp : codePoints(text))
            if (cp >= 0x20 && !TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp)))
                missing.insert(cp);
    };
    for (const char* script : kScripts) {
        const rapidjson::Document doc = readJson(kResources / script);
        for (const auto& line : doc["narrationList"].GetArray()) {
            check(line["textJp"].GetString());
            check(line["textEg"].GetString());
        }
    }
    const rapidjson::Document mantas = readJson(kResources / "manta.json");
    for (const auto& manta : mantas["mantaList"].GetArray()) {
        check(manta["name"].GetString());
        check(manta["detail"].GetString());
    }
    std::ostringstream list;
    for (char32_t cp : missing) list << " U+" << std::hex << static_cast<unsigned>(cp);
    EXPECT_TRUE(missing.empty()) << "characters without a glyph:" << list.str();
    TTF_CloseFont(font);
    TTF_Quit();
}
