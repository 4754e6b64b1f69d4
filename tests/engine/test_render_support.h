// Helpers shared by the render, sprite and capture tests: textures made in
// code, drawing node trees on the offscreen back end, and pixel probes in
// design units that print expected and got.
#pragma once

#include <engine/base/AutoreleasePool.h>
#include <engine/render/DrawList.h>
#include <engine/render/Image.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Node.h>
#include <engine/scene/Sprite.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace render_test {

using engine::Color4B;

// Many of these tests draw node trees without running a frame, so nothing drains
// the autorelease pool; this does it once the test has finished.
class DrainPoolAtEnd : public ::testing::Environment {
public:
    void TearDown() override { engine::AutoreleasePool::current().clear(); }
};
inline ::testing::Environment* const kDrainPoolAtEnd =
    ::testing::AddGlobalTestEnvironment(new DrainPoolAtEnd);

// One frame of list on the back end, drawn all by SDL (own false) or with the back
// end's own blits, read back: the own-blit tests compare the two.
inline engine::Image drawWithOwnBlits(engine::OffscreenBackend& backend,
                                      const engine::DrawList& list, bool own) {
    backend.setDrawsStretchedQuads(own);
    backend.beginFrame(Color4B(10, 20, 30, 255));
    backend.drawList(list);
    backend.endFrame();
    engine::Image image;
    backend.readPixels(image);
    return image;
}

// Pixels that differ between two images of the same size.
inline long differingPixels(const engine::Image& a, const engine::Image& b) {
    long differing = 0;
    for (std::size_t i = 0; i + 4 <= a.rgba.size() && i + 4 <= b.rgba.size(); i += 4)
        differing += std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0;
    return differing;
}

// Draws list all by SDL, then with the back end's own blits in 1 to 4 bands (each run
// of them split, however small): the same pixels every way, more than `atLeast` quads
// or triangles drawn the own way (ownCount, read after each draw), so the case was
// exercised, and some run of them drawn in bands where there are several.
inline void expectOwnBlitsGiveSdlsPixels(engine::OffscreenBackend& backend,
                                         const engine::DrawList& list,
                                         const std::function<int()>& ownCount, int atLeast) {
    const engine::Image sdl = drawWithOwnBlits(backend, list, false);
    EXPECT_EQ(ownCount(), 0);
    const int bandsBefore = backend.getDrawBands();
    for (int bands = 1; bands <= 4; ++bands) {
        SCOPED_TRACE(std::to_string(bands) + " bands");
        backend.setDrawBands(bands, 0);
        const engine::Image own = drawWithOwnBlits(backend, list, true);
        EXPECT_GT(ownCount(), atLeast) << "the case was not exercised";
        if (bands > 1) {
            EXPECT_GT(backend.getBandedRunsLastList(), 0) << "nothing was drawn in bands";
        }
        ASSERT_EQ(sdl.rgba.size(), own.rgba.size());
        EXPECT_EQ(differingPixels(sdl, own), 0);
    }
    backend.setDrawBands(bandsBefore);
}

inline constexpr Color4B kRed{255, 0, 0, 255};
inline constexpr Color4B kGreen{0, 255, 0, 255};
inline constexpr Color4B kBlue{0, 0, 255, 255};
inline constexpr Color4B kYellow{255, 255, 0, 255};
inline constexpr Color4B kWhite{255, 255, 255, 255};
inline constexpr Color4B kClear{0, 0, 0, 255};

inline std::string str(Color4B c) {
    std::ostringstream out;
    out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
    return out.str();
}

// A texture whose pixel (x, y) (origin top left) is colorAt(x, y).
inline engine::Texture2D* makeTexture(int w, int h,
                                      const std::function<Color4B(int, int)>& colorAt) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color4B c = colorAt(x, y);
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return engine::Texture2D::createWithRGBA(w, h, px.data());
}

inline engine::Texture2D* solidTexture(int w, int h, Color4B c) {
    return makeTexture(w, h, [c](int, int) { return c; });
}

// Left half red, right half blue: shows mirroring and turning.
inline engine::Texture2D* redBlueTexture(int w, int h) {
    return makeTexture(w, h, [w](int x, int) { return x < w / 2 ? kRed : kBlue; });
}

// Draws the trees (scene, then overlay) on a fresh offscreen back end.
// An untextured sprite: a w x h block of colour with its bottom-left corner at (x, y).
inline engine::Sprite* colourBlock(float x, float y, float w, float h,
                                   engine::Color3B colour = engine::Color3B::WHITE) {
    engine::Sprite* s = engine::Sprite::create();
    s->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    s->setPosition(x, y);
    s->setTextureRect(engine::Rect(0, 0, w, h));
    s->setColor(colour);
    return s;
}

inline engine::Image drawOffscreen(engine::Node* scene, engine::Node* overlay = nullptr,
                                   int w = 640, int h = 960,
                                   Color4B border = Color4B(0, 0, 0, 255)) {
    auto backend = engine::OffscreenBackend::create(w, h);
    EXPECT_NE(backend, nullptr);
    engine::Image image;
    if (!backend) return image;
    backend->setBorderColor(border);
    engine::DrawList list;
    engine::SceneRenderer::buildDrawList(list, scene, overlay);
    backend->beginFrame(kClear);
    backend->drawList(list);
    backend->endFrame();
    backend->readPixels(image);
    return image;
}

// The pixel covering design point (x + 0.5, y + 0.5) of a 640 x 960 image at scale 1.
inline Color4B at(const engine::Image& image, int x, int y) {
    return image.pixel(x, image.height - 1 - y);
}

inline bool near(Color4B a, Color4B b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// Expects the design-unit pixel (x, y) to show `want` within tolerance.
inline ::testing::AssertionResult pixelIs(const engine::Image& image, int x, int y, Color4B want,
                                          int tolerance = 0) {
    const Color4B got = at(image, x, y);
    if (near(got, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << "," << y << ") expected " << str(want) << " got " << str(got);
}

// The bounding box (design units, bottom-left origin, max exclusive) of the pixels
// that are not the clear colour, and how many there are.
struct Coverage {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    long count = 0;
    std::string str() const {
        std::ostringstream out;
        out << "[" << minX << "," << maxX << ")x[" << minY << "," << maxY << ") count " << count;
        return out.str();
    }
};

inline Coverage coverage(const engine::Image& image, Color4B background = kClear) {
    Coverage c;
    for (int row = 0; row < image.height; ++row)
        for (int x = 0; x < image.width; ++x) {
            if (image.pixel(x, row) == background) continue;
            const int y = image.height - 1 - row;
            c.minX = std::min(c.minX, x);
            c.maxX = std::max(c.maxX, x + 1);
            c.minY = std::min(c.minY, y);
            c.maxY = std::max(c.maxY, y + 1);
            ++c.count;
        }
    return c;
}

}  // namespace render_test
