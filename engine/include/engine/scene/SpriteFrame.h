// SpriteFrame: one picture inside a texture (usually a sheet): the rectangle it
// occupies, whether it was packed turned 90 degrees clockwise, and how the
// trimmed picture sits inside its original, untrimmed size.
//
// rect is in texture pixels (origin top left) with the picture's upright size;
// a rotated frame occupies rect.size.height x rect.size.width in the texture.
// offset is the centre of the trimmed picture minus the centre of the original,
// in design units with y up. originalSize is the untrimmed size, which is the
// content size of a sprite showing the frame.
#pragma once

#include <engine/base/Ref.h>
#include <engine/base/RefPtr.h>
#include <engine/base/Types.h>
#include <engine/render/Texture2D.h>

#include <string>

namespace engine {

class SpriteFrame : public Ref {
public:
    // The whole texture, or a rectangle of it.
    static SpriteFrame* createWithTexture(Texture2D* texture);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);
    // A picture file through the TextureCache.
    static SpriteFrame* create(const std::string& fileName, const Rect& rect);
    // A frame showing the placeholder texture (for missing names).
    static SpriteFrame* createPlaceholder();

    SpriteFrame* clone() const;

    Texture2D* getTexture() const { return texture_.get(); }
    void setTexture(Texture2D* texture) { texture_ = texture; }
    const Rect& getRect() const { return rect_; }
    void setRect(const Rect& rect) { rect_ = rect; }
    bool isRotated() const { return rotated_; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    const Vec2& getOffset() const { return offset_; }
    void setOffset(const Vec2& offset) { offset_ = offset; }
    const Size& getOriginalSize() const { return originalSize_; }
    void setOriginalSize(const Size& size) { originalSize_ = size; }
    bool isPlaceholder() const { return texture_ && texture_->isPlaceholder(); }

    // Same texture, rectangle, rotation, offset and original size.
    bool equals(const SpriteFrame& other) const;

private:
    SpriteFrame() = default;

    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

}  // namespace engine
