// GameObject: a sprite with a deletion mark. Declared for completeness; no
// screen makes one.
#pragma once

#include <engine/scene/Sprite.h>

class GameObject : public engine::Sprite {
public:
    static GameObject* create();
    bool init() override;

    virtual bool getFlagDelete() const { return flagDelete_; }
    virtual void setFlagDelete(bool flagDelete) { flagDelete_ = flagDelete; }

protected:
    GameObject() = default;

private:
    bool flagDelete_ = false;
};
