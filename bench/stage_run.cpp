// Stage-run benchmark: the shipped narration ("narration.json") played
// headless in the harness from the stage's first frame to its "ending" line,
// with a scripted pilot on the button zones. Prints the frames, frames per
// second, the wall time of the whole stage and where it went (building the
// stage, the stage's own per-frame update, the rest of the engine frame).
//
// Then the heaviest moment of the battle on its own: the robot's max form
// with a ten-pair missile rain, stepped headless frame by frame, and its
// busiest frame drawn on the software back end.
//
//   bench_stage_run [runs]        (default 3; the best run is reported too)
#include "BackGroundSprite.h"
#include "EnemyRobot.h"
#include "GameManager.h"
#include "GameStatus.h"
#include "RefManta.h"
#include "SC_Main.h"

#include <engine/core/Director.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The stage with its per-frame update timed.
class TimedStage : public SC_Main {
public:
    static TimedStage* create() {
        auto* stage = new (std::nothrow) TimedStage();
        return engine::finishCreate(stage, stage && stage->init());
    }
    void update(float dtSec) override {
        const Clock::time_point t0 = Clock::now();
        SC_Main::update(dtSec);
        updateSec += secondsSince(t0);
    }
    double updateSec = 0;
};

struct RunResult {
    int frames = 0;
    double buildSec = 0, stageSec = 0, updateSec = 0;
    bool reachedEnding = false;
};

RunResult runOnce() {
    RunResult r;
    engine::testing::Harness h;
    GameManager& gm = GameManager::getInstance();
    gm.load();
    RefManta* manta = nullptr;
    for (RefManta* m : gm.getMantaList())
        if (m->getMantaId() == "manta") manta = m;
    if (!manta) {
        std::fprintf(stderr, "no basic manta in manta.json\n");
        return r;
    }
    gm.getGameStatus()->setRefManta(manta);
    gm.setControlType(0);

    const Clock::time_point start = Clock::now();
    engine::Scene* scene = engine::Scene::create();
    TimedStage* stage = TimedStage::create();
    if (!stage) return r;
    scene->addChild(stage);
    engine::Director::getInstance()->runWithScene(scene);
    r.buildSec = secondsSince(start);

    auto centre = [](engine::Sprite* zone) {
        const engine::Size s = zone->getContentSize();
        return zone->convertToWorldSpace({s.width / 2, s.height / 2});
    };
    GameStatus* status = gm.getGameStatus();
    int held = 0;
    const int limit = 60 * 60 * 20;  // 20 minutes of game time: a script that never ends
    while (stage->getUpdateFlag() && r.frames < limit) {
        // The pilot: climb below 600, dive above 1400, through the real zones.
        const float height = status->getHeight();
        const int want = height < 600 ? 1 : height > 1400 ? 2 : held;
        if (want != held) {
            if (held) h.touchEnd(centre(held == 1 ? stage->getSpUp() : stage->getSpDown()));
            if (want) h.touchBegin(centre(want == 1 ? stage->getSpUp() : stage->getSpDown()));
            held = want;
        }
        // And a shield: the run must reach the ending whatever the attacks do.
        if (status->getPower() < manta->getPowerMax() / 2) status->setPower(manta->getPowerMax());
        h.step(1);
        ++r.frames;
    }
    r.stageSec = secondsSince(start);
    r.updateSec = stage->updateSec;
    r.reachedEnding = !stage->getUpdateFlag() && status->getPower() > 0;
    return r;
}

struct HeavyResult {
    int peakObjects = 0;
    double worstFrameSec = 0, meanFrameSec = 0, drawSec = 0;
};

// The robot in its max form over the stage, raining ten pairs of missiles.
HeavyResult heaviestMoment() {
    HeavyResult r;
    engine::testing::Harness h;
    GameManager& gm = GameManager::getInstance();
    gm.load();
    for (RefManta* m : gm.getMantaList())
        if (m->getMantaId() == "manta") gm.getGameStatus()->setRefManta(m);
    gm.setControlType(0);
    engine::Scene* scene = engine::Scene::create();
    SC_Main* stage = SC_Main::create();
    if (!stage) return r;
    scene->addChild(stage);
    engine::Director::getInstance()->runWithScene(scene);
    h.advance(2);

    EnemyRobot* robot = EnemyRobot::create();
    robot->setPosition(320, 480);
    robot->setScale(0.7f);
    robot->setMode(ROBOT_MODE_MAX);
    stage->getLayer(SC_Main::kLayerBgEnemy)->addChild(robot);
    robot->attackMissileRain(10);

    engine::Node* objects = stage->getLayer(SC_Main::kLayerObject);
    engine::SceneRenderer renderer(engine::OffscreenBackend::create(640, 960));
    const int frames = 150;  // the rain and its missiles' whole flight
    double total = 0;
    for (int i = 0; i < frames; ++i) {
        gm.getGameStatus()->setPower(gm.getGameStatus()->getRefManta()->getPowerMax());
        const Clock::time_point t0 = Clock::now();
        h.step(1);
        const double sec = secondsSince(t0);
        total += sec;
        r.worstFrameSec = std::max(r.worstFrameSec, sec);
        const int count = static_cast<int>(objects->getChildrenCount());
        if (count > r.peakObjects && renderer.getBackend()) {
            // The busiest frame so far: draw it a few times on the software back end.
            r.peakObjects = count;
            constexpr int draws = 5;
            const Clock::time_point d0 = Clock::now();
            for (int k = 0; k < draws; ++k) renderer.renderFrame(scene, nullptr);
            r.drawSec = secondsSince(d0) / draws;
        }
    }
    r.meanFrameSec = total / frames;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    RunResult best;
    for (int i = 0; i < runs; ++i) {
        const RunResult r = runOnce();
        if (!r.reachedEnding) {
            std::printf("run %d: the stage did not reach its ending (%d frames)\n", i + 1, r.frames);
            return 1;
        }
        const double gameSec = r.frames / 60.0;
        std::printf(
            "run %d: %d frames (%.1f s of game time) in %.3f s wall: %.0f frames/s, %.0f x real "
            "time; build %.1f ms, stage update %.1f%%, rest of the frame %.1f%%\n",
            i + 1, r.frames, gameSec, r.stageSec, r.frames / r.stageSec, gameSec / r.stageSec,
            r.buildSec * 1000, 100 * r.updateSec / r.stageSec,
            100 * (r.stageSec - r.updateSec - r.buildSec) / r.stageSec);
        if (i == 0 || r.stageSec < best.stageSec) best = r;
    }
    std::printf("best: %.3f s for the whole stage, %.1f us per frame\n", best.stageSec,
                1e6 * best.stageSec / best.frames);

    const HeavyResult heavy = heaviestMoment();
    std::printf(
        "heaviest moment (max robot, ten-pair missile rain): up to %d objects; headless frame "
        "%.1f us mean, %.1f us worst (%.0f frames/s); drawing a frame of it on the software "
        "back end %.2f ms (budget at 60 fps: 16.7 ms)\n",
        heavy.peakObjects, 1e6 * heavy.meanFrameSec, 1e6 * heavy.worstFrameSec,
        heavy.meanFrameSec > 0 ? 1 / heavy.meanFrameSec : 0.0, 1000 * heavy.drawSec);
    return 0;
}
