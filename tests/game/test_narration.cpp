// Narration: how the stage steps its script — line timing, skip and the
// speed reset, icon and music fields, the stage's own events, attack switches,
// and scripts that are malformed (too short, or using an object too early).
#include "StageFixture.h"
#include "enemies/EnemySprite.h"

#include <engine/platform/Audio.h>
#include <engine/render/Texture2D.h>
#include <engine/ui/Button.h>
#include <engine/ui/Text.h>

#include <functional>
#include <string>

namespace {

using stage_test::Line;

class Narration : public stage_test::StageFixture {
protected:
    // Steps frames until the English header text is `text`; returns how many
    // frames that took (or -1 after maxFrames).
    int framesUntilText(const std::string& text, int maxFrames = 2000) {
        for (int n = 1; n <= maxFrames; ++n) {
            h_.step(1);
            if (stage_->getLbEg()->getString() == text) return n;
        }
        return -1;
    }
    // A line of durationSec lasts from the frame it plays to the first frame
    // after durationSec has passed.
    static void expectLasts(int frames, float durationSec, const std::string& what) {
        const float got = static_cast<float>(frames) / 60.0f;
        EXPECT_GE(got, durationSec - 1e-4f) << what << ": " << frames << " frames";
        EXPECT_LE(got, durationSec + 1.0f / 60.0f + 1e-4f) << what << ": " << frames << " frames";
    }
    // Far to the right, so the drift does not take it off the left edge.
    EnemySprite* putEnemy(int tag, bool attacking) {
        EnemySprite* e = EnemySprite::create();
        e->setTag(tag);
        e->setPosition(100000, 100);
        e->setFlagAttack(attacking);
        putObject(e);
        return e;
    }
};

TEST_F(Narration, TheFirstLinePlaysOnTheFirstFrameAndEachNextOneStrictlyAfterItsTime) {
    useScript({{"", 2, "one"}, {"", 3, "two"}, {"", 10, "three"}});
    ASSERT_NE(start("manta"), nullptr);
    h_.step(1);
    EXPECT_EQ(stage_->getLbEg()->getString(), "one");
    EXPECT_EQ(stage_->getIdxStory(), 1);
    const int first = framesUntilText("two");
    expectLasts(first, 2, "2 s line");
    EXPECT_GT(first, 120);  // at exactly 2 s the first line still shows
    expectLasts(framesUntilText("three"), 3, "3 s line");
    EXPECT_EQ(stage_->getIdxStory(), 3);
}

TEST_F(Narration, SkipCutsTheLineRunsTenTimesFasterAndOffRestoresTheSpeed) {
    useScript(
        {{"on", 5, "long"}, {"", 3, "fast"}, {"off", 2, "off"}, {"", 1, "normal"}, {"", 1, "end"}});
    ASSERT_NE(start("manta"), nullptr);
    h_.step(1);
    h_.advance(1.0f);
    ASSERT_TRUE(h_.tap("spHeader/btnSkip"));
    expectLasts(framesUntilText("fast"), 0.0f, "after skip");  // timer already past 0.1 s
    EXPECT_LE(stage_->getUpdateNarationMax(), 0.3f + 1e-5f);
    expectLasts(framesUntilText("off"), 0.3f, "3 s line while skipping");
    EXPECT_FLOAT_EQ(stage_->get_TextSpeed(), 1);
    expectLasts(framesUntilText("normal"), 2.0f, "off line");
    expectLasts(framesUntilText("end"), 1.0f, "line after off");
}

TEST_F(Narration, SkipEarlyInALineEndsItWithinATenthOfASecond) {
    useScript({{"on", 5, "long"}, {"", 3, "next"}});
    ASSERT_NE(start("manta"), nullptr);
    h_.step(1);
    h_.advance(0.35f);
    stage_->setUpdateNaration(0);  // the skip lands just as the line's timer restarts
    ASSERT_TRUE(h_.tap("spHeader/btnSkip"));
    expectLasts(framesUntilText("next"), 0.1f, "skipped 5 s line");
}

TEST_F(Narration, EmptyIconAndMusicKeepTheOldOnesAndStopPausesOnlyTheMusic) {
    useScript({{"", 1, "a", "icon_wuzo.png", "bgm_calm.mp3"},
               {"EddieBellory", 1, "b", "", ""},
               {"", 1, "c", "", "stop"},
               {"", 10, "d", "icon_papa2.png", "bgm_battle.mp3"}});
    ASSERT_NE(start("manta"), nullptr);
    h_.step(1);
    engine::Texture2D* icon = stage_->getSpIcon()->getTexture();
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->getPath().find("icon_wuzo.png"), std::string::npos);
    EXPECT_EQ(h_.audio().musicFile, "bgm_calm.mp3");

    ASSERT_GT(framesUntilText("b"), 0);
    EXPECT_EQ(stage_->getSpIcon()->getTexture(), icon);
    EXPECT_EQ(h_.audio().musicFile, "bgm_calm.mp3");
    EXPECT_TRUE(h_.audio().musicPlaying);
    EXPECT_FALSE(h_.audio().musicPaused);
    ASSERT_FALSE(h_.audio().effects.empty());
    EXPECT_EQ(h_.audio().effects.back().file, "bellory_fix.mp3");

    const auto effectsBefore = h_.audio().effectsStarted;
    ASSERT_GT(framesUntilText("c"), 0);
    EXPECT_TRUE(h_.audio().musicPaused);
    EXPECT_EQ(h_.audio().effectsStarted, effectsBefore);

    ASSERT_GT(framesUntilText("d"), 0);
    EXPECT_EQ(h_.audio().musicFile, "bgm_battle.mp3");
    EXPECT_NE(stage_->getSpIcon()->getTexture()->getPath().find("icon_papa2.png"),
              std::string::npos);
}

TEST_F(Narration, ConversationsSwitchAttacksHeaderStatusAndKrill) {
    useScript({{"on", 1, "talk"},
               {"off_noattack", 1, "quiet"},
               {"on", 1, "talk again"},
               {"off", 1, "fight"},
               {"", 10, "end"}});
    ASSERT_NE(start("manta"), nullptr);
    EnemySprite* body = putEnemy(ObjectKind::kBody, true);
    EnemySprite* shot = putEnemy(ObjectKind::kProjectile, true);
    EnemySprite* cloud = putEnemy(ObjectKind::kHarmless, true);
    const float statusUp = stage_->getSpStatus()->getPositionY();

    h_.step(1);
    EXPECT_FALSE(body->getFlagAttack());
    EXPECT_FALSE(shot->getFlagAttack());
    EXPECT_TRUE(cloud->getFlagAttack());  // only tags 2 and 5 are attackers
    EXPECT_FALSE(stage_->getOkiamiEnabled());
    h_.advance(0.5f);
    EXPECT_FLOAT_EQ(stage_->getSpHeader()->getScale(), 1);
    EXPECT_FLOAT_EQ(stage_->getSpStatus()->getPositionY(), statusUp - 150);

    ASSERT_GT(framesUntilText("quiet"), 0);
    EXPECT_FALSE(body->getFlagAttack());
    EXPECT_TRUE(stage_->getOkiamiEnabled());
    h_.advance(0.5f);
    EXPECT_FLOAT_EQ(stage_->getSpHeader()->getScale(), 0);
    EXPECT_FLOAT_EQ(stage_->getSpStatus()->getPositionY(), statusUp);

    ASSERT_GT(framesUntilText("fight"), 0);
    EXPECT_TRUE(body->getFlagAttack());
    EXPECT_TRUE(shot->getFlagAttack());
    // Texts are shown even while the header is hidden.
    ASSERT_GT(framesUntilText("end"), 0);
    EXPECT_FLOAT_EQ(stage_->getSpHeader()->getScale(), 0);
}

TEST_F(Narration, TheFighterPlaneAppearsAndIsSurprised) {
    useScript({{"EddieAppear", 5, "appear"}, {"EddieSurprised", 10, "surprised"}});
    ASSERT_NE(start("manta"), nullptr);
    h_.step(1);
    engine::Sprite* eddie = stage_->getEddie();
    ASSERT_NE(eddie, nullptr);
    EXPECT_EQ(eddie->getParent(), stage_->getLayer(SC_Main::kLayerBgEnemy));
    EXPECT_TRUE(eddie->isFlippedX());
    EXPECT_FLOAT_EQ(eddie->getScale(), 0.25f);
    ASSERT_GT(framesUntilText("surprised"), 0);
    // Layer 3 moves itself with the world; the plane's own program took it 500 right.
    EXPECT_NEAR(eddie->getPositionX(), 400, 2);  // within a frame of its 5 s move
    h_.advance(2.1f);
    EXPECT_NEAR(eddie->getPositionX(), 200, 0.5);
}

TEST_F(Narration, AScriptWithoutEndingStopsSteppingAndLogsOnce) {
    useScript({{"", 0.5f, "a"}, {"", 0.5f, "b"}});
    ASSERT_NE(start("manta"), nullptr);
    h_.advance(3);
    EXPECT_EQ(stage_->getIdxStory(), 2);
    EXPECT_EQ(stage_->getLbEg()->getString(), "b");
    int reports = 0;
    for (const std::string& line : h_.logLines())
        reports += line.find("ran past its last line") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(stage_->getUpdateFlag());  // the stage flies on
}

TEST_F(Narration, AnEventUsingAnObjectNoEarlierEventMadeIsSkippedWithALogLine) {
    useScript({{"EddieSurprised", 1, "too early"}, {"Unknown", 1, "unknown"}, {"", 10, "fine"}});
    ASSERT_NE(start("manta"), nullptr);
    h_.step(1);
    EXPECT_EQ(stage_->getLbEg()->getString(), "too early");
    EXPECT_TRUE(h_.logged("\"EddieSurprised\" needs the fighter's plane"));
    EXPECT_GT(framesUntilText("unknown"), 0);
    EXPECT_GT(framesUntilText("fine"), 0);
}

}  // namespace
