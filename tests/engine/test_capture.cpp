// Screenshots: captureScreen writes a decodable 640 x 960 JPEG of the frame
// into the writable path and calls back after that frame is drawn; a write
// that fails calls back with false. Harness::capture writes a PNG at once.
#include "EngineSpies.h"
#include "test_platform_support.h"
#include "test_render_support.h"

#include <engine/core/Director.h>
#include <engine/platform/Capture.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <fstream>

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
    ASSERT_TRUE(called);
    EXPECT_EQ(log, (enginetest::Log{"draw:blue", "captured"}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(path, h.dataDir() + "app_screenshot_fault.jpg");

    const Image image = Image::load(path);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 960);
    EXPECT_TRUE(pixelIs(image, 400, 600, kBlue, 12));
    EXPECT_TRUE(pixelIs(image, 150, 150, kWhite, 12));
    EXPECT_TRUE(pixelIs(image, 90, 150, kBlue, 12));

    h.step(3);
    EXPECT_EQ(log.size(), 2u) << "one capture, one call-back, one extra draw";
    director->setFrameRenderer(nullptr);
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
    h.step(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    EXPECT_NE(path.find("shot.jpg"), std::string::npos) << path;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(h.logged("shot.jpg"));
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
