// The offscreen back end and the scene renderer: show-all letterboxing of the
// design area, clipping, merging of draw commands, and when frames are drawn.
#include "EngineSpies.h"
#include "test_platform_support.h"
#include "test_render_support.h"

#include <engine/base/AutoreleasePool.h>
#include <engine/core/Director.h>
#include <engine/core/View.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/scene/SpriteBatch.h>

#include <gtest/gtest.h>

namespace {

using namespace engine;
using namespace render_test;

constexpr Color4B kBorder{10, 20, 30, 255};

struct LetterboxCase {
    int frameW, frameH;
    Rect viewport;  // pixels, top-left origin
    float scale;
};

TEST(RenderBackend, ShowAllLetterboxesTheDesignAreaIntoAnyFrame) {
    const LetterboxCase cases[] = {
        {1080, 1920, Rect(0, 150, 1080, 1620), 1.6875f},  // taller than 2:3: bars above and below
        {1920, 1080, Rect(600, 0, 720, 1080), 1.125f},    // wider: bars left and right
        {640, 960, Rect(0, 0, 640, 960), 1.0f},
    };
    for (const LetterboxCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameW) + "x" + std::to_string(c.frameH));
        Node* root = Node::create();
        root->addChild(colourBlock(0, 0, 640, 960, Color3B::WHITE));
        // Reaches past every edge of the design area: must not paint the bars.
        root->addChild(colourBlock(-100, -100, 840, 1160, Color3B::RED));
        root->addChild(colourBlock(0, 0, 10, 10, Color3B::GREEN));  // design bottom-left corner

        auto backend = OffscreenBackend::create(c.frameW, c.frameH);
        ASSERT_NE(backend, nullptr);
        backend->setBorderColor(kBorder);
        DrawList list;
        SceneRenderer::buildDrawList(list, root, nullptr);
        backend->beginFrame(kClear);
        backend->drawList(list);
        Image image;
        ASSERT_TRUE(backend->readPixels(image));
        ASSERT_EQ(image.width, c.frameW);
        ASSERT_EQ(image.height, c.frameH);

        const View& view = *backend->getView();
        EXPECT_EQ(view.getViewportRect(), c.viewport);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scale);

        const int x0 = static_cast<int>(c.viewport.getMinX());
        const int x1 = static_cast<int>(c.viewport.getMaxX());
        const int y0 = static_cast<int>(c.viewport.getMinY());
        const int y1 = static_cast<int>(c.viewport.getMaxY());
        // Inside edges red, just outside border colour, on every side.
        const int midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
        struct P {
            int x, y;
            Color4B want;
        } probes[] = {
            {x0, midY, kRed},
            {x1 - 1, midY, kRed},
            {midX, y0, kRed},
            {midX, y1 - 1, kRed},
            {x0 - 1, midY, kBorder},
            {x1, midY, kBorder},
            {midX, y0 - 1, kBorder},
            {midX, y1, kBorder},
            // The design origin is the viewport's bottom-left corner.
            {x0 + 1, y1 - 2, kGreen},
            {0, 0, x0 > 0 || y0 > 0 ? kBorder : kRed},
        };
        for (const P& p : probes) {
            if (p.x < 0 || p.y < 0 || p.x >= c.frameW || p.y >= c.frameH) continue;
            const Color4B got = image.pixel(p.x, p.y);
            EXPECT_EQ(got, p.want) << "pixel (" << p.x << "," << p.y << ") expected " << str(p.want)
                                   << " got " << str(got);
        }
        AutoreleasePool::current().clear();
    }
}

TEST(RenderBackend, ClipRectanglesCutGeometryOffAndNest) {
    DrawList list;
    const Vec2 uv[4] = {};
    auto quad = [&](float x0, float y0, float x1, float y1, Color4B c) {
        const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        list.addQuad(nullptr, corners, uv, c);
    };
    list.pushClip(Rect(100, 100, 200, 100));  // x 100..300, y 100..200
    quad(0, 0, 640, 960, kRed);
    list.pushClip(Rect(250, 150, 200, 200));  // nested: x 250..300, y 150..200
    quad(0, 0, 640, 960, kGreen);
    list.popClip();
    list.popClip();
    quad(0, 900, 10, 910, kBlue);  // after the pops: unclipped

    auto backend = OffscreenBackend::create(640, 960);
    ASSERT_NE(backend, nullptr);
    backend->beginFrame(kClear);
    backend->drawList(list);
    Image image;
    ASSERT_TRUE(backend->readPixels(image));

    EXPECT_TRUE(pixelIs(image, 100, 100, kRed));
    EXPECT_TRUE(pixelIs(image, 249, 199, kRed));
    EXPECT_TRUE(pixelIs(image, 99, 150, kClear));
    EXPECT_TRUE(pixelIs(image, 300, 150, kClear));
    EXPECT_TRUE(pixelIs(image, 150, 200, kClear));
    EXPECT_TRUE(pixelIs(image, 150, 99, kClear));
    EXPECT_TRUE(pixelIs(image, 250, 150, kGreen));
    EXPECT_TRUE(pixelIs(image, 299, 199, kGreen));
    EXPECT_TRUE(pixelIs(image, 249, 160, kRed));  // outside the inner clip, inside the outer
    EXPECT_TRUE(pixelIs(image, 5, 905, kBlue));
    const Coverage got = coverage(image);
    EXPECT_EQ(got.count, 200 * 100 + 10 * 10) << got.str();
}

TEST(RenderBackend, ConsecutiveGeometryWithEqualStateMergesIntoOneCommand) {
    Texture2D* a = solidTexture(4, 4, kRed);
    Texture2D* b = solidTexture(4, 4, kBlue);
    Node* root = Node::create();
    for (int i = 0; i < 200; ++i) {
        Sprite* s = Sprite::createWithTexture(a);
        s->setPosition(static_cast<float>(i % 600), static_cast<float>(i));
        root->addChild(s);
    }
    Node* other = Sprite::createWithTexture(b);
    root->addChild(other);
    for (int i = 0; i < 3; ++i) root->addChild(Sprite::createWithTexture(a));

    DrawList list;
    SceneRenderer::buildDrawList(list, root, nullptr);
    ASSERT_EQ(list.commands().size(), 3u);  // a x 200, b, a x 3
    EXPECT_EQ(list.commands()[0].texture, a);
    EXPECT_EQ(list.commands()[0].indexCount, 200u * 6);
    EXPECT_EQ(list.commands()[0].vertexCount, 200u * 4);
    EXPECT_EQ(list.commands()[1].texture, b);
    EXPECT_EQ(list.commands()[2].indexCount, 3u * 6);

    // A clip or blend change starts a new command even with the same texture.
    list.clear();
    const Vec2 corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const Vec2 uv[4] = {};
    list.addQuad(a, corners, uv, kWhite);
    list.pushClip(Rect(0, 0, 10, 10));
    list.addQuad(a, corners, uv, kWhite);
    list.popClip();
    list.setBlendMode(BlendMode::Additive);
    list.addQuad(a, corners, uv, kWhite);
    EXPECT_EQ(list.commands().size(), 3u);

    // One SDL geometry call per command (the back end's own blits would draw these).
    auto backend = OffscreenBackend::create(640, 960);
    ASSERT_NE(backend, nullptr);
    backend->setDrawsStretchedQuads(false);
    SceneRenderer::buildDrawList(list, root, nullptr);
    backend->beginFrame(kClear);
    backend->drawList(list);
    EXPECT_EQ(backend->getGeometryCallsLastFrame(), 3);
}

TEST(RenderBackend, SpriteBatchChildrenDrawAsOneCommandOfTheSharedTexture) {
    SpriteBatch* batch = SpriteBatch::createWithTexture(redBlueTexture(20, 10), 3);
    for (int i = 0; i < 3; ++i) {
        Sprite* s = batch->createSprite(Rect(i % 2 ? 10 : 0, 0, 10, 10));  // red, blue, red
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(100.0f + 20 * i, 100);
        batch->addChild(s);
    }
    DrawList list;
    SceneRenderer::buildDrawList(list, batch, nullptr);
    ASSERT_EQ(list.commands().size(), 1u);
    EXPECT_EQ(list.commands()[0].texture, batch->getTexture());
    const Image image = drawOffscreen(batch);
    EXPECT_TRUE(pixelIs(image, 105, 105, kRed));
    EXPECT_TRUE(pixelIs(image, 125, 105, kBlue));
    EXPECT_TRUE(pixelIs(image, 145, 105, kRed));
}

TEST(RenderBackend, TextureChangesAreDrawnAndUploadedAgain) {
    struct Case {
        const char* name;
        bool ownBlits;        // the back end copies the picture itself, from its CPU copy
        std::size_t uploads;  // upload entries the texture ends with
    };
    for (const Case& c : {Case{"through SDL", false, 1}, Case{"own blits", true, 0}}) {
        SCOPED_TRACE(c.name);
        Texture2D* texture = solidTexture(10, 10, kRed);
        Sprite* s = Sprite::createWithTexture(texture);
        s->setPosition(100, 100);
        auto backend = OffscreenBackend::create(640, 960);
        ASSERT_NE(backend, nullptr);
        backend->setDrawsStretchedQuads(c.ownBlits);
        auto drawOnce = [&] {
            DrawList list;
            SceneRenderer::buildDrawList(list, s, nullptr);
            backend->beginFrame(kClear);
            backend->drawList(list);
            Image image;
            backend->readPixels(image);
            return image;
        };
        EXPECT_TRUE(pixelIs(drawOnce(), 100, 100, kRed));
        std::vector<std::uint8_t> px(10 * 10 * 4, 0);
        for (std::size_t i = 0; i < px.size(); i += 4) px[i + 2] = 255, px[i + 3] = 255;
        texture->updateRGBA(10, 10, px.data());
        EXPECT_TRUE(pixelIs(drawOnce(), 100, 100, kBlue));
        EXPECT_EQ(texture->uploads().size(), c.uploads);
        EXPECT_EQ(backend->getUploadCount(), c.uploads * 2);
    }
}

TEST(RenderBackend, ABackEndThatReleasesCpuCopiesKeepsDrawingFromItsUpload) {
    Texture2D* texture = solidTexture(10, 10, kRed);
    Sprite* s = Sprite::createWithTexture(texture);
    s->setPosition(100, 100);
    s->setFlippedX(true);  // mirrored: SDL draws it, from an upload
    auto backend = OffscreenBackend::create(640, 960);
    ASSERT_NE(backend, nullptr);
    backend->setReleasesCpuCopies(true);
    auto drawOnce = [&](SdlRenderBackend& target) {
        DrawList list;
        SceneRenderer::buildDrawList(list, s, nullptr);
        target.beginFrame(kClear);
        target.drawList(list);
        Image image;
        target.readPixels(image);
        return image;
    };
    EXPECT_TRUE(pixelIs(drawOnce(*backend), 100, 100, kRed));
    EXPECT_FALSE(texture->hasCpuCopy()) << "uploaded: the CPU copy has gone";
    EXPECT_EQ(texture->getContentSize(), Size(10, 10));
    EXPECT_TRUE(pixelIs(drawOnce(*backend), 100, 100, kRed)) << "later frames still draw it";
    EXPECT_EQ(backend->getUploadCount(), 1u);

    // New pixels give a new CPU copy, uploaded and let go again.
    std::vector<std::uint8_t> blue(10 * 10 * 4, 0);
    for (std::size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = 255, blue[i + 3] = 255;
    texture->updateRGBA(10, 10, blue.data());
    EXPECT_TRUE(texture->hasCpuCopy());
    EXPECT_TRUE(pixelIs(drawOnce(*backend), 100, 100, kBlue));
    EXPECT_FALSE(texture->hasCpuCopy());
    EXPECT_EQ(backend->getUploadCount(), 2u);

    // A second back end has nothing to upload: one log line, nothing drawn, no crash.
    platform_test::LogCapture log;
    auto other = OffscreenBackend::create(640, 960);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(pixelIs(drawOnce(*other), 100, 100, kClear));
    EXPECT_TRUE(pixelIs(drawOnce(*other), 100, 100, kClear));
    EXPECT_EQ(log.count({"no pixels left"}), 1u) << log.joined();

    // Back ends keep the copy unless asked.
    Texture2D* kept = solidTexture(4, 4, kGreen);
    Sprite* k = Sprite::createWithTexture(kept);
    k->setPosition(50, 50);
    EXPECT_TRUE(pixelIs(drawOffscreen(k), 50, 50, kGreen));
    EXPECT_TRUE(kept->hasCpuCopy());
}

TEST(RenderBackend, APictureOnlyOurOwnBlitsDrawIsNeverUploadedAndOneSdlDrawsIsAfterItsCommand) {
    // Translucent, so not the opaque copy SDL makes; a sprite upright and unscaled is
    // ours, one turned a quarter (corners sharing columns) SDL's. One texture: the two
    // follow one another in one command.
    Texture2D* texture = makeTexture(16, 8, [](int x, int y) {
        return Color4B(static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 30), 200,
                       static_cast<std::uint8_t>(60 + x * 8));
    });
    Node* root = Node::create();
    Sprite* upright = Sprite::createWithTexture(texture);
    upright->setPosition(100, 100);
    root->addChild(upright);
    Sprite* turned = Sprite::createWithTexture(texture);
    turned->setPosition(300, 300);
    turned->setRotation(90);
    root->addChild(turned);

    auto sdl = OffscreenBackend::create(640, 960);
    auto ours = OffscreenBackend::create(640, 960);
    ASSERT_TRUE(sdl && ours);
    ours->setReleasesCpuCopies(true);  // the window's way
    auto draw = [&](OffscreenBackend& backend, bool own) {
        DrawList list;
        SceneRenderer::buildDrawList(list, root, nullptr);
        return drawWithOwnBlits(backend, list, own);
    };

    turned->setVisible(false);
    const Image bySdl = draw(*sdl, false);
    const Image byUs = draw(*ours, true);
    EXPECT_EQ(differingPixels(bySdl, byUs), 0);
    EXPECT_EQ(ours->getOwnCopiesLastList(), 1);
    EXPECT_EQ(ours->getUploadCount(), 0u) << "drawn from its CPU copy alone";
    EXPECT_TRUE(texture->hasCpuCopy());

    turned->setVisible(true);
    const Image bothBySdl = draw(*sdl, false);
    const Image bothByUs = draw(*ours, true);
    EXPECT_EQ(differingPixels(bothBySdl, bothByUs), 0);
    EXPECT_NE(differingPixels(byUs, bothByUs), 0) << "the turned sprite shows";
    EXPECT_EQ(ours->getOwnCopiesLastList(), 1);
    EXPECT_EQ(ours->getUploadCount(), 1u);
    EXPECT_FALSE(texture->hasCpuCopy()) << "uploaded: let go once the command was drawn";
    // From now on our blits read SDL's copy of the texels.
    EXPECT_EQ(differingPixels(bothBySdl, draw(*ours, true)), 0);
}

TEST(RenderBackend, OffscreenRendererDrawsOnlyWhenAFrameIsAskedFor) {
    Director* director = Director::getInstance();
    SceneRenderer renderer(OffscreenBackend::create(64, 96));
    director->setFrameRenderer(&renderer);
    director->runWithScene(Scene::create());
    enginetest::frame(3);
    EXPECT_EQ(renderer.getFramesDrawn(), 0u);
    bool ran = false;
    director->runAfterDraw([&] { ran = renderer.getFramesDrawn() == 1; });
    enginetest::frame(1);
    EXPECT_TRUE(ran) << "the after-draw work must see the frame already drawn";
    enginetest::frame(2);
    EXPECT_EQ(renderer.getFramesDrawn(), 1u);
    director->setFrameRenderer(nullptr);
    Director::destroyInstance();
}

}  // namespace
