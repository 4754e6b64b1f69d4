// StoryPage: the steps a script page takes on the story and Max screens alike.
// A page may bring a picture (faded in first), a music cue and two texts that
// fade in once the picture has.
#pragma once

#include "app/RefStory.h"

#include <engine/base/Vector.h>

#include <string>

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

// What a paged screen keeps: its script, the index of the next page and the
// layout children a page writes into (the layout holds them).
class Pages {
public:
    virtual ~Pages() = default;

    // The script: a copy of the manager's list, taken when the layer is built.
    virtual const engine::Vector<RefStory*>& getStoryList() const { return storyList_; }
    virtual void setStoryList(const engine::Vector<RefStory*>& list) { storyList_ = list; }
    // Index of the next page.
    virtual int getIdxStory() const { return idxStory_; }
    virtual void setIdxStory(int idx) { idxStory_ = idx; }
    // The page picture.
    virtual engine::Sprite* getSpImg() const { return spImg_; }
    virtual void setSpImg(engine::Sprite* sprite) { spImg_ = sprite; }
    // The Japanese text ("lbJp").
    virtual engine::ui::Text* getLbJp() const { return lbJp_; }
    virtual void setLbJp(engine::ui::Text* label) { lbJp_ = label; }
    // The English text ("lbEg").
    virtual engine::ui::Text* getLbEg() const { return lbEg_; }
    virtual void setLbEg(engine::ui::Text* label) { lbEg_ = label; }

protected:
    engine::Vector<RefStory*> storyList_;
    int idxStory_ = 0;
    engine::Sprite* spImg_ = nullptr;
    engine::ui::Text* lbJp_ = nullptr;
    engine::ui::Text* lbEg_ = nullptr;
};
}  // namespace StoryPage
