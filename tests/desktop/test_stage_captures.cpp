// Captures headless draw with the offscreen back end's own blits from the pictures'
// CPU copies: over a whole stage flown by the autopilot, every picture must be the one
// SDL drew into a target texture with every picture uploaded, as captures were drawn.
#include "Autopilot.h"
#include "DesktopRun.h"
#include "Screens.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/platform/Capture.h>
#include <engine/render/DrawList.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

long differingPixels(const engine::Image& a, const engine::Image& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return -1;
    long n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        n += std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0;
    return n;
}

TEST(StageCaptures, EveryFiveSecondsOfAWholeStageArePixelForPixelWhatSdlDrew) {
    desktop_test::DesktopRun run;
    pilot::AutopilotSettings settings;
    settings.seed = 1;
    engine::Random::seed(1);
    pilot::Autopilot autopilot(run.router, settings);
    engine::Director* director = engine::Director::getInstance();
    director->setInputPump([&] {
        autopilot.onFrame();
        run.router.pumpFrame();
    });
    ASSERT_TRUE(run.launch());

    // Kept for the run, as the capture's own back end is: each picture uploaded once.
    auto sdl = engine::OffscreenBackend::create(1, 1);
    ASSERT_NE(sdl, nullptr);
    sdl->setLinearFiltering(true);
    int stageFrames = 0, compared = 0;
    for (int frame = 0; frame < 60 * 60 * 12 && !autopilot.finished(); ++frame) {
        run.h.step(1);
        if (!pilot::showing<SC_Main>()) continue;
        if (++stageFrames % 300 != 0) continue;
        engine::Node* scene = director->getRunningScene();
        engine::Node* overlay = director->getNotificationNode();
        engine::DrawList list;
        list.setViewRect(engine::Rect(0, 0, 640, 960), true);
        engine::SceneRenderer::buildDrawList(list, scene, overlay);
        engine::Image expected, shot;
        ASSERT_TRUE(sdl->drawToImage(list, engine::Size(640, 960), engine::Size(640, 960),
                                     engine::Color4B(0, 0, 0, 255), expected));
        ASSERT_TRUE(engine::renderToImage(scene, overlay, engine::Size(640, 960), shot));
        EXPECT_EQ(differingPixels(shot, expected), 0) << "at " << stageFrames / 60 << " s";
        ++compared;
    }
    director->setInputPump(nullptr);
    EXPECT_TRUE(autopilot.watch().outcome().clear) << "the seed's run clears the stage";
    EXPECT_GE(compared, 60) << "the whole stage was compared";
}

}  // namespace
