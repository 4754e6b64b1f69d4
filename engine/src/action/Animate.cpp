/*
 * Plays an Animation on a sprite by turning action time into a frame index and setting that frame.
 * create fixes the duration from the animation's length and loop count, startWithTarget resets the
 * per-run state, update picks the index, and showFrame passes it to the sprite if it changed. stop
 * puts back the frame saved at the start when the animation asks for that.
 */
#include <engine/action/Animate.h>
#include <engine/scene/Sprite.h>

#include <cmath>
#include <limits>

namespace engine {

Animate* Animate::create(Animation* animation) {
    if (!animation) return nullptr;
    auto* action = new Animate();
    action->animation_ = animation;
    action->forever_ = animation->getLoops() == Animation::LOOP_FOREVER;
    const double length = static_cast<double>(animation->getDuration());
    action->initWithDuration(action->forever_ ? std::numeric_limits<float>::infinity()
                                              : static_cast<float>(length * animation->getLoops()));
    action->autorelease();
    return action;
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    currentFrame_ = -1;
    originalFrame_.reset();
    if (auto* sprite = dynamic_cast<Sprite*>(target)) {
        // A copy: the sprite's own frame object changes as the animation plays.
        if (animation_->getRestoreOriginalFrame())
            originalFrame_ = sprite->getSpriteFrame()->clone();
    }
}

void Animate::update(float progress) {
    const auto& frames = animation_->getFrames();
    const int count = static_cast<int>(frames.size());
    if (count == 0) return;
    const double delay = animation_->getDelayPerUnit();
    int index = count - 1;
    // A finished action takes the last frame directly, since the modulo below would wrap it: 4
    // frames at 0.1 s with t = 0.4 give unit 4, and 4 mod 4 is frame 0.
    if (progress < 1.0f || forever_) {
        // Time into the whole action; the progress of an endless one carries no time.
        const double t = forever_ ? elapsed_ : static_cast<double>(progress) * duration_;
        if (delay > 0) {
            // The epsilon lets a time that rounding left just short of a frame boundary count as
            // having reached it.
            const double units = std::floor(t / delay + kTimeEpsilon / delay);
            index = static_cast<int>(std::fmod(units, static_cast<double>(count)));
        } else {
            index = count - 1;  // no delay: straight to the last frame
        }
    }
    showFrame(index);
}

void Animate::showFrame(int index) {
    if (index == currentFrame_) return;
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (!sprite) return;
    currentFrame_ = index;
    sprite->setSpriteFrame(animation_->getFrames().at(static_cast<std::size_t>(index)));
}

void Animate::stop() {
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) {
        if (animation_->getRestoreOriginalFrame() && originalFrame_)
            sprite->setSpriteFrame(originalFrame_.get());
    }
    originalFrame_.reset();
    ActionInterval::stop();
}

}  // namespace engine
