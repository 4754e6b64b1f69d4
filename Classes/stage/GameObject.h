// GameObject: a sprite with a deletion mark. Declared for completeness; no
// screen makes one.
#pragma once

#include "app/create_func.h"

#include <engine/scene/Sprite.h>

class GameObject : public engine::Sprite, public create_func<GameObject> {
public:
    using create_func<GameObject>::create;
    bool init() override;

    virtual bool getFlagDelete() const { return flagDelete_; }
    virtual void setFlagDelete(bool flagDelete) { flagDelete_ = flagDelete; }

protected:
    friend class create_func<GameObject>;
    GameObject() = default;

private:
    bool flagDelete_ = false;
};
