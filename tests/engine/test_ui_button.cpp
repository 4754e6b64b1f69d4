// Buttons: the ended event only for a release on the button, touches blocked
// by hidden ancestors and by disabling (passing through to what lies beneath),
// pressed feedback while held, and a button that removes its own dialog.
#include "test_ui_support.h"

#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>

#include <gmock/gmock.h>

using namespace engine;
using namespace uitest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Drives buttons with simulated touches and checks the event log, the picture shown and the scene
// tree. SetUp registers three 80 x 40 pictures by name once the base fixture has its empty scene
// running; button() then builds a button from them, adds it to the given parent and hooks it to
// the fixture's log. Log entries read "name:phase", so two logged buttons in one test need
// different names to be told apart. Tests that loop over cases clear the log in each round, and
// also the scene where a round builds new buttons.
class Buttons : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        solidPicture("btn_normal.png", 80, 40);
        solidPicture("btn_pressed.png", 80, 40, Color4B(200, 0, 0, 255));
        solidPicture("btn_disabled.png", 80, 40, Color4B(90, 90, 90, 255));
    }
    // An 80 x 40 button centred on `centre`, logging its touch events.
    ui::Button* button(Node* parent, const std::string& name, Vec2 centre = {320, 480},
                       const std::string& pressed = "btn_pressed.png") {
        // An empty `pressed` makes a button without a pressed picture, which shows its feedback by
        // growing instead.
        ui::Button* b = ui::Button::create("btn_normal.png", pressed, "btn_disabled.png");
        b->setName(name);
        b->setPosition(centre);
        parent->addChild(b);
        recordTouches(b, log);
        return b;
    }
};

}  // namespace

TEST_F(Buttons, EndedOnlyWhenReleasedOnTheButtonOtherwiseCanceled) {
    struct Case {
        const char* what;
        std::vector<Vec2> path;  // began, moves..., released at the last point
        Log expected;
    };
    // The button covers x 280..360 and y 460..500, so (330, 470) is on it while x 420, x 500 and y
    // 700 miss it. A touch that begins beside it logs nothing at all, even when it later moves
    // onto the button and is released there.
    const Case cases[] = {
        {"tap", {{320, 480}, {320, 480}}, {"ok:began", "ok:ended"}},
        {"released outside",
         {{320, 480}, {500, 480}, {500, 480}},
         {"ok:began", "ok:moved", "ok:canceled"}},
        {"wanders off and comes back",
         {{320, 480}, {320, 700}, {330, 470}, {330, 470}},
         {"ok:began", "ok:moved", "ok:moved", "ok:ended"}},
        {"began beside it", {{420, 480}, {320, 480}, {320, 480}}, {}},
    };
    button(scene, "ok");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        h.touchBegin(c.path.front());
        // Only the points between the first and the last become moves: a two-point path gives
        // none, a four-point path gives two. The last point is where the touch is released.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) h.touchMove(c.path[i]);
        h.touchEnd(c.path.back());
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(Buttons, AHiddenAncestorBlocksTheTouchWhichReachesWhatLiesBeneath) {
    button(scene, "beneath");
    Node* dialog = Node::create();
    // Order 10 puts the dialog in front of "beneath". Dialog and panel stay at the origin, so both
    // buttons cover the same spot on the screen.
    scene->addChild(dialog, 10);
    Node* panel = Node::create();
    dialog->addChild(panel);
    button(panel, "top");

    // Hides the grandparent only. The button's own visible flag stays set, so the hit test has to
    // look up through the ancestors to skip it.
    dialog->setVisible(false);
    tapAt({320, 480});
    EXPECT_THAT(log, ElementsAre("beneath:began", "beneath:ended"));

    log.clear();
    dialog->setVisible(true);
    tapAt({320, 480});
    EXPECT_THAT(log, ElementsAre("top:began", "top:ended")) << "the top button swallows";
}

TEST_F(Buttons, DisabledHiddenOrNotTouchEnabledButtonTakesNoTouch) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*block)(ui::Button*);
    };
    const Case cases[] = {
        {"disabled", [](ui::Button* b) { b->setEnabled(false); }},
        {"not touch-enabled", [](ui::Button* b) { b->setTouchEnabled(false); }},
        {"hidden itself", [](ui::Button* b) { b->setVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the buttons of the round before, which would otherwise lie under the tap as well
        // and add their own log entries.
        scene->removeAllChildren();
        log.clear();
        button(scene, "beneath");
        // Added last at the same place and order, so it lies over "beneath" and would take the tap
        // if it were not blocked.
        ui::Button* top = button(scene, "top");
        c.block(top);
        tapAt({320, 480});
        EXPECT_THAT(log, ElementsAre("beneath:began", "beneath:ended"));
    }
}

// A zero scale has no inverse; mapping the touch through none would put a
// hidden button's hit area at the screen's corner (0..80, 0..40 here).
TEST_F(Buttons, ButtonScaledToNothingTakesNoTouch) {
    const struct {
        const char* what;
        bool onAncestor;
    } cases[] = {{"scale 0 itself", false}, {"scale 0 ancestor", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        log.clear();
        // Centred on (40, 20), an 80 x 40 button covers exactly that corner, so both taps land on
        // "beneath" and a wrong hit on "top" would show in the log.
        button(scene, "beneath", {40, 20});
        Node* holder = Node::create();
        scene->addChild(holder, 10);
        ui::Button* top = button(holder, "top", {40, 20});
        (c.onAncestor ? static_cast<Node*>(holder) : top)->setScale(0.0f);
        tapAt({40, 20});
        tapAt({10, 10});
        EXPECT_THAT(
            log, ElementsAre("beneath:began", "beneath:ended", "beneath:began", "beneath:ended"));
    }
}

TEST_F(Buttons, DisabledButtonShowsItsDisabledPicture) {
    ui::Button* b = button(scene, "b");
    EXPECT_EQ(b->getShownPicture(), b->getNormalPicture());
    b->setEnabled(false);
    EXPECT_EQ(b->getShownPicture(), b->getDisabledPicture());
    EXPECT_TRUE(b->getDisabledPicture()->isVisible());
    EXPECT_FALSE(b->getNormalPicture()->isVisible());
}

TEST_F(Buttons, PressedPictureShowsWhileHeldOnTheButton) {
    ui::Button* b = button(scene, "b");
    h.touchBegin({320, 480});
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(b->getShownPicture(), b->getPressedPicture());
    EXPECT_FALSE(b->getNormalPicture()->isVisible());

    h.touchMove({320, 700});  // off the button: the feedback goes
    EXPECT_EQ(b->getShownPicture(), b->getNormalPicture());
    // The touch is still held, so coming back onto the button brings the pressed picture back
    // without a new touch.
    h.touchMove({320, 480});
    EXPECT_EQ(b->getShownPicture(), b->getPressedPicture());

    h.touchEnd({320, 480});
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_EQ(b->getShownPicture(), b->getNormalPicture());
    EXPECT_TRUE(b->getNormalPicture()->isVisible());
}

TEST_F(Buttons, WithoutAPressedPictureTheButtonGrowsWhileHeld) {
    ui::Button* b = button(scene, "b", {320, 480}, "");
    b->setTitleText("OK");
    h.touchBegin({320, 480});
    EXPECT_FLOAT_EQ(b->getNormalPicture()->getScaleX(), ui::Button::kPressedZoom);
    // The title grows together with the picture, though it is a separate node.
    EXPECT_FLOAT_EQ(b->getTitleRenderer()->getScale(), ui::Button::kPressedZoom);
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f) << "the button itself (and its hit area) keeps its size";
    h.touchEnd({320, 480});
    EXPECT_FLOAT_EQ(b->getNormalPicture()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(b->getTitleRenderer()->getScale(), 1.0f);
}

TEST_F(Buttons, SizeFollowsTheNormalPictureUntilSetThenPicturesStretch) {
    ui::Button* b = button(scene, "b");
    EXPECT_EQ(b->getContentSize(), Size(80, 40));
    b->setContentSize({160, 60});
    // The pictures are scaled to the new size: 160 / 80 = 2 across and 60 / 40 = 1.5 up.
    EXPECT_FLOAT_EQ(b->getNormalPicture()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(b->getNormalPicture()->getScaleY(), 1.5f);
    // x 390 is outside the original 280..360 but inside the stretched 240..400, which shows that
    // the hit area grew too.
    tapAt({320 + 70, 480});  // inside the stretched area only
    EXPECT_THAT(log, ElementsAre("b:began", "b:ended"));
}

TEST_F(Buttons, TitleIsCentredWithItsTextColourAndSize) {
    ui::Button* b = button(scene, "b");
    b->setTitleText("Start");
    b->setTitleColor(Color3B::RED);
    b->setTitleFontSize(24);
    Label* title = b->getTitleRenderer();
    // The checks below read through this pointer, so a missing title must end the test here.
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Start");
    EXPECT_EQ(title->getColor(), Color3B::RED);
    EXPECT_FLOAT_EQ(title->getFontSize(), 24);
    // The middle of the 80 x 40 button, in the button's own coordinates.
    EXPECT_EQ(title->getPosition(), Vec2(40, 20));
    EXPECT_EQ(title->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
}

TEST_F(Buttons, ButtonThatRemovesItsOwnDialogOnEndedIsSafe) {
    Node* dialog = Node::create();
    scene->addChild(dialog, 6000000);
    ui::Button* close = ui::Button::create("btn_normal.png");
    dialog->addChild(close);
    close->setPosition(320, 480);
    int closed = 0;
    close->addTouchEventListener([&](Ref*, ui::Widget::TouchEventType t) {
        // The listener also runs for the began phase; without this check the dialog would go at
        // the press, before any release.
        if (t != ui::Widget::TouchEventType::ENDED) return;
        ++closed;
        // Runs while the button is still delivering its own event, so the button must stay alive
        // until this call has returned.
        dialog->removeFromParent();
    });
    tapAt({320, 480});
    h.step();  // drains the pool: the dialog and its button are gone
    // The same spot must now be empty: `closed` stays 1 because no listener is left to run.
    tapAt({320, 480});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(Buttons, ButtonAddedAgainAfterCleanupStillTakesTouches) {
    ui::Button* b = button(scene, "b");
    // The parent's reference goes with the removal; this one keeps the button alive until the
    // scene holds it again.
    b->retain();
    b->removeFromParent();  // with clean-up: the dispatcher drops its listener
    scene->addChild(b);
    // Balances the retain. It must come after addChild, when the scene owns the button.
    b->release();
    tapAt({320, 480});
    EXPECT_THAT(log, ElementsAre("b:began", "b:ended"));
}

TEST_F(Buttons, ClickListenerRunsOnlyAfterEnded) {
    ui::Button* b = button(scene, "b");
    int clicks = 0;
    b->addClickEventListener([&](Ref*) { ++clicks; });
    h.touchBegin({320, 480});
    // Released at x 500, off the button, so the touch ends as canceled and does not count as a
    // click.
    h.touchEnd({500, 480});
    EXPECT_EQ(clicks, 0);
    tapAt({320, 480});
    EXPECT_EQ(clicks, 1);
}
