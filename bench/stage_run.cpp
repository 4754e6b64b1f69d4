// Stage-run benchmark: the whole game played by the autopilot (desktop/pilot,
// as `bellory --autoplay`) from launch through the menus and the shipped stage
// to the result, headless in the harness, twice with the same seed:
//
//   1. Not drawn: the whole stage's wall time against its game time (x real time);
//      the pilot's own looking and planning is timed apart and left out, as a
//      player's thinking costs the game nothing.
//   2. Every Nth stage frame drawn on the software back end (OffscreenBackend),
//      warm: drawn once untimed (its pictures uploaded), then the fastest of three timed draws.
//      Prints the median, p95 and worst draw and the stage time of the worst.
//
//   bench_stage_run [--every N] [--seed S] [--resources DIR]    (defaults: 10, 1)
//   --every 0 skips the drawn pass (quick looks at the headless figure).
#include "Autopilot.h"
#include "InputRouter.h"
#include "Screens.h"
#include "app/AppDelegate.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/testing/Harness.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Far past any stage with its menus and result: a run that cannot end still does.
constexpr int kCapFrames = 60 * 60 * 12;

struct Draw {
    double ms;
    double stageSec;  // stage time of the frame drawn
};

struct Run {
    bool ended = false;
    bool clear = false;
    int stageFrames = 0;
    double stageWallSec = 0;  // the game's frames on the stage: no drawing, no pilot
    double pilotSec = 0;      // the pilot's own looking and planning on the stage
    std::vector<Draw> draws;
};

// drawEvery 0: nothing drawn.
Run playOnce(const std::string& resources, long seed, int drawEvery) {
    Run run;
    engine::testing::HarnessOptions harnessOptions;
    if (!resources.empty()) harnessOptions.resourcesDir = resources;
    engine::testing::Harness h(harnessOptions);
    desktop::InputRouter router;
    engine::Random::seed(seed);
    AppDelegate app;
    pilot::AutopilotSettings settings;
    settings.seed = static_cast<std::uint64_t>(seed);
    pilot::Autopilot autopilot(router, settings);
    engine::Director* director = engine::Director::getInstance();
    double pilotSec = 0;
    director->setInputPump([&] {
        const Clock::time_point p0 = Clock::now();
        autopilot.onFrame();
        pilotSec += secondsSince(p0);
        router.pumpFrame();
    });
    std::unique_ptr<engine::SceneRenderer> renderer;
    if (drawEvery > 0) {
        renderer =
            std::make_unique<engine::SceneRenderer>(engine::OffscreenBackend::create(640, 960));
        if (!renderer->getBackend()) {
            std::fprintf(stderr, "stage_run: no offscreen renderer\n");
            drawEvery = 0;
        }
    }
    if (h.launch(app)) {
        int stageFrame = 0;
        for (int frame = 0; frame < kCapFrames && !autopilot.finished(); ++frame) {
            const bool onStage = pilot::showing<SC_Main>() != nullptr;
            const double pilotBefore = pilotSec;
            const Clock::time_point t0 = Clock::now();
            h.step(1);
            if (!onStage) continue;
            const double pilotFrameSec = pilotSec - pilotBefore;
            run.stageWallSec += secondsSince(t0) - pilotFrameSec;
            run.pilotSec += pilotFrameSec;
            ++stageFrame;
            if (drawEvery > 0 && stageFrame % drawEvery == 0 && director->getRunningScene()) {
                engine::Node* scene = director->getRunningScene();
                engine::Node* overlay = director->getNotificationNode();
                renderer->renderFrame(scene, overlay);  // warm: its pictures uploaded
                // The fastest of three: the machine is shared, and the least disturbed
                // draw is the frame's own cost.
                double best = 1e9;
                for (int k = 0; k < 3; ++k) {
                    const Clock::time_point d0 = Clock::now();
                    renderer->renderFrame(scene, overlay);
                    best = std::min(best, 1000 * secondsSince(d0));
                }
                run.draws.push_back({best, stageFrame / 60.0});
            }
        }
        if (!autopilot.trouble().empty())
            std::fprintf(stderr, "stage_run: %s\n", autopilot.trouble().c_str());
    } else {
        std::fprintf(stderr, "stage_run: the game did not start\n");
    }
    const pilot::RunOutcome outcome = autopilot.watch().outcome();
    run.ended = outcome.ended;
    run.clear = outcome.clear;
    run.stageFrames = outcome.stageFrames;
    director->setInputPump(nullptr);
    router.shutdown();
    renderer.reset();
    return run;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    int every = 10;
    long seed = 1;
    std::string resources;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--every") && hasValue) {
            every = std::max(0, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--seed") && hasValue) {
            seed = std::atol(argv[++i]);
        } else if (!std::strcmp(argv[i], "--resources") && hasValue) {
            resources = argv[++i];
            if (resources.back() != '/') resources += '/';
        } else {
            std::fprintf(stderr,
                         "usage: bench_stage_run [--every N] [--seed S] [--resources DIR]\n");
            return 2;
        }
    }

    const Run headless = playOnce(resources, seed, 0);
    if (headless.stageFrames == 0 || headless.stageWallSec <= 0) {
        std::printf("stage: the autopilot never flew the stage\n");
        return 1;
    }
    const double gameSec = headless.stageFrames / 60.0;
    std::printf(
        "stage headless: %d frames (%.1f s of game time, %s) in %.3f s of the game's own "
        "frames (the pilot's thinking, %.3f s, left out): %.0f x real time\n",
        headless.stageFrames, gameSec,
        headless.ended ? (headless.clear ? "cleared" : "game over") : "cut short",
        headless.stageWallSec, headless.pilotSec, gameSec / headless.stageWallSec);
    if (every == 0) return 0;

    const Run drawn = playOnce(resources, seed, every);
    if (drawn.draws.empty()) {
        std::printf("stage drawn: no frame drawn\n");
        return 1;
    }
    std::vector<double> ms;
    for (const Draw& d : drawn.draws) ms.push_back(d.ms);
    const auto worst = std::max_element(drawn.draws.begin(), drawn.draws.end(),
                                        [](const Draw& a, const Draw& b) { return a.ms < b.ms; });
    std::printf(
        "stage drawn (every %dth frame, warm, software back end): %zu frames, median %.2f ms, "
        "p95 %.2f ms, worst %.2f ms at %.1f s of the stage\n",
        every, drawn.draws.size(), percentile(ms, 0.5), percentile(ms, 0.95), worst->ms,
        worst->stageSec);
    return 0;
}
