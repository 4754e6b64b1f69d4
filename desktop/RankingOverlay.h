// RankingOverlay: the ranking board drawn above the game, the desktop's stand-in
// for the ranking screen a phone's host would open. It shows the board's title,
// the best ten names and scores and the player's own rank as the game's dialogs
// look: the navy dim, the large dialog frame with its title band, the game font
// in the dialogs' inks.
//
// It lives on the director's notification node (made when the game has none), so
// it stays above every scene and dialog and across scene changes. While it is up
// it claims and swallows every touch; a tap anywhere (or the back key) closes it
// and nothing beneath hears that touch or key.
#pragma once

#include "RankingBoard.h"

#include <engine/scene/Node.h>

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Label;
}

namespace desktop {

// One line of the list. Boards from elsewhere (a global one) fill the same rows.
struct RankingRow {
    int rank = 0;
    std::string name;
    int score = 0;
    // Drawn in the player's colour on a band.
    bool isPlayer = false;
};

// Where the board shown comes from.
enum class RankingSource {
    // This computer's board, no online service set (no source line).
    Local,
    // The online board is being fetched: no rows yet.
    Loading,
    // The online board, every player's best.
    Online,
    // The online service could not be reached: this computer's board, marked so.
    Offline,
};

// What one showing of the board displays.
struct RankingView {
    int board = 0;
    RankingSource source = RankingSource::Local;
    std::vector<RankingEntry> top;
    // The signed-up player, "" when nobody signed up.
    std::string playerName;
    // The player's place on this board, when they have a score on it (online the
    // number of names is not known: total 0).
    std::optional<RankingStanding> player;
};

class RankingOverlay final : public engine::Node {
public:
    static constexpr const char* kName = "rankingOverlay";
    // Above modal dialogs (6000000), should a game put its own nodes on the notification node.
    static constexpr int kZOrder = 7000000;
    // Names longer than this are cut with an ellipsis on screen (the board keeps them whole).
    static constexpr int kShownNameLength = 14;

    static RankingOverlay* create(const RankingView& view);
    // Shows a new overlay, closing one already up; returns it (owned by the node tree).
    static RankingOverlay* show(const RankingView& view);
    // The overlay on screen, or null.
    static RankingOverlay* current();

    // "Ranking", "Alice game ranking", "Ranking 7" (Japanese when the game language is).
    static std::string titleFor(int board);
    // "Your rank: 3 of 12", or the not-ranked line ("Your rank: 3" when total is 0).
    static std::string standingText(const std::optional<RankingStanding>& standing);
    // The line saying where the board comes from (lbRankingSource); "" for Local.
    static std::string sourceText(RankingSource source);

    // Removes the overlay from the screen at once (also while the director is paused).
    void close();

    using engine::Node::init;
    bool init(const RankingView& view);

private:
    RankingOverlay() = default;

    engine::Label* addLabel(const std::string& name, const std::string& text, float fontSize,
                            const engine::Vec2& position, const engine::Vec2& anchor);
    // lbRankN, lbNameN, lbScoreN from the top row down.
    void addRows(const std::vector<RankingRow>& rows);
    // The line under the list (lbRankingYou): the player's standing, or any status.
    void addStatusLine(const std::string& text);
    // The small line under it, above the closing hint.
    void addSourceLine(const std::string& text);
    void addTouchAndKeyShield();
};

// The node overlays and notices of the host go on: the director's notification
// node, created (and set) when there is none yet.
engine::Node* hostOverlayRoot();

}  // namespace desktop
