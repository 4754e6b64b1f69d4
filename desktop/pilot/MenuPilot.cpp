/*
 * Walks the menus by injecting key commands into the input router, one small step per onFrame
 * call. A call either lets go of the held press, counts down the pause, or asks goal() which
 * control the running screen needs and presses one command towards it. The goal and the focus are
 * read afresh before each press, so no route is stored and a changed screen is simply picked up.
 * Once trouble_ is set, no new press is made.
 */
#include "MenuPilot.h"

#include "InputEvent.h"
#include "InputRouter.h"
#include "Screens.h"
#include "app/GameManager.h"
#include "app/RefManta.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"

#include <engine/core/Director.h>
#include <engine/scene/Node.h>
#include <engine/scene/Scene.h>
#include <engine/ui/ListView.h>

#include <vector>

namespace pilot {

using desktop::Command;

namespace {

// A list item's parent is the list's inner container, so the list itself is the grandparent. Null
// for a null item or a control outside a list.
engine::ui::ListView* listOf(const engine::Node* item) {
    const engine::Node* container = item ? item->getParent() : nullptr;
    return container ? dynamic_cast<engine::ui::ListView*>(container->getParent()) : nullptr;
}

engine::Node* named(const std::vector<engine::Node*>& controls, const char* name) {
    for (engine::Node* node : controls)
        if (node->getName() == name) return node;
    return nullptr;
}

}  // namespace

MenuPilot::MenuPilot(desktop::InputRouter& router, desktop::InputSource source, std::string mantaId,
                     int controlType)
    : router_(router), source_(source), mantaId_(std::move(mantaId)), controlType_(controlType) {}

void MenuPilot::press(Command command) {
    router_.inject(desktop::InputEvent::commandEvent(command, source_, true));
    holding_ = true;
    held_ = command;
}

// Sends the release for the command remembered in held_, so it pairs with its press. Does nothing
// when no press is in progress.
void MenuPilot::release() {
    if (!holding_) return;
    router_.inject(desktop::InputEvent::commandEvent(held_, source_, false));
    holding_ = false;
}

engine::Node* MenuPilot::mantaItem() {
    GameManager& gm = GameManager::getInstance();
    long index = -1;
    RefManta* manta = nullptr;
    for (std::size_t i = 0; i < gm.getMantaList().size(); ++i) {
        if (gm.getMantaList().at(i)->getMantaId() == mantaId_) {
            index = static_cast<long>(i);
            manta = gm.getMantaList().at(i);
            break;
        }
    }
    if (!manta) {
        trouble_ = "there is no manta '" + mantaId_ + "' to choose";
        return nullptr;
    }
    if (!gm.isReleasedManta(manta)) {
        trouble_ = "the manta '" + mantaId_ + "' is locked";
        return nullptr;
    }
    for (engine::Node* node : router_.map().focusables()) {
        engine::ui::ListView* list = listOf(node);
        if (list && list->getIndex(static_cast<engine::ui::Widget*>(node)) == index) return node;
    }
    // Released but not focusable right now: trouble_ stays empty, so the pilot waits and looks
    // again on the next call.
    return nullptr;
}

engine::Node* MenuPilot::goal(engine::Scene* scene) {
    const std::vector<engine::Node*> controls = router_.map().focusables();
    if (showing<SC_Story>()) return named(controls, "btnNext");
    if (showing<SC_Title>()) return named(controls, "btnStart");
    if (showing<SC_SelectManta>()) {
        // The control dialog of an unlocked manta; any other dialog is shut.
        if (router_.map().frontLayer() != scene) {
            if (engine::Node* choice =
                    named(controls, controlType_ == 0 ? "btnButton" : "btnSlider"))
                return choice;
            for (const char* shut : {"btnCancel", "btnClose"})
                if (engine::Node* button = named(controls, shut)) return button;
            return nullptr;
        }
        return mantaItem();
    }
    return nullptr;
}

void MenuPilot::onFrame() {
    // A press at call 0 is released at call 1, calls 2 to 19 count the 18 pause frames down, and
    // call 20 may press again.
    if (holding_) {
        release();
        wait_ = kPaceFrames;
        return;
    }
    if (wait_ > 0) {
        --wait_;
        return;
    }
    if (!trouble_.empty()) return;
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    engine::Node* want = goal(scene);
    if (!want) return;

    desktop::InputMap& map = router_.map();
    engine::Node* focused = map.focused();
    if (!map.highlightShown()) {
        press(Command::Next);  // the first press only shows where the focus is
    } else if (focused == want) {
        press(Command::Accept);
    } else if (engine::ui::ListView* list = listOf(want); list && listOf(focused) == list) {
        const long from = list->getIndex(static_cast<engine::ui::Widget*>(focused));
        const long to = list->getIndex(static_cast<engine::ui::Widget*>(want));
        // Going from index 2 to index 5 presses Down; from 5 to 2, Up.
        press(to > from ? Command::Down : Command::Up);
    } else {
        // Also reached when nothing is focused, since listOf(null) is null and cannot equal the
        // wanted item's list.
        press(Command::Next);
    }
}

}  // namespace pilot
