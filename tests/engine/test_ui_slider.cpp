// Sliders: the percent follows the touch's x across the bar (clamped beyond
// its ends), every touch phase that sets it fires an event, and code does not.
#include "test_ui_support.h"

#include <engine/scene/Sprite.h>
#include <engine/ui/Slider.h>

#include <gmock/gmock.h>

using namespace engine;
using namespace uitest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A 200-unit bar centred at (320, 480): its left end is x 220, its right end x 420.
class Sliders : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        solidPicture("bar.png", 200, 20);
        solidPicture("progress.png", 200, 20, Color4B(0, 0, 255, 255));
        solidPicture("ball.png", 30, 40, Color4B(255, 255, 0, 255));
        slider = ui::Slider::create("bar.png", "ball.png");
        slider->loadProgressBarTexture("progress.png");
        slider->setPosition(320, 480);
        scene->addChild(slider);
        slider->addEventListener([this](Ref* sender, ui::Slider::EventType) {
            percents.push_back(static_cast<ui::Slider*>(sender)->getPercent());
        });
    }
    ui::Slider* slider = nullptr;
    std::vector<int> percents;
};

}  // namespace

TEST_F(Sliders, PercentFollowsTheTouchAcrossTheBarClampedAtTheEnds) {
    struct Case {
        float x;
        int percent;
    };
    const Case cases[] = {{220, 0}, {420, 100}, {320, 50}, {270, 25}, {222, 1}, {418, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << c.x);
        tapAt({c.x, 480});
        EXPECT_EQ(slider->getPercent(), c.percent);
    }
    // Beyond the bar only while dragging (a touch must begin on the slider).
    h.touchBegin({320, 480});
    h.touchMove({100, 300});
    EXPECT_EQ(slider->getPercent(), 0);
    h.touchMove({600, 480});
    EXPECT_EQ(slider->getPercent(), 100);
    h.touchEnd({600, 480});
    EXPECT_EQ(slider->getPercent(), 100);
}

TEST_F(Sliders, EveryTouchChangeFiresAnEvent) {
    h.touchBegin({320, 480});
    h.touchMove({340, 480});
    h.touchMove({360, 485});
    h.touchMove({700, 485});
    h.touchEnd({700, 485});
    EXPECT_THAT(percents, ElementsAre(50, 60, 70, 100));
}

TEST_F(Sliders, TouchBeginningOffTheSliderOrCodeFireNothing) {
    tapAt({320, 560});
    h.touchBegin({100, 480});
    h.touchMove({320, 480});
    h.touchEnd({320, 480});
    slider->setPercent(150);
    EXPECT_EQ(slider->getPercent(), 100);
    slider->setPercent(-3);
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_THAT(percents, IsEmpty());
}

TEST_F(Sliders, BallTakesTheTouchWhereItSticksOutOfTheBar) {
    slider->setPercent(50);
    tapAt({320, 480 + 18});  // above the 20-unit bar, on the 40-unit ball
    EXPECT_THAT(percents, ElementsAre(50));
}

TEST_F(Sliders, BallAndProgressBarFollowThePercent) {
    slider->setPercent(25);
    EXPECT_EQ(slider->getBallPicture()->getPosition(), Vec2(50, 10));
    Sprite* progress = slider->getProgressBarPicture();
    EXPECT_FLOAT_EQ(progress->getTextureRect().size.width, 50);
    EXPECT_TRUE(progress->isVisible());
    slider->setPercent(0);
    EXPECT_FALSE(progress->isVisible());
    slider->setScale9Enabled(true);
    slider->setContentSize({400, 20});
    slider->setPercent(50);
    EXPECT_TRUE(slider->isScale9Enabled());
    EXPECT_EQ(slider->getBallPicture()->getPosition(), Vec2(200, 10));
    EXPECT_FLOAT_EQ(progress->getBoundingBox().size.width, 200);
}
