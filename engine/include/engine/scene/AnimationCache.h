// AnimationCache: animations kept under names for the whole process.
#pragma once

#include <engine/base/RefPtr.h>
#include <engine/scene/Animation.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace engine {

class AnimationCache {
public:
    static AnimationCache& getInstance();
    static void destroyInstance();

    // Retains animation; replaces an older one under the same name.
    void addAnimation(Animation* animation, const std::string& name);
    // Null when nothing is stored under name.
    Animation* getAnimation(const std::string& name) const;
    void removeAnimation(const std::string& name);
    std::size_t getAnimationCount() const { return animations_.size(); }

private:
    AnimationCache() = default;

    static std::unique_ptr<AnimationCache> instance_;
    std::unordered_map<std::string, RefPtr<Animation>> animations_;
};

}  // namespace engine
