// Own-blit benchmark: the three kinds of quad the offscreen back end draws itself,
// each as the stage has them at its worst, drawn by SDL and by the back end in turn
// (SdlRenderBackend::setDrawsStretchedQuads), the pixels compared:
//   sparks:   1,445 turned additive particles, 6-30 px, fading (the robot's end, 239 s)
//   reticles: eight rings scaled up 4-12 times over the screen, some fading (175-193 s)
//   manta:    the player's 300 x 310 px picture banking a few degrees, ten times
//   clouds:   four unscaled cloud pictures over the screen, plain white
//   buttons:  the two control pictures faded to 100, five times each, unscaled
// Each case is drawn warm, alternately one way and the other, and the fastest of
// the rounds is printed: the machine is shared, the least disturbed draw tells.
//
//   build/default/bench/bench_own_blits [rounds]    (default 15)
#include <engine/render/DrawList.h>
#include <engine/render/Image.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/Texture2D.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

Texture2D* picture(const char* name) {
    const std::string path = std::string(BELLORY_SOURCE_RESOURCES) + name;
    std::string why;
    Texture2D* t = Texture2D::createFromFile(path, why);
    if (!t) std::fprintf(stderr, "own_blits: %s: %s\n", path.c_str(), why.c_str());
    return t;
}

void addTurned(DrawList& list, Texture2D* t, float cx, float cy, float w, float h, float angle,
               const Rect& uv, Color4B colour) {
    const float c = std::cos(angle), s = std::sin(angle);
    auto at = [&](float x, float y) { return Vec2(cx + x * c - y * s, cy + x * s + y * c); };
    const Vec2 corners[4] = {at(-w / 2, -h / 2), at(w / 2, -h / 2), at(-w / 2, h / 2),
                             at(w / 2, h / 2)};
    const Vec2 coords[4] = {{uv.getMinX(), uv.getMaxY()},
                            {uv.getMaxX(), uv.getMaxY()},
                            {uv.getMinX(), uv.getMinY()},
                            {uv.getMaxX(), uv.getMinY()}};
    list.addQuad(t, corners, coords, colour);
}

double draw(OffscreenBackend& backend, Texture2D* background, const DrawList& list, bool own,
            Image* pixels) {
    backend.setDrawsStretchedQuads(own);
    DrawList under;
    under.addRect(background, AffineTransform::IDENTITY, Rect(0, 0, 640, 960), Rect(0, 0, 1, 1),
                  Color4B(255, 255, 255, 255));
    backend.beginFrame(Color4B(0, 0, 0, 255));
    backend.drawList(under);
    backend.readPixels(*pixels);  // the background drawn and flushed before the clock
    const Clock::time_point t0 = Clock::now();
    backend.drawList(list);
    backend.readPixels(*pixels);
    const double ms = 1000 * std::chrono::duration<double>(Clock::now() - t0).count();
    backend.endFrame();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    auto backend = OffscreenBackend::create(640, 960);
    Texture2D* spark = picture("particle_texture.png");
    Texture2D* ring = picture("target.png");
    Texture2D* manta = picture("sprites_manta.png");
    Texture2D* sky = picture("bg_sky.png");
    Texture2D* cloud = picture("bg_cloud_00.png");
    Texture2D* up = picture("ctrl_up.png");
    Texture2D* down = picture("ctrl_down.png");
    if (!backend || !spark || !ring || !manta || !sky || !cloud || !up || !down) return 1;

    std::mt19937 rng(239);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Rect whole(0, 0, 1, 1);
    DrawList sparks, reticles, mantas, clouds, buttons;
    sparks.setBlendMode(BlendMode::Additive);
    for (int i = 0; i < 1445; ++i) {
        const float size = 6 + 24 * unit(rng);
        addTurned(sparks, spark, 20 + 140 * unit(rng), 380 + 170 * unit(rng), size, size,
                  6.3f * unit(rng), whole,
                  Color4B(255, static_cast<std::uint8_t>(120 + 135 * unit(rng)), 80,
                          static_cast<std::uint8_t>(14 + 116 * unit(rng))));
    }
    for (int i = 0; i < 8; ++i) {
        const float scale = 4 + 8 * unit(rng);
        reticles.addRect(ring, AffineTransform::IDENTITY,
                         Rect(320 - 64 * scale * unit(rng), 480 - 64 * scale * unit(rng),
                              ring->getPixelsWide() * scale, ring->getPixelsHigh() * scale),
                         whole, Color4B(255, 255, 255, i % 2 ? 255 : 43));
    }
    // A frame of the manta's sheet about its size on the screen.
    const float mw = manta->getPixelsWide(), mh = manta->getPixelsHigh();
    const Rect frame(0, 0, std::min(1.0f, 300 / mw), std::min(1.0f, 310 / mh));
    for (int i = 0; i < 10; ++i)
        addTurned(mantas, manta, 90 + 460 * unit(rng), 200 + 560 * unit(rng), 300, 310,
                  0.05f + 0.1f * unit(rng), frame, Color4B(255, 255, 255, 255));

    for (int i = 0; i < 4; ++i)
        clouds.addRect(cloud, AffineTransform::IDENTITY,
                       Rect(std::floor(-300 * unit(rng)), std::floor(-200 + 900 * unit(rng)),
                            cloud->getPixelsWide(), cloud->getPixelsHigh()),
                       whole, Color4B(255, 255, 255, 255));
    for (int i = 0; i < 10; ++i) {
        Texture2D* t = i % 2 ? up : down;
        buttons.addRect(t, AffineTransform::IDENTITY,
                        Rect(std::floor(300 * unit(rng)), std::floor(800 * unit(rng)),
                             t->getPixelsWide(), t->getPixelsHigh()),
                        whole, Color4B(255, 255, 255, 100));
    }

    struct Case {
        const char* name;
        const DrawList* list;
    } cases[] = {{"sparks", &sparks},
                 {"reticles", &reticles},
                 {"manta x10", &mantas},
                 {"clouds", &clouds},
                 {"buttons", &buttons}};
    for (const Case& c : cases) {
        double sdl = 1e9, own = 1e9;
        Image a, b;
        for (int r = 0; r < rounds + 1; ++r) {
            const double t0 = draw(*backend, sky, *c.list, false, &a);
            const double t1 = draw(*backend, sky, *c.list, true, &b);
            if (r == 0) continue;  // warm: pictures uploaded, runs found
            sdl = std::min(sdl, t0);
            own = std::min(own, t1);
        }
        long differing = 0;
        for (std::size_t i = 0; i + 4 <= a.rgba.size() && a.rgba.size() == b.rgba.size(); i += 4)
            differing += std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0;
        std::printf(
            "%-10s SDL %6.2f ms, own %6.2f ms (%d own stretched, %d turned, %d copied): %s\n",
            c.name, sdl, own, backend->getOwnQuadsLastList(), backend->getOwnTurnedQuadsLastList(),
            backend->getOwnCopiesLastList(),
            a.rgba.size() != b.rgba.size() ? "no pixels"
            : differing == 0               ? "same pixels"
                             : (std::to_string(differing) + " pixels differ").c_str());
    }
    return 0;
}
