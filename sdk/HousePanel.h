// HousePanel: what the desktop's ad stand-ins show instead of ads: the maker's
// own promotions (the two games the result screen links to, the ranking, the
// Alice game) in the look of the game's dialogs. Shared by the banner strip and
// the interstitial panel.
#pragma once

#include <engine/base/Types.h>

#include <string>

namespace engine {
class Node;
namespace ui {
class Button;
}
}  // namespace engine

namespace house {

enum class Promotion { Lond, Vio, Ranking, Alice };
constexpr int kPromotionCount = 4;

// The game's font and the dialogs' colours (pnDim's navy, the ink, the secondary
// blue, the frames' orange band).
constexpr const char* kFont = "fonts/JKG-M_3.ttf";
constexpr engine::Color3B kNavy{29, 43, 83};
constexpr engine::Color3B kBlue{30, 90, 168};
constexpr engine::Color3B kOrange{255, 152, 0};
constexpr engine::Color3B kCream{255, 244, 220};
constexpr float kDimOpacity = 150 / 255.0f;

// One line telling what the promotion is, in the game's language.
std::string headline(Promotion promotion);
// The picture the game already has for it (its button or menu picture).
const char* picture(Promotion promotion);
// "Lond", "Vio", "Ranking", "Alice": node names are built from it.
const char* key(Promotion promotion);

// What a tap on the promotion does, through the desktop host's own methods: the
// games open their store page (the host shows a notice when the link is empty in
// this build), the ranking opens the board; the Alice game is reached from the
// manta selection, so its tap does nothing more than the click notification.
void follow(Promotion promotion);

// A label in the game font.
engine::Node* label(const std::string& text, float size, const engine::Vec2& at,
                    const engine::Color3B& color);
// A button with the game's normal / pressed / disabled pictures of that stem
// ("btn_close" → btn_close.png, btn_close_on.png, btn_close_off.png).
engine::ui::Button* button(const std::string& name, const std::string& stem);

}  // namespace house
