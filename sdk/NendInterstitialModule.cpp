/*
 * Simulates loading, showing and tapping an interstitial, with the flags in one State record and
 * the panel looked up by name in the director's notification node. Creating a request settles its
 * outcome at once and schedules finishLoad, which posts it; showing uses up the request, puts up
 * the modal panel and posts the show result. The buttons, a tap elsewhere, the back key and
 * close() all end in closePanel, which removes the panel and posts the click status. A usable
 * request must come before each show.
 */
#include "NendInterstitialModule.h"

#include "HousePanel.h"
#include "NendOverlay.h"

#include <engine/base/Log.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/core/Reset.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Label.h>
#include <engine/scene/Node.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>

#include <functional>

namespace {

constexpr float kDefaultLoadDelaySec = 0.5f;
// Above the banners and anything else in the overlay.
constexpr int kPanelZ = 100000;
constexpr const char* kPanelName = "nendInterstitial";
// One key for scheduling and cancelling, so that both act on the same pending load.
constexpr const char* kLoadKey = "nend.interstitial.load";

struct State {
    float loadDelaySec = kDefaultLoadDelaySec;
    // A request made and not yet shown (the stand-in always has an ad to give).
    bool requested = false;
    bool loading = false;
    // Showing does not read this flag. It tests requested, so a panel can come up before the load
    // delay has passed.
    bool loaded = false;
    // Decided when the request is made, but posted only when finishLoad runs.
    int loadStatus = NendInterstitialModule::LOAD_SUCCESS;
    int spotId = 0;
    // The spot of the panel on screen, for its click notification.
    int shownSpotId = 0;
};

// The hook is registered in the initialiser of a local static, so this happens once, on the first
// call; the comma expression only supplies a value to store.
State& state() {
    static State s;
    // Runs after the director is gone: the panel and the pending load went with it.
    static const bool hooked =
        (engine::addResetHook("NendInterstitialModule", [] { s = State{}; }), true);
    (void)hooked;
    return s;
}

// The panel is searched for each time and no pointer to it is kept, so a panel that went away with
// its overlay simply reads as not showing.
engine::Node* findPanel() {
    engine::Node* root = engine::Director::getInstance()->getNotificationNode();
    return root ? root->getChildByName(kPanelName) : nullptr;
}

// Without a panel nothing is posted, so a second close of the same panel does not report a second
// click.
void closePanel(int clickStatus) {
    engine::Node* panel = findPanel();
    if (!panel) return;
    panel->removeFromParent();
    NendOverlay::post(NendInterstitialModule::CLICK_RESULT_NOTIFICATION, clickStatus,
                      state().shownSpotId);
}

// A tap on the panel's control: the panel goes and the click is posted, as a
// tap on the ad does; then the promotion is followed.
void addControl(engine::Node* panel, engine::ui::Button* button, const engine::Vec2& at,
                std::function<void()> pressed) {
    button->setPosition(at);
    button->addClickEventListener([pressed = std::move(pressed)](engine::Ref*) { pressed(); });
    panel->addChild(button, 1);
}

engine::Node* makePanel() {
    using engine::Vec2;
    engine::Director* director = engine::Director::getInstance();
    const engine::Size win = director->getWinSize();
    engine::EventDispatcher* events = director->getEventDispatcher();
    const bool japanese =
        engine::Application::getCurrentLanguage() == engine::LanguageType::JAPANESE;

    engine::Node* panel = engine::Node::create();
    panel->setName(kPanelName);
    panel->setContentSize(win);

    // The game's dialog look: the navy dim, the large frame with its title band.
    engine::DrawNode* back = engine::DrawNode::create();
    const engine::Color3B n = house::kNavy;
    // Color4F takes channels from 0 to 1, hence the division: kNavy's red of 29 becomes about
    // 0.114.
    back->drawSolidRect(
        {0, 0}, {win.width, win.height},
        engine::Color4F(n.r / 255.0f, n.g / 255.0f, n.b / 255.0f, house::kDimOpacity));
    panel->addChild(back);
    const float cx = win.width / 2, cy = win.height / 2;
    if (engine::Sprite* frame = engine::Sprite::create("dialog_l.png")) {
        frame->setName("spBoard");
        frame->setPosition(cx, cy);
        panel->addChild(frame);
    } else {
        engine::log("NendInterstitialModule: no dialog_l.png; drawing a plain card");
        // The card is 580 by 660 around the centre. It goes into the same draw node after the dim,
        // and so lies on top of it.
        back->drawSolidRect({cx - 290, cy - 330}, {cx + 290, cy + 330},
                            engine::Color4F(1, 0.96f, 0.86f, 1));
    }

    // Each line is centred horizontally, and y is its offset from the middle of the screen: with a
    // height of 960, the title's 308 gives 788.
    auto text = [&](const char* name, const std::string& line, float size, float y,
                    const engine::Color3B& color) {
        engine::Node* label = house::label(line, size, {cx, cy + y}, color);
        label->setName(name);
        panel->addChild(label);
    };
    text("lbTitle", "おすすめ PICK UP", 24, 308, engine::Color3B::WHITE);
    text("lbThanks", "Thanks for playing!", 32, 250, house::kNavy);
    text("lbThanksJa", "あそんでくれてありがとう", 22, 212, house::kBlue);
    text("lbGames", japanese ? "ほかのゲームもあそんでね" : "Try our other games", 22, 150,
         house::kNavy);
    text("lbMore", japanese ? "ランキングとアリスのゲームも" : "The ranking and Alice's game", 22,
         -10, house::kNavy);

    using house::Promotion;
    // Builds the click callback for one promotion. The value is captured by copy because the
    // callback runs long after makePanel has returned.
    auto follow = [](Promotion promotion) {
        return [promotion] {
            closePanel(NendInterstitialModule::CLICK_DOWNLOAD);
            house::follow(promotion);
        };
    };
    addControl(panel, house::button("btnLond", house::picture(Promotion::Lond)),
               {cx - 140, cy + 84}, follow(Promotion::Lond));
    addControl(panel, house::button("btnVio", house::picture(Promotion::Vio)), {cx + 140, cy + 84},
               follow(Promotion::Vio));
    addControl(panel, house::button("btnRanking", house::picture(Promotion::Ranking)),
               {cx - 90, cy - 92}, follow(Promotion::Ranking));
    // The Alice game opens from the manta selection: its picture only points there.
    if (engine::Sprite* alice =
            engine::Sprite::create(std::string(house::picture(Promotion::Alice)) + ".png")) {
        alice->setName("spAlice");
        alice->setPosition(cx + 90, cy - 92);
        panel->addChild(alice);
    }
    text("lbAliceWhere", japanese ? "マンタ選択からあそべます" : "Play it from the manta selection",
         18, -168, house::kBlue);

    addControl(panel, house::button("btnClose", "btn_close"), {cx, cy - 256},
               [] { closePanel(NendInterstitialModule::CLICK_CLOSE); });

    // Modal: every other touch is the panel's, and a tap on it counts as a click.
    auto* panelListener = engine::EventListenerTouchOneByOne::create();
    panelListener->setSwallowTouches(true);
    panelListener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    // The whole screen counts, including the dim and the Alice picture, which has no listener of
    // its own. Such a tap reports CLICK_DOWNLOAD but follows no promotion.
    panelListener->onTouchEnded = [](engine::Touch*, engine::Event*) {
        closePanel(NendInterstitialModule::CLICK_DOWNLOAD);
    };
    events->addEventListenerWithSceneGraphPriority(panelListener, panel);

    // The back key closes it as its close button does, and the game beneath does
    // not hear that key.
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyPressed = [](engine::KeyCode key, engine::Event* event) {
        if (key == engine::KeyCode::Back) event->stopPropagation();
    };
    // Closing waits for the release. If the press closed the panel, this listener would be gone
    // when the release came, and the game beneath would hear it.
    keys->onKeyReleased = [](engine::KeyCode key, engine::Event* event) {
        if (key != engine::KeyCode::Back) return;
        event->stopPropagation();
        closePanel(NendInterstitialModule::CLICK_CLOSE);
    };
    events->addEventListenerWithSceneGraphPriority(keys, panel);
    return panel;
}

// Ends a load when its delay is over. The flags are updated before the result is posted, so
// isLoading and isLoaded already agree with the notification.
void finishLoad() {
    State& s = state();
    s.loading = false;
    s.loaded = s.loadStatus == NendInterstitialModule::LOAD_SUCCESS;
    if (!s.loaded) s.requested = false;
    NendOverlay::post(NendInterstitialModule::LOAD_RESULT_NOTIFICATION, s.loadStatus, s.spotId);
}

}  // namespace

void NendInterstitialModule::createNADInterstitial(const char* apiKey, const char* spotId) {
    State& s = state();
    const std::string spot = spotId ? spotId : "";
    s.spotId = NendOverlay::spotNumber(spot);
    // The number must be above zero, so a spot id of "0" fails as a missing one does.
    const bool usable = apiKey && *apiKey && !spot.empty() && s.spotId > 0;
    if (!usable) {
        engine::log(
            "NendInterstitialModule: cannot load without an API key and a numeric spot "
            "id (key '%s', spot '%s')",
            apiKey ? apiKey : "(null)", spot.c_str());
    }
    // An unusable request is still scheduled like a good one: its failure also arrives through
    // finishLoad after the delay, not from this call.
    s.loadStatus = usable ? LOAD_SUCCESS : LOAD_FAILED_AD_REQUEST;
    s.requested = usable;
    s.loaded = false;
    s.loading = true;
    // A delay of zero still goes through the scheduler. A negative one leaves loading set with
    // nothing to finish it.
    if (s.loadDelaySec >= 0) {
        NendOverlay::later(kLoadKey, s.loadDelaySec, finishLoad);
    } else {
        // An earlier request may still have a load pending from when the delay was not negative;
        // it must not finish in the name of this one.
        NendOverlay::cancel(kLoadKey);
    }
}

void NendInterstitialModule::showNADInterstitialView() {
    State& s = state();
    // Tested before the request, so showing again while a panel is up reports that panel's spot
    // and leaves a newer request waiting for the next show.
    if (findPanel()) {
        NendOverlay::post(SHOW_RESULT_NOTIFICATION, SHOW_ALREADY, s.shownSpotId);
        return;
    }
    if (!s.requested) {
        NendOverlay::post(SHOW_RESULT_NOTIFICATION, SHOW_REQUEST_INCOMPLETE, s.spotId);
        return;
    }
    s.requested = false;
    s.loading = false;
    s.loaded = false;
    // When shown early, the pending load is dropped, so no load result follows the show result.
    NendOverlay::cancel(kLoadKey);
    // Kept apart from spotId because a new request may overwrite that while this panel is up, and
    // the click must still name the panel's own spot.
    s.shownSpotId = s.spotId;
    NendOverlay::root()->addChild(makePanel(), kPanelZ);
    NendOverlay::post(SHOW_RESULT_NOTIFICATION, SHOW_SUCCESS, s.shownSpotId);
}

// Takes effect with the next request; a load already scheduled was given the earlier delay.
void NendInterstitialModule::setLoadDelay(float seconds) { state().loadDelaySec = seconds; }

bool NendInterstitialModule::isLoading() { return state().loading; }
bool NendInterstitialModule::isLoaded() { return state().loaded; }
bool NendInterstitialModule::isShowing() { return findPanel() != nullptr; }
engine::Node* NendInterstitialModule::panelNode() { return findPanel(); }

void NendInterstitialModule::close() { closePanel(CLICK_CLOSE); }

void NendInterstitialModule::reset() {
    // Removed directly and not through closePanel, so a reset posts no click.
    if (engine::Node* panel = findPanel()) panel->removeFromParent();
    NendOverlay::cancel(kLoadKey);
    state() = State{};
}
