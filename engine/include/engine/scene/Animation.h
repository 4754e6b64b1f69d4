// Animation: a list of sprite frames, each shown for delayPerUnit seconds, played
// `loops` times (LOOP_FOREVER: for ever). restoreOriginalFrame puts back the
// frame the sprite showed before when the animation stops.
#pragma once

#include <engine/base/Ref.h>
#include <engine/base/Vector.h>
#include <engine/scene/SpriteFrame.h>

#include <string>

namespace engine {

class Animation : public Ref {
public:
    static constexpr unsigned LOOP_FOREVER = ~0u;

    static Animation* create();
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames,
                                             float delayPerUnitSec = 0.0f, unsigned loops = 1);

    void addSpriteFrame(SpriteFrame* frame);
    // A whole picture file as a frame.
    void addSpriteFrameWithFile(const std::string& fileName);
    const Vector<SpriteFrame*>& getFrames() const { return frames_; }

    void setDelayPerUnit(float delaySec) { delayPerUnit_ = delaySec < 0 ? 0 : delaySec; }
    float getDelayPerUnit() const { return delayPerUnit_; }
    // One loop, in seconds.
    float getDuration() const { return delayPerUnit_ * static_cast<float>(frames_.size()); }

    // A negative count means for ever (LOOP_FOREVER); 0 counts as 1.
    void setLoops(int loops);
    unsigned getLoops() const { return loops_; }

    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }

    Animation* clone() const;

private:
    Animation() = default;

    Vector<SpriteFrame*> frames_;
    float delayPerUnit_ = 0.0f;
    unsigned loops_ = 1;
    bool restoreOriginalFrame_ = false;
};

}  // namespace engine
