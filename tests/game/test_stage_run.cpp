// Whole runs of the stage in the harness: a pilot steering with the real
// button zones flies a small script from its first line to its "ending", and
// a run is lost to a hazard registered the way enemies do.
#include "GameSettings.h"
#include "StageFixture.h"
#include "enemies/EnemySprite.h"
#include "screens/SC_Result.h"
#include "screens/SC_Story.h"
#include "stage/Player.h"

#include <engine/platform/Audio.h>
#include <engine/ui/Text.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

class StageRun : public stage_test::StageFixture {
protected:
    // Holds up below 600, down above 1400, through touches on the zones.
    void pilot() {
        if (!stage_ || !stage_->isRunning()) return;
        const float height = status()->getHeight();
        const int want = height < 600 ? 1 : height > 1400 ? 2 : held_;
        if (want == held_) return;
        if (held_ != 0) h_.touchEnd(zoneCentre(held_));
        if (want != 0) h_.touchBegin(zoneCentre(want));
        held_ = want;
    }
    engine::Vec2 zoneCentre(int type) const {
        engine::Sprite* zone = type == 1 ? stage_->getSpUp() : stage_->getSpDown();
        const engine::Size s = zone->getContentSize();
        return zone->convertToWorldSpace({s.width / 2, s.height / 2});
    }
    int framesUntil(const std::function<bool()>& done, int maxFrames = 120) {
        for (int n = 1; n <= maxFrames; ++n) {
            h_.step(1);
            if (done()) return n;
        }
        return -1;
    }
    int held_ = 0;
};

TEST_F(StageRun, APilotFliesTheScriptFromItsFirstLineToTheEndingStory) {
    useFixtureScript("stage_run.json");
    ASSERT_NE(start("manta", 0), nullptr);
    status()->setScPath("unset");
    std::vector<std::string> shown;
    float lowest = 1e9f, highest = -1e9f;
    bool pausedInQuiet = false;
    std::string musicInQuiet;
    int frames = 0;
    for (; frames < 60 * 60 && !h_.screen<SC_Story>(); ++frames) {
        pilot();
        h_.step(1);
        if (h_.screen<SC_Story>()) break;
        const std::string& text = stage_->getLbEg()->getString();
        if (shown.empty() || shown.back() != text) shown.push_back(text);
        if (text == "quiet") {
            pausedInQuiet = h_.audio().musicPaused;
            musicInQuiet = h_.audio().musicFile;
        }
        lowest = std::min(lowest, status()->getHeight());
        highest = std::max(highest, status()->getHeight());
    }
    ASSERT_NE(h_.screen<SC_Story>(), nullptr) << "after " << frames << " frames";
    const std::vector<std::string> script = {"start",  "plane", "fly",   "surprised",
                                             "jingle", "talk",  "quiet", "the end"};
    EXPECT_EQ(shown, script);
    // 17.5 s of lines before the ending, then the 0.5 s fly-off.
    EXPECT_NEAR(frames / 60.0f, 17.5f + 0.5f, 0.2f);
    EXPECT_GE(lowest, 0);
    EXPECT_LE(highest, 2000);
    EXPECT_GT(highest, 600);              // the pilot climbed
    EXPECT_GT(status()->getOkiami(), 0);  // krill came between conversations and were caught
    EXPECT_TRUE(status()->getScPath().ends_with(BELLORY_SCREENSHOT_CLEAR_FILE));
    EXPECT_TRUE(pausedInQuiet);  // "stop" paused the battle music
    EXPECT_EQ(musicInQuiet, "bgm_battle.mp3");
}

TEST_F(StageRun, TheShippedScriptReachesItsEndingWithEveryLinePlayedOnce) {
    // A manta too strong to lose, so the whole script plays whatever attacks it holds.
    ASSERT_NE(start(customManta("manta", 1000000, 1, 30, 20), 0), nullptr);
    const auto& lines = GameManager::getInstance().getNarrationList();
    ASSERT_GT(lines.size(), 0u);
    float scriptSec = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) scriptSec += lines.at(i)->getTime();
    int frames = 0;
    const int limit = static_cast<int>((scriptSec + 30) * 60);
    while (!h_.screen<SC_Story>() && frames < limit) {
        pilot();
        h_.step(1);
        ++frames;
        if (stage_->isRunning() && stage_->getUpdateFlag() == false) break;
    }
    ASSERT_LT(frames, limit);
    EXPECT_EQ(stage_->getIdxStory(), static_cast<int>(lines.size()));
    EXPECT_EQ(lines.at(lines.size() - 1)->getEventId(), "ending");
    // Each line lasts its time plus at most one frame.
    EXPECT_GE(frames / 60.0f, scriptSec);
    EXPECT_LE(frames / 60.0f, scriptSec + lines.size() / 60.0f + 0.1f);
    EXPECT_FALSE(h_.logged("ran past its last line"));
    EXPECT_GT(framesUntil([&] { return h_.screen<SC_Story>() != nullptr; }), 0);
}

TEST_F(StageRun, AHazardOnThePlayersBandLosesTheRunToTheResult) {
    ASSERT_NE(start(customManta("manta", 30, 1, 30, 20), 0), nullptr);
    status()->setScPath("unset");
    h_.advance(3);
    // As an enemy does: build the hazard off-stage and register it.
    EnemySprite* beam = EnemySprite::create();
    beam->setTag(ObjectKind::kBand);
    beam->setPosition(320, SC_Main::kPlayerY);
    beam->setHitR(100);
    beam->setDamage(1);
    status()->addGameObjectList(beam);
    int frames = 0;
    while (!h_.screen<SC_Result>() && frames < 600) {
        h_.step(1);
        ++frames;
    }
    ASSERT_NE(h_.screen<SC_Result>(), nullptr);
    // One point per frame from the frame after the flush: 30 frames to zero,
    // then the capture and the scene change.
    EXPECT_NEAR(frames, 30 + 3, 2);
    EXPECT_FLOAT_EQ(status()->getPower(), 0);
    EXPECT_TRUE(status()->getScPath().ends_with(BELLORY_SCREENSHOT_FAULT_FILE));
}

}  // namespace
