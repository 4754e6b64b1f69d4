// The harness's helpers for tests: stepping until something holds, the running
// screen by type, and how often an effect was played.
#include <engine/core/Director.h>
#include <engine/platform/Audio.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

using engine::testing::Harness;

namespace {

// A Layer subclass of its own, so that a lookup by type has something to tell apart from a plain
// Node and from OtherLayer.
class TitleLayer : public engine::Layer {
public:
    static TitleLayer* create() {
        auto* layer = new TitleLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
};

// Never created: it is the type a lookup must fail to find even while another Layer is on screen.
class OtherLayer : public engine::Layer {};

}  // namespace

TEST(HarnessStepUntil, StepsUntilThePredicateHoldsOrTheTimeIsUp) {
    struct Case {
        const char* name;
        int trueFromFrame;  // the predicate holds once this many frames have run
        float maxSeconds;
        bool result;
        int framesStepped;
    };
    // One second allows 60 frames. A threshold of 60 still succeeds, so the predicate must be
    // tested again after the last step; 61 gives false with 60 frames stepped.
    for (const Case& c :
         {Case{"already true", 0, 1.0f, true, 0}, Case{"true on the way", 30, 1.0f, true, 30},
          Case{"true after the last frame allowed", 60, 1.0f, true, 60},
          Case{"one frame too late", 61, 1.0f, false, 60},
          Case{"no time at all", 1, 0.0f, false, 0}}) {
        SCOPED_TRACE(c.name);
        // The frame totals checked below are absolute, not differences, so each case relies on a
        // new Harness starting the Director's count at zero.
        Harness h;
        const auto frames = [] { return engine::Director::getInstance()->getTotalFrames(); };
        EXPECT_EQ(
            h.stepUntil([&] { return frames() >= std::uint64_t(c.trueFromFrame); }, c.maxSeconds),
            c.result);
        EXPECT_EQ(frames(), std::uint64_t(c.framesStepped));
    }
}

TEST(HarnessStepUntil, AnEmptyPredicateIsFalseWithoutAFrame) {
    Harness h;
    EXPECT_FALSE(h.stepUntil(nullptr, 1.0f));
    // Zero elapsed time tells an immediate return from a full second of stepping that also ends in
    // false.
    EXPECT_EQ(h.elapsed(), 0.0);
}

TEST(HarnessScreen, IsTheRunningScenesLayerOfTheTypeAsked) {
    Harness h;
    EXPECT_EQ(h.screen<TitleLayer>(), nullptr) << "no scene yet";
    engine::Scene* scene = engine::Scene::create();
    // Added ahead of the title, so the lookup has to pass over a child of another type.
    scene->addChild(engine::Node::create());
    TitleLayer* title = TitleLayer::create();
    scene->addChild(title);
    engine::Director::getInstance()->runWithScene(scene);
    EXPECT_EQ(h.screen<TitleLayer>(), title);
    // A base type matches too, so the lookup is not by exact type.
    EXPECT_EQ(h.screen<engine::Layer>(), title);
    EXPECT_EQ(h.screen<OtherLayer>(), nullptr);
}

TEST(HarnessEffectCount, CountsEachStartOfThatFileOnly) {
    Harness h;
    engine::Audio& audio = engine::Audio::getInstance();
    for (const char* file : {"se_a.mp3", "se_b.mp3", "se_a.mp3"}) audio.playEffect(file);
    EXPECT_EQ(h.effectCount("se_a.mp3"), 2);
    EXPECT_EQ(h.effectCount("se_b.mp3"), 1);
    EXPECT_EQ(h.effectCount("se_c.mp3"), 0);
    EXPECT_EQ(h.effectCount("se_a"), 0) << "names match whole";
}
