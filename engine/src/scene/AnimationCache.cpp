/*
 * Keeps animations by name in one instance made on first use. Adding under a name already taken
 * replaces the entry, and an unknown name yields null.
 */
#include <engine/scene/AnimationCache.h>

namespace engine {

std::unique_ptr<AnimationCache> AnimationCache::instance_;

AnimationCache& AnimationCache::getInstance() {
    if (!instance_) instance_.reset(new AnimationCache());
    return *instance_;
}

// References from getInstance() dangle after this; the next call builds a new cache.
void AnimationCache::destroyInstance() { instance_.reset(); }

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) return;
    animations_[name] = animation;
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : it->second.get();
}

void AnimationCache::removeAnimation(const std::string& name) { animations_.erase(name); }

}  // namespace engine
