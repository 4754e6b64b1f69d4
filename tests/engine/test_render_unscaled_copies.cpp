// The offscreen back end blends upright unscaled pictures itself (most sprites): every
// frame must come out pixel for pixel as SDL's blit draws them.
#include "test_render_support.h"

#include <engine/render/DrawList.h>
#include <engine/render/OffscreenBackend.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using namespace engine;
using namespace render_test;

struct Frame {
    std::string name;
    bool clipped;    // every quad under one clip rectangle
    bool fraction;   // corners off whole pixels
    bool someTints;  // a third tinted or faded (SDL's generated blitters, not the plain one)
    bool additive = false;
    bool windowWay = false;  // bilinear sampling set, CPU copies freed: the software window
    // An opaque sheet, culling on: written without blending (tints keep alpha 255 so
    // the command stays opaque; they stay with SDL among copies of ours).
    bool opaque = false;
};

DrawList randomList(std::mt19937& rng, Texture2D* sheet, Texture2D* background, const Frame& f) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    DrawList list;
    list.setCulling(f.opaque);
    list.addRect(background, AffineTransform::IDENTITY, Rect(0, 0, 640, 960), Rect(0, 0, 1, 1),
                 Color4B(255, 255, 255, 255));
    if (f.additive) list.setBlendMode(BlendMode::Additive);
    if (f.clipped) list.pushClip(Rect(50 + 100 * unit(rng), 80 + 200 * unit(rng), 400, 500));
    const float tw = static_cast<float>(sheet->getPixelsWide());
    const float th = static_cast<float>(sheet->getPixelsHigh());
    for (int i = 0; i < 80; ++i) {
        // A sheet frame on whole texels drawn at its own size, as sprites are.
        const float u0 = std::floor(unit(rng) * (tw - 2)), v0 = std::floor(unit(rng) * (th - 2));
        const float u1 = u0 + 1 + std::floor(unit(rng) * (tw - u0 - 1));
        const float v1 = v0 + 1 + std::floor(unit(rng) * (th - v0 - 1));
        const Rect uv(u0 / tw, v0 / th, (u1 - u0) / tw, (v1 - v0) / th);
        float x = std::floor(-60 + 720 * unit(rng)), y = std::floor(-60 + 1040 * unit(rng));
        if (f.fraction) x += unit(rng), y += unit(rng);
        Color4B colour(255, 255, 255, 255);
        if (f.someTints && i % 3 == 0)
            colour = Color4B(255, static_cast<std::uint8_t>(255 * unit(rng)), 255,
                             f.opaque ? 255 : static_cast<std::uint8_t>(255 * unit(rng)));
        list.addRect(sheet, AffineTransform::IDENTITY, Rect(x, y, u1 - u0, v1 - v0), uv, colour);
    }
    return list;
}

TEST(UnscaledCopies, OwnBlendsGiveSdlsPixelsInEveryCase) {
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> byte(0, 255);
    // Texels transparent, opaque and in between, rows wholly transparent now and then.
    Texture2D* sheet = makeTexture(61, 47, [&](int, int y) {
        const int kind = y % 9 == 4 ? 0 : byte(rng) % 3;
        return Color4B(byte(rng), byte(rng), byte(rng),
                       kind == 0   ? 0
                       : kind == 1 ? 255
                                   : byte(rng));
    });
    Texture2D* background = makeTexture(
        640, 960, [&](int, int) { return Color4B(byte(rng), byte(rng), byte(rng), byte(rng)); });
    const Frame frames[] = {
        {"on whole pixels", false, false, false},
        {"off whole pixels", false, true, false},
        {"under a clip", true, true, false},
        {"among tinted and faded ones", false, true, true},
        {"additive", false, true, false, true},
        {"additive, tinted and faded, under a clip", true, true, true, true},
        {"the window's way", false, true, true, false, true},
        {"the window's way, additive, under a clip", true, true, true, true, true},
        {"opaque, among tinted ones", false, true, true, false, false, true},
        {"opaque, the window's way, under a clip", true, true, true, false, true, true},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        auto backend = OffscreenBackend::create(640, 960);
        ASSERT_NE(backend, nullptr);
        backend->setLinearFiltering(f.windowWay);
        backend->setReleasesCpuCopies(f.windowWay);
        // A back end that frees the copies must be the only one to upload them.
        Texture2D* frameSheet =
            f.windowWay ? makeTexture(61, 47,
                                      [&](int, int y) {
                                          return Color4B(byte(rng), byte(rng), byte(rng),
                                                         y % 9 == 4 ? 0 : byte(rng));
                                      })
                        : sheet;
        if (f.opaque)
            frameSheet = makeTexture(
                61, 47, [&](int, int) { return Color4B(byte(rng), byte(rng), byte(rng), 255); });
        Texture2D* frameBackground =
            f.windowWay
                ? makeTexture(
                      640, 960,
                      [&](int, int) { return Color4B(byte(rng), byte(rng), byte(rng), byte(rng)); })
                : background;
        for (int round = 0; round < 4; ++round) {
            const DrawList list = randomList(rng, frameSheet, frameBackground, f);
            SCOPED_TRACE("round " + std::to_string(round));
            if (f.opaque) {
                ASSERT_EQ(list.commands().size(), 2u);
                EXPECT_TRUE(list.commands()[1].opaque);
            }
            expectOwnBlitsGiveSdlsPixels(
                *backend, list, [&] { return backend->getOwnCopiesLastList(); }, 20);
        }
    }
}

}  // namespace

namespace {

TEST(UnscaledCopies, VisibleRunsAreEachRowsStretchesOfTexelsThatShow) {
    std::mt19937 rng(7);
    for (int w : {1, 3, 4, 5, 8, 13, 64, 67}) {
        SCOPED_TRACE("width " + std::to_string(w));
        // Stretches of clear and showing texels of every length, alpha 1 among them.
        std::vector<std::uint8_t> alpha;
        bool clear = rng() % 2 == 0;
        while (alpha.size() < static_cast<std::size_t>(w) * 9) {
            const std::size_t length = rng() % 12;
            for (std::size_t k = 0; k < length; ++k)
                alpha.push_back(clear ? 0 : static_cast<std::uint8_t>(1 + rng() % 255));
            clear = !clear;
        }
        Texture2D* texture =
            makeTexture(w, 9, [&](int x, int y) { return Color4B(9, 9, 9, alpha[y * w + x]); });
        const Texture2D::VisibleRuns* runs = texture->visibleRuns();
        ASSERT_NE(runs, nullptr);
        ASSERT_EQ(runs->rowStart.size(), 10u);
        for (int y = 0; y < 9; ++y) {
            std::vector<std::uint16_t> expected;
            for (int x = 0; x < w; ++x) {
                const bool shows = alpha[y * w + x] != 0;
                const bool before = x > 0 && alpha[y * w + x - 1] != 0;
                if (shows && !before) expected.push_back(static_cast<std::uint16_t>(x));
                if (!shows && before) expected.push_back(static_cast<std::uint16_t>(x));
            }
            if (expected.size() % 2) expected.push_back(static_cast<std::uint16_t>(w));
            const std::vector<std::uint16_t> got(runs->spans.begin() + runs->rowStart[y],
                                                 runs->spans.begin() + runs->rowStart[y + 1]);
            EXPECT_EQ(got, expected) << "row " << y;
        }
    }
}

}  // namespace
