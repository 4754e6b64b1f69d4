// Manta selection: the list items and their saved state, the purse, the
// side-game buttons by play count, the slide-in, unlocking by krill and by
// present code, the control dialog leading to the take-off, the other buttons,
// the scrolling background and the back key.
#include "GameSettings.h"
#include "NendModule.h"
#include "StoreWatch.h"
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "platform/NendUtil.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"
#include "stage/BackGroundSprite.h"
#include "stage/LayerManager.h"
#include "stage/SC_Dash.h"

#include <engine/core/Director.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/platform/JavaBridge.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Button.h>
#include <engine/ui/ListView.h>
#include <engine/ui/Text.h>
#include <engine/ui/TextField.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using engine::testing::Harness;
using engine::ui::Text;

// Shared fixture. Each test gets a launched app, open() brings up the selection screen and renews
// layer_ and list_, and the other helpers read the screen through those two pointers. Helpers that
// touch the list or dialogs therefore need open() first, while manta() and indexOf() work from
// GameManager alone.
class SelectManta : public ::testing::Test {
protected:
    void SetUp() override {
        // The ranking test later reads this call back from the harness's record. Its signature
        // takes one string and two ints, which the record holds as strings.
        engine::JavaBridge::getInstance().registerStaticMethod(
            BELLORY_HOST_ACTIVITY_CLASS, "signupAndSendRanking", "(Ljava/lang/String;II)V");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an app
        // that did not launch.
        ASSERT_TRUE(h_.launch(app_));
    }

    // Replaces the running scene with the selection; the items have slid in on return.
    void open() {
        // The new scene is looked up after one step, once the replacement has taken place. The
        // fatal checks below leave open() but not the calling test, which goes on with whatever
        // the pointers hold.
        engine::Director::getInstance()->replaceScene(SC_SelectManta::createScene());
        h_.step(1);
        layer_ = dynamic_cast<SC_SelectManta*>(h_.runningScene()->getChildren().at(0));
        ASSERT_NE(layer_, nullptr);
        list_ = dynamic_cast<engine::ui::ListView*>(h_.find("listView"));
        ASSERT_NE(list_, nullptr);
        // In the slide-in test the tenth item is at rest about 1.15 s after the build, so 1.5 s
        // leaves some margin for a list of that size. Taps sent earlier could meet items still on
        // their way.
        h_.advance(1.5f);
    }

    // Looks a manta up by its id. A function with a return value cannot use gtest's fatal ASSERT
    // macros, hence ADD_FAILURE and a null return. Many callers dereference the result at once, so
    // a mistyped id fails here and then most likely crashes.
    RefManta* manta(const std::string& id) {
        for (RefManta* m : gm_.getMantaList())
            if (m->getMantaId() == id) return m;
        ADD_FAILURE() << "no manta " << id;
        return nullptr;
    }
    // The position in GameManager's list also serves as the index into the list view, so both must
    // keep the same order.
    long indexOf(const std::string& id) { return gm_.getMantaList().getIndex(manta(id)); }
    // The LI_Manta node of a list item.
    engine::Node* item(long index) {
        // The cell is the list view's own wrapper, and the item's node hangs below it under
        // kItemTag. A missing cell is passed on as null.
        engine::ui::Widget* cell = list_->getItem(static_cast<std::size_t>(index));
        return cell ? cell->getChildByTag(SC_SelectManta::kItemTag) : nullptr;
    }
    // The default type is enough for visibility, scale and position. Ask for Text or Sprite to
    // read a string or a texture.
    template <typename T = engine::Node>
    T* itemChild(long index, const std::string& name) {
        return engine::layout::findChild<T>(item(index), name);
    }
    // Scrolls the item into view and taps it.
    void tapItem(const std::string& id) {
        const long index = indexOf(id);
        engine::ui::Widget* cell = list_->getItem(static_cast<std::size_t>(index));
        ASSERT_NE(cell, nullptr);
        // One item takes its height plus the margin. With a height of 200 and a margin of 10, for
        // example, item 3 starts at 630. Items near the end lie beyond the furthest scroll
        // position, so the offset is capped there.
        const float pitch = cell->getContentSize().height + list_->getItemsMargin();
        list_->setScrollOffset(std::min(list_->getMaxScrollOffset(), pitch * index));
        // A true result does not mean that the cell took the touch: the locked-manta test gets
        // past this line with a modal dialog covering the list. Tests must check the effect of the
        // tap instead.
        ASSERT_TRUE(h_.tap(cell));
        h_.step(1);
    }
    // A dialog of the layer by layout name (the last one opened), or null.
    engine::Node* dialog(const std::string& layout) const {
        engine::Node* found = nullptr;
        for (engine::Node* child : layer_->getChildren())
            if (child->getName() == layout) found = child;
        return found;
    }
    // The texts of the open message dialogs, oldest first.
    std::vector<std::string> messages() const {
        // Closed dialogs are no longer children of the layer, so comparing the whole vector also
        // proves that no second message was opened.
        std::vector<std::string> out;
        for (engine::Node* child : layer_->getChildren())
            if (child->getName() == "LA_InfoDialog")
                out.push_back(engine::layout::findChild<Text>(child, "lbMsg")->getString());
        return out;
    }
    // Searches for the button inside the named dialog, because several layouts have buttons of the
    // same name, such as btnOk.
    void tapIn(const std::string& layout, const std::string& button) {
        engine::Node* d = dialog(layout);
        ASSERT_NE(d, nullptr) << layout << " is not open";
        ASSERT_TRUE(h_.tap(engine::layout::findChild(d, button)));
        h_.step(1);
    }
    // Reads what the screen shows, as opposed to gm_.getAllOkiami(), so that a test can catch a
    // label that was not refreshed.
    std::string purseLabel() const { return layer_->getLbOkiamiNum()->getString(); }

    // Members are built in this order and destroyed in reverse, so the harness is there before the
    // app and outlives it.
    Harness h_;
    AppDelegate app_;
    GameManager& gm_ = GameManager::getInstance();
    // Neither pointer owns its object. Both belong to the scene that open() created and must not
    // be used once another scene has replaced it.
    SC_SelectManta* layer_ = nullptr;
    engine::ui::ListView* list_ = nullptr;
};

// A null sprite or a missing texture gives an empty path, so the ends_with checks fail with a
// message instead of crashing.
std::string texturePath(engine::Sprite* sprite) {
    return sprite && sprite->getTexture() ? sprite->getTexture()->getPath() : "";
}

// ---- list items ----------------------------------------------------------------------------

TEST_F(SelectManta, ListsEveryMantaWithItsStateInTheGameFont) {
    // The label is expected to show exactly this amount, so the test relies on a purse of 0 at the
    // start.
    gm_.addAllOkiami(1234);
    open();

    ASSERT_EQ(list_->getItems().size(), gm_.getMantaList().size());
    EXPECT_EQ(purseLabel(), "x1234");
    EXPECT_EQ(layer_->getLbOkiamiNum()->getFontName(), GameManager::kFontFile);
    EXPECT_EQ(dynamic_cast<Text*>(h_.find("lbTitle"))->getFontName(), GameManager::kFontFile);

    // The basic manta is unlocked from the start, so its item shows the description, the real
    // picture and the hi-score, but no price.
    const long basic = indexOf("manta");
    EXPECT_EQ(itemChild<Text>(basic, "lbName")->getString(), "Manta");
    EXPECT_TRUE(itemChild(basic, "lbDetail")->isVisible());
    EXPECT_EQ(itemChild<Text>(basic, "lbDetail")->getString(), manta("manta")->getDetail());
    EXPECT_TRUE(texturePath(itemChild<engine::Sprite>(basic, "spImg")).ends_with("/manta.png"));
    EXPECT_TRUE(itemChild(basic, "lbHiscore")->isVisible());
    EXPECT_FALSE(itemChild(basic, "spOkiami")->isVisible());
    EXPECT_FALSE(itemChild(basic, "lbOkiami")->isVisible());

    // A locked manta is the mirror image: a shadow picture and a price, with the description and
    // hi-score hidden.
    const long red = indexOf("mantared");
    EXPECT_EQ(itemChild<Text>(red, "lbName")->getString(), "Red Manta");
    EXPECT_FALSE(itemChild(red, "lbDetail")->isVisible());
    EXPECT_TRUE(
        texturePath(itemChild<engine::Sprite>(red, "spImg")).ends_with("/mantared_shadow.png"));
    EXPECT_TRUE(itemChild(red, "spOkiami")->isVisible());
    EXPECT_TRUE(itemChild(red, "lbOkiami")->isVisible());
    EXPECT_EQ(itemChild<Text>(red, "lbOkiami")->getString(), "x300");
    EXPECT_FALSE(itemChild(red, "lbHiscore")->isVisible());

    // Covers the hidden texts too, since an unlock makes them visible later without building the
    // item again.
    for (long i = 0; i < static_cast<long>(list_->getItems().size()); ++i) {
        EXPECT_FLOAT_EQ(itemChild(i, "spImg")->getScale(), 0.4f) << "item " << i;
        for (const char* name : {"lbName", "lbDetail", "lbOkiami", "lbHiscore"})
            EXPECT_EQ(itemChild<Text>(i, name)->getFontName(), GameManager::kFontFile)
                << "item " << i << " " << name;
    }
}

TEST_F(SelectManta, HiscoreIsZeroPaddedToFourDigitsAndNeverCut) {
    // Four is the least number of digits, not a limit: 42 becomes 0042, while 123456 keeps all
    // six. The scores rise from case to case, so the test does not depend on what saving a lower
    // score would do.
    const struct {
        int score;
        const char* shown;
    } cases[] = {{0, "Hiscore 0000"},
                 {42, "Hiscore 0042"},
                 {9999, "Hiscore 9999"},
                 {123456, "Hiscore 123456"}};
    // The hi-score is hidden on a locked manta, so this one is released before its item is built.
    gm_.releaseManta(manta("mantared"));
    open();
    for (const auto& c : cases) {
        gm_.saveHiscore(manta("mantared"), c.score);
        // Refreshes the existing item in place, the way it must work after an unlock, instead of
        // opening the screen again for each score.
        layer_->updateItem(manta("mantared"), item(indexOf("mantared")));
        EXPECT_EQ(itemChild<Text>(indexOf("mantared"), "lbHiscore")->getString(), c.shown);
    }
}

TEST_F(SelectManta, TenthItemStartsSlidingInNineTenthsOfASecondAfterTheBuild) {
    engine::Vector<RefManta*> ten;
    // Ten hand-made mantas fix the length of the list, whatever the game data holds. They share
    // one picture id, as the test looks at movement only.
    for (int i = 0; i < 10; ++i) {
        RefManta* m = RefManta::create();
        m->setMantaId("m" + std::to_string(i));
        m->setImgId("manta");
        m->setName("M" + std::to_string(i));
        ten.pushBack(m);
    }
    gm_.setMantaList(ten);

    // open() is of no use here: it advances 1.5 s, by which time the whole slide-in is over.
    engine::Director::getInstance()->replaceScene(SC_SelectManta::createScene());
    h_.step(1);  // the scene enters; the items' programs start in the next action step
    list_ = dynamic_cast<engine::ui::ListView*>(h_.find("listView"));
    ASSERT_NE(list_, nullptr);
    ASSERT_EQ(list_->getItems().size(), 10u);

    // The clock starts after the step in which the scene enters, because the items begin to move
    // in the step that follows.
    const double start = h_.elapsed();
    auto x = [this](long i) { return item(i)->getPosition().x; };
    h_.step(1);  // the jump to the right
    EXPECT_FLOAT_EQ(x(0), 640.0f);
    EXPECT_FLOAT_EQ(x(9), 640.0f);

    while (h_.elapsed() - start < 0.88) h_.step(1);
    // Just before 0.9 s the first item has arrived and the ninth is moving, while the tenth still
    // waits at the right. By 0.95 s it must be under way, so its start is pinned between 0.88 s
    // and 0.95 s.
    EXPECT_FLOAT_EQ(x(9), 640.0f) << "moved early, at " << h_.elapsed() - start << " s";
    EXPECT_FLOAT_EQ(x(0), 0.0f);
    EXPECT_LT(x(8), 640.0f);

    while (h_.elapsed() - start < 0.95) h_.step(1);
    EXPECT_LT(x(9), 640.0f);
    EXPECT_GT(x(9), 0.0f);

    // At about 1.15 s the tenth item must be in place and fully opaque.
    h_.advance(0.2f);
    EXPECT_FLOAT_EQ(x(9), 0.0f);
    EXPECT_EQ(item(9)->getOpacity(), 255);
}

TEST_F(SelectManta, EmptyMantaListGivesAnEmptyListAndTapsDoNothing) {
    gm_.setMantaList({});
    open();
    EXPECT_TRUE(list_->getItems().empty());
    // There is no cell to hand to tapItem, so the touch goes to a fixed point of the screen.
    h_.touchBegin({320, 600});
    h_.touchEnd({320, 600});
    h_.step(1);
    EXPECT_EQ(layer_->getChildrenCount(), 1u) << "only the layout: no dialog opened";
}

// ---- side-game buttons ---------------------------------------------------------------------

TEST_F(SelectManta, SideGameButtonsShowByPlayCount) {
    // The cases sit on both sides of each limit: 2 and 3 plays for the Max button, 4 and 5 for the
    // Alice button.
    const struct {
        int plays;
        bool max, alice;
    } cases[] = {
        {0, false, false}, {2, false, false}, {3, true, false}, {4, true, false}, {5, true, true}};
    // The count carries over from one case to the next and is topped up by the loop below, so the
    // cases must be listed in rising order.
    int plays = 0;
    for (const auto& c : cases) {
        while (plays < c.plays) gm_.savePlayCnt(), ++plays;
        open();
        EXPECT_EQ(h_.find("btnMax")->isVisible(), c.max) << "plays " << c.plays;
        EXPECT_EQ(h_.find("btnAlice")->isVisible(), c.alice) << "plays " << c.plays;
    }
}

TEST_F(SelectManta, HiddenSideGameButtonTakesNoTap) {
    // Three plays give one button of each kind on the same screen: Max visible, Alice hidden.
    for (int i = 0; i < 3; ++i) gm_.savePlayCnt();
    open();
    // The result of the tap is ignored on purpose. What counts is that the same layer is still
    // running afterwards.
    h_.tap("btnAlice");
    h_.step(1);
    EXPECT_EQ(h_.screen<SC_SelectManta>(), layer_) << "the hidden Alice button led away";
    // The visible Max button does take the tap.
    h_.tap("btnMax");
    h_.step(1);
    EXPECT_EQ(h_.screen<SC_SelectManta>(), nullptr);
}

// ---- unlocking with krill ------------------------------------------------------------------

TEST_F(SelectManta, PriceEqualToThePurseUnlocksAndEmptiesIt) {
    // 300 is the price shown on the Red Manta's item, so this is the smallest purse that can pay
    // for it. The test with 299 covers the other side of the limit.
    gm_.addAllOkiami(300);
    open();
    tapItem("mantared");
    ASSERT_NE(dialog("LA_ConfirmDialog"), nullptr);
    EXPECT_EQ(engine::layout::findChild<Text>(dialog("LA_ConfirmDialog"), "lbMsg")->getString(),
              "This Manta Release ?");

    tapIn("LA_ConfirmDialog", "btnOk");
    EXPECT_EQ(dialog("LA_ConfirmDialog"), nullptr);
    EXPECT_TRUE(gm_.isReleasedManta(manta("mantared")));
    EXPECT_EQ(gm_.getAllOkiami(), 0);
    EXPECT_EQ(purseLabel(), "x0");
    EXPECT_EQ(messages(), std::vector<std::string>{"Red Manta released!"});

    // The screen was not reopened, so these checks prove that the unlock refreshed the item
    // already in the list.
    const long red = indexOf("mantared");
    EXPECT_TRUE(texturePath(itemChild<engine::Sprite>(red, "spImg")).ends_with("/mantared.png"));
    EXPECT_TRUE(itemChild(red, "lbHiscore")->isVisible());
    EXPECT_FALSE(itemChild(red, "lbOkiami")->isVisible());
}

TEST_F(SelectManta, TheKrillPaidAndTheUnlockReachTheFileTogether) {
    gm_.addAllOkiami(450);
    open();
    tapItem("mantared");
    // The watch begins with the dialog already open, so what it sees between the two readings
    // comes from the OK button alone.
    game_test::StoreWatch watch({"all_okiami", "mantared_released"});
    const std::string before = watch.now();
    tapIn("LA_ConfirmDialog", "btnOk");
    const std::string after = watch.now();

    // 450 krill less the price of 300 leaves 150. The list of partial states must be empty, so the
    // file may not pass through a state such as 150 krill with the manta still locked.
    EXPECT_EQ(after, "all_okiami=150 mantared_released=1");
    EXPECT_EQ(watch.partial(before, after), std::vector<std::string>{})
        << "a crash at these moments takes the krill without the manta";
}

TEST_F(SelectManta, TooFewKrillSpendNothing) {
    gm_.addAllOkiami(299);
    open();
    tapItem("mantared");
    tapIn("LA_ConfirmDialog", "btnOk");
    // The confirm dialog closes even when the purse falls short, and the message takes its place.
    EXPECT_EQ(dialog("LA_ConfirmDialog"), nullptr);
    EXPECT_FALSE(gm_.isReleasedManta(manta("mantared")));
    EXPECT_EQ(gm_.getAllOkiami(), 299);
    EXPECT_EQ(messages(), std::vector<std::string>{"not enough krill!"});
}

TEST_F(SelectManta, CancelClosesTheUnlockDialogAndChangesNothing) {
    // The purse could easily pay, so Cancel is the only reason for the manta to stay locked.
    gm_.addAllOkiami(5000);
    open();
    tapItem("mantared");
    tapIn("LA_ConfirmDialog", "btnCancel");
    EXPECT_EQ(dialog("LA_ConfirmDialog"), nullptr);
    EXPECT_FALSE(gm_.isReleasedManta(manta("mantared")));
    EXPECT_EQ(gm_.getAllOkiami(), 5000);
}

TEST_F(SelectManta, NegativePriceFromDamagedDataUnlocksWithoutFillingThePurse) {
    // Plainly subtracting a price of -500 from 10 would give 510. The purse must stay at 10, while
    // the unlock itself still goes through.
    manta("mantared")->setOkiami(-500);
    gm_.addAllOkiami(10);
    open();
    tapItem("mantared");
    tapIn("LA_ConfirmDialog", "btnOk");
    EXPECT_TRUE(gm_.isReleasedManta(manta("mantared")));
    EXPECT_EQ(gm_.getAllOkiami(), 10);
}

// ---- tapping a manta -----------------------------------------------------------------------

TEST_F(SelectManta, LockedMantaBecomesTheRunsMantaButOnlyAsksToUnlock) {
    open();
    tapItem("mantablack");
    // The tap itself sets the run's manta, before the dialog has been answered and even though the
    // manta is locked.
    EXPECT_EQ(gm_.getGameStatus()->getRefManta(), manta("mantablack"));
    EXPECT_NE(dialog("LA_ConfirmDialog"), nullptr);
    EXPECT_EQ(dialog("LA_SelectControl"), nullptr);
    EXPECT_EQ(dialog("LA_ConfirmDialog")->getLocalZOrder(), GameManager::kDialogZOrder);

    // The dialog is modal: the list beneath takes no tap while it is open.
    tapItem("manta");
    // Had the tap reached the list, the run's manta would now be the basic one and the control
    // dialog would be open.
    EXPECT_EQ(gm_.getGameStatus()->getRefManta(), manta("mantablack"));
    EXPECT_EQ(dialog("LA_SelectControl"), nullptr);

    tapIn("LA_ConfirmDialog", "btnCancel");
    // A full second gives a delayed scene change time to show itself.
    h_.advance(1.0f);
    EXPECT_EQ(h_.screen<SC_SelectManta>(), layer_) << "no run starts from a locked manta";
}

TEST_F(SelectManta, UnlockedMantaOpensTheControlDialog) {
    open();
    tapItem("manta");
    EXPECT_EQ(gm_.getGameStatus()->getRefManta(), manta("manta"));
    engine::Node* control = dialog("LA_SelectControl");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getPosition(), engine::Vec2(20, 180));
    EXPECT_EQ(engine::layout::findChild<Text>(control, "lbMsg")->getFontName(),
              GameManager::kFontFile);
    EXPECT_EQ(dialog("LA_ConfirmDialog"), nullptr);

    // Closing the dialog must leave the player on the selection without starting a run.
    tapIn("LA_SelectControl", "btnClose");
    EXPECT_EQ(dialog("LA_SelectControl"), nullptr);
    EXPECT_EQ(h_.screen<SC_SelectManta>(), layer_);
}

TEST_F(SelectManta, ControlButtonsSetTheControlTypeAndStartTheTakeOff) {
    const struct {
        const char* button;
        int controlType;
    } cases[] = {{"btnButton", 0}, {"btnSlider", 1}};
    for (const auto& c : cases) {
        // Sets the opposite type first, so the check below can pass only if the button really
        // changed it. For btnButton, which stands for 0, the setting starts at 1.
        gm_.setControlType(c.controlType == 0 ? 1 : 0);
        // The previous pass ended in the take-off scene, so each case needs a new selection
        // screen.
        open();
        tapItem("manta");
        tapIn("LA_SelectControl", c.button);
        EXPECT_EQ(gm_.getControlType(), c.controlType) << c.button;
        EXPECT_NE(h_.screen<SC_Dash>(), nullptr) << c.button;
    }
}

// ---- present code --------------------------------------------------------------------------

TEST_F(SelectManta, PresentButtonShowsOnlyForAMantaWithACode) {
    open();
    // Guards the test's own premise: should the game data give this manta a code, the test fails
    // here and not with a puzzling result below.
    ASSERT_TRUE(manta("mantared")->getCode().empty());
    tapItem("mantared");
    EXPECT_FALSE(engine::layout::findChild(dialog("LA_ConfirmDialog"), "btnPre")->isVisible());
    // The open dialog is modal and would keep the next tap from reaching the list.
    tapIn("LA_ConfirmDialog", "btnCancel");

    ASSERT_FALSE(manta("mantax")->getCode().empty());
    tapItem("mantax");
    EXPECT_TRUE(engine::layout::findChild(dialog("LA_ConfirmDialog"), "btnPre")->isVisible());
}

// Adds the way to the code entry: tap the locked manta, press the present button in the confirm
// dialog, type, then press OK. Tests pass the text and check what OK made of it.
class PresentCode : public SelectManta {
protected:
    // Opens the code entry of the Christmas manta (code "HOHOHO") and types text.
    void enter(const std::string& text) {
        // Gives the purse an amount that the tests can find unchanged. It is added on each call,
        // so a test that calls enter() repeatedly has to take it away again.
        gm_.addAllOkiami(50);
        open();
        tapItem("mantax");
        tapIn("LA_ConfirmDialog", "btnPre");
        ASSERT_EQ(dialog("LA_ConfirmDialog"), nullptr);
        ASSERT_NE(dialog("LA_InputCode"), nullptr);
        field_ = engine::layout::findChild<engine::ui::TextField>(dialog("LA_InputCode"), "tfCode");
        ASSERT_NE(field_, nullptr);
        // The field is tapped before any text is sent, as a player would do to start typing.
        ASSERT_TRUE(h_.tap(field_));
        h_.typeText(text);
        h_.step(1);
        tapIn("LA_InputCode", "btnOk");
    }
    // Belongs to the open code dialog. Read it only while that dialog stays open, as it does after
    // a wrong code.
    engine::ui::TextField* field_ = nullptr;
};

TEST_F(PresentCode, RightCodeUnlocksWithoutTakingKrill) {
    enter("HOHOHO");
    EXPECT_TRUE(gm_.isReleasedManta(manta("mantax")));
    EXPECT_EQ(gm_.getAllOkiami(), 50);
    EXPECT_EQ(dialog("LA_InputCode"), nullptr);
    EXPECT_EQ(messages(), std::vector<std::string>{"Xmas Manta released!"});
    EXPECT_TRUE(itemChild(indexOf("mantax"), "lbHiscore")->isVisible());
}

TEST_F(PresentCode, WrongCodeKeepsTheEntryOpenWithTheTypedText) {
    // Wrong case, a missing letter and a trailing space: the comparison must be exact, without
    // trimming or folding case.
    for (const char* wrong : {"hohoho", "HOHOH", "HOHOHO "}) {
        SCOPED_TRACE(wrong);
        enter(wrong);
        EXPECT_FALSE(gm_.isReleasedManta(manta("mantax")));
        ASSERT_NE(dialog("LA_InputCode"), nullptr);
        EXPECT_EQ(field_->getString(), wrong);
        EXPECT_EQ(messages(), std::vector<std::string>{"not correct,please retry"});
        EXPECT_EQ(gm_.getAllOkiami(), 50);
        // Takes back the 50 krill of this pass. Otherwise the next call to enter() would bring the
        // purse to 100 and the check above would fail.
        gm_.subAllOkiami(50);
    }
}

TEST_F(SelectManta, EmptyCodeNeverUnlocks) {
    open();
    // The button for this dialog is hidden on a manta without a code, so the test opens it
    // directly. An untouched field then equals the missing code, and a bare comparison would
    // unlock the manta.
    layer_->showPresentDialog(manta("mantared"), item(indexOf("mantared")));
    h_.step(1);
    tapIn("LA_InputCode", "btnOk");
    EXPECT_FALSE(gm_.isReleasedManta(manta("mantared")));
    EXPECT_EQ(messages(), std::vector<std::string>{"not correct,please retry"});
}

// ---- broken dialog layouts -----------------------------------------------------------------

class SelectMantaWithBrokenDialogs : public SelectManta {
protected:
    // The base class launches the app first, and the fixture folder is then put at the front of
    // the search path. The file names stay the same, so the screen loads these layouts without
    // knowing it.
    void SetUp() override {
        SelectManta::SetUp();
        // Ahead of "layouts", so these two dialogs come from the fixture.
        engine::FileUtils::getInstance().addSearchPath(
            std::string(BELLORY_TEST_FIXTURES) + "/game/select_without_close", true);
    }
};

// A modal dialog that cannot be closed would block the screen for good.
TEST_F(SelectMantaWithBrokenDialogs, DialogWithoutItsCloseButtonIsNotShown) {
    open();
    // The unlocked manta leads to the control dialog and the locked one to the confirm dialog, so
    // the two ids cover both broken layouts.
    for (const char* id : {"manta", "mantared"}) {
        SCOPED_TRACE(id);
        tapItem(id);
        EXPECT_EQ(dialog("LA_SelectControl"), nullptr);
        EXPECT_EQ(dialog("LA_ConfirmDialog"), nullptr);
    }
    EXPECT_TRUE(h_.logged("LA_SelectControl.csb has no \"btnClose\"; dialog not shown"));
    EXPECT_TRUE(h_.logged("LA_ConfirmDialog.csb has no \"btnCancel\"; dialog not shown"));
    // The list still answers.
    tapItem("mantablack");
    // The changed choice is the proof that the tap arrived, since this manta's dialog is not shown
    // either.
    EXPECT_EQ(gm_.getGameStatus()->getRefManta(), manta("mantablack"));
}

// ---- other buttons, background, ads, back key ----------------------------------------------

TEST_F(SelectManta, StoryButtonReplaysTheOpening) {
    open();
    h_.tap("btnStory");
    h_.step(1);
    auto* story = h_.screen<SC_Story>();
    ASSERT_NE(story, nullptr);
}

TEST_F(SelectManta, RankingButtonSubmitsTheBestHiscoreToBoardZero) {
    gm_.saveRankingName("bear");
    gm_.releaseManta(manta("mantared"));
    gm_.saveHiscore(manta("manta"), 120);
    // The higher score belongs to another manta than the basic one, so the test shows that the
    // best of all mantas is sent.
    gm_.saveHiscore(manta("mantared"), 777);
    open();
    h_.tap("btnRanking");
    h_.step(1);
    std::vector<engine::testing::JavaCallRecord> calls;
    // Other Java calls may be on record as well, so only this method is counted. It must have been
    // called exactly once.
    for (const auto& call : h_.javaCalls())
        if (call.method == "signupAndSendRanking") calls.push_back(call);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"bear", "777", "0"}));
}

TEST_F(SelectManta, BackgroundHasSixStripsScrollingFivePerFrame) {
    open();
    LayerManager* bg = layer_->getBgBase();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getParent(), h_.find("spBack"));
    ASSERT_EQ(bg->getChildrenCount(), 6u);
    // The strips are stored from back to front, so child 0 is the sky and child 5 the sea.
    auto* sky = dynamic_cast<BackGroundSprite*>(bg->getChildren().at(0));
    auto* sea = dynamic_cast<BackGroundSprite*>(bg->getChildren().at(5));
    ASSERT_TRUE(sky && sea && sea->getBg1());
    EXPECT_EQ(sea->getPosition(), engine::Vec2(0, -150));
    EXPECT_EQ(sea->getSpeedRatio(), engine::Vec2(1, 0.6f));

    const float seaX = sea->getBg1()->getPosition().x;
    const float skyX = sky->getBg1()->getPosition().x;
    // Four frames at 5 per frame move the sea by 20, while the sky stays where it was.
    h_.step(4);
    EXPECT_FLOAT_EQ(sea->getBg1()->getPosition().x, seaX - 20.0f);
    EXPECT_FLOAT_EQ(sky->getBg1()->getPosition().x, skyX);
}

TEST_F(SelectManta, OpeningClearsTheBanner) {
    // The banner state is static and could carry over from an earlier test. The assertion below
    // then makes sure that there is a banner to clear.
    NendModule::reset();
    NendUtil::show_bn_main();
    h_.step(1);
    ASSERT_TRUE(NendModule::isBannerVisible(BELLORY_NEND_BANNER_SPOT_ID));
    open();
    EXPECT_FALSE(NendModule::isBannerVisible(BELLORY_NEND_BANNER_SPOT_ID));
}

TEST_F(SelectManta, BackKeyReturnsToTheTitleAlsoUnderADialog) {
    for (bool withDialog : {false, true}) {
        open();
        if (withDialog) {
            tapItem("mantared");
            ASSERT_NE(dialog("LA_ConfirmDialog"), nullptr);
        }
        h_.keyRelease(engine::KeyCode::Menu);
        h_.step(1);
        // The second pass checks this with the unlock dialog open too.
        EXPECT_EQ(h_.screen<SC_SelectManta>(), layer_) << "other keys are ignored";
        h_.keyRelease(engine::KeyCode::Back);
        h_.step(1);
        EXPECT_NE(h_.screen<SC_Title>(), nullptr) << "with dialog: " << withDialog;
    }
}

}  // namespace
