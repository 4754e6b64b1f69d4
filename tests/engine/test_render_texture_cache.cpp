// TextureCache: one texture per file, placeholders with one log line per bad name.
#include "test_image_support.h"
#include "test_platform_support.h"
#include "test_render_support.h"

#include <engine/base/AutoreleasePool.h>
#include <engine/core/Director.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/scene/TextureCache.h>
#include <engine/testing/Harness.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace engine;
using namespace render_test;

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "pics");
        const Image redBlue{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
        ASSERT_TRUE(redBlue.savePNG(dir_ / "pics/red_blue.png"));
        std::ofstream(dir_ / "pics/garbage.png") << "this is not a picture";
        engine::testing::HarnessOptions options;
        options.resourcesDir = dir_.path();
        options.searchPaths = {"pics"};
        harness_ = std::make_unique<engine::testing::Harness>(options);
    }
    void TearDown() override {
        TextureCache::destroyInstance();
        harness_.reset();
    }
    int linesNaming(const std::string& name) const {
        int n = 0;
        for (const std::string& line : harness_->logLines())
            n += line.find(name) != std::string::npos;
        return n;
    }

    platform_test::TempDir dir_;
    std::unique_ptr<engine::testing::Harness> harness_;
};

TEST_F(TextureCacheTest, EachFileIsLoadedOnceAndDecodedAsRGBA) {
    TextureCache& cache = TextureCache::getInstance();
    Texture2D* first = cache.addImage("red_blue.png");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isPlaceholder());
    EXPECT_EQ(first->getContentSize(), Size(2, 1));
    // Another name for the same file (through the search path or in full) shares it.
    EXPECT_EQ(cache.addImage("red_blue.png"), first);
    EXPECT_EQ(cache.addImage(dir_ / "pics/red_blue.png"), first);
    EXPECT_EQ(cache.getTextureForKey("red_blue.png"), first);
    EXPECT_EQ(cache.getTextureCount(), 1u);

    Sprite* s = Sprite::create("red_blue.png");
    EXPECT_EQ(s->getTexture(), first);
    s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    s->setPosition(10, 10);
    const Image image = drawOffscreen(s);
    EXPECT_TRUE(pixelIs(image, 10, 10, kRed));
    EXPECT_TRUE(pixelIs(image, 11, 10, kBlue));

    cache.removeTextureForKey("red_blue.png");
    EXPECT_EQ(cache.getTextureForKey("red_blue.png"), nullptr);
    EXPECT_EQ(cache.getTextureCount(), 0u);
    Texture2D* again = cache.addImage("red_blue.png");
    EXPECT_FALSE(again->isPlaceholder());
    cache.removeAllTextures();
    EXPECT_EQ(cache.getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, ANameAskedForBeforeIsAnsweredWithoutTheFileSystem) {
    TextureCache& cache = TextureCache::getInstance();
    Texture2D* first = cache.addImage("red_blue.png");
    ASSERT_FALSE(first->isPlaceholder());
    // Neither the file nor a remembered path is there to find: only the name is.
    std::filesystem::remove(dir_ / "pics/red_blue.png");
    FileUtils::getInstance().purgeCachedPaths();
    EXPECT_EQ(cache.addImage("red_blue.png"), first);
    EXPECT_EQ(linesNaming("red_blue.png"), 0);

    // Removed from the cache, the name is looked up afresh (and now is missing).
    cache.removeTexture(first);
    Texture2D* again = cache.addImage("red_blue.png");
    EXPECT_TRUE(again->isPlaceholder());
    // A texture put in under a name's key replaces what the name gave.
    Texture2D* made = solidTexture(2, 2, kGreen);
    cache.addTexture(made, "red_blue.png");
    EXPECT_EQ(cache.addImage("red_blue.png"), made);
    cache.removeTextureForKey("red_blue.png");
    EXPECT_NE(cache.addImage("red_blue.png"), made);
}

TEST_F(TextureCacheTest, PicturesOnlyTheOldSceneShowedGoWithIt) {
    const Image green{1, 1, {0, 255, 0, 255}};
    ASSERT_TRUE(green.savePNG(dir_ / "pics/green.png"));
    TextureCache& cache = TextureCache::getInstance();
    Director* director = Director::getInstance();
    Scene* first = Scene::create();
    first->addChild(Sprite::create("red_blue.png"));
    first->addChild(Sprite::create("green.png"));
    director->runWithScene(first);
    Texture2D* made = solidTexture(2, 2, kWhite);
    cache.addTexture(made, "made in code");
    cache.addImage("garbage.png");  // a cached placeholder, held by nothing else
    harness_->step(1);
    ASSERT_EQ(cache.getTextureCount(), 4u);

    // The next scene shows green.png again: that one stays loaded.
    Scene* second = Scene::create();
    Sprite* kept = Sprite::create("green.png");
    second->addChild(kept);
    director->replaceScene(second);
    EXPECT_EQ(cache.getTextureCount(), 4u) << "nothing goes before the scene does";
    harness_->step(1);
    EXPECT_EQ(cache.getTextureCount(), 2u);
    EXPECT_EQ(cache.getTextureForKey("green.png"), kept->getTexture());
    EXPECT_EQ(cache.getTextureForKey("made in code"), made) << "made in code: cannot be loaded";
    EXPECT_EQ(cache.getTextureForKey("red_blue.png"), nullptr);

    // Asked for again, a dropped picture loads again, and a bad one logs no second line.
    EXPECT_FALSE(cache.addImage("red_blue.png")->isPlaceholder());
    EXPECT_TRUE(cache.addImage("garbage.png")->isPlaceholder());
    EXPECT_EQ(linesNaming("garbage.png"), 1);
}

TEST_F(TextureCacheTest, BigPicturesNothingHasShownForSomeSecondsGoDuringTheScene) {
    // 600 x 600 is above the director's size for dropping; red_blue.png is below it.
    const Image big{600, 600, std::vector<std::uint8_t>(600 * 600 * 4, 200)};
    ASSERT_TRUE(big.savePNG(dir_ / "pics/big.png"));
    ASSERT_TRUE(big.savePNG(dir_ / "pics/big2.png"));
    ASSERT_GE(600u * 600u * 4u, Director::kIdleTextureMinBytes);
    TextureCache& cache = TextureCache::getInstance();
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    Sprite* shown = Sprite::create("big2.png");
    scene->addChild(shown);
    Sprite* gone = Sprite::create("big.png");
    scene->addChild(gone);
    Sprite* small = Sprite::create("red_blue.png");
    scene->addChild(small);
    Texture2D* made = solidTexture(600, 600, kWhite);
    cache.addTexture(made, "made in code");
    director->runWithScene(scene);
    harness_->step(1);
    gone->removeFromParent();  // the enemy has left: nothing holds its picture now
    small->removeFromParent();
    ASSERT_EQ(cache.getTextureCount(), 4u);

    const int frames = static_cast<int>(Director::kTextureIdleSec * 60);
    harness_->step(frames - 60);
    EXPECT_NE(cache.getTextureForKey("big.png"), nullptr) << "kept for a while";
    harness_->step(3 * 60);
    EXPECT_EQ(cache.getTextureForKey("big.png"), nullptr);
    EXPECT_NE(cache.getTextureForKey("red_blue.png"), nullptr) << "small: kept with the scene";
    EXPECT_EQ(cache.getTextureForKey("big2.png"), shown->getTexture()) << "still shown";
    EXPECT_EQ(cache.getTextureForKey("made in code"), made) << "made in code: cannot be loaded";

    // Let go and taken again within the time: the same texture, not a second load. The
    // loaded one is marked by a size the file does not have.
    std::vector<std::uint8_t> marked(601 * 600 * 4, 9);
    shown->getTexture()->updateRGBA(601, 600, marked.data());
    shown->removeFromParent();
    harness_->step(frames - 60);
    scene->addChild(Sprite::create("big2.png"));
    harness_->step(frames);
    ASSERT_NE(cache.getTextureForKey("big2.png"), nullptr);
    EXPECT_EQ(cache.getTextureForKey("big2.png")->getPixelsWide(), 601) << "loaded again";
    EXPECT_FALSE(cache.addImage("big.png")->isPlaceholder()) << "asked again, it loads";
}

TEST_F(TextureCacheTest, BadPictureGivesAPlaceholderAndOneLogLinePerName) {
    for (const char* name : {"missing.png", "garbage.png"}) {
        SCOPED_TRACE(name);
        harness_->clearLog();
        Texture2D* a = TextureCache::getInstance().addImage(name);
        Texture2D* b = TextureCache::getInstance().addImage(name);
        Sprite* s = Sprite::create(name);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isPlaceholder());
        EXPECT_EQ(a, b);
        EXPECT_EQ(s->getTexture(), a);
        EXPECT_GT(s->getContentSize().width, 0);
        EXPECT_EQ(linesNaming(name), 1) << "log:\n"
                                        << [&] {
                                               std::string all;
                                               for (const std::string& l : harness_->logLines())
                                                   all += l + "\n";
                                               return all;
                                           }();
        // The stand-in shows magenta where the picture should be.
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(100, 100);
        EXPECT_TRUE(pixelIs(drawOffscreen(s), 100,
                            100 + static_cast<int>(s->getContentSize().height) - 1,
                            Color4B(255, 0, 255, 255)));
    }
}

// Refused before any decoder sees them: a PNG that claims 20000 x 20000 (the decoder
// would set aside 1.6 GB for it) and 30 bytes of PPM asking for 28 GB under a .png name.
TEST_F(TextureCacheTest, PicturesBeyondTheLimitsGetThePlaceholderWithTheReason) {
    using namespace image_test;
    const std::string ppm = "P6\n100000 93333\n255\n0123456789";
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"huge.png", png({ihdr(20000, 20000, 8, 6), idat(rows(1, 1, 4)), kIEND}),
         "20000x20000 is above the 4096x4096 limit"},
        {"ppm.png", Bytes(ppm.begin(), ppm.end()), "not a PNG or JPEG file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir_ / (std::string("pics/") + c.name), c.bytes);
        harness_->clearLog();
        Texture2D* texture = TextureCache::getInstance().addImage(c.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->isPlaceholder());
        EXPECT_EQ(TextureCache::getInstance().addImage(c.name), texture);
        EXPECT_EQ(linesNaming(c.name), 1);
        EXPECT_EQ(linesNaming(c.reason), 1);
    }
}

}  // namespace

// ---- pictures decoded ahead on worker threads ------------------------------------------

namespace prefetch_test {

// What a caller can tell about a texture and the log: a prefetched picture must give the same.
struct Seen {
    bool placeholder = false;
    int width = 0, height = 0;
    bool opaque = false;
    std::vector<std::uint8_t> pixels;
    int logLines = 0;
    bool operator==(const Seen&) const = default;
};

Seen seen(Texture2D* texture, int logLines) {
    Seen s;
    s.placeholder = texture->isPlaceholder();
    s.width = texture->getPixelsWide();
    s.height = texture->getPixelsHigh();
    s.opaque = texture->isOpaque();
    if (SDL_Surface* surface = texture->getSurface()) {
        const auto* bytes = static_cast<const std::uint8_t*>(surface->pixels);
        for (int y = 0; y < surface->h; ++y)
            s.pixels.insert(s.pixels.end(), bytes + y * surface->pitch,
                            bytes + y * surface->pitch + surface->w * 4);
    }
    s.logLines = logLines;
    return s;
}

}  // namespace prefetch_test

// Translucent and opaque pictures, a file no decoder should see, one whose chunks pass the
// checks but whose pixel data does not inflate, and a missing one: each asked for twice.
TEST_F(TextureCacheTest, APrefetchedPictureIsWhatAddImageWouldHaveDecodedItself) {
    using namespace image_test;
    using prefetch_test::Seen;
    ASSERT_TRUE((Image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255}})
                    .savePNG(dir_ / "pics/opaque.png"));
    ASSERT_TRUE((Image{1, 2, {1, 2, 3, 0, 4, 5, 6, 128}}).savePNG(dir_ / "pics/clear.png"));
    writeFile(dir_ / "pics/broken_idat.png",
              png({ihdr(4, 4, 8, 6), Chunk{"IDAT", Bytes{1, 2, 3, 4, 5, 6}}, kIEND}));
    const std::vector<std::string> names = {"opaque.png",  "clear.png",       "red_blue.png",
                                            "garbage.png", "broken_idat.png", "missing.png"};
    auto askAll = [&](bool prefetch) {
        harness_->clearLog();
        TextureCache::destroyInstance();
        TextureCache& cache = TextureCache::getInstance();
        if (prefetch) cache.prefetch(names);
        std::vector<Seen> out;
        for (const std::string& name : names) {
            Texture2D* texture = cache.addImage(name);
            EXPECT_EQ(cache.addImage(name), texture) << name;
            out.push_back(prefetch_test::seen(texture, linesNaming(name)));
        }
        EXPECT_EQ(cache.getPrefetchPending(), 0u);
        return out;
    };
    const std::vector<Seen> decodedHere = askAll(false);
    const std::vector<Seen> prefetched = askAll(true);
    ASSERT_EQ(prefetched.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(prefetched[i] == decodedHere[i]);
        EXPECT_EQ(prefetched[i].logLines, i < 3 ? 0 : 1);
    }
    EXPECT_TRUE(decodedHere[0].opaque);
    EXPECT_FALSE(decodedHere[1].opaque);
    EXPECT_TRUE(decodedHere[4].placeholder);
}

TEST_F(TextureCacheTest, APrefetchFollowsTheScenesOrderAndLetsGoOfWhatItSkips) {
    ASSERT_TRUE((Image{1, 1, {1, 1, 1, 255}}).savePNG(dir_ / "pics/a.png"));
    ASSERT_TRUE((Image{1, 1, {2, 2, 2, 255}}).savePNG(dir_ / "pics/b.png"));
    TextureCache& cache = TextureCache::getInstance();
    // Cached and unknown names are left out.
    cache.addImage("red_blue.png");
    cache.prefetch({"red_blue.png", "nowhere.png", "a.png", "b.png", "a.png", "b.png"});
    EXPECT_EQ(cache.getPrefetchPending(), 4u);
    // Asking for b drops the a queued before it; asking again takes the second b.
    Texture2D* b = cache.addImage("b.png");
    EXPECT_EQ(cache.getPrefetchPending(), 2u);
    cache.removeTexture(b);
    Texture2D* secondB = cache.addImage("b.png");
    ASSERT_NE(secondB->getSurface(), nullptr);
    EXPECT_EQ(static_cast<const std::uint8_t*>(secondB->getSurface()->pixels)[0], 2);
    EXPECT_EQ(cache.getPrefetchPending(), 0u);
    Texture2D* a = cache.addImage("a.png");
    EXPECT_FALSE(a->isPlaceholder());
    EXPECT_EQ(static_cast<const std::uint8_t*>(a->getSurface()->pixels)[0], 1);

    // Cancelled, and the cache destroyed with decodes still queued or running: nothing
    // is handed out twice and nothing waits for ever.
    cache.removeAllTextures();
    cache.prefetch({"a.png", "b.png", "red_blue.png"});
    cache.cancelPrefetch();
    EXPECT_EQ(cache.getPrefetchPending(), 0u);
    EXPECT_FALSE(cache.addImage("a.png")->isPlaceholder());
    cache.prefetch({"b.png", "red_blue.png"});
    TextureCache::destroyInstance();
    EXPECT_FALSE(TextureCache::getInstance().addImage("b.png")->isPlaceholder());
}

TEST_F(TextureCacheTest, EachPrefetchListIsLetGoAloneAndHoldsWhatWasCachedUntilThen) {
    ASSERT_TRUE((Image{1, 1, {1, 1, 1, 255}}).savePNG(dir_ / "pics/a.png"));
    ASSERT_TRUE((Image{1, 1, {2, 2, 2, 255}}).savePNG(dir_ / "pics/b.png"));
    TextureCache& cache = TextureCache::getInstance();
    // red_blue is the leaving screen's and the next one's: cached, held by the cache alone.
    cache.addImage("red_blue.png");
    engine::AutoreleasePool::current().clear();
    const TextureCache::PrefetchBatch next = cache.prefetch({"red_blue.png", "a.png"});
    const TextureCache::PrefetchBatch later = cache.prefetch({"b.png"});
    EXPECT_NE(next, later);
    EXPECT_EQ(cache.getPrefetchPending(), 2u);
    // The leaving screen's sweep passes it by while its list stands.
    cache.removeUnusedTextures();
    EXPECT_NE(cache.getTextureForKey("red_blue.png"), nullptr);

    cache.cancelPrefetch(next);
    EXPECT_EQ(cache.getPrefetchPending(), 1u);  // b's list stands
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureForKey("red_blue.png"), nullptr);
    Texture2D* b = cache.addImage("b.png");
    EXPECT_EQ(static_cast<const std::uint8_t*>(b->getSurface()->pixels)[0], 2);
    EXPECT_EQ(cache.getPrefetchPending(), 0u);
    cache.cancelPrefetch(later);  // taken whole: nothing left to drop, b stays
    engine::AutoreleasePool::current().clear();
    EXPECT_EQ(cache.getTextureForKey("b.png"), b);
}
