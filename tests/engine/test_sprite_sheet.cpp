// Sprite sheets: frames, rotated frames and trimmed frames from a plist come
// out right on screen; missing names and bad sheets fall back safely.
#include "test_platform_support.h"
#include "test_render_support.h"

#include <engine/base/AutoreleasePool.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Sprite.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/scene/TextureCache.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace engine;
using namespace render_test;

// The sheet picture the fixture describes (see tests/fixtures/render/sheet.plist).
Image sheetPicture() {
    Image image;
    image.width = 40;
    image.height = 20;
    // Every pixel starts with zero alpha. Columns 30 to 39, and the rows below 9 under the green
    // and yellow squares, stay that way.
    image.rgba.assign(40 * 20 * 4, 0);
    auto put = [&](int x, int y, Color4B c) {
        // Pixels are stored row by row, four bytes each: (10, 1) starts at byte (1 * 40 + 10) * 4
        // = 200. There is no bounds check, so callers must keep x below 40 and y below 20.
        std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * 40 + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    };
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) put(x, y, kGreen);
    // The rotated picture upright is 20 x 10: left half red with a green top-left
    // corner, right half blue. Packed clockwise, upright (i, j) sits at (9 - j, i).
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 20; ++i) {
            // Green is tested first because its corner lies inside the red half. Upright (0, 0) is
            // green and lands at (19, 0), while upright (19, 9) is blue and lands at (10, 19).
            const Color4B c = (i < 5 && j < 5) ? kGreen : (i < 10 ? kRed : kBlue);
            put(10 + 9 - j, i, c);
        }
    // This square is the part that trimmed_offset.png is expected to show.
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 30; ++x) put(x, y, kYellow);
    return image;
}

// Gives each test its own temporary resource folder holding the fixture sheets and a freshly
// painted picture, with a harness that reads from it. Names such as "sheets/sheet.plist" are
// relative to that folder.
class SpriteSheet : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string sheets = dir_ / "sheets";
        std::filesystem::create_directories(sheets);
        // Only the plists are copied; the picture they refer to is painted in code and saved
        // beside them below.
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(BELLORY_TEST_FIXTURES) + "/render"))
            if (entry.path().extension() == ".plist")
                std::filesystem::copy_file(entry.path(),
                                           sheets + "/" + entry.path().filename().string());
        // A failure here ends SetUp and skips the test body, but TearDown still runs, then with an
        // empty harness_, which reset() accepts.
        ASSERT_TRUE(sheetPicture().savePNG(sheets + "/sheet.png"));
        engine::testing::HarnessOptions options;
        options.resourcesDir = dir_.path();
        harness_ = std::make_unique<engine::testing::Harness>(options);
    }
    void TearDown() override {
        // The caches are singletons that outlive the fixture. Without this, frames from one test
        // would still be counted in the next, and the bad-sheet test relies on starting from zero.
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        harness_.reset();
    }

    // Declared before harness_ and therefore destroyed after it, so the folder outlasts the
    // harness that reads from it.
    platform_test::TempDir dir_;
    std::unique_ptr<engine::testing::Harness> harness_;
};

struct FrameCase {
    const char* frame;
    bool flippedX;
    Size contentSize;
    Coverage want;  // placed with its bottom-left corner at (100, 100)
    // Points are in screen pixels with y going up: (101, 108) is near the top-left corner of a
    // frame standing at (100, 100). An empty list leaves only the size and the covered box to
    // check.
    std::vector<std::pair<Vec2, Color4B>> probes;
};

// The maximum edges are exclusive: 100 to 110 is ten columns, so a 10 x 10 box counts 100 pixels.
// Using the full area as the count means the expected box is solid, without holes.
Coverage box(int minX, int maxX, int minY, int maxY) {
    Coverage c;
    c.minX = minX, c.maxX = maxX, c.minY = minY, c.maxY = maxY;
    c.count = static_cast<long>(maxX - minX) * (maxY - minY);
    return c;
}

TEST_F(SpriteSheet, FramesRotatedFramesAndTrimmedFramesDrawWhereTheyBelong) {
    ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("sheets/sheet.plist"))
        << harness_->logLines().size();
    const FrameCase cases[] = {
        {"plain.png", false, {10, 10}, box(100, 110, 100, 110), {{{105, 105}, kGreen}}},
        // Upright: green top-left corner, red left half, blue right half.
        {"rotated.png",
         false,
         {20, 10},
         box(100, 120, 100, 110),
         {{{101, 108}, kGreen}, {{101, 101}, kRed}, {{108, 108}, kRed}, {{118, 105}, kBlue}}},
        {"rotated.png",
         true,
         {20, 10},
         box(100, 120, 100, 110),
         {{{118, 108}, kGreen}, {{118, 101}, kRed}, {{101, 105}, kBlue}}},
        // Trimmed to the bottom-right quarter of a 20 x 20 original.
        {"trimmed_offset.png", false, {20, 20}, box(110, 120, 100, 110), {{{115, 105}, kYellow}}},
        {"trimmed_color_rect.png", false, {20, 20}, box(110, 120, 100, 110), {}},
        {"trimmed_new_keys.png", false, {20, 20}, box(110, 120, 100, 110), {}},
        // Mirroring keeps the content box: the trimmed part moves to the other side.
        {"trimmed_offset.png", true, {20, 20}, box(100, 110, 100, 110), {}},
    };
    // The sheet is loaded once for all cases, so rotated.png and trimmed_offset.png are each drawn
    // twice from the same cached frame, first plain and then mirrored.
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + (c.flippedX ? " flipped" : ""));
        Sprite* s = Sprite::createWithSpriteFrameName(c.frame);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->getSpriteFrame()->isPlaceholder());
        EXPECT_EQ(s->getContentSize(), c.contentSize);
        // With this anchor the position is the corner of the content box, not of the visible part.
        // For a trimmed frame the 20 x 20 box starts at (100, 100), and its visible quarter covers
        // x 110 to 120, or 100 to 110 when mirrored.
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(100, 100);
        s->setFlippedX(c.flippedX);
        const Image image = drawOffscreen(s);
        const Coverage got = coverage(image);
        EXPECT_EQ(got.str(), c.want.str());
        for (const auto& [p, colour] : c.probes)
            EXPECT_TRUE(pixelIs(image, static_cast<int>(p.x), static_cast<int>(p.y), colour));
        // Empties the pool between cases, so s must not be used below this line.
        AutoreleasePool::current().clear();
    }
    EXPECT_FALSE(harness_->logged("SpriteFrameCache")) << "unexpected log lines";
}

TEST_F(SpriteSheet, TextureNamedByRealTextureFileNameIsFoundBesideTheSheet) {
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sheets/real_name.plist"));
    SpriteFrame* frame = cache.findSpriteFrame("real_plain.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isPlaceholder());
    // The width of 40 is that of the painted picture, which shows that the real file was loaded.
    EXPECT_EQ(frame->getTexture()->getPixelsWide(), 40);
    // Both sheets share the one texture of the picture file.
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sheets/sheet.plist"));
    // Compares pointers: an equal but separately loaded texture would fail.
    EXPECT_EQ(cache.findSpriteFrame("plain.png")->getTexture(), frame->getTexture());
}

TEST_F(SpriteSheet, MissingFrameNameGivesAPlaceholderAndOneLogLine) {
    ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("sheets/sheet.plist"));
    // Drops whatever loading the sheet logged, so the count below covers only the lookups.
    harness_->clearLog();
    Sprite* s = Sprite::createWithSpriteFrameName("nope_00.png");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->getSpriteFrame()->isPlaceholder());
    // This is the second request for the same missing name. It yields a placeholder again but must
    // not add a second log line.
    EXPECT_TRUE(
        SpriteFrameCache::getInstance().getSpriteFrameByName("nope_00.png")->isPlaceholder());
    int lines = 0;
    // Each line adds 0 or 1, even if it holds the name twice.
    for (const std::string& line : harness_->logLines())
        lines += line.find("nope_00.png") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // The stand-in is visible: magenta checks.
    s->setPosition(320, 480);
    const Image image = drawOffscreen(s);
    bool magenta = false;
    // Searches a 60 x 60 window centred on the sprite's position and stops at the first magenta
    // pixel, since the checks leave other colours in between.
    for (int y = 450; y < 510 && !magenta; ++y)
        for (int x = 290; x < 350 && !magenta; ++x)
            magenta = at(image, x, y) == Color4B(255, 0, 255, 255);
    EXPECT_TRUE(magenta);
}

TEST_F(SpriteSheet, BadSheetsAddNothingAndSayWhy) {
    // A good sheet but for its size: the cap is looked at before it is read.
    std::filesystem::copy_file(dir_ / "sheets/sheet.plist", dir_ / "sheets/padded.plist");
    // The dashes alone are as many as the cap, so the file exceeds it whatever the sheet's own
    // length. The temporary stream closes at the end of the statement, so the padding is on disk
    // before the load.
    std::ofstream(dir_ / "sheets/padded.plist", std::ios::app)
        << "<!--" << std::string(FileUtils::kMaxDataFileBytes, '-') << "-->";
    struct Case {
        const char* file;
        const char* logged;
    } cases[] = {
        {"sheets/broken.plist", "not valid XML"},
        {"sheets/no_frames.plist", "no \"frames\""},
        {"sheets/absent.plist", "not found"},
        {"sheets/padded.plist", "bytes, more than the 4194304 allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, so a line from an earlier sheet cannot satisfy this one.
        harness_->clearLog();
        EXPECT_FALSE(SpriteFrameCache::getInstance().addSpriteFramesWithFile(c.file));
        EXPECT_EQ(SpriteFrameCache::getInstance().getSpriteFrameCount(), 0u);
        bool said = false;
        // The file name and the reason must stand in the same line; finding them in two separate
        // lines does not count.
        for (const std::string& line : harness_->logLines())
            said = said || (line.find(c.file) != std::string::npos &&
                            line.find(c.logged) != std::string::npos);
        EXPECT_TRUE(said) << "expected a line naming " << c.file << " with \"" << c.logged << "\"";
    }
    // A sheet with one unreadable frame keeps the others.
    harness_->clearLog();
    // The load still reports success when only some frames are dropped, so callers cannot take
    // true to mean that every frame is there.
    EXPECT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("sheets/bad_frame.plist"));
    EXPECT_NE(SpriteFrameCache::getInstance().findSpriteFrame("good.png"), nullptr);
    // findSpriteFrame returns null for an unknown name, whereas getSpriteFrameByName hands out a
    // placeholder.
    EXPECT_EQ(SpriteFrameCache::getInstance().findSpriteFrame("bad.png"), nullptr);
    EXPECT_TRUE(harness_->logged("bad.png"));

    // A number past the float range is no size either.
    std::ofstream(dir_ / "sheets/endless.plist")
        << "<plist><dict><key>frames</key><dict>"
        << "<key>endless.png</key><dict><key>frame</key><string>{{0,0},{1e39,10}}</string></dict>"
        << "<key>fine.png</key><dict><key>frame</key><string>{{0,0},{10,10}}</string></dict>"
        << "</dict></dict></plist>";
    // The largest finite float is about 3.4e38, so 1e39 does not fit. Only the frame that uses it
    // is dropped.
    EXPECT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("sheets/endless.plist"));
    EXPECT_NE(SpriteFrameCache::getInstance().findSpriteFrame("fine.png"), nullptr);
    EXPECT_EQ(SpriteFrameCache::getInstance().findSpriteFrame("endless.png"), nullptr);
}

TEST_F(SpriteSheet, RemovingASheetRemovesOnlyItsFrames) {
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sheets/sheet.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sheets/real_name.plist"));
    // Five frames come from sheet.plist and one from real_name.plist, which is why one is left
    // after the removal. The two sheets share a texture, yet removing the first must not take the
    // other's frame.
    EXPECT_EQ(cache.getSpriteFrameCount(), 6u);
    cache.removeSpriteFramesFromFile("sheets/sheet.plist");
    EXPECT_EQ(cache.getSpriteFrameCount(), 1u);
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("sheets/sheet.plist"));
    EXPECT_NE(cache.findSpriteFrame("real_plain.png"), nullptr);
    // Loading it again brings the frames back.
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sheets/sheet.plist"));
    EXPECT_NE(cache.findSpriteFrame("rotated.png"), nullptr);
}

}  // namespace
