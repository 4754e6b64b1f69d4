// Screenshots: captureScreen writes a decodable 640 x 960 JPEG of the frame
// into the writable path and calls back after that frame is drawn; a write
// that fails calls back with false. Harness::capture writes a PNG at once.
#include "EngineSpies.h"
#include "test_platform_support.h"
#include "test_render_support.h"

#include <engine/base/Sanitizer.h>
#include <engine/core/Director.h>
#include <engine/platform/Capture.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/render/WindowBackend.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Label.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Panel.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#if ENGINE_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace engine;
using namespace render_test;

// A scene filled with one colour, with a 100 x 100 white square at (100, 100).
Scene* colourScene(Color3B fill) {
    Scene* scene = Scene::create();
    Sprite* back = Sprite::create();
    back->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    back->setTextureRect(Rect(0, 0, 640, 960));
    back->setColor(fill);
    scene->addChild(back);
    Sprite* square = Sprite::create();
    square->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    square->setPosition(100, 100);
    square->setTextureRect(Rect(0, 0, 100, 100));
    scene->addChild(square);
    return scene;
}

TEST(Capture, ScreenshotIsAJpegOfTheDrawnFrameDeliveredAfterTheFrame) {
    engine::testing::Harness h;
    enginetest::Log log;
    enginetest::LogRenderer renderer(&log, /*everyFrame=*/false);
    Director* director = Director::getInstance();
    director->setFrameRenderer(&renderer);
    director->runWithScene(colourScene(Color3B::RED));
    h.step(2);
    EXPECT_TRUE(log.empty()) << "headless frames draw only when asked";

    bool called = false, ok = false;
    std::string path;
    captureScreen(
        [&](bool succeeded, const std::string& fullPath) {
            called = true;
            ok = succeeded;
            path = fullPath;
            log.push_back("captured");
        },
        "app_screenshot_fault.jpg");
    // The frame that is drawn is the one after this frame's scene change.
    Scene* blue = colourScene(Color3B::BLUE);
    blue->setName("blue");
    director->replaceScene(blue);
    EXPECT_FALSE(called) << "the callback waits for the frame";
    h.step(1);
    EXPECT_FALSE(called) << "the file is written while the next frame is waited for";
    EXPECT_EQ(log, (enginetest::Log{"draw:blue"}));
    // At the next frame's start, before its input: as if right after the draw.
    director->setInputPump([&] { log.push_back("input"); });
    h.step(1);
    director->setInputPump(nullptr);
    ASSERT_TRUE(called);
    EXPECT_EQ(log, (enginetest::Log{"draw:blue", "captured", "input"}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(path, h.dataDir() + "app_screenshot_fault.jpg");

    const Image image = Image::load(path);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 960);
    EXPECT_TRUE(pixelIs(image, 400, 600, kBlue, 12));
    EXPECT_TRUE(pixelIs(image, 150, 150, kWhite, 12));
    EXPECT_TRUE(pixelIs(image, 90, 150, kBlue, 12));

    h.step(3);
    EXPECT_EQ(log.size(), 3u) << "one capture, one call-back, one extra draw";
    director->setFrameRenderer(nullptr);
}

// Pixels that differ, for the message; 0 when the images are the same.
int differingPixels(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        n += std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0;
    return n;
}

TEST(Capture, IsDrawnThroughTheLiveBackEndWithoutUploadingAgain) {
    struct Case {
        const char* name;
        bool liveSmooth;  // a window samples smoothly, the headless back end does not
    };
    for (const Case& c :
         {Case{"smooth live back end", true}, Case{"blocky live back end", false}}) {
        SCOPED_TRACE(c.name);
        engine::testing::Harness h;
        Director* director = Director::getInstance();
        Scene* scene = colourScene(Color3B::GREEN);
        // Scaled up, so smooth and blocky sampling differ at the red-blue edge; tinted,
        // so SDL draws it (and the live back end uploads it) rather than our own blits.
        Sprite* picture = Sprite::createWithTexture(redBlueTexture(4, 4));
        picture->setPosition(320, 480);
        picture->setScale(40);
        picture->setColor(Color3B(250, 240, 230));
        scene->addChild(picture);
        director->runWithScene(scene);
        Texture2D* texture = picture->getTexture();

        // The picture as captures have always drawn it: smooth, on a back end of its own.
        Image expected;
        {
            auto own = OffscreenBackend::create(640, 960);
            ASSERT_NE(own, nullptr);
            own->setLinearFiltering(true);
            DrawList list;
            SceneRenderer::buildDrawList(list, scene, nullptr);
            own->beginFrame(kClear);
            own->drawList(list);
            ASSERT_TRUE(own->readPixels(expected));
        }

        auto owned = OffscreenBackend::create(640, 960);
        ASSERT_NE(owned, nullptr);
        OffscreenBackend* live = owned.get();
        live->setLinearFiltering(c.liveSmooth);
        live->setReleasesCpuCopies(true);
        SceneRenderer renderer(std::move(owned));
        director->setFrameRenderer(&renderer);
        renderer.renderFrame(scene, nullptr);
        Image frame;
        ASSERT_TRUE(live->readPixels(frame));
        ASSERT_FALSE(texture->hasCpuCopy());
        const std::uint64_t uploads = live->getUploadCount();
        const std::size_t uploadEntries = texture->uploads().size();

        Image shot;
        ASSERT_TRUE(renderToImage(scene, nullptr, Size(640, 960), shot));
        EXPECT_EQ(live->getUploadCount(), uploads);
        EXPECT_EQ(texture->uploads().size(), uploadEntries) << "no other back end uploaded it";
        EXPECT_EQ(differingPixels(shot, expected), 0);
        if (c.liveSmooth) {
            EXPECT_EQ(differingPixels(shot, frame), 0) << "the capture is the frame drawn";
        } else {
            EXPECT_GT(differingPixels(shot, frame), 0) << "the capture samples smoothly";
        }

        // The live back end's frames are as they were: its output, view and sampling.
        renderer.renderFrame(scene, nullptr);
        Image after;
        ASSERT_TRUE(live->readPixels(after));
        EXPECT_EQ(differingPixels(after, frame), 0);
        director->setFrameRenderer(nullptr);
    }
}

// Headless, a capture draws on a back end of its own and uploads to it only what its own
// blits leave to SDL; one off the view or under an opaque cover would be uploaded for
// nothing (the stage's clear had 36 MB of parked enemies and covered skies).
TEST(Capture, LeavesOutWhatNoPixelShowsAndGivesThePictureOfEverythingDrawn) {
    engine::testing::Harness h;
    Scene* scene = Scene::create();
    // Tinted, so each is one SDL would draw: uploaded if drawn.
    auto place = [&](Texture2D* texture, Vec2 at, float scale) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(at);
        sprite->setScale(scale);
        sprite->setColor(Color3B(250, 240, 230));
        scene->addChild(sprite);
        return texture;
    };
    Texture2D* covered = place(redBlueTexture(4, 4), {320, 480}, 30);
    Sprite* cover = Sprite::create();
    cover->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    cover->setTextureRect(Rect(0, 0, 640, 960));
    cover->setColor(Color3B::GREEN);
    scene->addChild(cover);
    Texture2D* offView = place(redBlueTexture(4, 4), {-200, 480}, 10);
    Texture2D* shown = place(redBlueTexture(4, 4), {320, 480}, 20);
    Director::getInstance()->runWithScene(scene);

    Image everything;
    {
        auto own = OffscreenBackend::create(640, 960);
        ASSERT_NE(own, nullptr);
        own->setLinearFiltering(true);
        DrawList list;
        list.setCulling(false);
        SceneRenderer::buildDrawList(list, scene, nullptr);
        own->beginFrame(Color4B(0, 0, 0, 255));
        own->drawList(list);
        ASSERT_TRUE(own->readPixels(everything));
    }
    const std::size_t before[] = {covered->uploads().size(), offView->uploads().size(),
                                  shown->uploads().size()};

    Image shot;
    ASSERT_TRUE(renderToImage(scene, nullptr, Size(640, 960), shot));
    EXPECT_EQ(differingPixels(shot, everything), 0);
    EXPECT_EQ(covered->uploads().size(), before[0]);
    EXPECT_EQ(offView->uploads().size(), before[1]);
    EXPECT_EQ(shown->uploads().size(), before[2] + 1);
}

// A picture with every alpha: clear, solid and translucent texels in patches.
Texture2D* patchyTexture(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Color4B> patches(16);
    for (Color4B& c : patches) {
        const std::uint8_t alphas[] = {0, 255, static_cast<std::uint8_t>(rng() % 256)};
        c = Color4B(rng() % 256, rng() % 256, rng() % 256, alphas[rng() % 3]);
    }
    return makeTexture(w, h, [&](int x, int y) { return patches[(y * 4 / h) * 4 + x * 4 / w]; });
}

// What the stage's frames hold, each kind once or more: opaque skies (plain and tinted),
// unscaled, stretched, shrunk, turned, mirrored, faded, tinted and additive pictures, a
// clip cutting a stretched one, a picture scaled to nothing, labels and drawing nodes.
struct EveryKind {
    Scene* scene;
    Texture2D* sky;       // opaque, unscaled at the design size: copied from its CPU copy
    Texture2D* patchy;    // unscaled, stretched, shrunk, turned, faded, tinted
    Texture2D* mirrored;  // SDL's: mirrored
    Texture2D* clipped;   // SDL's: stretched and cut by a clip inside the target
};

EveryKind everyKindScene() {
    Scene* scene = Scene::create();
    auto add = [&](Node* n, Vec2 at, float scale = 1, float turn = 0) {
        n->setPosition(at);
        n->setScale(scale);
        n->setRotation(turn);
        scene->addChild(n);
        return n;
    };
    auto sprite = [](Texture2D* t) { return Sprite::createWithTexture(t); };
    Sprite* sky = sprite(
        makeTexture(640, 1080, [](int x, int y) { return Color4B(x % 256, y % 256, 90, 255); }));
    sky->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    add(sky, {0, -60});
    Sprite* dusk = sprite(solidTexture(300, 200, Color4B(200, 120, 40, 255)));
    dusk->setColor(Color3B(255, 128, 128));
    add(dusk, {480, 860});
    Texture2D* patchy = patchyTexture(64, 48, 7);
    add(sprite(patchy), {100.5f, 700.25f});
    add(sprite(patchy), {300, 600}, 3.3f);
    add(sprite(patchy), {500, 600}, 0.6f);
    add(sprite(patchy), {120, 450}, 1.4f, 30);
    Sprite* mirrored = sprite(patchyTexture(40, 40, 8));
    mirrored->setFlippedX(true);
    add(mirrored, {400, 420}, 2);
    Sprite* faded = sprite(patchy);
    faded->setOpacity(128);
    add(faded, {220, 300});
    Sprite* tinted = sprite(patchy);
    tinted->setColor(Color3B(90, 200, 255));
    add(tinted, {320, 300}, 1.7f);
    Sprite* glow = sprite(patchyTexture(32, 32, 9));
    glow->setBlendMode(BlendMode::Additive);
    add(glow, {420, 300}, 2.5f, 75);
    add(sprite(patchy), {560, 200}, 0);
    ui::Panel* clip = ui::Panel::create();
    clip->setClippingEnabled(true);
    clip->setContentSize(Size(120, 90));
    Texture2D* clipped = patchyTexture(48, 48, 10);
    clip->addChild(sprite(clipped));
    clip->getChildren().at(0)->setPosition(40, 40);
    clip->getChildren().at(0)->setScale(2.2f);
    add(clip, {60, 120});
    Label* label = Label::createWithTTF("Krill x0042", "fonts/JKG-M_3.ttf", 30);
    add(label, {400, 120});
    add(Label::createWithTTF("だいじょうぶ", "fonts/JKG-M_3.ttf", 24), {420, 60}, 1.3f);
    DrawNode* shapes = DrawNode::create();
    shapes->drawDot({200, 800}, 70, Color4F(1, 1, 0.5f, 0.6f));
    shapes->drawSegment({20, 40}, {620, 260}, 6, Color4F(0.2f, 0.9f, 0.4f, 1));
    const Vec2 poly[] = {{500, 700}, {620, 740}, {600, 900}, {470, 860}};
    shapes->drawSolidPoly(poly, 4, Color4F(0.9f, 0.3f, 0.7f, 0.5f));
    add(shapes, {0, 0});
    return {scene, sky->getTexture(), patchy, mirrored->getTexture(), clipped};
}

// The picture as a capture drew it before its own blits: SDL into a target texture,
// every picture uploaded, smoothly sampled; the same culled list.
Image sdlTargetCapture(Node* scene, Size sizePx) {
    auto sdl = OffscreenBackend::create(1, 1);
    EXPECT_NE(sdl, nullptr);
    Image out;
    if (!sdl) return out;
    sdl->setLinearFiltering(true);
    DrawList list;
    list.setViewRect(Rect(0, 0, 640, 960), sizePx == Size(640, 960));
    SceneRenderer::buildDrawList(list, scene, nullptr);
    EXPECT_TRUE(sdl->drawToImage(list, Size(640, 960), sizePx, Color4B(0, 0, 0, 255), out));
    return out;
}

TEST(Capture, HeadlessTheOwnBlitsGiveThePixelsSdlDrewIntoATargetAndUploadOnlyWhatSdlDraws) {
    for (const Size sizePx : {Size(640, 960), Size(320, 480), Size(500, 600)}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(sizePx.width)) + "x" +
                     std::to_string(static_cast<int>(sizePx.height)));
        engine::testing::Harness h;
        const EveryKind kinds = everyKindScene();
        Scene* scene = kinds.scene;
        Director::getInstance()->runWithScene(scene);
        h.step(1);
        const Image expected = sdlTargetCapture(scene, sizePx);
        auto uploads = [](Texture2D* t) { return t->uploads().size(); };
        const std::size_t before[] = {uploads(kinds.sky), uploads(kinds.patchy),
                                      uploads(kinds.mirrored), uploads(kinds.clipped)};

        Image shot;
        ASSERT_TRUE(renderToImage(scene, nullptr, sizePx, shot));
        ASSERT_EQ(shot.width, static_cast<int>(sizePx.width));
        ASSERT_EQ(shot.height, static_cast<int>(sizePx.height));
        EXPECT_EQ(differingPixels(shot, expected), 0);
        // Again with the same back end: what it uploaded the first time is reused.
        Image again;
        ASSERT_TRUE(renderToImage(scene, nullptr, sizePx, again));
        EXPECT_EQ(differingPixels(again, expected), 0);

        // Scaled, the opaque sky is SDL's; the game captures at the design size.
        if (sizePx == Size(640, 960)) {
            EXPECT_EQ(uploads(kinds.sky), before[0]) << "drawn from its CPU copy";
        }
        EXPECT_EQ(uploads(kinds.patchy), before[1]) << "drawn from its CPU copy";
        EXPECT_EQ(uploads(kinds.mirrored), before[2] + 1) << "SDL draws it";
        EXPECT_EQ(uploads(kinds.clipped), before[3] + 1) << "SDL draws it";
    }
}

TEST(Capture, ASoftwareWindowCapturesWithItsOwnBlitsInItsFrameSurfaceAndFramesGoOn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
#if ENGINE_ADDRESS_SANITIZER
    __lsan::ScopedDisabler systemLibrariesLeak;  // the X and GL libraries' own
#endif
    engine::testing::Harness h;
    const EveryKind kinds = everyKindScene();
    Scene* scene = kinds.scene;
    Director::getInstance()->runWithScene(scene);
    h.step(1);
    const Image expected = sdlTargetCapture(scene, Size(640, 960));

    WindowOptions options;
    options.title = "software window capture test";
    options.width = 480;
    options.height = 720;
    options.vsync = false;
    options.forceSoftware = true;
    auto window = WindowBackend::create(options);
    ASSERT_NE(window, nullptr) << WindowBackend::getLastError();
    window->setLinearFiltering(true);
    window->setReleasesCpuCopies(true);  // as the game's
    DrawList list;
    list.setViewRect(Rect(0, 0, 640, 960), true);
    SceneRenderer::buildDrawList(list, scene, nullptr);
    auto frame = [&] {
        window->beginFrame(Color4B(0, 0, 0, 255));
        window->drawList(list);
        window->endFrame();
        Image shown;
        EXPECT_TRUE(window->readPixels(shown));
        return shown;
    };
    const Image before = frame();
    const std::size_t patchyUploads = kinds.patchy->uploads().size();

    Image shot;
    ASSERT_TRUE(
        window->drawToImage(list, Size(640, 960), Size(640, 960), Color4B(0, 0, 0, 255), shot));
    EXPECT_EQ(differingPixels(shot, expected), 0);
    EXPECT_EQ(kinds.patchy->uploads().size(), patchyUploads) << "drawn from its CPU copy";
    EXPECT_EQ(differingPixels(frame(), before), 0) << "the frames after are as before";
}

TEST(Capture, UnwritableWritablePathCallsBackWithFalse) {
    platform_test::TempDir dir;
    std::ofstream(dir / "plain_file") << "not a directory";
    engine::testing::HarnessOptions options;
    options.dataDir = dir / "plain_file/data";
    engine::testing::Harness h(options);
    Director::getInstance()->runWithScene(colourScene(Color3B::RED));

    int calls = 0;
    bool ok = true;
    std::string path;
    captureScreen(
        [&](bool succeeded, const std::string& fullPath) {
            ++calls;
            ok = succeeded;
            path = fullPath;
        },
        "shot.jpg");
    h.step(2);  // drawn, then called back
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    EXPECT_NE(path.find("shot.jpg"), std::string::npos) << path;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(h.logged("shot.jpg"));
    EXPECT_TRUE(h.logged("FileUtils: cannot write")) << "the worker's own line, logged here";
}

TEST(Capture, ADirectorGoingWithACapturePendingWaitsForTheFileAndDropsTheCallback) {
    platform_test::TempDir dir;
    const std::string path = dir / "last.jpg";
    bool called = false;
    {
        engine::testing::Harness h;
        Director::getInstance()->runWithScene(colourScene(Color3B::RED));
        captureScreen([&](bool, const std::string&) { called = true; }, path);
        h.step(1);  // drawn; the game ends before the next frame
    }
    EXPECT_FALSE(called);
    const Image image = Image::load(path);
    EXPECT_EQ(image.width, 640) << "the whole file, written before the engine went";
    EXPECT_TRUE(pixelIs(image, 320, 480, kRed, 12));
}

TEST(Capture, CapturesOfOneFileUnderWayTogetherLeaveOneWholeFile) {
    engine::testing::Harness h;
    Director::getInstance()->runWithScene(colourScene(Color3B::BLUE));
    int succeeded = 0;
    std::string path;
    for (int i = 0; i < 4; ++i) {
        captureScreen(
            [&](bool ok, const std::string& fullPath) {
                succeeded += ok;
                path = fullPath;
            },
            "twice.jpg");
    }
    h.step(2);
    EXPECT_EQ(succeeded, 4);
    const Image image = Image::load(path);
    EXPECT_EQ(image.width, 640);
    EXPECT_TRUE(pixelIs(image, 320, 480, kBlue, 12));
    for (const auto& entry : std::filesystem::directory_iterator(h.dataDir()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(Capture, HarnessCaptureWritesAPngOfTheRunningSceneNow) {
    platform_test::TempDir dir;
    engine::testing::Harness h;
    Director::getInstance()->runWithScene(colourScene(Color3B::GREEN));
    ASSERT_TRUE(h.capture(dir / "now.png"));
    const Image image = Image::load(dir / "now.png");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 960);
    // Lossless: exact colours and edges.
    EXPECT_TRUE(pixelIs(image, 100, 100, kWhite));
    EXPECT_TRUE(pixelIs(image, 199, 199, kWhite));
    EXPECT_TRUE(pixelIs(image, 200, 199, kGreen));
    EXPECT_TRUE(pixelIs(image, 99, 100, kGreen));

    EXPECT_FALSE(h.capture(dir / "no_such_dir/x/now.png"));
}

}  // namespace
