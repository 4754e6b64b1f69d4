// Heavy-frame benchmark: the autopilot (desktop/pilot) plays the shipped stage
// headless with a fixed seed, and stage frames are drawn on the software back end
// (OffscreenBackend, 640 x 960) twice, with the draw list's culling off and on
// (SceneRenderer::setCulling; "on" also has the back end blend stretched, turned and
// unscaled quads itself, SdlRenderBackend::setDrawsStretchedQuads). Each pair is drawn
// warm (once untimed, so its pictures are uploaded, then timed) and its pixels compared.
//
// Drawn: every Nth stage frame, each whole second of 175-193 s and 309-314 s (the
// lock-on reticles and the satellite's attack) and every sixth of a second from
// 165.5 to 167 s, from 238 to 240 s (the robot's end), from 249.5 to 250 s and from
// 311 to 313 s (the satellite's beams and flash). Times are the fastest of three
// timed draws. Written to OUT_DIR: the pair
// of PNGs of those seconds and of the 10 slowest frames (by the draw without
// culling), as t<seconds>_nocull.png / t<seconds>_cull.png. Printed: one line per
// saved frame, then median, p95 and worst draw time of all drawn frames each way,
// how many of them an opaque full-screen layer covered, and the count of frames
// whose pixels differ (with the largest channel
// difference and the pixels that differ).
//
// With --commands each of those seconds also lists its costliest draw commands,
// each drawn alone. With --linear the frames are drawn as the software window draws
// them: bilinear sampling, and each picture's CPU copy freed once uploaded.
//
//   bench_heavy_frames OUT_DIR [--every N] [--seed S] [--resources DIR] [--commands] [--linear]
//   (defaults 10, 1)
#include "Autopilot.h"
#include "InputRouter.h"
#include "Screens.h"
#include "app/AppDelegate.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/render/Image.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/render/Texture2D.h>
#include <engine/testing/Harness.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Far past any stage with its menus and result: a run that cannot end still does.
constexpr int kCapFrames = 60 * 60 * 12;
constexpr std::size_t kSlowest = 10;

struct Options {
    std::string out;
    int every = 10;
    long seed = 1;
    std::string resources;
    bool commands = false;  // each command's cost in the seconds named above
    bool linear = false;    // bilinear, CPU copies freed: as the software window draws
};

struct Compare {
    long differing = 0;  // pixels with any channel different
    int maxChannel = 0;
};

Compare compare(const engine::Image& a, const engine::Image& b) {
    Compare c;
    if (a.rgba.size() != b.rgba.size()) {
        c.differing = -1;
        return c;
    }
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(a.rgba[i + k] - b.rgba[i + k]));
        if (d) ++c.differing;
        c.maxChannel = std::max(c.maxChannel, d);
    }
    return c;
}

struct Drawn {
    int stageFrame = 0;
    double msOff = 0, msOn = 0;
    std::size_t commandsOff = 0, commandsOn = 0;
    std::size_t verticesOff = 0, verticesOn = 0;
    // Drawn by the back end itself, culling on.
    int ownQuads = 0, ownTurned = 0, ownCopies = 0, ownFills = 0;
    Compare diff;
    engine::Image off, on;  // kept only for frames that are saved
};

// Draws warm, then kTimedDraws times; returns the fastest in milliseconds (the
// machine is shared: the least disturbed draw is the one that tells).
constexpr int kTimedDraws = 3;
double timedDraw(engine::SceneRenderer& renderer, engine::Node* scene, engine::Node* overlay,
                 bool culling, engine::Image& image) {
    renderer.setCulling(culling);
    // "Off" is everything as before: SDL draws every quad too.
    static_cast<engine::SdlRenderBackend*>(renderer.getBackend())->setDrawsStretchedQuads(culling);
    renderer.renderFrame(scene, overlay);
    double best = 1e9;
    for (int i = 0; i < kTimedDraws; ++i) {
        const Clock::time_point t0 = Clock::now();
        renderer.renderFrame(scene, overlay);
        best = std::min(best, 1000 * std::chrono::duration<double>(Clock::now() - t0).count());
    }
    renderer.getBackend()->readPixels(image);
    return best;
}

bool wanted(int stageFrame) {
    // The satellite's beams and flash, every sixth of a second from 311 to 313 s.
    if (stageFrame >= 311 * 60 && stageFrame <= 313 * 60 && stageFrame % 10 == 0) return true;
    // The robot's end, every sixth of a second from 238 to 240 s.
    if (stageFrame >= 238 * 60 && stageFrame <= 240 * 60 && stageFrame % 10 == 0) return true;
    // The stage run's worst frame, 166.2 s, and the second around it; 249.7 s, the
    // worst since the back end draws turned quads and fills itself.
    if (stageFrame >= 165.5 * 60 && stageFrame <= 167 * 60 && stageFrame % 10 == 0) return true;
    if (stageFrame >= 249.5 * 60 && stageFrame <= 250 * 60 && stageFrame % 10 == 0) return true;
    if (stageFrame % 60 != 0) return false;
    const int sec = stageFrame / 60;
    // The reticles, and the seconds around the satellite's attack.
    return (sec >= 175 && sec <= 193) || (sec >= 309 && sec <= 314);
}

void save(const Options& o, const Drawn& d) {
    char name[64];
    std::snprintf(name, sizeof name, "t%07.2f", d.stageFrame / 60.0);
    const std::string base = (std::filesystem::path(o.out) / name).string();
    if (!d.off.savePNG(base + "_nocull.png") || !d.on.savePNG(base + "_cull.png"))
        std::fprintf(stderr, "heavy_frames: cannot write %s_*.png\n", base.c_str());
}

void printFrame(const char* why, const Drawn& d) {
    std::printf(
        "%-8s %7.2f s: no cull %6.2f ms (%3zu commands, %5zu vertices), "
        "cull %6.2f ms (%3zu, %5zu; own %d stretched, %d turned, %d copied, %d filled): %s",
        why, d.stageFrame / 60.0, d.msOff, d.commandsOff, d.verticesOff, d.msOn, d.commandsOn,
        d.verticesOn, d.ownQuads, d.ownTurned, d.ownCopies, d.ownFills,
        d.diff.differing == 0 ? "same pixels\n" : "");
    if (d.diff.differing != 0)
        std::printf("%ld pixels differ, up to %d\n", d.diff.differing, d.diff.maxChannel);
}

// Each command of the frame's culled list drawn alone (warm, fastest of three, the
// clear's own cost taken off): the costliest, with what they draw.
void printCommandCosts(engine::SceneRenderer& renderer) {
    const engine::DrawList whole = renderer.getLastDrawList();
    engine::RenderBackend& backend = *renderer.getBackend();
    auto timed = [&](const engine::DrawList& list) {
        double best = 1e9;
        for (int i = 0; i < kTimedDraws + 1; ++i) {
            const Clock::time_point t0 = Clock::now();
            backend.beginFrame(engine::Color4B(0, 0, 0, 255));
            backend.drawList(list);
            backend.endFrame();
            engine::Image ignored;
            backend.readPixels(ignored);  // flushes SDL's queue
            if (i > 0)
                best =
                    std::min(best, 1000 * std::chrono::duration<double>(Clock::now() - t0).count());
        }
        return best;
    };
    const double empty = timed(engine::DrawList());
    struct Cost {
        double ms;
        std::size_t index;
    };
    std::vector<Cost> costs;
    const auto& vertices = whole.vertices();
    const auto& indices = whole.indices();
    for (std::size_t c = 0; c < whole.commands().size(); ++c) {
        const engine::DrawCommand& command = whole.commands()[c];
        engine::DrawList one;
        one.setCulling(false);
        one.setBlendMode(command.blend);
        if (command.clipped) one.pushClip(command.clip);
        one.addTriangles(command.texture, &vertices[command.firstVertex], command.vertexCount,
                         &indices[command.firstIndex], command.indexCount);
        costs.push_back({timed(one) - empty, c});
    }
    std::sort(costs.begin(), costs.end(), [](const Cost& a, const Cost& b) { return a.ms > b.ms; });
    for (std::size_t k = 0; k < costs.size() && k < 6; ++k) {
        const engine::DrawCommand& command = whole.commands()[costs[k].index];
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (std::uint32_t v = 0; v < command.vertexCount; ++v) {
            const engine::Vec2& p = vertices[command.firstVertex + v].position;
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        std::printf("    %6.2f ms  #%-3zu %-28s %s%s%4u vertices  (%.0f,%.0f)-(%.0f,%.0f) a=%d\n",
                    costs[k].ms, costs[k].index,
                    command.texture ? command.texture->getPath().c_str() : "(colour)",
                    command.blend == engine::BlendMode::Additive ? "add " : "",
                    command.opaque ? "opaque " : "", command.vertexCount, x0, y0, x1, y1,
                    vertices[command.firstVertex].color.a);
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--every") && hasValue) {
            o.every = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--seed") && hasValue) {
            o.seed = std::atol(argv[++i]);
        } else if (!std::strcmp(argv[i], "--commands")) {
            o.commands = true;
        } else if (!std::strcmp(argv[i], "--linear")) {
            o.linear = true;
        } else if (!std::strcmp(argv[i], "--resources") && hasValue) {
            o.resources = argv[++i];
            if (o.resources.back() != '/') o.resources += '/';
        } else if (argv[i][0] != '-' && o.out.empty()) {
            o.out = argv[i];
        } else {
            return false;
        }
    }
    return !o.out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: bench_heavy_frames OUT_DIR [--every N] [--seed S] [--resources DIR] "
                     "[--commands] [--linear]\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    if (ec) {
        std::fprintf(stderr, "heavy_frames: cannot make %s: %s\n", o.out.c_str(),
                     ec.message().c_str());
        return 1;
    }

    engine::testing::HarnessOptions harnessOptions;
    if (!o.resources.empty()) harnessOptions.resourcesDir = o.resources;
    engine::testing::Harness h(harnessOptions);
    desktop::InputRouter router;
    engine::Random::seed(o.seed);
    AppDelegate app;
    pilot::AutopilotSettings settings;
    settings.seed = static_cast<std::uint64_t>(o.seed);
    pilot::Autopilot autopilot(router, settings);
    engine::Director* director = engine::Director::getInstance();
    director->setInputPump([&] {
        autopilot.onFrame();
        router.pumpFrame();
    });
    auto renderer =
        std::make_unique<engine::SceneRenderer>(engine::OffscreenBackend::create(640, 960));
    if (!renderer->getBackend()) {
        std::fprintf(stderr, "heavy_frames: no offscreen renderer\n");
        return 1;
    }
    if (o.linear) {
        auto* backend = static_cast<engine::OffscreenBackend*>(renderer->getBackend());
        backend->setLinearFiltering(true);
        backend->setReleasesCpuCopies(true);
    }

    std::vector<double> msOff, msOn;
    std::vector<Drawn> slowest;  // by msOff, images kept
    long framesDiffering = 0, worstDiffering = 0, covered = 0;
    int worstOnFrame = 0;  // the stage frame of the slowest draw with culling
    int worstChannel = 0;
    if (!h.launch(app)) {
        std::fprintf(stderr, "heavy_frames: the game did not start\n");
        return 1;
    }
    int stageFrame = 0;
    for (int frame = 0; frame < kCapFrames && !autopilot.finished(); ++frame) {
        const bool onStage = pilot::showing<SC_Main>() != nullptr;
        h.step(1);
        if (!onStage) continue;
        ++stageFrame;
        const bool moment = wanted(stageFrame);
        if (!(moment || stageFrame % o.every == 0) || !director->getRunningScene()) continue;
        engine::Node* scene = director->getRunningScene();
        engine::Node* overlay = director->getNotificationNode();
        Drawn d;
        d.stageFrame = stageFrame;
        d.msOff = timedDraw(*renderer, scene, overlay, false, d.off);
        d.commandsOff = renderer->getLastDrawList().commands().size();
        d.verticesOff = renderer->getLastDrawList().vertices().size();
        d.msOn = timedDraw(*renderer, scene, overlay, true, d.on);
        d.commandsOn = renderer->getLastDrawList().commands().size();
        d.verticesOn = renderer->getLastDrawList().vertices().size();
        const auto* sdl = static_cast<engine::SdlRenderBackend*>(renderer->getBackend());
        d.ownQuads = sdl->getOwnQuadsLastList();
        d.ownTurned = sdl->getOwnTurnedQuadsLastList();
        d.ownCopies = sdl->getOwnCopiesLastList();
        d.ownFills = sdl->getOwnFillsLastList();
        if (renderer->getLastDrawList().coversView() && stageFrame % o.every == 0) ++covered;
        d.diff = compare(d.off, d.on);
        if (d.diff.differing != 0) {
            ++framesDiffering;
            worstDiffering = std::max(worstDiffering, d.diff.differing);
            worstChannel = std::max(worstChannel, d.diff.maxChannel);
        }
        if (stageFrame % o.every == 0) {
            msOff.push_back(d.msOff);
            msOn.push_back(d.msOn);
            if (d.msOn >= *std::max_element(msOn.begin(), msOn.end())) worstOnFrame = stageFrame;
        }
        if (moment) {
            printFrame("moment", d);
            if (o.commands) printCommandCosts(*renderer);
            save(o, d);
        }
        // The slowest so far, images kept; the rest let go.
        if (slowest.size() < kSlowest || d.msOff > slowest.back().msOff) {
            if (slowest.size() == kSlowest) slowest.pop_back();
            slowest.push_back(std::move(d));
            std::sort(slowest.begin(), slowest.end(),
                      [](const Drawn& a, const Drawn& b) { return a.msOff > b.msOff; });
        }
    }
    if (!autopilot.trouble().empty())
        std::fprintf(stderr, "heavy_frames: %s\n", autopilot.trouble().c_str());
    const pilot::RunOutcome outcome = autopilot.watch().outcome();
    director->setInputPump(nullptr);
    router.shutdown();

    for (const Drawn& d : slowest) {
        printFrame("slowest", d);
        save(o, d);
    }
    renderer.reset();
    if (msOff.empty()) {
        std::printf("heavy_frames: no stage frame drawn\n");
        return 1;
    }
    std::printf("stage: %d frames (%.1f s, %s), seed %ld, every %dth frame drawn: %zu frames\n",
                stageFrame, stageFrame / 60.0,
                outcome.ended ? (outcome.clear ? "cleared" : "game over") : "cut short", o.seed,
                o.every, msOff.size());
    std::printf("no cull: median %.2f ms, p95 %.2f ms, worst %.2f ms\n", percentile(msOff, 0.5),
                percentile(msOff, 0.95), percentile(msOff, 1.0));
    std::printf("cull:    median %.2f ms, p95 %.2f ms, worst %.2f ms at %.2f s\n",
                percentile(msOn, 0.5), percentile(msOn, 0.95), percentile(msOn, 1.0),
                worstOnFrame / 60.0);
    std::printf("frames under an opaque full-screen layer (nothing below drawn, no clear): %ld\n",
                covered);
    std::printf("pixels: %ld frames differ (up to %ld pixels, %d in a channel)\n", framesDiffering,
                worstDiffering, worstChannel);
    return 0;
}
