/*
 * Returns the engine's shared state to its starting point by destroying singletons and running
 * hooks registered by other code. resetAll takes down the Director first, then runs the hooks and
 * drains the pool, and finally destroys the remaining singletons and clears overrides.
 */
#include <engine/base/AutoreleasePool.h>
#include <engine/base/Random.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/core/Reset.h>
#include <engine/core/View.h>
#include <engine/event/TextInput.h>
#include <engine/platform/Audio.h>
#include <engine/platform/Capture.h>
#include <engine/platform/FileUtils.h>
#include <engine/platform/JavaBridge.h>
#include <engine/platform/UserDefault.h>
#include <engine/scene/AnimationCache.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/scene/TextureCache.h>

#include <algorithm>

namespace engine {

namespace {

struct Hook {
    std::string name;
    ResetHook fn;
};

std::vector<Hook>& hooks() {
    static std::vector<Hook> all;
    return all;
}

}  // namespace

void addResetHook(const char* name, ResetHook fn) {
    if (!name || !fn) return;
    std::vector<Hook>& all = hooks();
    // The first registration of a name wins; a repeat is dropped, so registering a hook again does
    // not run it twice.
    if (std::any_of(all.begin(), all.end(), [&](const Hook& h) { return h.name == name; })) return;
    all.push_back({name, fn});
}

void resetAll() {
    Director::destroyInstance();

    // A copy: a hook may register another (a singleton made while resetting).
    const std::vector<Hook> registered = hooks();
    // Newest first, so what was registered later goes before what it may build on.
    for (auto it = registered.rbegin(); it != registered.rend(); ++it) it->fn();
    AutoreleasePool::current().clear();

    // A hook or a destructor run by the drain may have called getInstance and made a new Director.
    Director::destroyInstance();
    TextInput::reset();
    // Animations hold frames, frames hold textures.
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
    releaseCaptureBackend();
    Audio::destroyInstance();
    UserDefault::destroyInstance();
    JavaBridge::getInstance().reset();
    FileUtils::destroyInstance();
    Application::clearLanguageOverride();
    View::setGLContextAttrs(GLContextAttrs{});
    Random::reset();
}

std::vector<std::string> resetHookNames() {
    std::vector<std::string> names;
    for (const Hook& h : hooks()) names.push_back(h.name);
    return names;
}

}  // namespace engine
