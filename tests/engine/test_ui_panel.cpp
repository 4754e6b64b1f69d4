// Panels: the colour fill with its opacity, the stretched background picture,
// and clipping that cuts both drawing and the hit tests of what is inside.
#include "test_ui_support.h"

#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>
#include <engine/ui/Panel.h>

#include <gmock/gmock.h>

using namespace engine;
using namespace uitest;
using ::testing::ElementsAre;

namespace {

// Draws a panel in software and reads single pixels back, some just inside and just outside its
// edges, to see what it fills and what it cuts off. panel() gives each test the same rectangle. An
// image is a snapshot, so a test calls render() again after it changes the panel. The clipping
// test taps as well, since what is drawn and what takes touches must agree.
class Panels : public UiTest {
protected:
    // 200 x 100 at (100, 100): it covers x 100..300, y 100..200.
    ui::Panel* panel() {
        ui::Panel* p = ui::Panel::create();
        p->setContentSize({200, 100});
        p->setPosition(100, 100);
        scene->addChild(p);
        return p;
    }
};

}  // namespace

TEST_F(Panels, ColourFillCoversTheRectangleWithItsOpacityTimesTheShownOne) {
    ui::Panel* p = panel();
    p->setBackGroundColor({200, 100, 0});
    Image image = render();
    EXPECT_EQ(at(image, 101, 101), Color4B(200, 100, 0, 255));
    EXPECT_EQ(at(image, 298, 198), Color4B(200, 100, 0, 255));
    EXPECT_EQ(at(image, 302, 150), Color4B::BLACK);
    EXPECT_EQ(at(image, 150, 202), Color4B::BLACK);

    p->setBackGroundColorOpacity(128);
    // The two opacities multiply: 128 / 255 twice is about 0.25, so 200 comes out near 50 and 100
    // near 25. The tolerance of 3 leaves room for rounding.
    p->setOpacity(128);  // about a quarter over black
    image = render();
    const Color4B c = at(image, 150, 150);
    EXPECT_NEAR(c.r, 200 / 4, 3);
    EXPECT_NEAR(c.g, 100 / 4, 3);
}

TEST_F(Panels, BackgroundPictureIsStretchedOverThePanel) {
    solidPicture("pale.png", 10, 10, Color4B(0, 200, 0, 255));
    ui::Panel* p = panel();
    p->setBackGroundImage("pale.png");
    const Image image = render();
    EXPECT_EQ(at(image, 102, 102), Color4B(0, 200, 0, 255));
    EXPECT_EQ(at(image, 297, 197), Color4B(0, 200, 0, 255));
    EXPECT_EQ(at(image, 303, 150), Color4B::BLACK);
    // The panel now ends at x 200, so x 250, which the picture covered before, must be black.
    p->setContentSize({100, 100});
    EXPECT_EQ(at(render(), 250, 150), Color4B::BLACK) << "follows a new size";
}

TEST_F(Panels, ClippingCutsDrawingAndTouchesOfWhatIsInside) {
    solidPicture("wide.png", 300, 40, Color4B(255, 0, 0, 255));
    ui::Panel* p = panel();
    ui::Button* b = ui::Button::create("wide.png");
    b->setName("b");
    b->setPosition(250, 50);  // spans x 100..400 in the panel, 200..500 in the world
    p->addChild(b);
    recordTouches(b, log);

    Image image = render();
    EXPECT_EQ(at(image, 350, 150), Color4B(255, 0, 0, 255)) << "no clipping yet";
    // x 350 is on the button but beyond the panel's right edge at 300: without clipping a child
    // takes touches outside its parent.
    tapAt({350, 150});
    EXPECT_THAT(log, ElementsAre("b:began", "b:ended"));

    log.clear();
    p->setClippingEnabled(true);
    image = render();
    EXPECT_EQ(at(image, 250, 150), Color4B(255, 0, 0, 255));
    EXPECT_EQ(at(image, 350, 150), Color4B::BLACK);
    tapAt({350, 150});
    EXPECT_TRUE(log.empty()) << "the part outside the panel takes no touch";
    tapAt({250, 150});
    EXPECT_THAT(log, ElementsAre("b:began", "b:ended"));
}
