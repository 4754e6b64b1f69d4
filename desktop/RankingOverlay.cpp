/*
 * Draws the ranking board as a node laid over the running game and closes it on a tap or the back
 * key. show replaces any board already up, builds a new one from a RankingView and hangs it under
 * the director's notification node, where current finds it again by name. init does the layout
 * once, from back to front: dim, frame, title, rows, status and source lines, and last the input
 * listeners. The view is read during init and not kept, so new data means another call to show.
 */
#include "RankingOverlay.h"

#include <engine/base/Log.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Label.h>
#include <engine/scene/Sprite.h>

namespace desktop {

namespace {

using engine::Vec2;

constexpr float kWidth = 640.0f;
constexpr float kHeight = 960.0f;
constexpr const char* kFont = "fonts/JKG-M_3.ttf";
// Ten rows are what the layout holds: the last sits at 744 - 9 * 42 = 366 and its band ends at
// 348, above the rule at 316. An eleventh band would reach down to 306 and cross it.
constexpr int kRows = 10;
// The large dialog frame of the game's layouts (580 x 660, orange title band).
constexpr const char* kFrame = "dialog_l.png";
constexpr float kFrameCentreY = 500.0f;
constexpr float kTitleY = 808.0f;
constexpr float kFirstRowY = 744.0f;
constexpr float kRowStep = 42.0f;
constexpr float kStatusY = 282.0f;
constexpr float kSourceY = 245.0f;
// The dialogs' colours: the dim of pnDim, navy ink, the secondary blue, the title white.
constexpr engine::Color4F kDim(29 / 255.0f, 43 / 255.0f, 83 / 255.0f, 150 / 255.0f);
constexpr engine::Color3B kInk{29, 43, 83};
constexpr engine::Color3B kSoftInk{30, 90, 168};
constexpr engine::Color3B kWhite{255, 255, 255};
constexpr engine::Color3B kPodium{224, 120, 0};
constexpr engine::Color3B kPlayerInk{196, 72, 0};
constexpr engine::Color4F kPlayerBand(1.0f, 0.6f, 0.0f, 0.22f);
constexpr engine::Color4F kRowBand(29 / 255.0f, 43 / 255.0f, 83 / 255.0f, 0.06f);
constexpr engine::Color4F kRule(29 / 255.0f, 43 / 255.0f, 83 / 255.0f, 0.35f);

bool japanese() {
    return engine::Application::getCurrentLanguage() == engine::LanguageType::JAPANESE;
}

// The first `limit` characters of UTF-8 text, with an ellipsis when cut.
std::string shortened(const std::string& text, int limit) {
    // Counts code points by skipping continuation bytes (10xxxxxx), so a cut does not split a
    // character. With limit 5, "abcde" stays whole and "abcdef" becomes "abcd…": the ellipsis
    // takes the place of the last character allowed.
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

// Creates the root on first use and afterwards returns whatever notification node is set, even one
// made elsewhere.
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

// Looks without creating a root. A child of that name but another type gives nullptr.
RankingOverlay* RankingOverlay::current() {
    engine::Node* root = engine::Director::getInstance()->getNotificationNode();
    return root ? dynamic_cast<RankingOverlay*>(root->getChildByName(kName)) : nullptr;
}

RankingOverlay* RankingOverlay::show(const RankingView& view) {
    // The old board goes first, so two never share the name current() searches for. If create then
    // fails, no board is left and the caller gets nullptr.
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
        // Other boards are told apart by number: 7 gives "Ranking 7".
        default:
            return (japanese() ? "ランキング " : "Ranking ") + std::to_string(board);
    }
}

std::string RankingOverlay::standingText(const std::optional<RankingStanding>& standing) {
    if (!standing) return japanese() ? "まだ順位がありません" : "Not ranked yet";
    // A total of zero or less means the number of players is not known, so the rank stands alone:
    // rank 3 gives "Your rank: 3", and with a total of 120 "Your rank: 3 of 120".
    if (standing->total <= 0) {
        return japanese() ? "あなたの順位: " + std::to_string(standing->rank) + "位"
                          : "Your rank: " + std::to_string(standing->rank);
    }
    if (japanese()) {
        return "あなたの順位: " + std::to_string(standing->total) + "人中 " +
               std::to_string(standing->rank) + "位";
    }
    return "Your rank: " + std::to_string(standing->rank) + " of " +
           std::to_string(standing->total);
}

std::string RankingOverlay::sourceText(RankingSource source) {
    // There is no default, so a compiler with switch warnings on can point out a new source that
    // has no text. Local falls through to the empty string, and init leaves its line out.
    switch (source) {
        case RankingSource::Local:
            break;
        case RankingSource::Loading:
            return japanese() ? "オンラインランキングに接続中…"
                              : "Connecting to the online ranking…";
        case RankingSource::Online:
            return japanese() ? "オンラインランキング（全プレイヤー）"
                              : "Online ranking: every player";
        case RankingSource::Offline:
            return japanese() ? "オフライン — このコンピューターのスコアです"
                              : "Offline \u2014 showing this computer's scores";
    }
    return {};
}

bool RankingOverlay::init(const RankingView& view) {
    if (!engine::Node::init()) return false;
    setName(kName);
    setContentSize(engine::Size(kWidth, kHeight));

    // The game's dialogs: the navy dim, then the large board frame.
    engine::DrawNode* dim = engine::DrawNode::create();
    dim->drawSolidRect(Vec2(0, 0), Vec2(kWidth, kHeight), kDim);
    addChild(dim, -2);
    if (engine::Sprite* frame = engine::Sprite::create(kFrame)) {
        frame->setName("spBoard");
        frame->setPosition(Vec2(kWidth / 2, kFrameCentreY));
        addChild(frame, -1);
    } else {
        // Without the picture the board is still readable on a plain card.
        engine::log("RankingOverlay: no %s; drawing a plain card", kFrame);
        // The card covers the same area as the frame, 580 x 660 around (320, 500). It goes into
        // the dim's node after the dim, so it lies over it and still behind the rows.
        dim->drawSolidRect(Vec2(30, 170), Vec2(610, 830), engine::Color4F(1, 0.96f, 0.86f, 1));
    }

    addLabel("lbRankingTitle", titleFor(view.board), 26, Vec2(320, kTitleY), Vec2(0.5f, 0.5f))
        ->setColor(kWhite);

    const bool loading = view.source == RankingSource::Loading;
    std::vector<RankingRow> rows;
    // While loading, the rows stay empty whatever view.top holds, and the loading text appears
    // instead of "No scores yet".
    for (int i = 0; !loading && i < kRows && i < static_cast<int>(view.top.size()); ++i) {
        const RankingEntry& entry = view.top[static_cast<std::size_t>(i)];
        // An empty player name matches no row, so unnamed entries are not marked. In a local or
        // offline list every row under the player's name is marked, since one player can hold
        // several places there.
        bool isPlayer = !view.playerName.empty() && entry.name == view.playerName;
        // Online others may share the name: only the row at the player's own place is theirs.
        if (view.source == RankingSource::Online) {
            // With two entries called Aki, rank 4 with 900 and rank 9 with 300, a player standing
            // at rank 9 with 300 gets just the second one marked.
            isPlayer = isPlayer && view.player && view.player->rank == entry.rank &&
                       view.player->score == entry.score;
        }
        rows.push_back({entry.rank, entry.name, entry.score, isPlayer});
    }
    addRows(rows);
    if (loading) {
        addLabel("lbRankingEmpty", japanese() ? "読み込み中…" : "Loading…", 30, Vec2(320, 520),
                 Vec2(0.5f, 0.5f))
            ->setColor(kSoftInk);
    } else if (rows.empty()) {
        addLabel("lbRankingEmpty", japanese() ? "まだスコアがありません" : "No scores yet", 30,
                 Vec2(320, 520), Vec2(0.5f, 0.5f))
            ->setColor(kInk);
    }
    // While loading, the rule is drawn with an empty text under it, rather than saying "Not ranked
    // yet" before an answer is in.
    addStatusLine(loading ? std::string() : standingText(view.player));
    if (view.source != RankingSource::Local) addSourceLine(sourceText(view.source));
    addLabel("lbRankingClose", japanese() ? "タップで閉じる" : "Tap anywhere to close", 20,
             Vec2(320, 212), Vec2(0.5f, 0.5f))
        ->setColor(kSoftInk);

    addTouchAndKeyShield();
    return true;
}

void RankingOverlay::addRows(const std::vector<RankingRow>& rows) {
    engine::DrawNode* bands = engine::DrawNode::create();
    // The bands have the same order as the frame, -1, so they have to be added after it to show on
    // top, while the labels stay in front of both.
    addChild(bands, -1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RankingRow& row = rows[i];
        const float y = kFirstRowY - kRowStep * static_cast<float>(i);
        // Label names count rows from 1 and do not follow the rank, so tied ranks still get
        // distinct names.
        const std::string n = std::to_string(i + 1);
        // Every other row lightly banded, as the game's lists are read across.
        if (row.isPlayer) {
            // Each band is 36 high in a step of 42, which leaves a gap of 6 between neighbours.
            // The player's band takes precedence over the alternating one.
            bands->drawSolidRect(Vec2(56, y - kRowStep / 2 + 3), Vec2(584, y + kRowStep / 2 - 3),
                                 kPlayerBand);
        } else if (i % 2 == 1) {
            bands->drawSolidRect(Vec2(56, y - kRowStep / 2 + 3), Vec2(584, y + kRowStep / 2 - 3),
                                 kRowBand);
        }
        // Rank and score are anchored at their right edge, so their digits line up at x 112 and
        // 560; the name is anchored at its left edge and grows rightwards from 140.
        engine::Label* rank =
            addLabel("lbRank" + n, std::to_string(row.rank), 28, Vec2(112, y), Vec2(1, 0.5f));
        engine::Label* name = addLabel("lbName" + n, shortened(row.name, kShownNameLength), 28,
                                       Vec2(140, y), Vec2(0, 0.5f));
        engine::Label* score =
            addLabel("lbScore" + n, std::to_string(row.score), 28, Vec2(560, y), Vec2(1, 0.5f));
        // Goes by the rank itself, not the row's position: with ranks 1, 1, 3, 3 all four rows get
        // the podium colour. The player's own row keeps its rank in this colour too.
        rank->setColor(row.rank >= 1 && row.rank <= 3 ? kPodium : kInk);
        name->setColor(row.isPlayer ? kPlayerInk : kInk);
        score->setColor(row.isPlayer ? kPlayerInk : kInk);
    }
}

void RankingOverlay::addStatusLine(const std::string& text) {
    engine::DrawNode* rule = engine::DrawNode::create();
    // Parts the list from the player's own line.
    rule->drawSegment(Vec2(70, kStatusY + 34), Vec2(570, kStatusY + 34), 1.5f, kRule);
    addChild(rule, -1);
    addLabel("lbRankingYou", text, 28, Vec2(320, kStatusY), Vec2(0.5f, 0.5f))->setColor(kPlayerInk);
}

void RankingOverlay::addSourceLine(const std::string& text) {
    addLabel("lbRankingSource", text, 20, Vec2(320, kSourceY), Vec2(0.5f, 0.5f))
        ->setColor(kSoftInk);
}

// The anchor is the point of the label that lands on position: (0, 0.5) starts the text there, (1,
// 0.5) ends it there and (0.5, 0.5) centres it.
engine::Label* RankingOverlay::addLabel(const std::string& name, const std::string& text,
                                        float fontSize, const Vec2& position, const Vec2& anchor) {
    engine::Label* label = engine::Label::createWithTTF(text, kFont, fontSize);
    label->setName(name);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    addChild(label);
    return label;
}

// Both listeners are registered on this node and their lambdas hold a bare this, so they must not
// outlive the overlay.
void RankingOverlay::addTouchAndKeyShield() {
    auto* touch = engine::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    // Returning true claims the touch wherever it lands, and swallowing keeps it from the game.
    // Closing waits for the end of the touch, so the overlay is still there to take all of it.
    touch->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    touch->onTouchEnded = [this](engine::Touch*, engine::Event*) { close(); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    // The back key closes the board, as it leaves a phone's ranking screen; the game
    // beneath does not hear it.
    auto* keys = engine::EventListenerKeyboard::create();
    // The press is held back but does not close yet: if it did, the overlay would be gone by the
    // release, and the game would receive that half of the key stroke. Keys other than Back pass
    // through both handlers.
    keys->onKeyPressed = [](engine::KeyCode key, engine::Event* event) {
        if (key == engine::KeyCode::Back) event->stopPropagation();
    };
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        if (key != engine::KeyCode::Back) return;
        // Done before close(), which takes the overlay out of the tree and may end its life;
        // nothing after that call should touch its members.
        event->stopPropagation();
        close();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

void RankingOverlay::close() {
    // A second close, or one on a board that was not added to a parent, does nothing.
    if (!getParent()) return;
    // Removed now rather than by an action: the game may have paused the director.
    removeFromParent();
}

}  // namespace desktop
