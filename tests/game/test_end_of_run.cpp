// End of run: the defeat and the clear sequences for an ordinary, a Christmas
// and a New Year manta — the screenshot files and stored paths, a failed
// capture, and the scene that follows.
#include "GameSettings.h"
#include "StageFixture.h"
#include "enemies/EnemySprite.h"
#include "screens/SC_Result.h"
#include "screens/SC_Story.h"
#include "stage/Player.h"

#include <engine/ui/Text.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using stage_test::Line;

class EndOfRun : public stage_test::StageFixture {
protected:
    // Steps until the running scene holds a T; the frames taken or -1.
    template <typename T>
    int framesUntilScene(int maxFrames = 600) {
        for (int n = 1; n <= maxFrames; ++n) {
            h_.step(1);
            if (h_.screen<T>()) return n;
        }
        return -1;
    }
    int framesUntilScPath(int maxFrames = 600) {
        for (int n = 1; n <= maxFrames; ++n) {
            h_.step(1);
            if (status()->getScPath() != "unset") return n;
        }
        return -1;
    }
    void killPlayerNextFrame() {
        EnemySprite* shot = EnemySprite::create();
        shot->setTag(ObjectKind::kProjectile);
        shot->setPosition(SC_Main::kPlayerX, SC_Main::kPlayerY);
        shot->setHitR(50);
        shot->setDamage(1000000);
        putObject(shot);
    }
    std::string dataFile(const char* name) const {
        return (std::filesystem::path(h_.dataDir()) / name).string();
    }
};

TEST(EndOfRunFiles, ScreenshotNamesComeFromTheApplicationId) {
    std::string stem = BELLORY_APP_ID;
    std::replace(stem.begin(), stem.end(), '.', '_');
    EXPECT_EQ(std::string(BELLORY_SCREENSHOT_FAULT_FILE), stem + "_screenshot_fault.jpg");
    EXPECT_EQ(std::string(BELLORY_SCREENSHOT_CLEAR_FILE), stem + "_screenshot_clear.jpg");
}

TEST_F(EndOfRun, DefeatStopsTheStageFallsTakesTheFaultShotAndOpensTheResult) {
    useScript({{"", 100, "quiet"}});
    ASSERT_NE(start("manta"), nullptr);
    status()->setScPath("unset");
    h_.step(1);
    killPlayerNextFrame();
    h_.step(1);
    EXPECT_FALSE(stage_->getUpdateFlag());
    EXPECT_EQ(status()->getPower(), 0);
    // The fall runs while the capture is taken; the file is written by the next frame.
    h_.step(1);
    EXPECT_GT(stage_->getPlayer()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(status()->getScPath(), "unset");
    EXPECT_EQ(framesUntilScene<SC_Result>(3), 1);
    EXPECT_TRUE(status()->getScPath().ends_with(BELLORY_SCREENSHOT_FAULT_FILE))
        << status()->getScPath();
    EXPECT_TRUE(std::filesystem::exists(dataFile(BELLORY_SCREENSHOT_FAULT_FILE)));
}

TEST_F(EndOfRun, ANarrationLineDueInTheDefeatFrameRunsItsEventFirst) {
    useScript({{"", 100, "first"}, {"EddieAppear", 100, "second"}});
    ASSERT_NE(start("manta"), nullptr);
    h_.step(1);
    stage_->setUpdateNaration(1000);  // the second line is due now
    killPlayerNextFrame();
    h_.step(1);
    EXPECT_EQ(stage_->getLbEg()->getString(), "second");
    EXPECT_NE(stage_->getEddie(), nullptr);
    EXPECT_FALSE(stage_->getUpdateFlag());
}

TEST_F(EndOfRun, AFailedCaptureStoresAnEmptyPathAndStillChangesScene) {
    // A folder where the file should go makes the write fail.
    std::filesystem::create_directories(dataFile(BELLORY_SCREENSHOT_FAULT_FILE));
    useScript({{"", 100, "quiet"}});
    ASSERT_NE(start("manta"), nullptr);
    status()->setScPath("unset");
    h_.step(1);
    killPlayerNextFrame();
    ASSERT_GT(framesUntilScPath(10), 0);
    EXPECT_EQ(status()->getScPath(), "");
    EXPECT_GT(framesUntilScene<SC_Result>(3), 0);
}

struct ClearCase {
    const char* mantaId;
    float shotAfterSec;  // from the "ending" line to the capture
    bool merry;
    bool clearMessage;
};

class ClearSequence : public EndOfRun, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearSequence, TheEndingLineTakesTheClearShotThenTheBearFliesOffToTheStory) {
    const ClearCase& c = GetParam();
    useScript({{"", 0.5f, "before"}, {"ending", 10, "the end"}});
    ASSERT_NE(start(c.mantaId), nullptr);
    status()->setScPath("unset");
    h_.step(1);
    // Frames until the ending line plays.
    int toEnding = 0;
    while (stage_->getLbEg()->getString() != "the end" && toEnding < 100) {
        h_.step(1);
        ++toEnding;
    }
    ASSERT_LT(toEnding, 100);
    EXPECT_FALSE(stage_->getUpdateFlag());

    engine::Node* backSky = stage_->getLayer(SC_Main::kLayerBackSky);
    engine::Sprite* merry = nullptr;
    for (engine::Node* child : backSky->getChildren())
        if (auto* s = dynamic_cast<engine::Sprite*>(child);
            s && s->getTexture() && s->getTexture()->getPath().ends_with("merry.png"))
            merry = s;
    EXPECT_EQ(merry != nullptr, c.merry);
    if (merry) {
        EXPECT_EQ(merry->getPosition(), engine::Vec2(320, 680));
        EXPECT_EQ(merry->getOpacity(), 0);
        EXPECT_FLOAT_EQ(merry->getScale(), 0.7f);
    }
    EXPECT_EQ(!stage_->getPlayer()->getBelloryMsg().empty() &&
                  stage_->getPlayer()->getBelloryMsg().find("mantany") != std::string::npos,
              c.clearMessage)
        << stage_->getPlayer()->getBelloryMsg();

    const int frames = framesUntilScPath(400);
    ASSERT_GT(frames, 0);
    EXPECT_NEAR(frames / 60.0f, c.shotAfterSec, 3.0f / 60.0f) << frames << " frames";
    EXPECT_TRUE(status()->getScPath().ends_with(BELLORY_SCREENSHOT_CLEAR_FILE));
    EXPECT_TRUE(std::filesystem::exists(dataFile(BELLORY_SCREENSHOT_CLEAR_FILE)));
    if (merry) {
        EXPECT_EQ(merry->getOpacity(), 255);
    }

    // The bear flies to the lower right in 0.5 s, then the ending story opens.
    const int toStory = framesUntilScene<SC_Story>(120);
    ASSERT_GT(toStory, 0);
    EXPECT_NEAR(toStory / 60.0f, 0.5f, 3.0f / 60.0f);
    EXPECT_GT(GameManager::getInstance().getEndingList().size(),
              0u);  // the ending, not the opening
}

INSTANTIATE_TEST_SUITE_P(Mantas, ClearSequence,
                         ::testing::Values(ClearCase{"manta", 0, false, false},
                                           ClearCase{"mantany", 1, false, true},
                                           ClearCase{"mantax", 2, true, false}),
                         [](const auto& info) { return std::string(info.param.mantaId); });

}  // namespace
