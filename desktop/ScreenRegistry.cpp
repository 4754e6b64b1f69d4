/*
 * Keeps named scene factories in the order they were added and builds a scene from one on request.
 * Lookups scan the list for an exact name, and add() keeps names unique, so find() has at most one
 * match. That order also picks the default screen, which is the front entry.
 */
#include "ScreenRegistry.h"

#include "DemoScene.h"

#include <engine/base/Log.h>
#include <engine/scene/Scene.h>

#include <algorithm>

namespace desktop {

void ScreenRegistry::add(const std::string& name, const std::string& description, Factory factory) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.name == name; });
    // Overwriting in place keeps the entry's position, so replacing the first screen leaves the
    // default name as it was.
    if (it != entries_.end()) {
        it->description = description;
        it->factory = std::move(factory);
        return;
    }
    entries_.push_back({name, description, std::move(factory)});
}

const ScreenRegistry::Entry* ScreenRegistry::find(const std::string& name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.name == name; });
    return it == entries_.end() ? nullptr : &*it;
}

bool ScreenRegistry::contains(const std::string& name) const { return find(name) != nullptr; }

engine::Scene* ScreenRegistry::create(const std::string& name) const {
    const Entry* entry = find(name);
    if (!entry) {
        engine::log("Screens: no screen named '%s'", name.c_str());
        return nullptr;
    }
    // Calling an empty std::function throws, so an unset factory is treated like one that returned
    // null.
    engine::Scene* scene = entry->factory ? entry->factory() : nullptr;
    if (!scene) engine::log("Screens: the screen '%s' could not be built", name.c_str());
    return scene;
}

std::vector<std::string> ScreenRegistry::names() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) out.push_back(e.name);
    return out;
}

std::string ScreenRegistry::describe() const {
    std::size_t width = 0;
    for (const Entry& e : entries_) width = std::max(width, e.name.size());
    std::string out;
    for (const Entry& e : entries_) {
        // Names of 4 and 7 characters get 6 and 3 spaces. width is at least each name's size, so
        // the unsigned subtraction can't wrap.
        out += "  " + e.name + std::string(width - e.name.size() + 3, ' ') + e.description + "\n";
    }
    return out;
}

const std::string& ScreenRegistry::defaultName() const {
    // Static, because the returned reference must outlive the call.
    static const std::string kNone;
    return entries_.empty() ? kNone : entries_.front().name;
}

void registerHostScreens(ScreenRegistry& registry) {
    registry.add("demo", "the engine demo: sprites, labels, widgets, drawing, particles",
                 [] { return DemoScene::createScene(); });
}

}  // namespace desktop
