// DrawNode: filled shapes built from triangles in node space: dots, thick
// segments with round ends, rectangles and convex polygons. Colours are RGBA
// 0..1 and are multiplied by the node's displayed colour and opacity, so
// fading a parent fades the shapes. Like any node it has a content size
// (default 0 x 0, set by the user) and an anchor that places it.
#pragma once

#include <engine/base/Types.h>
#include <engine/render/DrawList.h>
#include <engine/scene/Node.h>

#include <cstdint>
#include <vector>

namespace engine {

class DrawNode : public Node {
public:
    static DrawNode* create();

    // A filled disc; radius in node units.
    void drawDot(const Vec2& center, float radius, const Color4F& color);
    // A segment of thickness 2 * radius with round ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A filled axis-aligned rectangle between two corners.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // A filled convex polygon (points in order, either winding).
    void drawSolidPoly(const Vec2* points, std::size_t count, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);
    // Forgets every shape.
    void clear();

    std::size_t getVertexCount() const { return vertices_.size(); }

    void draw(DrawList& list, const AffineTransform& worldTransform) override;

protected:
    DrawNode() = default;

private:
    struct Vertex {
        Vec2 position;
        Color4F color;
    };
    void addFan(const Vec2& center, float radius, const Color4F& color);
    std::uint32_t addVertex(const Vec2& position, const Color4F& color);

    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    // Per-frame scratch, kept between frames.
    std::vector<DrawVertex> scratch_;
};

}  // namespace engine
