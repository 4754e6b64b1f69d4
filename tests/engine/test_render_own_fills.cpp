// The offscreen back end fills one-colour triangles itself (drawing nodes: dots, the
// satellite's flash reaching far off the screen): every frame must come out pixel for
// pixel as SDL's software renderer fills them.
#include "test_render_support.h"

#include <engine/render/DrawList.h>
#include <engine/render/OffscreenBackend.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace engine;
using namespace render_test;

struct Frame {
    std::string name;
    bool clipped;
    bool opaque;  // every colour at alpha 255: written, not blended
    bool fans;    // convex dots round a centre, far off at times (culling makes strips)
};

Color4B anyColour(std::mt19937& rng, bool opaque) {
    std::uniform_int_distribution<int> byte(0, 255);
    return Color4B(byte(rng), byte(rng), byte(rng), opaque ? 255 : byte(rng));
}

DrawList randomList(std::mt19937& rng, Texture2D* background, const Frame& f) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    DrawList list;
    list.setViewRect(Rect(0, 0, 640, 960), true);
    list.setCulling(false);
    list.addRect(background, AffineTransform::IDENTITY, Rect(0, 0, 640, 960), Rect(0, 0, 1, 1),
                 Color4B(255, 255, 255, 255));
    list.setCulling(f.fans);
    std::vector<DrawVertex> v;
    std::vector<std::uint32_t> idx;
    for (int shape = 0; shape < 12; ++shape) {
        // A command each (its own clip), so one that is SDL's leaves the others ours.
        if (f.clipped)
            list.pushClip(Rect(50 + 100 * unit(rng), 80 + 200 * unit(rng), 400, 500));
        else
            list.pushClip(Rect(0, 0, 640, 960 + shape));
        v.clear();
        idx.clear();
        const Color4B colour = anyColour(rng, f.opaque);
        if (f.fans) {
            // A dot as drawNode makes one; now and then huge, its centre far below.
            const bool huge = shape % 3 == 0;
            const float r = huge ? 20000 + 30000 * unit(rng) : 5 + 200 * unit(rng);
            const Vec2 c = huge ? Vec2(320 + 400 * (unit(rng) - 0.5f), -r + 300 + 600 * unit(rng))
                                : Vec2(640 * unit(rng), 960 * unit(rng));
            const int n = 12 + static_cast<int>(300 * unit(rng));
            v.push_back({c, colour, {}});
            for (int k = 0; k < n; ++k) {
                const float a = 2 * std::numbers::pi_v<float> * k / n;
                v.push_back({Vec2(c.x + r * std::cos(a), c.y + r * std::sin(a)), colour, {}});
            }
            for (int k = 0; k < n; ++k) idx.insert(idx.end(), {0u, 1u + k, 1u + (k + 1) % n});
        } else {
            // Loose triangles: small, large, slivers to far corners, some on whole units.
            for (int t = 0; t < 30; ++t) {
                const Color4B c = t % 4 == 0 ? anyColour(rng, f.opaque) : colour;
                for (int k = 0; k < 3; ++k) {
                    Vec2 p(-100 + 840 * unit(rng), -100 + 1160 * unit(rng));
                    // Far, and now and then past SDL's 32-bit reach: SDL's alone.
                    if (t % 5 == 0 && k == 2)
                        p = Vec2(6000 * (unit(rng) - 0.5f),
                                 -(t % 10 ? 20000.0f : 400000.0f) * unit(rng));
                    if (t % 7 == 0) p = Vec2(std::floor(p.x), std::floor(p.y));
                    v.push_back({p, c, {}});
                    idx.push_back(static_cast<std::uint32_t>(v.size() - 1));
                }
            }
        }
        list.addTriangles(nullptr, v.data(), v.size(), idx.data(), idx.size());
        list.popClip();
    }
    return list;
}

TEST(OwnFills, OwnTrianglesGiveSdlsPixelsInEveryCase) {
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> byte(0, 255);
    Texture2D* background = makeTexture(
        640, 960, [&](int, int) { return Color4B(byte(rng), byte(rng), byte(rng), byte(rng)); });
    const Frame frames[] = {
        {"translucent triangles", false, false, false},
        {"translucent, under a clip", true, false, false},
        {"opaque triangles", false, true, false},
        {"translucent dots, huge ones far off", false, false, true},
        {"opaque dots under a clip", true, true, true},
    };
    auto backend = OffscreenBackend::create(640, 960);
    ASSERT_NE(backend, nullptr);
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        for (int round = 0; round < 4; ++round) {
            const DrawList list = randomList(rng, background, f);
            SCOPED_TRACE("round " + std::to_string(round));
            expectOwnBlitsGiveSdlsPixels(
                *backend, list, [&] { return backend->getOwnFillsLastList(); }, 20);
        }
    }
}

}  // namespace
