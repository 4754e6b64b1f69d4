// Animate: frames change at the right steps (1/60 s each, the first step
// counting no time), loops repeat, and the original frame comes back when the
// animation asks for it, whether it finishes or is stopped.
#include "EngineSpies.h"
#include "test_render_support.h"

#include <engine/action/Animate.h>
#include <engine/core/Director.h>
#include <engine/scene/AnimationCache.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine;
using namespace render_test;

class SpriteAnimate : public ::testing::Test {
protected:
    void SetUp() override {
        Texture2D* texture = solidTexture(40, 10, kWhite);
        original_ = SpriteFrame::createWithTexture(texture, Rect(30, 0, 10, 10));
        original_->retain();
        Vector<SpriteFrame*> frames;
        for (int i = 0; i < 3; ++i)
            frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(10.0f * i, 0, 10, 10)));
        frames_ = frames;
        Scene* scene = Scene::create();
        sprite_ = Sprite::createWithSpriteFrame(original_);
        scene->addChild(sprite_);
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        frames_.clear();
        original_->release();
        AnimationCache::destroyInstance();
        Director::destroyInstance();
    }
    // "0", "1", "2" for the animation's frames, "original", or "?".
    std::string shown() const {
        if (sprite_->isFrameDisplayed(original_)) return "original";
        for (std::size_t i = 0; i < frames_.size(); ++i)
            if (sprite_->isFrameDisplayed(frames_[i])) return std::to_string(i);
        return "?";
    }
    Animation* animation(float delay, int loops, bool restore) {
        Animation* a = Animation::createWithSpriteFrames(frames_, delay);
        a->setLoops(loops);
        a->setRestoreOriginalFrame(restore);
        return a;
    }

    SpriteFrame* original_ = nullptr;
    Vector<SpriteFrame*> frames_;
    Sprite* sprite_ = nullptr;
};

TEST_F(SpriteAnimate, FramesChangeEveryDelayAndTheOriginalReturnsWhenAsked) {
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore on" : "restore off");
        sprite_->setSpriteFrame(original_);
        Animate* animate = Animate::create(animation(0.1f, 1, restore));
        EXPECT_FLOAT_EQ(animate->getDuration(), 0.3f);
        sprite_->runAction(animate);
        EXPECT_EQ(shown(), "original") << "nothing changes before the first step";
        std::string got, want;
        for (int step = 1; step <= 20; ++step) {
            enginetest::frame();
            got += shown() + " ";
            // Step k runs at (k - 1) / 60 s: frame 1 from 0.1 s (step 7), frame 2 from
            // 0.2 s (step 13); the action ends at 0.3 s (step 19).
            want += (step < 7    ? "0"
                     : step < 13 ? "1"
                     : step < 19 ? "2"
                     : restore   ? "original"
                                 : "2");
            want += " ";
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(sprite_->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(SpriteAnimate, StoppingEarlyRestoresTheOriginalFrame) {
    sprite_->runAction(Animate::create(animation(0.1f, 1, true)));
    enginetest::frame(8);
    EXPECT_EQ(shown(), "1");
    sprite_->stopAllActions();
    EXPECT_EQ(shown(), "original");
}

TEST_F(SpriteAnimate, LoopsRepeatAndLoopingForeverNeverEnds) {
    Animate* twice = Animate::create(animation(0.1f, 2, false));
    EXPECT_FLOAT_EQ(twice->getDuration(), 0.6f);
    sprite_->runAction(twice);
    enginetest::frame(19);  // 0.3 s: the second round begins
    EXPECT_EQ(shown(), "0");
    enginetest::frame(12);  // 0.5 s
    EXPECT_EQ(shown(), "2");
    enginetest::frame(6);  // 0.6 s: done on the last frame
    EXPECT_EQ(shown(), "2");
    EXPECT_EQ(sprite_->getNumberOfRunningActions(), 0u);

    // For ever, as the game caches its body animations.
    sprite_->runAction(Animate::create(animation(0.1f, -1, true)));
    std::string got, want;
    for (int step = 1; step <= 600; ++step) {
        enginetest::frame();
        if (step % 50 == 1) {
            got += shown() + " ";
            want += std::to_string(((step - 1) / 6) % 3) + " ";
        }
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(sprite_->getNumberOfRunningActions(), 1u);
}

TEST_F(SpriteAnimate, CachedAnimationIsFoundByNameAndSharedByEveryAnimate) {
    AnimationCache& cache = AnimationCache::getInstance();
    EXPECT_EQ(cache.getAnimation("wuzo_fly"), nullptr);
    Animation* a = animation(0.2f, -1, true);
    cache.addAnimation(a, "wuzo_fly");
    enginetest::frame();  // the pool drains: the cache keeps it alive
    Animation* cached = cache.getAnimation("wuzo_fly");
    ASSERT_EQ(cached, a);
    EXPECT_EQ(cached->getLoops(), Animation::LOOP_FOREVER);
    EXPECT_EQ(cached->getFrames().size(), 3u);
    EXPECT_EQ(Animate::create(cached)->getAnimation(), cached);
}

}  // namespace
