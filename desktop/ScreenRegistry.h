// ScreenRegistry: the screens --scene can open by name. The host fills it at
// start-up (for now only "demo"); the game adds its own screens the same way.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace desktop {

class ScreenRegistry {
public:
    // Returns a new, autoreleased scene (or null when it cannot be built).
    using Factory = std::function<engine::Scene*()>;

    // A second screen of the same name replaces the first.
    void add(const std::string& name, const std::string& description, Factory factory);
    bool contains(const std::string& name) const;
    // Null (and a log line) for an unknown name or a factory that fails.
    engine::Scene* create(const std::string& name) const;

    // In the order they were added.
    std::vector<std::string> names() const;
    // "  demo   the engine demo\n" lines for --help.
    std::string describe() const;

    // The screen opened when neither --scene nor the game picks one: the first added.
    const std::string& defaultName() const;

private:
    struct Entry {
        std::string name;
        std::string description;
        Factory factory;
    };
    const Entry* find(const std::string& name) const;

    std::vector<Entry> entries_;
};

// Adds the screens the desktop host ships (the demo).
void registerHostScreens(ScreenRegistry& registry);

}  // namespace desktop
