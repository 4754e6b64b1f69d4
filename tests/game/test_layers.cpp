// Parallax strips and their stack: the leapfrog wrap, picture-less container
// strips with and without self-move, strips that never wrap, and the stack's
// tagging, order and forwarding of one scroll step.
#include "stage/BackGroundSprite.h"
#include "stage/LayerManager.h"
#include "stage/LayerSprite.h"

#include <engine/core/Director.h>
#include <engine/scene/Node.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Vec2;
using engine::testing::Harness;

// The wrap tests below rely on this picture being exactly 700 wide.
const std::string kStrip700 = std::string(BELLORY_TEST_FIXTURES) + "/game/layers/strip_700.png";

// A running scene holding one layer stack, as the stage and the take-off build it.
class Layers : public ::testing::Test {
protected:
    // The first frame puts the scene in place before a test scrolls anything. The scene owns the
    // stack, so layers_ is a plain pointer that is valid while the scene lives.
    void SetUp() override {
        engine::Scene* scene = engine::Scene::create();
        layers_ = LayerManager::create();
        scene->addChild(layers_);
        engine::Director::getInstance()->runWithScene(scene);
        h_.step(1);
    }

    // One stage frame: the scroll step, then the frame in which the engine applies
    // the self-moving strips' zero-length move-bys.
    void scroll(float dx, float dy, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            layers_->move(dx, dy);
            h_.step(1);
        }
    }

    Harness h_;
    LayerManager* layers_ = nullptr;
};

// Both copies move by 10 a frame and keep 700 between them. In frame 70 the right copy arrives at
// exactly 0 and the left one at -700, which is not yet a swap. Frame 71 moves on to -10 and places
// the former left copy behind it at -10 + 700 = 690.
TEST_F(Layers, A700WidePictureLeapfrogsOneFrameAfterTheRightCopyReachesZero) {
    BackGroundSprite* strip = BackGroundSprite::create(kStrip700, 1, 1, false);
    ASSERT_NE(strip, nullptr);
    layers_->addLayer(strip, 0, Vec2(0, 0));
    engine::Sprite* first = strip->getBg1();
    engine::Sprite* second = strip->getBg2();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(first->getContentSize().width, 700);
    EXPECT_EQ(first->getAnchorPoint(), Vec2::ANCHOR_BOTTOM_LEFT);
    EXPECT_EQ(second->getAnchorPoint(), Vec2::ANCHOR_BOTTOM_LEFT);
    EXPECT_FLOAT_EQ(second->getPositionX(), 700);

    for (int frame = 1; frame <= 70; ++frame) {
        // The distance is checked in each frame, because a gap or overlap between the copies could
        // otherwise appear and close again before the final check.
        scroll(-10, 0);
        ASSERT_FLOAT_EQ(strip->getBg2()->getPositionX(), strip->getBg1()->getPositionX() + 700)
            << "frame " << frame;
    }
    EXPECT_EQ(strip->getBg1(), first);
    EXPECT_EQ(strip->getBg2(), second);
    EXPECT_FLOAT_EQ(second->getPositionX(), 0);
    EXPECT_FLOAT_EQ(first->getPositionX(), -700);

    scroll(-10, 0);
    EXPECT_EQ(strip->getBg1(), second) << "the roles swap on frame 71";
    EXPECT_EQ(strip->getBg2(), first);
    EXPECT_FLOAT_EQ(second->getPositionX(), -10);
    EXPECT_FLOAT_EQ(first->getPositionX(), 690);
    EXPECT_FLOAT_EQ(strip->getPositionX(), 0) << "without self-move the strip node stays";
}

// The first step is more than two picture widths, so a single leap would not be enough. Taking
// whole widths of 700 off, the left copy stands at -100 after the first step, then at -99, -99 and
// -100.
TEST_F(Layers, AStepLongerThanThePictureStillLeavesNoGap) {
    BackGroundSprite* strip = BackGroundSprite::create(kStrip700, 1, 0, false);
    layers_->addLayer(strip, 0, Vec2(0, 0));
    for (float dx : {-1500.0f, -699.0f, -2100.0f, -1.0f}) {
        scroll(dx, 0);
        const float left = strip->getBg1()->getPositionX();
        const float right = strip->getBg2()->getPositionX();
        // Together these two bounds keep x = 0 covered by the left copy, and the next check puts
        // the right copy directly behind it.
        EXPECT_LE(left, 0) << "step " << dx;
        EXPECT_GE(left + 700, 0) << "step " << dx;
        EXPECT_FLOAT_EQ(right, left + 700) << "step " << dx;
    }
}

TEST_F(Layers, RatioXZeroNeverWrapsAndOnlyTheFirstPictureIsOnScreen) {
    BackGroundSprite* sky = BackGroundSprite::create("bg_sky.png", 0, 0.05f, false);
    layers_->addLayer(sky, 8, Vec2(0, 0));
    engine::Sprite* first = sky->getBg1();
    // Horizontally this adds up to -15000, enough for many wraps if the ratio were not 0.
    // Vertically each frame gives -20 * 0.05 = -1, so the pictures end at -600.
    scroll(-25, -20, 600);
    EXPECT_EQ(sky->getBg1(), first);
    EXPECT_FLOAT_EQ(sky->getBg1()->getPositionX(), 0);
    EXPECT_FLOAT_EQ(sky->getBg2()->getPositionX(), 640) << "the second copy waits off screen";
    // The tolerance allows for the rounding of 600 separate float additions.
    EXPECT_NEAR(sky->getBg1()->getPositionY(), 600 * -20 * 0.05f, 1e-2);
    EXPECT_NEAR(sky->getBg2()->getPositionY(), sky->getBg1()->getPositionY(), 1e-4);
}

// The strip node moves by step times ratio, and only when self-move is on. Over 30 steps of (-10,
// -4), ratio (0.5, 1) gives (-150, -120) and ratio (0, 0.15) gives (0, -18). Without self-move
// even ratio (1, 1) leaves the node in place.
TEST_F(Layers, PicturelessStripMovesItselfOnlyWithSelfMove) {
    struct Case {
        const char* what;
        Vec2 ratio;
        bool selfMove;
        Vec2 expectedAfter30;  // strip position after 30 steps of (-10, -4)
    };
    const Case cases[] = {
        {"object layer", Vec2(0, 0), false, Vec2(0, 0)},
        {"ratio without self-move", Vec2(1, 1), false, Vec2(0, 0)},
        {"self-move", Vec2(0.5f, 1), true, Vec2(-150, -120)},
        {"self-move, vertical only", Vec2(0, 0.15f), true, Vec2(0, -18)},
    };
    for (const Case& c : cases) {
        BackGroundSprite* strip = BackGroundSprite::create("", c.ratio.x, c.ratio.y, c.selfMove);
        ASSERT_NE(strip, nullptr) << c.what;
        // A strip without pictures has two null copies, so code that uses getBg1() or getBg2()
        // must check them first.
        EXPECT_EQ(strip->getBg1(), nullptr) << c.what;
        EXPECT_EQ(strip->getBg2(), nullptr) << c.what;
        EXPECT_EQ(strip->getChildrenCount(), 0u) << c.what;
        // The stack is shared by all cases, so the strip of the previous case is taken out before
        // the next one goes in.
        layers_->removeAllChildrenWithCleanup(true);
        layers_->addLayer(strip, 1, Vec2(0, 0));
        // A child shows what self-move is for: objects inside the strip are carried along, so
        // their place on screen is their own position plus the strip's.
        engine::Node* krill = engine::Node::create();
        krill->setPosition(100, 200);
        strip->addChild(krill);

        scroll(-10, -4, 30);
        EXPECT_TRUE(strip->getPosition().equals(c.expectedAfter30, 1e-3f))
            << c.what << ": got (" << strip->getPositionX() << ", " << strip->getPositionY() << ")";
        EXPECT_TRUE(krill->convertToWorldSpace(Vec2::ZERO)
                        .equals(Vec2(100, 200) + c.expectedAfter30, 1e-3f))
            << c.what;
        EXPECT_EQ(strip->getChildrenCount(), 1u) << c.what << ": nothing to wrap";
    }
}

// The ratio is applied twice: the node moves 20 * -3 = -60, and the pictures inside it move by -60
// as well, which makes -120 on screen. Pictures and self-move should therefore be combined with
// this doubling in mind.
TEST_F(Layers, SelfMoveWithPicturesMovesThemTwiceAsFarOnScreen) {
    BackGroundSprite* strip = BackGroundSprite::create(kStrip700, 0, 1, true);
    layers_->addLayer(strip, 2, Vec2(0, 0));
    scroll(-10, -3, 20);
    EXPECT_NEAR(strip->getPositionY(), -60, 1e-3);
    EXPECT_NEAR(strip->getBg1()->convertToWorldSpace(Vec2::ZERO).y, -120, 1e-3);
    EXPECT_FLOAT_EQ(strip->getBg1()->getPositionX(), 0);
}

TEST_F(Layers, StackTagsPlacesAndForwardsInAdditionOrder) {
    struct Strip {
        const char* picture;
        float rx, ry;
        int tag;
        Vec2 position;
    };
    const Strip strips[] = {
        {"bg_sky.png", 0, 0, 0, Vec2(0, 0)},
        {"bg_cloud_00.png", 0.2f, 0.1f, 7, Vec2(0, -100)},
        {"", 0, 0, 1, Vec2(0, 0)},
        {"bg_sea_s_00.png", 1, 0.6f, 3, Vec2(0, -150)},
    };
    // The tags are deliberately not in ascending order here, so a stack sorted by tag would fail
    // the checks by child index below.
    for (const Strip& s : strips) {
        layers_->addLayer(BackGroundSprite::create(s.picture, s.rx, s.ry, false), s.tag,
                          s.position);
    }
    // A plain child, which a scene should not add, is passed over instead of
    // being treated as a strip.
    layers_->addChild(LayerSprite::create());
    // A null strip is logged and skipped, so it does not count as a child.
    layers_->addLayer(nullptr, 9, Vec2(1, 1));
    EXPECT_TRUE(h_.logged("LayerManager::addLayer: no strip for tag 9"));
    layers_->addLayer(engine::Sprite::create(), 4, Vec2(5, 5), Vec2(1, 1), true);
    // Four strips and the plain child make five; neither the null strip nor the sprite was added.
    ASSERT_EQ(layers_->getChildrenCount(), 5u) << "the legacy form adds nothing";

    scroll(-5, -10);
    // The loop stops before the fifth child, which is no BackGroundSprite and would fail the cast.
    for (std::size_t i = 0; i < 4; ++i) {
        const Strip& s = strips[i];
        auto* strip = dynamic_cast<BackGroundSprite*>(layers_->getChildren().at(i));
        ASSERT_NE(strip, nullptr) << "child " << i;
        EXPECT_EQ(strip->getTag(), s.tag) << s.picture;
        // Without self-move the strip node keeps the place it was given, and the scroll shows in
        // the pictures alone. For the second strip they move by (-5 * 0.2, -10 * 0.1) = (-1, -1).
        EXPECT_EQ(strip->getPosition(), s.position) << s.picture;
        EXPECT_EQ(strip->getSpeedRatio(), Vec2(s.rx, s.ry)) << s.picture;
        if (strip->getBg1()) {
            EXPECT_TRUE(strip->getBg1()->getPosition().equals(Vec2(-5 * s.rx, -10 * s.ry)))
                << s.picture;
        }
    }
    EXPECT_EQ(layers_->getChildByTag(7), layers_->getChildren().at(1));
}

}  // namespace
