// The stage pictures, sprite sheets and particle files (tools/build_stage_art.sh): every
// sheet holds the frames the player's animations ask for, every picture decodes at a size
// that fits how the stage shows it, the points the enemy code aims at land on the drawing,
// wrapping strips join without a seam and particle files name textures that exist.

#include "enemies/EnemyEddie.h"
#include "enemies/EnemySalmon.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string resource(const std::string& name) {
    return std::string(BELLORY_RESOURCES) + "/" + name;
}
std::string fixture(const std::string& name) {
    return std::string(BELLORY_TEST_FIXTURES) + "/assets/stage/" + name;
}

// ---- pictures -------------------------------------------------------------------------------

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The file decoded as RGBA32, or null.
Picture loadRgba(const std::string& path) {
    Picture loaded(IMG_Load(path.c_str()));
    if (!loaded) return nullptr;
    return Picture(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

struct Rgba {
    int r, g, b, a;
};

// Pixel (x, y) counted from the top left, as the file stores it.
Rgba pixel(const SDL_Surface* s, int x, int y) {
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Alpha at a point given in the game's picture coordinates (origin bottom left).
int alphaAtGamePoint(const SDL_Surface* s, int x, int y) { return pixel(s, x, s->h - 1 - y).a; }

// ---- property lists -------------------------------------------------------------------------

pugi::xml_node dictValue(pugi::xml_node dict, const std::string& key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        if (k.child_value() == key) return k.next_sibling();
    }
    return {};
}

// "{{x,y},{w,h}}" or "{w,h}" -> the numbers in order.
std::vector<int> numbers(const std::string& text) {
    std::vector<int> out;
    std::string digits;
    for (char c : text + ",") {
        if ((c >= '0' && c <= '9') || c == '-') {
            digits += c;
        } else if (!digits.empty()) {
            out.push_back(std::atoi(digits.c_str()));
            digits.clear();
        }
    }
    return out;
}

struct SheetFrame {
    int x, y, w, h;
    int sourceW, sourceH;
    bool rotated;
};

struct Sheet {
    std::string error;  // empty when it parsed
    std::map<std::string, SheetFrame> frames;
    std::string textureFileName;
    int format = 0;
};

Sheet readSheet(const std::string& path) {
    Sheet sheet;
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) {
        sheet.error = "not XML";
        return sheet;
    }
    const pugi::xml_node root = doc.child("plist").child("dict");
    const pugi::xml_node frames = dictValue(root, "frames");
    const pugi::xml_node metadata = dictValue(root, "metadata");
    if (!frames || !metadata) {
        sheet.error = "no frames or metadata dictionary";
        return sheet;
    }
    for (pugi::xml_node k = frames.child("key"); k; k = k.next_sibling("key")) {
        const pugi::xml_node d = k.next_sibling();
        const std::vector<int> rect = numbers(dictValue(d, "frame").child_value());
        const std::vector<int> source = numbers(dictValue(d, "sourceSize").child_value());
        const std::vector<int> offset = numbers(dictValue(d, "offset").child_value());
        if (rect.size() != 4 || source.size() != 2 || offset != std::vector<int>{0, 0}) {
            sheet.error = std::string("frame ") + k.child_value() + " has a malformed entry";
            return sheet;
        }
        sheet.frames[k.child_value()] = {rect[0],
                                         rect[1],
                                         rect[2],
                                         rect[3],
                                         source[0],
                                         source[1],
                                         std::string(dictValue(d, "rotated").name()) == "true"};
    }
    sheet.textureFileName = dictValue(metadata, "textureFileName").child_value();
    sheet.format = std::atoi(dictValue(metadata, "format").child_value());
    return sheet;
}

// The frames an animation of GameManager::addAnimationCache reads: "<name>_00.png" ...
std::vector<std::string> animationFrames(const std::string& name, int first, int last) {
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%s_%02d.png", name.c_str(), i);
        out.push_back(buffer);
    }
    return out;
}

struct Animation {
    std::string name;
    int first, last;
};

struct SheetCase {
    std::string plist;
    std::vector<Animation> animations;
};

std::vector<SheetCase> sheetCases() {
    std::vector<SheetCase> cases = {
        {"sprites_wuzo_s.plist", {{"wuzo_fly", 0, 2}, {"wuzo_dash", 0, 6}, {"wuzo_down", 0, 0}}},
        {"sprites_wuzo_s_x.plist",
         {{"wuzo_fly_x", 0, 2}, {"wuzo_dash_x", 0, 6}, {"wuzo_down_x", 0, 0}}},
        {"sprites_sea_speed.plist", {{"sea_speed", 0, 1}}},
    };
    // The big manta plays the basic manta's sheet.
    for (const char* id : {"manta", "mantared", "mantablack", "mantagreen", "mantax", "mantany"}) {
        cases.push_back({std::string("sprites_") + id + ".plist",
                         {{std::string(id) + "_fly", 0, 2}, {std::string(id) + "_down", 0, 0}}});
    }
    return cases;
}

// Mean absolute difference, over every row and channel, between the leftmost and the
// rightmost pixel column: the two columns that meet when the strip's copies stand side by
// side. Colours are weighted by alpha so a fully clear pixel matches any other.
double seamDifference(const SDL_Surface* s) {
    double total = 0;
    for (int y = 0; y < s->h; ++y) {
        const Rgba l = pixel(s, 0, y), r = pixel(s, s->w - 1, y);
        total += std::abs(l.r * l.a - r.r * r.a) / 255.0 + std::abs(l.g * l.a - r.g * r.a) / 255.0 +
                 std::abs(l.b * l.a - r.b * r.a) / 255.0 + std::abs(l.a - r.a);
    }
    return total / (4.0 * s->h);
}

// Neighbouring columns of a smooth drawing differ by a few levels (anti-aliased edges
// crossing at a slant); a seam where the drawing does not continue differs by tens.
constexpr double kSeamTolerance = 6.0;

class StageArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }
    static void TearDownTestSuite() { IMG_Quit(); }
};

// ---- sheets ---------------------------------------------------------------------------------

TEST_F(StageArt, EverySheetHoldsEveryFrameItsAnimationsAsk) {
    for (const SheetCase& c : sheetCases()) {
        SCOPED_TRACE(c.plist);
        const Sheet sheet = readSheet(resource(c.plist));
        ASSERT_EQ(sheet.error, "");
        EXPECT_EQ(sheet.format, 2);
        std::set<std::string> expected;
        for (const Animation& a : c.animations) {
            const std::vector<std::string> names = animationFrames(a.name, a.first, a.last);
            expected.insert(names.begin(), names.end());
            // The sprite is centred on its position: frames of one animation that differ in
            // size would make the drawing jump between frames.
            const SheetFrame& firstFrame =
                sheet.frames.count(names[0]) ? sheet.frames.at(names[0]) : SheetFrame{};
            for (const std::string& n : names) {
                ASSERT_EQ(sheet.frames.count(n), 1u) << "missing frame " << n;
                EXPECT_EQ(sheet.frames.at(n).w, firstFrame.w) << n;
                EXPECT_EQ(sheet.frames.at(n).h, firstFrame.h) << n;
            }
        }
        std::set<std::string> got;
        for (const auto& [name, frame] : sheet.frames) got.insert(name);
        EXPECT_EQ(got, expected) << "the sheet holds frames no animation reads";
    }
}

TEST_F(StageArt, SheetFramesLieInsideTheirTextureWithoutOverlap) {
    for (const SheetCase& c : sheetCases()) {
        SCOPED_TRACE(c.plist);
        const Sheet sheet = readSheet(resource(c.plist));
        ASSERT_EQ(sheet.error, "");
        ASSERT_FALSE(sheet.textureFileName.empty());
        const Picture texture = loadRgba(resource(sheet.textureFileName));
        ASSERT_TRUE(texture) << sheet.textureFileName << ": " << IMG_GetError();
        EXPECT_LE(std::max(texture->w, texture->h), 2048);

        std::vector<std::pair<std::string, SheetFrame>> frames(sheet.frames.begin(),
                                                               sheet.frames.end());
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto& [name, f] = frames[i];
            EXPECT_FALSE(f.rotated) << name;
            EXPECT_EQ(f.sourceW, f.w) << name;
            EXPECT_EQ(f.sourceH, f.h) << name;
            EXPECT_GE(f.x, 0) << name;
            EXPECT_GE(f.y, 0) << name;
            EXPECT_LE(f.x + f.w, texture->w) << name;
            EXPECT_LE(f.y + f.h, texture->h) << name;
            for (size_t j = i + 1; j < frames.size(); ++j) {
                const SheetFrame& g = frames[j].second;
                const bool apart =
                    f.x + f.w <= g.x || g.x + g.w <= f.x || f.y + f.h <= g.y || g.y + g.h <= f.y;
                EXPECT_TRUE(apart) << name << " overlaps " << frames[j].first;
            }
            // A frame that is all clear would show nothing: the rectangle points at the art.
            int opaque = 0;
            for (int y = f.y; y < f.y + f.h; y += 4)
                for (int x = f.x; x < f.x + f.w; x += 4)
                    opaque += pixel(texture.get(), x, y).a > 128;
            EXPECT_GT(opaque, 20) << name << " is empty";
        }
    }
}

// ---- pictures -------------------------------------------------------------------------------

struct PictureCase {
    std::string file;
    int minW, minH, maxW, maxH;
};

// Sizes follow from how each picture is shown: strips are the screen's width (640) and
// tall enough for how far their layer slides; objects are drawn at the scale the stage
// gives them (a fighter at 0.5 is about 300 units wide, so about 600 px).
const std::vector<PictureCase> kPictures = {
    {"bg_sky.png", 640, 1060, 640, 1200},
    {"bg_sky_red.png", 640, 1060, 640, 1200},
    {"bg_sky_blue.png", 640, 1060, 640, 1200},
    {"bg_fuji.png", 640, 500, 640, 1100},
    {"bg_cloud_00.png", 640, 500, 640, 1100},
    {"bg_sea_s_00.png", 640, 520, 640, 1100},
    {"bg_sea_s_01.png", 640, 690, 640, 1100},
    {"bg_sea_s_02.png", 640, 850, 640, 1100},
    {"bg_sea_s_03.png", 640, 1010, 640, 1100},
    {"bg_enemy_00.png", 640, 1, 640, 64},
    {"bg_ground.png", 640, 960, 640, 1100},
    {"bg_grass.png", 640, 40, 640, 400},
    {"okiami.png", 120, 80, 400, 400},
    {"okiami_x.png", 120, 80, 400, 400},
    {"obj_cloud.png", 200, 100, 600, 400},
    {"target.png", 100, 100, 300, 300},
    {"enemy_fighter.png", 400, 150, 800, 400},
    {"en_missile.png", 360, 240, 500, 500},
    {"en_star.png", 200, 200, 500, 500},
    {"en_eddie.png", 200, 150, 600, 500},
    {"enemy_rasar.png", 200, 240, 500, 500},
    {"enemy_max.png", 300, 300, 700, 700},
    {"enemy_ship.png", 500, 200, 1024, 600},
    {"enemy_ship_x.png", 500, 200, 1024, 600},
    {"enemy_ship_max.png", 500, 200, 1024, 600},
    {"enemy_ship_max_x.png", 500, 200, 1024, 600},
    {"enemy_robot.png", 600, 600, 800, 1024},
    {"enemy_robot_max.png", 600, 600, 800, 1024},
    {"enemy_robot_max_x.png", 600, 600, 800, 1024},
    {"enemy_robot_side.png", 600, 300, 1024, 800},
    {"enemy_robot_max_side.png", 500, 920, 1024, 1024},
    {"enemy_robot_max_side_x.png", 500, 920, 1024, 1024},
    {"enemy_salmon.png", 400, 800, 800, 1024},
    {"enemy_salmon_red.png", 400, 800, 800, 1024},
    {"enemy_salmon_dead.png", 400, 800, 800, 1024},
    {"enemy_salmon_dead_x.png", 400, 800, 800, 1024},
    {"lond_android.jpg", 300, 150, 640, 480},
    {"clear_x.jpg", 300, 150, 640, 480},
    {"particle_texture.png", 16, 16, 128, 128},
    {"particle_misile5.png", 16, 16, 128, 128},
    {"particle_texture_hell.png", 16, 16, 128, 128},
};

TEST_F(StageArt, EveryPictureDecodesAtASizeThatFitsItsUse) {
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.file);
        const Picture p = loadRgba(resource(c.file));
        ASSERT_TRUE(p) << IMG_GetError();
        EXPECT_GE(p->w, c.minW);
        EXPECT_GE(p->h, c.minH);
        EXPECT_LE(p->w, c.maxW);
        EXPECT_LE(p->h, c.maxH);
    }
}

TEST_F(StageArt, AimPointsOfTheEnemyCodeLandOnTheirDrawings) {
    // Points in the pictures' own coordinates (origin bottom left) where the code puts a
    // trail, a beam or a launch; each must be on the drawing, not in clear space.
    // The game's own constants where it names them, so a point moved in the code is
    // checked where it now is.
    struct Point {
        std::string file;
        engine::Vec2 at;
        const char* what;
    };
    const std::vector<Point> points = {
        {"en_missile.png", EnemyEddie::kTrailPosition, "smoke trail at the nozzle"},
        {"enemy_rasar.png", {2, 200}, "beam from the barrel tip"},
        {"enemy_robot.png", {320, 480}, "charge glow on the chest"},
        {"enemy_robot.png", {50, 600}, "leftmost missile launch"},
        {"enemy_robot.png", {590, 600}, "rightmost missile launch"},
        {"enemy_robot.png", {320, 600}, "middle of the launch line"},
        {"enemy_robot_max.png", {320, 480}, "charge glow (max form)"},
        {"enemy_robot_max.png", {50, 600}, "launch (max form)"},
        {"enemy_robot_max_x.png", {590, 600}, "launch (Christmas max form)"},
        {"enemy_robot_max_side.png", {4, 460}, "mega beam mouth"},
        {"enemy_robot_max_side_x.png", {4, 460}, "mega beam mouth (Christmas)"},
        {"enemy_salmon.png", EnemySalmon::kRoeGlowPosition, "roe glow at the mouth"},
        {"enemy_salmon_red.png", EnemySalmon::kRoeGlowPosition, "roe glow at the mouth (red)"},
    };
    for (const Point& pt : points) {
        SCOPED_TRACE(pt.file + ": " + pt.what);
        const Picture p = loadRgba(resource(pt.file));
        ASSERT_TRUE(p);
        const int x = static_cast<int>(pt.at.x), y = static_cast<int>(pt.at.y);
        ASSERT_LT(x, p->w);
        ASSERT_LT(y, p->h);
        EXPECT_GT(alphaAtGamePoint(p.get(), x, y), 200);
    }
}

TEST_F(StageArt, ContainerLayerPictureIsFullyClear) {
    // Three strips of this picture draw above the objects and the player.
    const Picture p = loadRgba(resource("bg_enemy_00.png"));
    ASSERT_TRUE(p);
    for (int y = 0; y < p->h; ++y)
        for (int x = 0; x < p->w; ++x) ASSERT_EQ(pixel(p.get(), x, y).a, 0) << x << "," << y;
}

TEST_F(StageArt, EveryMantaOfTheListHasItsPictureAndShadow) {
    std::ifstream in(resource("manta.json"));
    ASSERT_TRUE(in) << "manta.json is missing";
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    ASSERT_FALSE(doc.HasParseError());
    ASSERT_TRUE(doc.HasMember("mantaList") && doc["mantaList"].IsArray());
    ASSERT_GT(doc["mantaList"].Size(), 0u);
    for (const auto& manta : doc["mantaList"].GetArray()) {
        const std::string stem = manta["imgId"].GetString();
        SCOPED_TRACE(stem);
        const Picture picture = loadRgba(resource(stem + ".png"));
        const Picture shadow = loadRgba(resource(stem + "_shadow.png"));
        ASSERT_TRUE(picture);
        ASSERT_TRUE(shadow);
        EXPECT_EQ(shadow->w, picture->w);
        EXPECT_EQ(shadow->h, picture->h);
        // The shadow is the manta's outline in one flat colour: no colour of the manta
        // shows through, and it covers the same pixels.
        std::set<int> shadowColours;
        int sameCoverage = 0, covered = 0;
        for (int y = 0; y < picture->h; y += 2) {
            for (int x = 0; x < picture->w; x += 2) {
                const Rgba s = pixel(shadow.get(), x, y), m = pixel(picture.get(), x, y);
                if (s.a == 255) shadowColours.insert((s.r << 16) | (s.g << 8) | s.b);
                covered += m.a > 128;
                sameCoverage += (m.a > 128) == (s.a > 128);
            }
        }
        EXPECT_EQ(shadowColours.size(), 1u);
        EXPECT_GT(covered, picture->w * picture->h / 4 / 8) << "the picture is nearly empty";
        EXPECT_GT(sameCoverage, picture->w * picture->h / 4 * 98 / 100);
    }
}

// ---- wrapping strips ------------------------------------------------------------------------

TEST_F(StageArt, SeamCheckTellsAJoinedStripFromABrokenOne) {
    const Picture joined = loadRgba(fixture("seam_ok.png"));
    const Picture broken = loadRgba(fixture("seam_broken.png"));
    ASSERT_TRUE(joined);
    ASSERT_TRUE(broken);
    EXPECT_LT(seamDifference(joined.get()), kSeamTolerance);
    EXPECT_GT(seamDifference(broken.get()), kSeamTolerance);
}

TEST_F(StageArt, WrappingStripsJoinWithoutASeam) {
    // The strips that scroll sideways (speed ratio x above 0) in the stage, the take-off
    // and the manta selection.
    for (const char* file :
         {"bg_cloud_00.png", "bg_sea_s_00.png", "bg_sea_s_01.png", "bg_sea_s_02.png",
          "bg_sea_s_03.png", "bg_ground.png", "bg_grass.png"}) {
        SCOPED_TRACE(file);
        const Picture p = loadRgba(resource(file));
        ASSERT_TRUE(p);
        EXPECT_GE(p->w, 640) << "narrower than the screen: the wrap would show";
        EXPECT_LT(seamDifference(p.get()), kSeamTolerance);
    }
}

// ---- particle files -------------------------------------------------------------------------

TEST_F(StageArt, ParticleFilesParseAndNameTexturesThatExist) {
    struct ParticleCase {
        std::string file;
        bool mustFinish;  // removed automatically when done: its emission must end
    };
    for (const ParticleCase& c : {ParticleCase{"particle_texture.plist", true},
                                  ParticleCase{"particle_misile5.plist", false},
                                  ParticleCase{"particle_texture_hell.plist", false}}) {
        SCOPED_TRACE(c.file);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(resource(c.file).c_str()));
        const pugi::xml_node dict = doc.child("plist").child("dict");
        ASSERT_TRUE(dict);
        // Every value a number where the engine reads one.
        for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
            const std::string type = k.next_sibling().name();
            if (std::string(k.child_value()) == "textureFileName") {
                EXPECT_EQ(type, "string");
            } else {
                EXPECT_TRUE(type == "real" || type == "integer") << k.child_value();
            }
        }
        const auto number = [&](const char* key) {
            return std::atof(dictValue(dict, key).child_value());
        };
        EXPECT_GT(number("maxParticles"), 0);
        EXPECT_GT(number("particleLifespan"), 0);
        EXPECT_GT(number("startParticleSize"), 0);
        EXPECT_GT(number("startColorAlpha"), 0);
        if (c.mustFinish) {
            EXPECT_GT(number("duration"), 0);
            EXPECT_LE(number("duration"), 2.0);
        }
        const std::string texture = dictValue(dict, "textureFileName").child_value();
        ASSERT_FALSE(texture.empty());
        const Picture p = loadRgba(resource(texture));
        EXPECT_TRUE(p) << texture << ": " << IMG_GetError();
    }
}

}  // namespace
