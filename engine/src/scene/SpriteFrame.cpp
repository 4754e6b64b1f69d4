/*
 * Describes a rectangle of a texture together with how it was packed: turned or not, its offset
 * and its size before trimming. The shorter factories all end in the five-argument one, which
 * fills in the fields and returns an autoreleased frame.
 */
#include <engine/scene/SpriteFrame.h>
#include <engine/scene/TextureCache.h>

namespace engine {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture) {
    // A null texture gives an empty rectangle rather than being dereferenced.
    const Size size = texture ? texture->getContentSize() : Size();
    return createWithTexture(texture, Rect(Vec2::ZERO, size));
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->texture_ = texture;
    frame->rect_ = rect;
    frame->rotated_ = rotated;
    frame->offset_ = offset;
    // Both sides must be positive, or the rectangle's size stands in: 0x20 with a 40x30 rectangle
    // gives 40x30.
    frame->originalSize_ =
        (originalSize.width > 0 && originalSize.height > 0) ? originalSize : rect.size;
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& fileName, const Rect& rect) {
    return createWithTexture(TextureCache::getInstance().addImage(fileName), rect);
}

SpriteFrame* SpriteFrame::createPlaceholder() {
    return createWithTexture(Texture2D::createPlaceholder());
}

SpriteFrame* SpriteFrame::clone() const {
    return createWithTexture(texture_.get(), rect_, rotated_, offset_, originalSize_);
}

// Textures are compared by identity, not by their pixels.
bool SpriteFrame::equals(const SpriteFrame& other) const {
    return texture_.get() == other.texture_.get() && rect_ == other.rect_ &&
           rotated_ == other.rotated_ && offset_.equals(other.offset_) &&
           originalSize_ == other.originalSize_;
}

}  // namespace engine
