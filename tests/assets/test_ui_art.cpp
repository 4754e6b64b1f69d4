// The interface and story pictures in Resources/: every picture the game names in code (remark
// bubbles, speech bubbles, stamps and captions, the heart cards, the speaker icons, the
// Christmas clear) and every picture a data file names (speaker icons, story pages, Max's
// pictures) decodes at the size its screen is laid out for; the two meter frames leave their
// slot exactly where the game draws its bar.
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/testing/Harness.h>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kResources = BELLORY_RESOURCES;

struct Size {
    int w = 0;
    int h = 0;
};

// The decoded size, or {0, 0} with the reason in *error.
Size pictureSize(const std::string& name, std::string* error) {
    SDL_Surface* surface = IMG_Load((kResources / name).c_str());
    if (!surface) {
        *error = IMG_GetError();
        return {};
    }
    const Size size{surface->w, surface->h};
    SDL_FreeSurface(surface);
    return size;
}

std::string numbered(const char* pattern, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

std::vector<std::string> numberedRange(const char* pattern, int first, int last) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) names.push_back(numbered(pattern, n));
    return names;
}

// The player's remark lists (all ten damage remarks are the negative ones).
const std::vector<std::string> kRemarks = {
    "str_posi_hajimari.png",     "str_posi_hyuu.png",        "str_posi_ikari.png",
    "str_posi_shisha.png",       "str_nega_bacana.png",      "str_nega_choushi.png",
    "str_nega_kaeru.png",        "str_nega_made.png",        "str_nega_nante.png",
    "str_nega_sos.png",          "str_nega_yamete.png",      "str_nega_god.png",
    "str_nega_gaaaa.png",        "str_nega_hirani.png",      "str_redmanta_onsoku.png",
    "str_bigmanta_dekai.png",    "str_bigmanta_mienai.png",  "str_blackmanta_yami.png",
    "str_greenmanta_karada.png", "str_greenmanta_manta.png", "str_mantax_xmas.png",
    "str_mantax_nana.png",       "str_mantany_kotoyoro.png", "str_okiami.png",
    "str_okiami_must.png",
};

struct Family {
    const char* what;
    std::vector<std::string> names;
    Size size;  // as drawn for the scale the game shows it at
};

// Pictures the game names in code, by family.
std::vector<Family> codeNamedFamilies() {
    std::vector<std::string> cards = numberedRange("trump_%02d.png", 1, 13);
    cards.push_back("trump.png");
    std::vector<std::string> speech = numberedRange("str_max_%02d.png", 0, 5);
    for (const std::string& s : numberedRange("str_eddie_%02d.png", 0, 9)) speech.push_back(s);
    return {
        {"remark bubbles over the player (shown at about 0.4)", kRemarks, {520, 260}},
        {"speech of Max and the pilot in the Alice game (shown at 0.5)", speech, {300, 210}},
        {"stamps: result record stamp and Alice game targets",
         {"stamp_doumo.png", "stamp_hirani.png", "stamp_onegai.png", "stamp_toberu.png",
          "stamp_made.png"},
         {240, 240}},
        {"captions under the record stamp (shown at 0.5)",
         {"str_review2.png", "str_stamp.png"},
         {420, 130}},
        {"heart cards (dealt at 0.25, turned to 0.5)", cards, {360, 500}},
        {"Alice game characters", {"icon_papa2.png", "icon_max.png", "icon_pilot.png"}, {150, 150}},
        {"Christmas clear picture (shown at 0.7)", {"merry.png"}, {600, 400}},
    };
}

rapidjson::Document readJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    return doc;
}

// Every picture named by the "imgId" of a script's lines.
std::set<std::string> scriptPictures(const char* script) {
    std::set<std::string> names;
    const rapidjson::Document doc = readJson(kResources / script);
    if (!doc.IsObject() || !doc.HasMember("narrationList")) {
        ADD_FAILURE() << script << " does not parse";
        return names;
    }
    for (const auto& line : doc["narrationList"].GetArray())
        if (line.HasMember("imgId") && line["imgId"].IsString() && line["imgId"].GetStringLength())
            names.insert(line["imgId"].GetString());
    return names;
}

void expectSize(const std::string& name, Size expected) {
    std::string error;
    const Size got = pictureSize(name, &error);
    EXPECT_TRUE(got.w == expected.w && got.h == expected.h)
        << name << ": expected " << expected.w << " x " << expected.h << ", got " << got.w << " x "
        << got.h << (error.empty() ? "" : " (" + error + ")");
}

// True when every pixel of the rectangle (picture coordinates, y down, corners included) is the
// opaque colour 0xRRGGBB, give or take the palette's rounding.
::testing::AssertionResult rectIsColour(const std::string& name, int x0, int y0, int x1, int y1,
                                        Uint32 rgb) {
    SDL_Surface* loaded = IMG_Load((kResources / name).c_str());
    if (!loaded) return ::testing::AssertionFailure() << name << ": " << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return ::testing::AssertionFailure() << name << ": " << SDL_GetError();
    const Uint8 want[3] = {Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb)};
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (int y = y0; y <= y1 && result; ++y)
        for (int x = x0; x <= x1 && result; ++x) {
            if (x < 0 || y < 0 || x >= rgba->w || y >= rgba->h) {
                result = ::testing::AssertionFailure()
                         << "(" << x << ", " << y << ") lies outside " << name;
                break;
            }
            const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
            bool same = p[3] > 240;
            for (int c = 0; c < 3; ++c) same = same && std::abs(int(p[c]) - int(want[c])) <= 10;
            if (!same)
                result = ::testing::AssertionFailure()
                         << name << " at (" << x << ", " << y << ") is rgba(" << int(p[0]) << ", "
                         << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3])
                         << ") instead of the slot colour";
        }
    SDL_FreeSurface(rgba);
    return result;
}

}  // namespace

TEST(UiArt, EveryPictureTheGameNamesInCodeDecodesAtItsDrawnSize) {
    for (const Family& family : codeNamedFamilies()) {
        SCOPED_TRACE(family.what);
        for (const std::string& name : family.names) expectSize(name, family.size);
    }
}

TEST(UiArt, EveryPictureTheScriptsNameDecodesAtTheSizeItsScreenExpects) {
    // The stage header shows icons at 0.8 in a 128-unit frame; story pages fill the book frame
    // of SC_Story; Max's pictures stand above the text box of SC_Max.
    struct Script {
        const char* file;
        Size size;
    };
    const Script scripts[] = {
        {"narration.json", {150, 150}}, {"narration_x.json", {150, 150}}, {"op.json", {600, 480}},
        {"ending.json", {600, 480}},    {"ending_x.json", {600, 480}},    {"max.json", {320, 320}},
        {"max_retry.json", {320, 320}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.file);
        const std::set<std::string> pictures = scriptPictures(script.file);
        EXPECT_FALSE(pictures.empty()) << "a script with no pictures at all";
        for (const std::string& name : pictures) expectSize(name, script.size);
    }
}

TEST(UiArt, TheMeterFramesLeaveTheirSlotWhereTheGameDrawsItsBar) {
    // The stage draws its power bar in the status panel at node (17, 7), 250 x 18: in the
    // 400 x 90 picture that is x 17-266, y 65-82 from the top.
    expectSize("status.png", {400, 90});
    EXPECT_TRUE(rectIsColour("status.png", 17, 65, 266, 82, 0x3a4a78));

    // The Alice game draws its time bar on the layer at (34, 930), 500 x 18; the frame is a
    // sprite of SC_Alice, so the slot must lie under that rectangle wherever the layout puts it.
    engine::testing::HarnessOptions options;
    options.resourcesDir = kResources.string();
    engine::testing::Harness h(options);
    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* root = engine::layout::load("SC_Alice.csb");
    engine::Node* frame = engine::layout::findChild(root, "spTimeBar");
    ASSERT_NE(frame, nullptr);
    const auto size = frame->getContentSize();
    const auto pos = frame->getPosition();
    const auto anchor = frame->getAnchorPoint();
    const int left = int(pos.x - anchor.x * size.width + 0.5f);
    const int top = int(pos.y + (1 - anchor.y) * size.height + 0.5f);  // screen y of row 0
    // Screen x 34..533 and y 930..947 in picture coordinates.
    EXPECT_TRUE(
        rectIsColour("alice_timebar.png", 34 - left, top - 948, 533 - left, top - 931, 0x3b1f4f));
}
