// Check boxes: a tap toggles and fires SELECTED / UNSELECTED, the cross shows
// while selected, and neither code nor a release elsewhere fires anything.
#include "test_ui_support.h"

#include <engine/scene/Sprite.h>
#include <engine/ui/CheckBox.h>

#include <gmock/gmock.h>

using namespace engine;
using namespace uitest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Puts one 40 x 40 check box at (320, 480) and compares its state, its cross and its events after
// taps and after calls from code. box() writes each event to the fixture's log as "selected" or
// "unselected", so the log shows both the order and any event too many.
class CheckBoxes : public UiTest {
protected:
    ui::CheckBox* box() {
        solidPicture("cb_bg.png", 40, 40);
        solidPicture("cb_cross.png", 30, 30, Color4B(0, 160, 0, 255));
        ui::CheckBox* b = ui::CheckBox::create("cb_bg.png", "cb_cross.png");
        b->setPosition(320, 480);
        scene->addChild(b);
        b->addEventListener([this](Ref*, ui::CheckBox::EventType t) {
            log.push_back(t == ui::CheckBox::EventType::SELECTED ? "selected" : "unselected");
        });
        return b;
    }
};

}  // namespace

TEST_F(CheckBoxes, TapsToggleAndFireSelectedThenUnselected) {
    ui::CheckBox* b = box();
    EXPECT_EQ(b->getContentSize(), Size(40, 40)) << "sized by the background";
    EXPECT_FALSE(b->getCrossPicture()->isVisible());

    tapAt({320, 480});
    EXPECT_TRUE(b->isSelected());
    EXPECT_TRUE(b->getCrossPicture()->isVisible());
    // Off the centre but still inside the box, which spans x 300..340 and y 460..500.
    tapAt({330, 470});
    EXPECT_FALSE(b->isSelected());
    EXPECT_FALSE(b->getCrossPicture()->isVisible());
    EXPECT_THAT(log, ElementsAre("selected", "unselected"));
}

TEST_F(CheckBoxes, SetSelectedFromCodeAndReleasesElsewhereFireNothing) {
    ui::CheckBox* b = box();
    b->setSelected(true);
    EXPECT_TRUE(b->getCrossPicture()->isVisible());
    b->setSelected(false);
    h.touchBegin({320, 480});
    // y 600 is above the box's top edge at 500, so this release must not toggle it.
    h.touchEnd({320, 600});
    EXPECT_FALSE(b->isSelected());
    b->setEnabled(false);
    tapAt({320, 480});
    EXPECT_FALSE(b->isSelected());
    EXPECT_THAT(log, IsEmpty());
}
