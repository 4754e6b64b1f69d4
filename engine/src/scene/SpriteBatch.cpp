/*
 * Makes autoreleased batches around one texture, taken from the shared texture cache or handed in
 * by the caller, and cuts sprites out of that same texture.
 */
#include <engine/scene/Sprite.h>
#include <engine/scene/SpriteBatch.h>
#include <engine/scene/TextureCache.h>

namespace engine {

SpriteBatch* SpriteBatch::create(const std::string& fileName, int capacity) {
    return createWithTexture(TextureCache::getInstance().addImage(fileName), capacity);
}

SpriteBatch* SpriteBatch::createWithTexture(Texture2D* texture, int capacity) {
    auto* batch = new SpriteBatch();
    batch->init();
    batch->texture_ = texture;
    // Zero or a negative capacity falls back to the default.
    batch->capacity_ = capacity > 0 ? capacity : kDefaultCapacity;
    batch->autorelease();
    return batch;
}

Sprite* SpriteBatch::createSprite(const Rect& rectPx) const {
    return Sprite::createWithTexture(texture_.get(), rectPx);
}

}  // namespace engine
