// StoryPage: the steps a script page takes on the story and Max screens alike.
// A page may bring a picture (faded in first), a music cue and two texts that
// fade in once the picture has.
#pragma once

#include <string>

class RefStory;

namespace engine {
class Sprite;
namespace ui {
class Text;
}
}  // namespace engine

namespace StoryPage {
// Seconds every fade-in lasts; the texts wait this long after a new picture.
inline constexpr float kFadeSec = 0.3f;

// Fades line's picture in on picture (when the line has one and the sprite is
// there) and plays its music cue. Returns how long the texts wait: kFadeSec
// after a new picture, else 0.
float showPictureAndMusic(const RefStory& line, engine::Sprite* picture);

// Sets label's text and fades it in after delaySec. A page turned before the
// last fade ended starts its own from 0. A null label is left alone.
void fadeInText(engine::ui::Text* label, const std::string& text, float delaySec);
}  // namespace StoryPage
