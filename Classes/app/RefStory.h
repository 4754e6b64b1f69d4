// RefStory: one line of a story ("op.json", "ending*.json"), of the stage's
// narration ("narration*.json") or of a Max script ("max*.json"). Made with
// create_func and filled by GameManager's loaders.
#pragma once

#include "app/create_func.h"

#include <engine/base/Ref.h>

#include <string>

class RefStory : public engine::Ref, public create_func<RefStory> {
public:
    RefStory() = default;
    ~RefStory() override;
    bool init() { return true; }

    // Picture file shown with the line; empty = keep the current picture.
    virtual const std::string& getImgId() const { return imgId_; }
    virtual void setImgId(const std::string& imgId) { imgId_ = imgId; }
    // Music to start; empty = leave the music alone; "stop" = pause it.
    virtual const std::string& getBgm() const { return bgm_; }
    virtual void setBgm(const std::string& bgm) { bgm_ = bgm; }
    virtual const std::string& getTextJp() const { return textJp_; }
    virtual void setTextJp(const std::string& textJp) { textJp_ = textJp; }
    virtual const std::string& getTextEg() const { return textEg_; }
    virtual void setTextEg(const std::string& textEg) { textEg_ = textEg; }
    // Stage event fired by the line.
    virtual const std::string& getEventId() const { return eventId_; }
    virtual void setEventId(const std::string& eventId) { eventId_ = eventId; }
    // Seconds the stage waits before the next line.
    virtual float getTime() const { return time_; }
    virtual void setTime(float timeSec) { time_ = timeSec; }

private:
    std::string imgId_;
    std::string bgm_;
    std::string textJp_;
    std::string textEg_;
    std::string eventId_;
    float time_ = 0.0f;
};
