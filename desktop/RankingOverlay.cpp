#include "RankingOverlay.h"

#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Label.h>

namespace desktop {

namespace {

using engine::Vec2;

constexpr float kWidth = 640.0f;
constexpr float kHeight = 960.0f;
constexpr const char* kFont = "fonts/JKG-M_3.ttf";
constexpr int kRows = 10;
constexpr float kFirstRowY = 705.0f;
constexpr float kRowStep = 46.0f;
constexpr engine::Color3B kPlayerRowColor{255, 214, 102};

bool japanese() {
    return engine::Application::getCurrentLanguage() == engine::LanguageType::JAPANESE;
}

// The first `limit` characters of UTF-8 text, with an ellipsis when cut.
std::string shortened(const std::string& text, int limit) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == limit - 1) {
            // Cut only if more than one character remains.
            std::size_t next = i + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
                ++next;
            }
            if (next < text.size()) return text.substr(0, i) + "\u2026";
        }
        ++count;
    }
    return text;
}

}  // namespace

engine::Node* hostOverlayRoot() {
    engine::Director* director = engine::Director::getInstance();
    if (engine::Node* root = director->getNotificationNode()) return root;
    engine::Node* root = engine::Node::create();
    root->setName("hostOverlay");
    director->setNotificationNode(root);
    return root;
}

RankingOverlay* RankingOverlay::create(const RankingView& view) {
    auto* overlay = new RankingOverlay();
    return engine::finishCreate(overlay, overlay->init(view));
}

RankingOverlay* RankingOverlay::current() {
    engine::Node* root = engine::Director::getInstance()->getNotificationNode();
    return root ? dynamic_cast<RankingOverlay*>(root->getChildByName(kName)) : nullptr;
}

RankingOverlay* RankingOverlay::show(const RankingView& view) {
    if (RankingOverlay* old = current()) old->close();
    RankingOverlay* overlay = create(view);
    if (overlay) hostOverlayRoot()->addChild(overlay, kZOrder);
    return overlay;
}

std::string RankingOverlay::titleFor(int board) {
    switch (board) {
        case 0:
            return japanese() ? "ランキング" : "Ranking";
        case 1:
            return japanese() ? "アリスゲーム ランキング" : "Alice game ranking";
        default:
            return (japanese() ? "ランキング " : "Ranking ") + std::to_string(board);
    }
}

std::string RankingOverlay::standingText(const std::optional<RankingStanding>& standing) {
    if (!standing) return japanese() ? "まだ順位がありません" : "Not ranked yet";
    if (japanese()) {
        return "あなたの順位: " + std::to_string(standing->total) + "人中 " +
               std::to_string(standing->rank) + "位";
    }
    return "Your rank: " + std::to_string(standing->rank) + " of " +
           std::to_string(standing->total);
}

bool RankingOverlay::init(const RankingView& view) {
    if (!engine::Node::init()) return false;
    setName(kName);
    setContentSize(engine::Size(kWidth, kHeight));

    engine::DrawNode* backdrop = engine::DrawNode::create();
    backdrop->drawSolidRect(Vec2(0, 0), Vec2(kWidth, kHeight), engine::Color4F(0, 0, 0, 0.65f));
    const Vec2 low(40, 150), high(600, 850);
    backdrop->drawSolidRect(low, high, engine::Color4F(0.09f, 0.15f, 0.30f, 0.96f));
    const engine::Color4F edge(0.55f, 0.75f, 1.0f, 1.0f);
    backdrop->drawSegment(low, Vec2(high.x, low.y), 3, edge);
    backdrop->drawSegment(Vec2(high.x, low.y), high, 3, edge);
    backdrop->drawSegment(high, Vec2(low.x, high.y), 3, edge);
    backdrop->drawSegment(Vec2(low.x, high.y), low, 3, edge);
    // Parts the list from the player's own line.
    backdrop->drawSegment(Vec2(80, 262), Vec2(560, 262), 1, engine::Color4F(0.55f, 0.75f, 1, 0.5f));
    addChild(backdrop, -1);

    addLabel("lbRankingTitle", titleFor(view.board), 44, Vec2(320, 790), Vec2(0.5f, 0.5f))
        ->setColor(engine::Color3B{255, 236, 150});

    if (view.top.empty()) {
        addLabel("lbRankingEmpty", japanese() ? "まだスコアがありません" : "No scores yet", 30,
                 Vec2(320, 500), Vec2(0.5f, 0.5f));
    }
    for (int i = 0; i < kRows && i < static_cast<int>(view.top.size()); ++i) {
        const RankingEntry& entry = view.top[static_cast<std::size_t>(i)];
        const float y = kFirstRowY - kRowStep * static_cast<float>(i);
        const std::string n = std::to_string(i + 1);
        engine::Label* labels[] = {
            addLabel("lbRank" + n, std::to_string(entry.rank), 30, Vec2(100, y), Vec2(1, 0.5f)),
            addLabel("lbName" + n, shortened(entry.name, kShownNameLength), 30, Vec2(130, y),
                     Vec2(0, 0.5f)),
            addLabel("lbScore" + n, std::to_string(entry.score), 30, Vec2(565, y), Vec2(1, 0.5f)),
        };
        if (!view.playerName.empty() && entry.name == view.playerName) {
            for (engine::Label* label : labels) label->setColor(kPlayerRowColor);
        }
    }

    addLabel("lbRankingYou", standingText(view.player), 32, Vec2(320, 222), Vec2(0.5f, 0.5f))
        ->setColor(kPlayerRowColor);
    addLabel("lbRankingClose", japanese() ? "タップで閉じる" : "Tap anywhere to close", 22,
             Vec2(320, 180), Vec2(0.5f, 0.5f))
        ->setColor(engine::Color3B{170, 190, 220});

    addTouchAndKeyShield();
    return true;
}

engine::Label* RankingOverlay::addLabel(const std::string& name, const std::string& text,
                                        float fontSize, const Vec2& position, const Vec2& anchor) {
    engine::Label* label = engine::Label::createWithTTF(text, kFont, fontSize);
    label->setName(name);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    addChild(label);
    return label;
}

void RankingOverlay::addTouchAndKeyShield() {
    auto* touch = engine::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    touch->onTouchEnded = [this](engine::Touch*, engine::Event*) { close(); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    // The back key closes the board, as it leaves a phone's ranking screen; the game
    // beneath does not hear it.
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyPressed = [](engine::KeyCode key, engine::Event* event) {
        if (key == engine::KeyCode::Back) event->stopPropagation();
    };
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        if (key != engine::KeyCode::Back) return;
        event->stopPropagation();
        close();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

void RankingOverlay::close() {
    if (!getParent()) return;
    // Removed now rather than by an action: the game may have paused the director.
    removeFromParent();
}

}  // namespace desktop
