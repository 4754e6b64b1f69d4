#include "NendInterstitialModule.h"

#include "NendOverlay.h"

#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/core/Reset.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Label.h>
#include <engine/scene/Node.h>

namespace {

constexpr float kDefaultLoadDelaySec = 0.5f;
// Above the banners and anything else in the overlay.
constexpr int kPanelZ = 100000;
constexpr const char* kPanelName = "nendInterstitial";
constexpr const char* kLoadKey = "nend.interstitial.load";

struct State {
    float loadDelaySec = kDefaultLoadDelaySec;
    // A request made and not yet shown (the stand-in always has an ad to give).
    bool requested = false;
    bool loading = false;
    bool loaded = false;
    int loadStatus = NendInterstitialModule::LOAD_SUCCESS;
    int spotId = 0;
    // The spot of the panel on screen, for its click notification.
    int shownSpotId = 0;
};

State& state() {
    static State s;
    // Runs after the director is gone: the panel and the pending load went with it.
    static const bool hooked =
        (engine::addResetHook("NendInterstitialModule", [] { s = State{}; }), true);
    (void)hooked;
    return s;
}

engine::Node* findPanel() {
    engine::Node* root = engine::Director::getInstance()->getNotificationNode();
    return root ? root->getChildByName(kPanelName) : nullptr;
}

void closePanel(int clickStatus) {
    engine::Node* panel = findPanel();
    if (!panel) return;
    panel->removeFromParent();
    NendOverlay::post(NendInterstitialModule::CLICK_RESULT_NOTIFICATION, clickStatus,
                      state().shownSpotId);
}

engine::Label* makeLabel(const std::string& text, float size, engine::Vec2 at,
                         engine::Color4B color) {
    engine::Label* label =
        engine::Label::createWithTTF(text, engine::Label::DEFAULT_FONT_FILE, size);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(at);
    label->setTextColor(color);
    return label;
}

engine::Node* makePanel() {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size win = director->getWinSize();
    engine::EventDispatcher* events = director->getEventDispatcher();

    engine::Node* panel = engine::Node::create();
    panel->setName(kPanelName);
    panel->setContentSize(win);

    // Dimmed game, then a card in the middle.
    engine::DrawNode* back = engine::DrawNode::create();
    back->drawSolidRect({0, 0}, {win.width, win.height}, engine::Color4F(0, 0, 0, 0.6f));
    const engine::Rect card(win.width * 0.1f, win.height * 0.25f, win.width * 0.8f,
                            win.height * 0.5f);
    back->drawSolidRect(card.origin,
                        {card.origin.x + card.size.width, card.origin.y + card.size.height},
                        engine::Color4F(0.98f, 0.95f, 0.85f, 1));
    back->drawSolidRect(card.origin, {card.origin.x + card.size.width, card.origin.y + 90},
                        engine::Color4F(0.08f, 0.27f, 0.45f, 1));
    panel->addChild(back);

    const float cx = win.width / 2;
    panel->addChild(makeLabel("BELLORY", 56, {cx, card.origin.y + card.size.height * 0.7f},
                              engine::Color4B(20, 70, 115, 255)));
    panel->addChild(makeLabel("Thanks for playing!", 30,
                              {cx, card.origin.y + card.size.height * 0.45f},
                              engine::Color4B(60, 60, 60, 255)));
    panel->addChild(makeLabel("あそんでくれてありがとう", 26,
                              {cx, card.origin.y + card.size.height * 0.33f},
                              engine::Color4B(60, 60, 60, 255)));
    panel->addChild(makeLabel("Tap to continue", 24, {cx, card.origin.y + 45},
                              engine::Color4B(255, 255, 255, 255)));

    // The close button: a cross in a circle at the card's top right corner.
    const float side = 72;
    engine::Node* close = engine::Node::create();
    close->setName("btnClose");
    close->setContentSize(engine::Size(side, side));
    close->setAnchorPoint({0.5f, 0.5f});
    close->setPosition(card.origin.x + card.size.width - 8, card.origin.y + card.size.height - 8);
    engine::DrawNode* cross = engine::DrawNode::create();
    cross->drawDot({side / 2, side / 2}, side / 2, engine::Color4F(0.2f, 0.2f, 0.2f, 1));
    cross->drawSegment({side * 0.3f, side * 0.3f}, {side * 0.7f, side * 0.7f}, 4,
                       engine::Color4F(1, 1, 1, 1));
    cross->drawSegment({side * 0.3f, side * 0.7f}, {side * 0.7f, side * 0.3f}, 4,
                       engine::Color4F(1, 1, 1, 1));
    close->addChild(cross);
    panel->addChild(close, 1);

    // The close button is drawn above the panel, so it is asked first.
    auto* closeListener = engine::EventListenerTouchOneByOne::create();
    closeListener->setSwallowTouches(true);
    closeListener->onTouchBegan = [close](engine::Touch* touch, engine::Event*) {
        const engine::Vec2 p = close->convertToNodeSpace(touch->getLocation());
        const engine::Size size = close->getContentSize();
        return engine::Rect(0, 0, size.width, size.height).containsPoint(p);
    };
    closeListener->onTouchEnded = [](engine::Touch*, engine::Event*) {
        closePanel(NendInterstitialModule::CLICK_CLOSE);
    };
    events->addEventListenerWithSceneGraphPriority(closeListener, close);

    // Modal: every other touch is the panel's, and a tap on it counts as a click.
    auto* panelListener = engine::EventListenerTouchOneByOne::create();
    panelListener->setSwallowTouches(true);
    panelListener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    panelListener->onTouchEnded = [](engine::Touch*, engine::Event*) {
        closePanel(NendInterstitialModule::CLICK_DOWNLOAD);
    };
    events->addEventListenerWithSceneGraphPriority(panelListener, panel);
    return panel;
}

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
    const bool usable = apiKey && *apiKey && !spot.empty() && s.spotId > 0;
    if (!usable) {
        engine::log(
            "NendInterstitialModule: cannot load without an API key and a numeric spot "
            "id (key '%s', spot '%s')",
            apiKey ? apiKey : "(null)", spot.c_str());
    }
    s.loadStatus = usable ? LOAD_SUCCESS : LOAD_FAILED_AD_REQUEST;
    s.requested = usable;
    s.loaded = false;
    s.loading = true;
    if (s.loadDelaySec >= 0) {
        NendOverlay::later(kLoadKey, s.loadDelaySec, finishLoad);
    } else {
        NendOverlay::cancel(kLoadKey);
    }
}

void NendInterstitialModule::showNADInterstitialView() {
    State& s = state();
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
    NendOverlay::cancel(kLoadKey);
    s.shownSpotId = s.spotId;
    NendOverlay::root()->addChild(makePanel(), kPanelZ);
    NendOverlay::post(SHOW_RESULT_NOTIFICATION, SHOW_SUCCESS, s.shownSpotId);
}

void NendInterstitialModule::setLoadDelay(float seconds) { state().loadDelaySec = seconds; }

bool NendInterstitialModule::isLoading() { return state().loading; }
bool NendInterstitialModule::isLoaded() { return state().loaded; }
bool NendInterstitialModule::isShowing() { return findPanel() != nullptr; }
engine::Node* NendInterstitialModule::panelNode() { return findPanel(); }

void NendInterstitialModule::close() { closePanel(CLICK_CLOSE); }

void NendInterstitialModule::reset() {
    if (engine::Node* panel = findPanel()) panel->removeFromParent();
    NendOverlay::cancel(kLoadKey);
    state() = State{};
}
