/*
 * Builds the manta selection from layout files and turns taps into unlocks, dialogs or scene
 * changes. A tap on a list row reaches onItemSelected, which notes the manta in the run status and
 * opens the control dialog for an unlocked manta or the release dialog for a locked one; the
 * latter can lead on to the code entry. Unlocks, purse and scores are held by GameManager, and the
 * labels here are only redrawn from it after a change. Rows and mantas are matched by index alone,
 * so both must keep the same order.
 */
#include "screens/SC_SelectManta.h"

#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "app/Utils.h"
#include "platform/NendUtil.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"
#include "sidegames/SC_Alice.h"
#include "sidegames/SC_Max.h"
#include "stage/BackGroundSprite.h"
#include "stage/LayerManager.h"
#include "stage/SC_Dash.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>
#include <engine/ui/ListView.h>
#include <engine/ui/Panel.h>
#include <engine/ui/Text.h>
#include <engine/ui/TextField.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using Layout = SC_SelectManta::Layout;
using MantaItem = SC_SelectManta::MantaItem;
using ReleaseDialog = SC_SelectManta::ReleaseDialog;
using PresentDialog = SC_SelectManta::PresentDialog;
using ControlDialog = SC_SelectManta::ControlDialog;

// The scrolling background, back to front.
struct Strip {
    const char* picture;
    float ratioX, ratioY;
    float x, y;
};
// buildBackground adds the strips in table order, so a new one goes in at its depth, not at the
// end. The ratios grow towards the front, from 0 for the sky to 1.0 and 0.6 for the nearest sea.
constexpr Strip kStrips[] = {
    {"bg_sky.png", 0.0f, 0.0f, 0.0f, 0.0f},          {"bg_cloud_00.png", 0.2f, 0.1f, 0.0f, -100.0f},
    {"bg_sea_s_03.png", 0.2f, 0.15f, 0.0f, -450.0f}, {"bg_sea_s_02.png", 0.4f, 0.2f, 0.0f, -350.0f},
    {"bg_sea_s_01.png", 0.6f, 0.3f, 0.0f, -250.0f},  {"bg_sea_s_00.png", 1.0f, 0.6f, 0.0f, -150.0f},
};

GameManager& manager() { return GameManager::getInstance(); }

std::string format(const char* pattern, int value) {
    // The pattern must hold exactly one int conversion. Text past 31 characters would be cut, but
    // the longest used here, "Hiscore " with an 11-character int, needs 19.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// A layout child of the expected type; a missing one is logged.
template <typename T>
T* child(engine::Node* root, const LayoutChild<T>& name) {
    T* node = findChild(root, name);
    if (!node) engine::log("SC_SelectManta: %s has no \"%s\"", name.file, name.path);
    return node;
}

// The label's game-font copy, or null (logged) when the layout lacks it.
engine::ui::Text* fontLabel(engine::Node* root, const LayoutChild<engine::ui::Text>& name) {
    auto* label = child(root, name);
    return label ? manager().applyTextFont(label) : nullptr;
}

// Every way out of the selection leaves once per frame: two releases (or two
// buttons) in one frame must not build two scenes.
void leaveFor(engine::Scene* (*make)()) { Utils::replaceSceneOnce(make); }

// A dialog layout placed at its position, or null (logged) when it lacks the
// button that closes it: a modal dialog that cannot close blocks every touch.
engine::Node* loadDialog(const LayoutChild<engine::ui::Button>& closeButton, float x, float y) {
    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* dialog = engine::layout::load(closeButton.file);
    if (!findChild(dialog, closeButton)) {
        engine::log("SC_SelectManta: %s has no \"%s\"; dialog not shown", closeButton.file,
                    closeButton.path);
        return nullptr;
    }
    dialog->setPosition(x, y);
    return dialog;
}

}  // namespace

// ---- scene ---------------------------------------------------------------------------------

engine::Scene* SC_SelectManta::createScene() {
    return sceneWithLayer<SC_SelectManta>(engine::Scene::create(), "SC_SelectManta");
}

bool SC_SelectManta::init() {
    if (!Layer::init()) return false;

    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load(Layout::kFile);
    addChild(layout);

    // Called only for the font change; the title's text stays as the layout has it, so the result
    // is not kept.
    fontLabel(layout, Layout::lbTitle);
    buildBackground(layout);

    // Has to come before updateOkiamiNum, which writes through this pointer and does nothing while
    // it is null.
    setLbOkiamiNum(fontLabel(layout, Layout::lbOkiamiNum));
    updateOkiamiNum();

    wireButtons(layout);
    buildList(layout);

    NendUtil::removeAd();

    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::Back) leaveFor([] { return SC_Title::createScene(); });
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    // The dialog opens over this screen; the take-off follows it.
    picturesAhead_.fetch(controlDialogPictures());
    picturesAhead_.fetch(takeOffPictures());
    scheduleUpdate();
    return true;
}

void SC_SelectManta::buildBackground(engine::Node* layout) {
    auto* holder = child(layout, Layout::spBack);
    // Without the holder bgBase_ stays null, and update then skips the scroll.
    if (!holder) return;
    LayerManager* layers = LayerManager::create();
    setBgBase(layers);
    holder->addChild(layers);
    for (const Strip& s : kStrips)
        layers->addLayer(BackGroundSprite::create(s.picture, s.ratioX, s.ratioY, false), 0,
                         engine::Vec2(s.x, s.y));
}

void SC_SelectManta::wireButtons(engine::Node* layout) {
    // 1 is SC_Story::kModeOpening. That story ends at the title, so a replay does not come back to
    // this screen.
    Utils::onReleased(child(layout, Layout::btnStory),
                      [] { leaveFor([] { return SC_Story::createScene(1); }); });
    // The scores are read when the button is released, not when it is wired.
    Utils::onReleased(child(layout, Layout::btnRanking),
                      [this] { manager().showRanking(this, 0, manager().getAllHiscore()); });

    // Hidden buttons take no touch, so their handlers can stay attached.
    const int plays = manager().loadPlayCnt();
    // The limits are exclusive: with kMaxMinPlays at 2, two plays still hide this button and the
    // third shows it; the Alice button below, with 4, shows from the fifth. The count is read
    // once, while the screen is being built.
    if (auto* max = child(layout, Layout::btnMax)) {
        Utils::onReleased(max, &SC_SelectManta::openMax);
        if (plays <= kMaxMinPlays) max->setVisible(false);
    }
    if (auto* alice = child(layout, Layout::btnAlice)) {
        Utils::onReleased(alice, &SC_SelectManta::openAlice);
        if (plays <= kAliceMinPlays) alice->setVisible(false);
    }
}

void SC_SelectManta::openMax() {
    leaveFor([] { return SC_Max::createScene(); });
}

void SC_SelectManta::openAlice() {
    leaveFor([] { return SC_Alice::createScene(); });
}

// The frame time is ignored, so the speed follows the frame rate: -5 a frame is 300 units a second
// at 60 frames and 150 at 30.
void SC_SelectManta::update(float) {
    if (bgBase_) bgBase_->move(kScrollPerFrame, 0);
}

// ---- list ----------------------------------------------------------------------------------

void SC_SelectManta::buildList(engine::Node* layout) {
    listView_ = child(layout, Layout::listView);
    if (!listView_) return;

    // Counts the rows for the stagger: row 0 slides in without a wait, row 3 waits 0.3 s and is in
    // place at 0.4 s. The loop skips no manta, which keeps row index and manta index equal for
    // onItemSelected.
    int i = 0;
    for (RefManta* manta : manager().getMantaList()) {
        engine::Node* item = engine::layout::load(MantaItem::kFile);
        // onItemSelected finds the item inside its panel again by this tag.
        item->setTag(kItemTag);
        updateItem(manta, item);

        // The panel is the list's row and the item only its content, so the slide-in moves the
        // item while the row keeps its place in the list.
        auto* cell = engine::ui::Panel::create();
        cell->setTouchEnabled(true);
        cell->addChild(item);
        cell->setContentSize(item->getContentSize());
        listView_->pushBackCustomItem(cell);

        // Off to the right at once, then in, 0.1 s after the previous item.
        item->runAction(engine::Sequence::create(
            engine::MoveBy::create(0, engine::Vec2(kItemSlideDistance, 0)),
            engine::DelayTime::create(static_cast<float>(i) * kItemStaggerSec),
            engine::FadeIn::create(0),
            engine::MoveBy::create(kItemSlideSec, engine::Vec2(-kItemSlideDistance, 0))));
        ++i;
    }

    // Only the end of a selection counts; acting on the other event types as well would handle one
    // tap more than once.
    listView_->addEventListener([this](engine::Ref*, engine::ui::ListView::EventType type) {
        if (type == engine::ui::ListView::EventType::ON_SELECTED_ITEM_END)
            onItemSelected(listView_->getCurSelectedIndex());
    });
}

void SC_SelectManta::onItemSelected(long index) {
    engine::Vector<RefManta*>& mantas = manager().getMantaList();
    // The sign is tested before the cast, because -1 as a size_t would turn into a huge index.
    // With five mantas, 0 to 4 pass.
    if (index < 0 || static_cast<std::size_t>(index) >= mantas.size()) {
        engine::log("SC_SelectManta: selected item %ld has no manta (%zu listed)", index,
                    mantas.size());
        return;
    }
    RefManta* manta = mantas.at(static_cast<std::size_t>(index));

    // Locked mantas too: the run status always names the last manta tapped.
    if (GameStatus* status = manager().getGameStatus()) status->setRefManta(manta);

    // Stays null when the row or its tagged child is not found. The dialog opens all the same, and
    // a later updateItem with the null item just logs.
    engine::Node* item = nullptr;
    if (engine::ui::Widget* cell = listView_->getItem(static_cast<std::size_t>(index)))
        item = cell->getChildByTag(kItemTag);
    if (item) updateItem(manta, item);

    if (manager().isReleasedManta(manta))
        showControlDialog(manta);
    else
        showReleaseDialog(manta, item);
}

// Sets both the shown and the hidden parts on each call, so it can run again on the same item:
// when the list is built, at each tap and after an unlock. A locked manta shows its shadow picture
// and price, a released one its picture, detail and high score.
void SC_SelectManta::updateItem(RefManta* manta, engine::Node* item) {
    if (!manta || !item) {
        engine::log("SC_SelectManta::updateItem: no %s given", manta ? "item" : "manta");
        return;
    }
    auto* img = child(item, MantaItem::spImg);
    auto* okiamiIcon = child(item, MantaItem::spOkiami);
    if (img) img->setScale(kImgScale);
    engine::ui::Text* name = fontLabel(item, MantaItem::lbName);
    engine::ui::Text* detail = fontLabel(item, MantaItem::lbDetail);
    engine::ui::Text* price = fontLabel(item, MantaItem::lbOkiami);
    engine::ui::Text* hiscore = fontLabel(item, MantaItem::lbHiscore);

    const bool released = manager().isReleasedManta(manta);
    if (name) name->setString(manta->getName());
    if (img) img->setTexture(manta->getImgId() + (released ? ".png" : "_shadow.png"));
    if (okiamiIcon) okiamiIcon->setVisible(!released);
    if (price) {
        price->setVisible(!released);
        if (!released) price->setString(format("x%d", manta->getOkiami()));
    }
    if (detail) {
        detail->setVisible(released);
        if (released) detail->setString(manta->getDetail());
    }
    if (hiscore) {
        hiscore->setVisible(released);
        // Four digits are a minimum, not a limit: 42 gives "Hiscore 0042" and 12345 is shown in
        // full.
        if (released) hiscore->setString(format("Hiscore %04d", manager().loadHiscore(manta)));
    }
}

void SC_SelectManta::updateOkiamiNum() {
    if (lbOkiamiNum_) lbOkiamiNum_->setString(format("x%d", manager().getAllOkiami()));
}

// ---- dialogs -------------------------------------------------------------------------------

void SC_SelectManta::showReleaseDialog(RefManta* manta, engine::Node* item) {
    if (!manta) return;
    engine::Node* dialog = loadDialog(ReleaseDialog::btnCancel, 0, 0);
    if (!dialog) return;

    Utils::onReleased(child(dialog, ReleaseDialog::btnOk), [this, dialog, manta, item] {
        dialog->removeFromParent();
        GameManager& gm = manager();
        // A negative price from a damaged data file would fill the purse.
        const int price = manta->getOkiami() > 0 ? manta->getOkiami() : 0;
        // A purse equal to the price is enough: 30 krill pay for a price of 30 and leave 0, while
        // a price of 31 is refused. The dialog is already closed by then, so another try starts
        // from the list.
        if (gm.getAllOkiami() < price) {
            gm.showMsgDialog(this, kNotEnoughMessage);
            return;
        }
        // Paid and unlocked together: a crash never takes the krill alone.
        gm.saveTogether([&] {
            gm.subAllOkiami(price);
            gm.releaseManta(manta);
        });
        gm.showMsgDialog(this, manta->getName() + " released!");
        // Both redraws read the state back from GameManager, so they belong after the save;
        // earlier they would show the old purse and the locked picture.
        updateOkiamiNum();
        updateItem(manta, item);
    });
    Utils::onReleased(child(dialog, ReleaseDialog::btnCancel),
                      [dialog] { dialog->removeFromParent(); });
    if (auto* present = child(dialog, ReleaseDialog::btnPre)) {
        // A manta without a code offers no code entry.
        present->setVisible(!manta->getCode().empty());
        Utils::onReleased(present, [this, dialog, manta, item] {
            showPresentDialog(manta, item);
            dialog->removeFromParent();
        });
    }
    if (engine::ui::Text* msg = fontLabel(dialog, ReleaseDialog::lbMsg))
        msg->setString(kReleaseQuestion);

    Utils::getInstance().modalNode(dialog);
    addChild(dialog, GameManager::kDialogZOrder);
}

// The way to unlock without krill: only the release mark changes, so there is no payment to save
// with it and the purse label needs no redraw.
void SC_SelectManta::showPresentDialog(RefManta* manta, engine::Node* item) {
    if (!manta) return;
    engine::Node* dialog = loadDialog(PresentDialog::btnCancel, 0, 0);
    if (!dialog) return;

    fontLabel(dialog, PresentDialog::lbMsg);
    auto* field = child(dialog, PresentDialog::tfCode);
    if (field) field->setTextHorizontalAlignment(engine::TextHAlignment::CENTER);

    Utils::onReleased(child(dialog, PresentDialog::btnOk), [this, dialog, field, manta, item] {
        GameManager& gm = manager();
        const std::string& code = manta->getCode();
        // An empty code is "no code": it never unlocks.
        if (!field || code.empty() || field->getString() != code) {
            gm.showMsgDialog(this, kWrongCodeMessage);
            return;
        }
        gm.releaseManta(manta);
        gm.showMsgDialog(this, manta->getName() + " released!");
        dialog->removeFromParent();
        updateItem(manta, item);
    });
    Utils::onReleased(child(dialog, PresentDialog::btnCancel),
                      [dialog] { dialog->removeFromParent(); });

    Utils::getInstance().modalNode(dialog);
    addChild(dialog, GameManager::kDialogZOrder);
}

// The manta is only tested for null here. The run learns which one was chosen from GameStatus,
// which onItemSelected sets before opening this dialog.
void SC_SelectManta::showControlDialog(RefManta* manta) {
    if (!manta) return;
    engine::Node* dialog = loadDialog(ControlDialog::btnClose, kControlDialogX, kControlDialogY);
    if (!dialog) return;

    fontLabel(dialog, ControlDialog::lbMsg);
    struct Choice {
        LayoutChild<engine::ui::Button> button;
        int controlType;
    };
    for (const Choice& c :
         {Choice{ControlDialog::btnButton, 0}, Choice{ControlDialog::btnSlider, 1}}) {
        // The type is copied into the handler because c ends with the loop, long before the button
        // is released. Buttons store 0, the slider 1.
        Utils::onReleased(child(dialog, c.button), [type = c.controlType] {
            // Stored before the change of scene is asked for, so the choice is in place when the
            // take-off is built.
            manager().setControlType(type);
            leaveFor([] { return SC_Dash::createScene(""); });
        });
    }
    // Closing stores no control type, but the tapped manta stays noted in the run status.
    Utils::onReleased(child(dialog, ControlDialog::btnClose),
                      [dialog] { dialog->removeFromParent(); });

    Utils::getInstance().modalNode(dialog);
    addChild(dialog, GameManager::kDialogZOrder);
}

void SC_SelectManta::onExit() {
    // Ends what the two fetches in init began; the base class must still get its own onExit
    // afterwards.
    picturesAhead_.release();
    Layer::onExit();
}
