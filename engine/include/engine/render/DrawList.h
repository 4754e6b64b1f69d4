// DrawList: the frame's geometry in design units, built by walking the node
// tree (Node::visit) and consumed by a render back end. Consecutive triangles
// with the same texture, clip rectangle and blend mode are merged into one
// command, so a back end issues one SDL_RenderGeometry call per run of equal
// state. Storage is kept between frames (clear() does not free), so a steady
// frame does not allocate.
//
// Culling (on by default) leaves out what cannot change a pixel: geometry whose
// alpha is 0, geometry wholly outside the view, and everything before an opaque
// quad that covers the whole view (the design-area clear included, see
// coversView()). A convex fan of one colour that covers the whole view (a huge
// drawDot) becomes one quad over the view: every pixel is still blended once. One
// whose centre lies off the view (the rim of a huge dot) is drawn as a strip across
// the same polygon: the same pixels, without slivers that each cost their bounding box.
// setCulling(false) draws everything as given (debug, and the pixel comparisons
// of the heavy-frame bench).
#pragma once

#include <engine/base/Types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Texture2D;

struct DrawVertex {
    Vec2 position;  // design units, origin bottom left
    Color4B color;  // multiplied with the texture
    Vec2 texCoord;  // 0..1, origin top left of the texture
};

// Normal: straight-alpha "over"; Additive: source times its alpha added to the
// destination (glows, sparks).
enum class BlendMode : std::uint8_t { Normal, Additive };

struct DrawCommand {
    Texture2D* texture = nullptr;  // null: plain colour
    bool clipped = false;
    Rect clip;  // design units, when clipped
    BlendMode blend = BlendMode::Normal;
    // With culling on: "over" of an untextured or fully opaque texture at alpha 255
    // everywhere, so the back end may write it without blending (same pixels).
    bool opaque = false;
    // The command's vertices are vertices()[firstVertex, firstVertex + vertexCount);
    // its indices count from firstVertex, so a back end can hand over just that range.
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

class DrawList {
public:
    // Empties the list (and the clip stack) but keeps the storage.
    void clear();

    // Corners in design space: bottom-left, bottom-right, top-left, top-right.
    // uv likewise (texture space, origin top left).
    void addQuad(Texture2D* texture, const Vec2 corners[4], const Vec2 uv[4], Color4B color);
    // The rectangle `local` (node space) mapped through `world`, showing the part
    // `uv` of the texture (normalised, origin top left; ignored without texture).
    void addRect(Texture2D* texture, const AffineTransform& world, const Rect& local,
                 const Rect& uv, Color4B color);
    // Triangles: every three indices (into vertices) make one.
    void addTriangles(Texture2D* texture, const DrawVertex* vertices, std::size_t vertexCount,
                      const std::uint32_t* indices, std::size_t indexCount);

    // Clipping nests: the effective clip is the intersection with the enclosing one.
    void pushClip(const Rect& designRect);
    void popClip();
    bool isClipped() const { return !clipStack_.empty(); }
    // The effective clip rectangle (meaningful while isClipped()).
    Rect currentClip() const;

    // Culling applies to geometry added from now on; clear() keeps the setting.
    void setCulling(bool on) { culling_ = on; }
    bool isCulling() const { return culling_; }
    // The visible area in design units (the back end's design rectangle). Until it
    // is set only transparent geometry is culled. clear() keeps it.
    // wholePixelEdges: the view's edges fall on whole output pixels, so an opaque
    // quad reaching exactly to an edge covers it (a sky drawn from x = 0); otherwise
    // a covering quad must reach a design unit past the view, for rounding.
    void setViewRect(const Rect& designRect, bool wholePixelEdges = false) {
        viewRect_ = designRect;
        hasViewRect_ = true;
        coverMargin_ = wholePixelEdges ? 0.0f : 1.0f;
    }
    // True when an opaque quad covering the whole view replaced everything before it,
    // so the back end need not clear the design area.
    bool coversView() const { return coversView_; }

    // Applies to geometry added from now on (particles switch to Additive and back).
    void setBlendMode(BlendMode mode) { blend_ = mode; }
    BlendMode getBlendMode() const { return blend_; }

    const std::vector<DrawVertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<DrawCommand>& commands() const { return commands_; }

private:
    DrawCommand& commandFor(Texture2D* texture);
    // The view within the current clip, when culling against it; false if nothing of
    // the view is left.
    bool visibleRect(Rect& out) const;
    void appendTriangles(Texture2D* texture, const DrawVertex* vertices, std::size_t vertexCount,
                         const std::uint32_t* indices, std::size_t indexCount);
    void addTrianglesCulled(Texture2D* texture, const DrawVertex* vertices, std::size_t vertexCount,
                            const std::uint32_t* indices, std::size_t indexCount);

    std::vector<DrawVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<DrawCommand> commands_;
    std::vector<Rect> clipStack_;
    BlendMode blend_ = BlendMode::Normal;
    bool culling_ = true;
    bool hasViewRect_ = false;
    Rect viewRect_;
    float coverMargin_ = 1.0f;
    bool coversView_ = false;
    std::vector<std::uint32_t> keptScratch_;
    std::vector<Vec2> ringScratch_;
    std::vector<std::uint32_t> polygonScratch_;
};

}  // namespace engine
