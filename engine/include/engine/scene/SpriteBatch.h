// SpriteBatch: a node that holds the texture its child sprites share. Children
// draw as usual; because they use one texture and follow one another, the
// DrawList merges them into one draw command.
#pragma once

#include <engine/base/RefPtr.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Node.h>

#include <string>

namespace engine {

class Sprite;

class SpriteBatch : public Node {
public:
    static constexpr int kDefaultCapacity = 29;

    // capacity: the expected number of children (a reservation hint).
    static SpriteBatch* create(const std::string& fileName, int capacity = kDefaultCapacity);
    static SpriteBatch* createWithTexture(Texture2D* texture, int capacity = kDefaultCapacity);

    Texture2D* getTexture() const { return texture_.get(); }
    void setTexture(Texture2D* texture) { texture_ = texture; }
    int getCapacity() const { return capacity_; }

    // A sprite showing the rectangle (texture pixels) of the batch's texture.
    Sprite* createSprite(const Rect& rectPx) const;

protected:
    SpriteBatch() = default;

private:
    RefPtr<Texture2D> texture_;
    int capacity_ = kDefaultCapacity;
};

}  // namespace engine
