#include "NendModule.h"

#include "HousePanel.h"
#include "NendOverlay.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/core/Reset.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Label.h>
#include <engine/scene/Node.h>
#include <engine/scene/Sprite.h>

#include <algorithm>
#include <map>

namespace {

struct Banner {
    std::string apiKey;
    bool visible = false;
    // A "received" notification is still to be posted for this banner.
    bool announce = true;
};

// Keyed by spot id; plain data, so nothing here outlives the director's nodes.
std::map<std::string, Banner>& banners() {
    static std::map<std::string, Banner> all;
    // Runs after the director is gone, so the panels went with its overlay.
    static const bool hooked = (engine::addResetHook("NendModule", [] { all.clear(); }), true);
    (void)hooked;
    return all;
}

// Below dialogs of the host's own overlay content, above every scene.
constexpr int kBannerZ = 1000;

std::string nodeName(const std::string& spotId) { return "nendBanner_" + spotId; }

// Seconds each promotion stays on the strip.
constexpr float kSlideSec = 4.0f;
constexpr const char* kSlideName = "slide";

// The strip's promotion now: the panel's tag counts the slides shown.
house::Promotion shownPromotion(const engine::Node* panel) {
    return static_cast<house::Promotion>(panel->getTag() % house::kPromotionCount);
}

// One promotion across the strip: its line on the left, its picture on the right.
void showSlide(engine::Node* panel) {
    panel->removeChildByName(kSlideName);
    const house::Promotion promotion = shownPromotion(panel);
    const engine::Size size = panel->getContentSize();
    engine::Node* slide = engine::Node::create();
    slide->setName(kSlideName);
    slide->setContentSize(size);
    engine::Node* line = house::label(house::headline(promotion), 22,
                                      {size.width * 0.37f, size.height * 0.45f}, house::kCream);
    line->setName(std::string("lbPromo") + house::key(promotion));
    slide->addChild(line);
    if (engine::Sprite* picture =
            engine::Sprite::create(std::string(house::picture(promotion)) + ".png")) {
        const engine::Size px = picture->getContentSize();
        picture->setScale(std::min(1.0f, (size.height - 14) / px.height));
        picture->setPosition(size.width - 16 - px.width * picture->getScale() / 2,
                             size.height * 0.45f);
        slide->addChild(picture);
    }
    panel->addChild(slide, 1);
}

engine::Node* makePanel(const std::string& spotId) {
    const float width = engine::Director::getInstance()->getWinSize().width;
    const float height = NendModule::kBannerHeight;

    engine::Node* panel = engine::Node::create();
    panel->setName(nodeName(spotId));
    panel->setContentSize(engine::Size(width, height));
    panel->setPosition(engine::Director::getInstance()->getVisibleOrigin());

    // A slim navy strip under the frames' orange band colour.
    engine::DrawNode* back = engine::DrawNode::create();
    const engine::Color3B n = house::kNavy, o = house::kOrange;
    back->drawSolidRect({0, 0}, {width, height},
                        engine::Color4F(n.r / 255.0f, n.g / 255.0f, n.b / 255.0f, 0.94f));
    back->drawSolidRect({0, height - 4}, {width, height},
                        engine::Color4F(o.r / 255.0f, o.g / 255.0f, o.b / 255.0f, 1));
    panel->addChild(back);
    panel->setTag(0);
    showSlide(panel);
    panel->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(kSlideSec), engine::CallFunc::create([panel] {
            panel->setTag(panel->getTag() + 1);
            showSlide(panel);
        }))));

    // A banner takes the taps that land on it, as a real one does.
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [panel](engine::Touch* touch, engine::Event*) {
        if (!panel->isVisible()) return false;
        const engine::Vec2 p = panel->convertToNodeSpace(touch->getLocation());
        const engine::Size size = panel->getContentSize();
        return engine::Rect(0, 0, size.width, size.height).containsPoint(p);
    };
    listener->onTouchEnded = [spotId, panel](engine::Touch*, engine::Event*) {
        // Taken before the notification: a listener may hide or replace the banner.
        const house::Promotion promotion = shownPromotion(panel);
        NendOverlay::post(NendModule::NOTIFICATION, NendModule::STATUS_CLICKED,
                          NendOverlay::spotNumber(spotId));
        house::follow(promotion);
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener, panel);
    return panel;
}

// Brings the panels in line with the banner records (the overlay may have been
// replaced since, taking old panels with it).
void syncPanels() {
    engine::Node* root = NendOverlay::root();
    for (const auto& [spotId, banner] : banners()) {
        engine::Node* panel = root->getChildByName(nodeName(spotId));
        if (!panel) {
            panel = makePanel(spotId);
            root->addChild(panel, kBannerZ);
        }
        panel->setVisible(banner.visible);
    }
}

void announceReceived() {
    // Copy the spots first: a listener may create or hide banners.
    std::vector<std::string> due;
    for (auto& [spotId, banner] : banners()) {
        if (banner.announce && banner.visible) {
            banner.announce = false;
            due.push_back(spotId);
        }
    }
    for (const std::string& spotId : due) {
        NendOverlay::post(NendModule::NOTIFICATION, NendModule::STATUS_RECEIVED,
                          NendOverlay::spotNumber(spotId));
    }
}

void announceFailed() { NendOverlay::post(NendModule::NOTIFICATION, NendModule::STATUS_FAILED, 0); }

}  // namespace

void NendModule::createNADViewBottom(const char* apiKey, const char* spotId, bool adjustSize) {
    (void)adjustSize;  // the desktop strip always spans the screen width
    if (!apiKey || !*apiKey || !spotId || !*spotId) {
        engine::log("NendModule: no banner without an API key and a spot id (key '%s', spot '%s')",
                    apiKey ? apiKey : "(null)", spotId ? spotId : "(null)");
        NendOverlay::later("nend.banner.failed", 0.0f, announceFailed);
        return;
    }
    auto [it, created] = banners().try_emplace(spotId);
    it->second.apiKey = apiKey;
    if (!created) return;
    syncPanels();
}

void NendModule::showNADView() {
    bool any = false;
    for (auto& [spotId, banner] : banners()) {
        banner.visible = true;
        any = any || banner.announce;
    }
    syncPanels();
    if (any) NendOverlay::later("nend.banner.received", 0.0f, announceReceived);
}

void NendModule::hideNADView(const char* spotId) {
    if (!spotId) return;
    auto it = banners().find(spotId);
    if (it == banners().end()) return;
    it->second.visible = false;
    syncPanels();
}

void NendModule::hideNADView() {
    if (banners().empty()) return;
    for (auto& [spotId, banner] : banners()) banner.visible = false;
    syncPanels();
}

std::vector<std::string> NendModule::bannerSpots() {
    std::vector<std::string> spots;
    for (const auto& [spotId, banner] : banners()) spots.push_back(spotId);
    return spots;
}

bool NendModule::isBannerVisible(const std::string& spotId) {
    auto it = banners().find(spotId);
    return it != banners().end() && it->second.visible;
}

engine::Node* NendModule::bannerNode(const std::string& spotId) {
    engine::Node* root = engine::Director::getInstance()->getNotificationNode();
    return root ? root->getChildByName(nodeName(spotId)) : nullptr;
}

void NendModule::reset() {
    if (engine::Node* root = engine::Director::getInstance()->getNotificationNode()) {
        for (const auto& [spotId, banner] : banners()) root->removeChildByName(nodeName(spotId));
    }
    banners().clear();
    NendOverlay::cancel("nend.banner.received");
    NendOverlay::cancel("nend.banner.failed");
}
