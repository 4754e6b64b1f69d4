// Scene: the root of a node tree that the director runs. A scene may be made
// "with a physics world"; that is only a flag here, nothing is simulated.
#pragma once

#include <engine/scene/Node.h>

namespace engine {

class Scene : public Node {
public:
    static Scene* create();
    static Scene* createWithPhysics();

    bool init() override;
    bool initWithPhysics();
    bool isPhysicsWorld() const { return physicsWorld_; }

protected:
    Scene() = default;

private:
    bool physicsWorld_ = false;
};

}  // namespace engine
