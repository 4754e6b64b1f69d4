// Sprite: a node that shows a rectangle of a texture (a picture file, a sheet
// frame or a texture made in code) as one quad, tinted by the node's displayed
// colour and opacity. A sprite without a texture draws its colour over its
// texture rectangle (bars, blocks). The content size is the rectangle's size,
// or the frame's original size for a trimmed sheet frame. A content size set by
// hand does not stretch the picture: it stays centred in the box.
#pragma once

#include <engine/base/RefPtr.h>
#include <engine/render/DrawList.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Node.h>
#include <engine/scene/SpriteFrame.h>

#include <string>

namespace engine {

class Sprite : public Node {
public:
    // No texture and an empty rectangle: draws nothing until given a rectangle.
    static Sprite* create();
    // A picture through the TextureCache (a placeholder when it cannot be loaded);
    // "" gives a blank sprite, as create() does.
    static Sprite* create(const std::string& fileName);
    static Sprite* create(const std::string& fileName, const Rect& rectPx);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rectPx, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // From the SpriteFrameCache (a placeholder frame and a log line when missing).
    static Sprite* createWithSpriteFrameName(const std::string& frameName);

    bool init() override;
    bool initWithTexture(Texture2D* texture, const Rect& rectPx, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* frame);

    // ---- texture -------------------------------------------------------------------
    // Shows the whole picture; "" makes the sprite blank (no texture, empty rectangle).
    void setTexture(const std::string& fileName);
    // Keeps the texture rectangle, unless it is empty (then the whole texture).
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_.get(); }

    // Texture pixels, origin top left; the content size follows. Without a texture
    // it is the size of the coloured rectangle.
    void setTextureRect(const Rect& rectPx);
    void setTextureRect(const Rect& rectPx, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }

    // ---- frames ----------------------------------------------------------------------
    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    // The frame the sprite shows now (the one set, or one describing the texture
    // and rectangle).
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    // ---- look ----------------------------------------------------------------------------
    // Mirrors the picture inside the content box (the anchor stays put).
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    void setBlendMode(BlendMode mode) { blend_ = mode; }
    BlendMode getBlendMode() const { return blend_; }

    void draw(DrawList& list, const AffineTransform& worldTransform) override;

protected:
    Sprite() = default;

private:
    // Forgets the cached frame so getSpriteFrame() describes the new state.
    void frameChanged() { frame_.reset(); }

    RefPtr<Texture2D> texture_;
    Rect rect_;                 // texture pixels, upright size
    bool rectRotated_ = false;  // packed 90 degrees clockwise
    Vec2 offset_;               // trimmed centre minus untrimmed centre, y up
    Size untrimmedSize_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    BlendMode blend_ = BlendMode::Normal;
    mutable RefPtr<SpriteFrame> frame_;
};

}  // namespace engine
