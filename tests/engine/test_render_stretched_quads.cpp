// A back end drawing into its own surface blends stretched quads itself (scaled-up
// reticles), nearest or bilinear: every frame must come out pixel for pixel as SDL's
// software renderer draws it.
#include "test_render_support.h"

#include <engine/render/DrawList.h>
#include <engine/render/OffscreenBackend.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

using namespace engine;
using namespace render_test;

struct Frame {
    std::string name;
    int width, height;  // the back end's output; the design stays 640 x 960
    bool clipped;       // every quad under one clip rectangle
    bool plainWhite;    // no tint and full opacity: the case SDL blends another way
    bool additive = false;
    bool linear = false;         // bilinear sampling, as the window has
    bool releaseCopies = false;  // the CPU copies go once uploaded, as in the game
    bool opaque = false;         // an opaque picture SDL writes unblended (a title)
};

// Random quads over a random background; the same list for both draws.
DrawList randomList(std::mt19937& rng, Texture2D* sheet, Texture2D* background, const Frame& f) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    DrawList list;
    // Culling is what marks a command opaque, written without blending.
    list.setCulling(f.opaque);
    list.addRect(background, AffineTransform::IDENTITY, Rect(0, 0, 640, 960), Rect(0, 0, 1, 1),
                 Color4B(255, 255, 255, 255));
    if (f.additive) list.setBlendMode(BlendMode::Additive);
    if (f.clipped) list.pushClip(Rect(50 + 100 * unit(rng), 80 + 200 * unit(rng), 400, 500));
    const float tw = static_cast<float>(sheet->getPixelsWide());
    const float th = static_cast<float>(sheet->getPixelsHigh());
    for (int i = 0; i < 60; ++i) {
        // A sheet frame on whole texels, as sprite frames are.
        const float u0 = std::floor(unit(rng) * (tw - 2)), v0 = std::floor(unit(rng) * (th - 2));
        const float u1 = u0 + 1 + std::floor(unit(rng) * (tw - u0 - 1));
        const float v1 = v0 + 1 + std::floor(unit(rng) * (th - v0 - 1));
        const Rect uv(u0 / tw, v0 / th, (u1 - u0) / tw, (v1 - v0) / th);
        // From a fraction of the screen to several times it, partly off it.
        const float scale = 0.3f + 9.0f * unit(rng) * unit(rng);
        const float w = (u1 - u0) * scale * 3, h = (v1 - v0) * scale * 3;
        const float x = -w / 2 + (640 + w / 2) * unit(rng), y = -h / 2 + (960 + h / 2) * unit(rng);
        auto anyByte = [&] { return static_cast<std::uint8_t>(std::min(255.0f, 256 * unit(rng))); };
        Color4B colour(255, 255, 255, 255);
        if (!f.plainWhite) {
            colour = i % 3 == 0 ? Color4B(255, 255, 255, anyByte())
                                : Color4B(anyByte(), anyByte(), anyByte(), anyByte());
        }
        list.addRect(sheet, AffineTransform::IDENTITY, Rect(x, y, w, h), uv, colour);
    }
    return list;
}

TEST(StretchedQuads, OwnBlendsGiveSdlsPixelsInEveryCase) {
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> byte(0, 255);
    // Texels transparent, opaque and in between, as pictures have them.
    auto makeSheet = [&] {
        return makeTexture(37, 53, [&](int, int) {
            const int kind = byte(rng) % 3;
            return Color4B(byte(rng), byte(rng), byte(rng),
                           kind == 0   ? 0
                           : kind == 1 ? 255
                                       : byte(rng));
        });
    };
    auto makeBackground = [&] {
        return makeTexture(640, 960, [&](int, int) {
            return Color4B(byte(rng), byte(rng), byte(rng), byte(rng));
        });
    };
    Texture2D* sheet = makeSheet();
    Texture2D* background = makeBackground();
    Texture2D* opaqueSheet = makeTexture(
        37, 53, [&](int, int) { return Color4B(byte(rng), byte(rng), byte(rng), 255); });
    const Frame frames[] = {
        {"tinted and fading, 640 x 960", 640, 960, false, false},
        {"plain white, 640 x 960", 640, 960, false, true},
        {"under a clip", 640, 960, true, false},
        {"plain white under a clip", 640, 960, true, true},
        {"scaled output, 601 x 900", 601, 900, false, false},
        {"plain white, scaled output", 601, 900, false, true},
        {"additive, tinted and fading", 640, 960, false, false, true},
        {"additive, plain white, under a clip", 640, 960, true, true, true},
        {"bilinear, tinted and fading", 640, 960, false, false, false, true},
        {"bilinear, plain white", 640, 960, false, true, false, true},
        {"bilinear under a clip", 640, 960, true, false, false, true},
        {"bilinear, plain white under a clip", 640, 960, true, true, false, true},
        {"bilinear, additive", 640, 960, false, false, true, true},
        {"bilinear, additive, plain white, scaled output", 601, 900, false, true, true, true},
        {"bilinear, CPU copies gone", 640, 960, false, false, false, true, true},
        {"nearest, CPU copies gone", 640, 960, true, false, false, false, true},
        {"opaque picture, nearest", 640, 960, false, true, false, false, false, true},
        {"opaque picture, bilinear", 640, 960, false, true, false, true, false, true},
        {"opaque picture, bilinear, scaled output", 601, 900, false, true, false, true, false,
         true},
        {"opaque picture under a clip", 640, 960, true, true, false, true, false, true},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        auto backend = OffscreenBackend::create(f.width, f.height);
        ASSERT_NE(backend, nullptr);
        backend->setLinearFiltering(f.linear);
        backend->setReleasesCpuCopies(f.releaseCopies);
        // A back end that frees the copies must be the only one to upload them.
        Texture2D* frameSheet = f.releaseCopies ? makeSheet() : f.opaque ? opaqueSheet : sheet;
        Texture2D* frameBackground = f.releaseCopies ? makeBackground() : background;
        for (int round = 0; round < 4; ++round) {
            const DrawList list = randomList(rng, frameSheet, frameBackground, f);
            SCOPED_TRACE("round " + std::to_string(round));
            expectOwnBlitsGiveSdlsPixels(
                *backend, list, [&] { return backend->getOwnQuadsLastList(); }, 10);
            // Drawn from SDL's own copy of the texels, then.
            if (f.releaseCopies) {
                EXPECT_FALSE(frameSheet->hasCpuCopy());
            }
        }
    }
}

TEST(StretchedQuads, CapturesAndSingleTexelBilinearSidesStayWithSdl) {
    Texture2D* picture = solidTexture(8, 8, Color4B(200, 10, 10, 128));
    Texture2D* line = solidTexture(1, 8, Color4B(10, 200, 10, 128));
    DrawList list;
    list.addRect(picture, AffineTransform::IDENTITY, Rect(10, 10, 300, 300), Rect(0, 0, 1, 1),
                 Color4B(255, 255, 255, 255));
    DrawList thin;
    thin.addRect(line, AffineTransform::IDENTITY, Rect(10, 10, 40, 300), Rect(0, 0, 1, 1),
                 Color4B(255, 255, 255, 200));
    auto backend = OffscreenBackend::create(640, 960);
    drawWithOwnBlits(*backend, list, true);
    EXPECT_EQ(backend->getOwnQuadsLastList(), 1);
    backend->setLinearFiltering(true);
    drawWithOwnBlits(*backend, list, true);
    EXPECT_EQ(backend->getOwnQuadsLastList(), 1);
    drawWithOwnBlits(*backend, thin, true);
    EXPECT_EQ(backend->getOwnQuadsLastList(), 0) << "a bilinear pair needs two texels";
    Image capture;
    ASSERT_TRUE(
        backend->drawToImage(list, Size(640, 960), Size(320, 480), Color4B(0, 0, 0, 255), capture));
    EXPECT_EQ(backend->getOwnQuadsLastList(), 0) << "a capture draws into SDL's own target";
}

}  // namespace
