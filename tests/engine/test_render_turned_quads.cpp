// The offscreen back end draws turned quads (spinning sparks, the banking manta) itself:
// every frame must come out pixel for pixel as SDL's software renderer draws them as
// triangles.
#include "test_render_support.h"

#include <engine/render/DrawList.h>
#include <engine/render/OffscreenBackend.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace {

using namespace engine;
using namespace render_test;

struct Frame {
    std::string name;
    int width, height;  // the back end's output; the design stays 640 x 960
    bool clipped;       // every quad under one clip rectangle
    bool tinted;        // random colours and opacities, else plain white
    bool additive;
    float nearUpright;  // share of quads turned by a hair off a quarter turn
    // As the software window draws: bilinear sampling set (SDL's triangles sample
    // nearest all the same) and each texture's CPU copy freed once uploaded.
    bool windowWay = false;
};

// A rectangle of a sheet, turned about its centre by `angle` and placed anywhere,
// partly off the screen at times; its picture and itself mirrored now and then.
void addTurned(DrawList& list, std::mt19937& rng, Texture2D* sheet, float angle, float size,
               Color4B colour) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float tw = static_cast<float>(sheet->getPixelsWide());
    const float th = static_cast<float>(sheet->getPixelsHigh());
    // Whole texels mostly, as sheet frames are; any fraction at times, edges 0 and 1 too.
    auto coord = [&](float texels) {
        const float c = unit(rng);
        return unit(rng) < 0.7f ? std::floor(c * texels) / texels : c;
    };
    float u0 = coord(tw), u1 = coord(tw), v0 = coord(th), v1 = coord(th);
    if (unit(rng) < 0.2f) u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    float w = size * (0.3f + unit(rng)), h = size * (0.3f + unit(rng));
    if (unit(rng) < 0.3f) w = -w;  // a node scaled by -1: the triangles wind the other way
    const Vec2 centre(-40 + 720 * unit(rng), -40 + 1040 * unit(rng));
    const float c = std::cos(angle), s = std::sin(angle);
    auto at = [&](float x, float y) {
        return Vec2(centre.x + x * c - y * s, centre.y + x * s + y * c);
    };
    const Vec2 corners[4] = {at(-w / 2, -h / 2), at(w / 2, -h / 2), at(-w / 2, h / 2),
                             at(w / 2, h / 2)};
    const Vec2 uv[4] = {{u0, v1}, {u1, v1}, {u0, v0}, {u1, v0}};
    list.addQuad(sheet, corners, uv, colour);
}

DrawList randomList(std::mt19937& rng, Texture2D* sheet, Texture2D* background, const Frame& f) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    DrawList list;
    list.setCulling(false);
    list.addRect(background, AffineTransform::IDENTITY, Rect(0, 0, 640, 960), Rect(0, 0, 1, 1),
                 Color4B(255, 255, 255, 255));
    if (f.additive) list.setBlendMode(BlendMode::Additive);
    if (f.clipped) list.pushClip(Rect(50 + 100 * unit(rng), 80 + 200 * unit(rng), 400, 500));
    auto anyByte = [&] { return static_cast<std::uint8_t>(std::min(255.0f, 256 * unit(rng))); };
    for (int i = 0; i < 120; ++i) {
        float angle = 2 * std::numbers::pi_v<float> * unit(rng);
        if (unit(rng) < f.nearUpright)
            angle = std::numbers::pi_v<float> / 2 * std::floor(4 * unit(rng)) +
                    (unit(rng) < 0.5f ? 0.0f : (unit(rng) - 0.5f) * 0.004f);
        // Sparks of a few pixels, sprites, now and then one over most of the screen.
        const float size = i % 20 == 0 ? 700 * unit(rng) : 4 + 120 * unit(rng) * unit(rng);
        Color4B colour(255, 255, 255, 255);
        if (f.tinted)
            colour = i % 3 == 0 ? Color4B(255, 255, 255, anyByte())
                                : Color4B(anyByte(), anyByte(), anyByte(), anyByte());
        addTurned(list, rng, sheet, angle, size, colour);
    }
    return list;
}

TEST(TurnedQuads, OwnTrianglesGiveSdlsPixelsInEveryCase) {
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> byte(0, 255);
    // Texels transparent, opaque and in between, as pictures have them; sides that are
    // not powers of two.
    Texture2D* sheet = makeTexture(37, 53, [&](int, int) {
        const int kind = byte(rng) % 3;
        return Color4B(byte(rng), byte(rng), byte(rng),
                       kind == 0   ? 0
                       : kind == 1 ? 255
                                   : byte(rng));
    });
    Texture2D* background = makeTexture(
        640, 960, [&](int, int) { return Color4B(byte(rng), byte(rng), byte(rng), byte(rng)); });
    const Frame frames[] = {
        {"tinted and fading", 640, 960, false, true, false, 0.0f},
        {"plain white", 640, 960, false, false, false, 0.0f},
        {"under a clip", 640, 960, true, true, false, 0.0f},
        {"scaled output, 601 x 900", 601, 900, false, true, false, 0.0f},
        {"upright or a hair off", 640, 960, false, true, false, 0.8f},
        {"additive, tinted and fading", 640, 960, false, true, true, 0.0f},
        {"additive, plain white, under a clip", 640, 960, true, false, true, 0.2f},
        {"the window's way, tinted", 640, 960, false, true, false, 0.1f, true},
        {"the window's way, additive", 640, 960, true, true, true, 0.0f, true},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        auto backend = OffscreenBackend::create(f.width, f.height);
        ASSERT_NE(backend, nullptr);
        backend->setLinearFiltering(f.windowWay);
        backend->setReleasesCpuCopies(f.windowWay);
        // A back end that frees the copies must be the only one to upload them.
        Texture2D* frameSheet =
            f.windowWay ? makeTexture(37, 53,
                                      [&](int, int) {
                                          return Color4B(byte(rng), byte(rng), byte(rng),
                                                         byte(rng) % 2 ? 0 : byte(rng));
                                      })
                        : sheet;
        for (int round = 0; round < 4; ++round) {
            const DrawList list =
                randomList(rng, frameSheet, f.windowWay ? frameSheet : background, f);
            SCOPED_TRACE("round " + std::to_string(round));
            expectOwnBlitsGiveSdlsPixels(
                *backend, list, [&] { return backend->getOwnTurnedQuadsLastList(); }, 10);
        }
    }
}

}  // namespace
