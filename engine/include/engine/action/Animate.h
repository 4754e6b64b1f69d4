// Animate: plays an Animation on a sprite. It is an interval over frames x
// delay x loops seconds (for ever for a looping-for-ever animation) that shows
// frame i from time i x delay of each loop, the first frame on the first step.
// When the animation asks for it, the sprite's original frame comes back when
// the action stops (finished or removed).
#pragma once

#include <engine/action/Action.h>
#include <engine/base/RefPtr.h>
#include <engine/scene/Animation.h>

namespace engine {

class Animate : public ActionInterval {
public:
    // Null when animation is null.
    static Animate* create(Animation* animation);

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    void stop() override;

    Animation* getAnimation() const { return animation_.get(); }
    // Index of the frame shown last, or -1 before the first step.
    int getCurrentFrameIndex() const { return currentFrame_; }

private:
    Animate() = default;
    void showFrame(int index);

    RefPtr<Animation> animation_;
    RefPtr<SpriteFrame> originalFrame_;
    int currentFrame_ = -1;
    bool forever_ = false;
};

}  // namespace engine
