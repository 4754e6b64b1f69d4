/*
 * Builds frame animations: a list of sprite frames with a delay per frame and a loop count. Both
 * factories return autoreleased objects, so a caller that keeps one beyond the current pool must
 * retain it.
 */
#include <engine/scene/Animation.h>
#include <engine/scene/TextureCache.h>

namespace engine {

Animation* Animation::create() {
    auto* animation = new Animation();
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames,
                                             float delayPerUnitSec, unsigned loops) {
    Animation* animation = create();
    animation->frames_ = frames;
    animation->setDelayPerUnit(delayPerUnitSec);
    animation->loops_ = loops == 0 ? 1 : loops;
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame) { frames_.pushBack(frame); }

void Animation::addSpriteFrameWithFile(const std::string& fileName) {
    frames_.pushBack(
        SpriteFrame::createWithTexture(TextureCache::getInstance().addImage(fileName)));
}

void Animation::setLoops(int loops) {
    // A negative count means endless play: -1 becomes LOOP_FOREVER, 0 becomes 1 and 3 stays 3.
    if (loops < 0)
        loops_ = LOOP_FOREVER;
    else
        loops_ = loops == 0 ? 1u : static_cast<unsigned>(loops);
}

Animation* Animation::clone() const {
    Animation* copy = createWithSpriteFrames(frames_, delayPerUnit_, loops_);
    copy->restoreOriginalFrame_ = restoreOriginalFrame_;
    return copy;
}

}  // namespace engine
