/*
 * Collects filled shapes as one indexed triangle list and passes it to the draw list whenever the
 * node is drawn. Shapes are stored in local space and stay until clear(), so they need not be
 * issued again for each frame. Rectangles, triangles and segment bodies go through the convex
 * polygon path, dots and segment ends through the fan. Transform, tint and opacity are applied at
 * draw time to a scratch copy, so the stored vertices never change.
 */
#include <engine/scene/DrawNode.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

DrawNode* DrawNode::create() {
    auto* node = new DrawNode();
    node->init();
    node->autorelease();
    return node;
}

std::uint32_t DrawNode::addVertex(const Vec2& position, const Color4F& color) {
    vertices_.push_back({position, color});
    return static_cast<std::uint32_t>(vertices_.size() - 1);
}

// A radius of 50 gives ceil(pi * sqrt(100)) = 32 sides. Radii up to about 7 get the minimum of 12,
// and from about 467 the cap of 96 holds.
void DrawNode::addFan(const Vec2& center, float radius, const Color4F& color) {
    // Enough sides that the polygon's edge stays within about a quarter unit of the circle.
    const int sides =
        std::clamp(static_cast<int>(std::ceil(std::numbers::pi_v<float> *
                                              std::sqrt(std::max(radius, 0.0f) * 2.0f))),
                   12, 96);
    const std::uint32_t middle = addVertex(center, color);
    const std::uint32_t first = static_cast<std::uint32_t>(vertices_.size());
    for (int i = 0; i < sides; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / sides;
        addVertex(center + Vec2(std::cos(angle), std::sin(angle)) * radius, color);
    }
    for (int i = 0; i < sides; ++i) {
        indices_.push_back(middle);
        indices_.push_back(first + static_cast<std::uint32_t>(i));
        // The modulo closes the circle: with 12 sides the last triangle joins rim point 11 to rim
        // point 0.
        indices_.push_back(first + static_cast<std::uint32_t>((i + 1) % sides));
    }
}

void DrawNode::drawDot(const Vec2& center, float radius, const Color4F& color) {
    if (radius <= 0) return;
    addFan(center, radius, color);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (radius <= 0) return;
    const Vec2 along = to - from;
    const float length = along.length();
    // Equal end points would divide by zero below; the two end fans alone then draw a dot.
    if (length > 0) {
        // From (0,0) to (10,0) with radius 2 the normal is (0,10) * 0.2 = (0,2), so the body spans
        // y from -2 to 2.
        const Vec2 normal = Vec2(-along.y, along.x) * (radius / length);
        const Vec2 corners[4] = {from + normal, from - normal, to - normal, to + normal};
        drawSolidPoly(corners, 4, color);
    }
    addFan(from, radius, color);
    addFan(to, radius, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 corners[4] = {
        origin, {destination.x, origin.y}, destination, {origin.x, destination.y}};
    drawSolidPoly(corners, 4, color);
}

// Every triangle starts at the first point, which fills the outline correctly for convex polygons
// given in order around the edge. Four points give the triangles 0-1-2 and 0-2-3.
void DrawNode::drawSolidPoly(const Vec2* points, std::size_t count, const Color4F& color) {
    if (!points || count < 3) return;
    const std::uint32_t first = static_cast<std::uint32_t>(vertices_.size());
    for (std::size_t i = 0; i < count; ++i) addVertex(points[i], color);
    for (std::size_t i = 1; i + 1 < count; ++i) {
        indices_.push_back(first);
        indices_.push_back(first + static_cast<std::uint32_t>(i));
        indices_.push_back(first + static_cast<std::uint32_t>(i + 1));
    }
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    const Vec2 points[3] = {p1, p2, p3};
    drawSolidPoly(points, 3, color);
}

void DrawNode::clear() {
    vertices_.clear();
    indices_.clear();
}

void DrawNode::draw(DrawList& list, const AffineTransform& worldTransform) {
    if (indices_.empty()) return;
    const std::uint8_t opacity = getDisplayedOpacity();
    if (opacity == 0) return;
    const Color3B tint = getDisplayedColor();
    const float r = tint.r / 255.0f, g = tint.g / 255.0f, b = tint.b / 255.0f;
    const float a = opacity / 255.0f;
    // The copy keeps the order of vertices_, so the stored indices fit it unchanged.
    scratch_.resize(vertices_.size());
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        const Color4F& c = vertices_[i].color;
        scratch_[i].position = worldTransform.apply(vertices_[i].position);
        scratch_[i].color = Color4F(c.r * r, c.g * g, c.b * b, c.a * a).toColor4B();
        scratch_[i].texCoord = Vec2::ZERO;
    }
    list.addTriangles(nullptr, scratch_.data(), scratch_.size(), indices_.data(), indices_.size());
}

}  // namespace engine
