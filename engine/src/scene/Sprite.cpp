/*
 * Builds sprite nodes and turns their picture into geometry for the draw list. The creators obtain
 * a texture or a frame and pass it to initWithTexture or initWithSpriteFrame, and later changes go
 * through the setters. All of these write the same state: texture, rectangle, rotation flag, trim
 * offset and untrimmed size. The untrimmed size becomes the content size, and draw reads the rest
 * to place the picture inside that box. getSpriteFrame packs the same state into a frame object
 * when none is held.
 */
#include <engine/scene/Sprite.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/scene/TextureCache.h>

#include <utility>

namespace engine {

namespace {

// Settles ownership of a newly made node: a failed init deletes it and gives null, while a good
// one is autoreleased, so a caller that wants to keep it must retain it or attach it to something
// that does.
template <typename T>
T* finish(T* node, bool ok) {
    if (!ok) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

Rect wholeOf(Texture2D* texture) {
    return texture ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect();
}

}  // namespace

// ---- making ----------------------------------------------------------------------------------

Sprite* Sprite::create() {
    auto* sprite = new Sprite();
    return finish(sprite, sprite->init());
}

Sprite* Sprite::create(const std::string& fileName) {
    if (fileName.empty()) return create();  // layouts name no picture for blank sprites
    Texture2D* texture = TextureCache::getInstance().addImage(fileName);
    return createWithTexture(texture);
}

Sprite* Sprite::create(const std::string& fileName, const Rect& rectPx) {
    return createWithTexture(TextureCache::getInstance().addImage(fileName), rectPx);
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return createWithTexture(texture, wholeOf(texture));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rectPx, bool rotated) {
    auto* sprite = new Sprite();
    return finish(sprite, sprite->initWithTexture(texture, rectPx, rotated));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* sprite = new Sprite();
    return finish(sprite, sprite->initWithSpriteFrame(frame));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance().getSpriteFrameByName(frameName));
}

bool Sprite::init() { return initWithTexture(nullptr, Rect(), false); }

// The rectangle's own size is passed as the untrimmed size, so a sprite made this way has no trim:
// its offset is zero and its content box matches the picture.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rectPx, bool rotated) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    texture_ = texture;
    setTextureRect(rectPx, rotated, rectPx.size);
    return true;
}

// A null frame is not a failure: the sprite is still created, with no texture and an empty
// rectangle, and draw skips it until it gets a picture.
bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!initWithTexture(nullptr, Rect(), false)) return false;
    if (frame) setSpriteFrame(frame);
    return true;
}

// ---- texture -----------------------------------------------------------------------------------

void Sprite::setTexture(const std::string& fileName) {
    if (fileName.empty()) {
        texture_.reset();
        setTextureRect(Rect());
        return;
    }
    Texture2D* texture = TextureCache::getInstance().addImage(fileName);
    texture_ = texture;
    // Loading by name resets the rectangle to the whole new picture, whereas the pointer overload
    // keeps a rectangle that is not empty.
    setTextureRect(wholeOf(texture));
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture == texture_.get()) return;
    texture_ = texture;
    // A sprite showing a 64x64 part of one sheet goes on showing the same part of the next; only
    // an empty rectangle is widened to the whole texture.
    if (rect_.size.width <= 0 || rect_.size.height <= 0) setTextureRect(wholeOf(texture));
    frameChanged();
}

void Sprite::setTextureRect(const Rect& rectPx) { setTextureRect(rectPx, false, rectPx.size); }

// Width and height are those of the upright picture even when rotated is true; draw swaps them
// when it reads the texture.
void Sprite::setTextureRect(const Rect& rectPx, bool rotated, const Size& untrimmedSize) {
    rect_ = rectPx;
    rectRotated_ = rotated;
    offset_ = Vec2::ZERO;
    untrimmedSize_ = untrimmedSize;
    setContentSize(untrimmedSize);
    frameChanged();
}

// ---- frames ------------------------------------------------------------------------------------

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    RefPtr<SpriteFrame> keep(frame);  // the frame may be the one we hold
    // The fields are copied one by one because setTextureRect would zero the trim offset.
    texture_ = frame->getTexture();
    rect_ = frame->getRect();
    rectRotated_ = frame->isRotated();
    offset_ = frame->getOffset();
    untrimmedSize_ = frame->getOriginalSize();
    setContentSize(untrimmedSize_);
    frame_ = frame;
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    setSpriteFrame(SpriteFrameCache::getInstance().getSpriteFrameByName(frameName));
}

// Const, yet it fills the frame_ cache on first use; later calls return the same object while
// frame_ stays set.
SpriteFrame* Sprite::getSpriteFrame() const {
    if (!frame_) {
        frame_ = SpriteFrame::createWithTexture(texture_.get(), rect_, rectRotated_, offset_,
                                                untrimmedSize_);
    }
    return frame_.get();
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    return frame && getSpriteFrame()->equals(*frame);
}

// ---- look
// ----------------------------------------------------------------------------------------

void Sprite::setFlippedX(bool flipped) { flippedX_ = flipped; }
void Sprite::setFlippedY(bool flipped) { flippedY_ = flipped; }

void Sprite::draw(DrawList& list, const AffineTransform& worldTransform) {
    const float w = rect_.size.width;
    const float h = rect_.size.height;
    if (w <= 0 || h <= 0) return;
    const std::uint8_t opacity = getDisplayedOpacity();
    if (opacity == 0) return;

    // The (possibly trimmed) picture inside the content box, mirrored when flipped.
    const Size& box = getContentSize();
    // With a box 100 wide, a picture 60 wide and an offset of 10, x0 is 20 + 10 = 30. Flipped, it
    // becomes 100 - 90 = 10, so the trimmed margins change sides too.
    float x0 = (box.width - w) / 2 + offset_.x;
    float y0 = (box.height - h) / 2 + offset_.y;
    if (flippedX_) x0 = box.width - (x0 + w);
    if (flippedY_) y0 = box.height - (y0 + h);
    const Vec2 corners[4] = {
        worldTransform.apply({x0, y0}),
        worldTransform.apply({x0 + w, y0}),
        worldTransform.apply({x0, y0 + h}),
        worldTransform.apply({x0 + w, y0 + h}),
    };

    // Texture coordinates of the upright corners: bottom-left, bottom-right, top-left, top-right.
    Vec2 uv[4];
    Texture2D* texture = texture_.get();
    if (texture && texture->isPlaceholder()) {
        // The stand-in is shown whole, whatever rectangle the lost picture had.
        uv[0] = {0, 1};
        uv[1] = {1, 1};
        uv[2] = {0, 0};
        uv[3] = {1, 0};
    } else if (texture) {
        const float tw = static_cast<float>(texture->getPixelsWide());
        const float th = static_cast<float>(texture->getPixelsHigh());
        const float u0 = rect_.origin.x / tw;
        // The rectangle's origin is the region's top-left and v grows downwards, so the bottom
        // corners take the larger v.
        const float v0 = rect_.origin.y / th;
        if (!rectRotated_) {
            const float u1 = (rect_.origin.x + w) / tw;
            const float v1 = (rect_.origin.y + h) / th;
            uv[0] = {u0, v1};
            uv[1] = {u1, v1};
            uv[2] = {u0, v0};
            uv[3] = {u1, v0};
        } else {
            // Packed turned 90 degrees clockwise: the region is h wide and w tall, and the
            // picture's left edge runs along the region's top.
            const float u1 = (rect_.origin.x + h) / tw;
            // For origin (10, 20), w 30 and h 40 in a 100x100 texture, u runs from 0.1 to 0.5 and
            // v from 0.2 to 0.5; the upright bottom-left corner reads (0.1, 0.2).
            const float v1 = (rect_.origin.y + w) / th;
            uv[0] = {u0, v0};
            uv[1] = {u0, v1};
            uv[2] = {u1, v0};
            uv[3] = {u1, v1};
        }
    }
    // The box positions were mirrored above; swapping the coordinates mirrors the picture itself.
    // Since uv is indexed by upright corner, this also holds for rotated regions.
    if (flippedX_) {
        std::swap(uv[0], uv[1]);
        std::swap(uv[2], uv[3]);
    }
    if (flippedY_) {
        std::swap(uv[0], uv[2]);
        std::swap(uv[1], uv[3]);
    }

    const Color3B c = getDisplayedColor();
    // Put back at the end, so this sprite's blend mode does not carry over to whatever is drawn
    // next.
    const BlendMode previous = list.getBlendMode();
    list.setBlendMode(blend_);
    const Color4B colour(c, opacity);
    if (rectRotated_ && texture && !texture->isPlaceholder()) {
        // SDL's software renderer draws an axis-aligned two-triangle quad as a plain blit
        // that assumes an upright texture, which would undo the turn; four triangles
        // around the centre take its general path, which maps any texture coordinates.
        DrawVertex v[5];
        for (int i = 0; i < 4; ++i) v[i] = {corners[i], colour, uv[i]};
        // Corners 0 and 3 are diagonal opposites, so their average is the centre, in position and
        // in texture alike.
        v[4] = {(corners[0] + corners[3]) * 0.5f, colour, (uv[0] + uv[3]) * 0.5f};
        // Corners are stored row by row, so the fan visits them as 0, 1, 3, 2 to follow the
        // outline.
        static constexpr std::uint32_t kFan[12] = {4, 0, 1, 4, 1, 3, 4, 3, 2, 4, 2, 0};
        list.addTriangles(texture, v, 5, kFan, 12);
    } else {
        list.addQuad(texture, corners, uv, colour);
    }
    list.setBlendMode(previous);
}

}  // namespace engine
