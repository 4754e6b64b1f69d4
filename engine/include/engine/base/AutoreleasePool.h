// AutoreleasePool: holds one reference of every object autoreleased during a
// frame and gives them all back when the director drains it (the last step of
// a frame). The pool keeps its storage between frames so a steady frame does
// not allocate.
#pragma once

#include <vector>

namespace engine {

class Ref;

class AutoreleasePool {
public:
    static AutoreleasePool& current();

    void addObject(Ref* object);
    // Releases every held reference, including objects autoreleased while draining.
    void clear();
    bool contains(const Ref* object) const;
    std::size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
    std::vector<Ref*> draining_;
};

}  // namespace engine
