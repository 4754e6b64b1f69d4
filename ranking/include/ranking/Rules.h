// The ranking rules every board keeps, local or online: one copy, so the desktop
// and the service refuse the same names and scores.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ranking {

// Longest accepted name, in characters (code points).
inline constexpr int kMaxNameLength = 64;
// Highest score a board records; the game's counter never shows more.
inline constexpr std::int64_t kMaxScore = 99'999'999;

// Why a name cannot be ranked ("the name is empty", "… not valid UTF-8", …), or
// nullopt when it can. Accepted names are stored exactly as given.
std::optional<std::string> checkName(const std::string& name);

// Code points of valid UTF-8 (no overlongs, no surrogates), or -1.
int utf8Length(const std::string& text);

// Board 0 is the main game, board 1 the Alice game.
constexpr bool isKnownBoard(int board) { return board == 0 || board == 1; }

constexpr bool isValidScore(std::int64_t score) { return score >= 0 && score <= kMaxScore; }

}  // namespace ranking
