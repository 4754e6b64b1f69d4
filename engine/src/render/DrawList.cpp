#include <engine/render/DrawList.h>

#include <algorithm>

namespace engine {

namespace {

Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.getMinX(), b.getMinX());
    const float y0 = std::max(a.getMinY(), b.getMinY());
    const float x1 = std::min(a.getMaxX(), b.getMaxX());
    const float y1 = std::min(a.getMaxY(), b.getMaxY());
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

}  // namespace

void DrawList::clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    clipStack_.clear();
    blend_ = BlendMode::Normal;
}

Rect DrawList::currentClip() const { return clipStack_.empty() ? Rect() : clipStack_.back(); }

void DrawList::pushClip(const Rect& designRect) {
    clipStack_.push_back(clipStack_.empty() ? designRect
                                            : intersect(clipStack_.back(), designRect));
}

void DrawList::popClip() {
    if (!clipStack_.empty()) clipStack_.pop_back();
}

DrawCommand& DrawList::commandFor(Texture2D* texture) {
    const bool clipped = !clipStack_.empty();
    const Rect clip = clipped ? clipStack_.back() : Rect();
    if (!commands_.empty()) {
        DrawCommand& last = commands_.back();
        if (last.texture == texture && last.clipped == clipped && last.blend == blend_ &&
            (!clipped || last.clip == clip))
            return last;
    }
    DrawCommand& command = commands_.emplace_back();
    command.texture = texture;
    command.clipped = clipped;
    command.clip = clip;
    command.blend = blend_;
    command.firstVertex = static_cast<std::uint32_t>(vertices_.size());
    command.firstIndex = static_cast<std::uint32_t>(indices_.size());
    return command;
}

void DrawList::addQuad(Texture2D* texture, const Vec2 corners[4], const Vec2 uv[4], Color4B color) {
    DrawCommand& command = commandFor(texture);
    const std::uint32_t base = command.vertexCount;
    for (int i = 0; i < 4; ++i) vertices_.push_back({corners[i], color, uv[i]});
    // bottom-left, bottom-right, top-left / bottom-right, top-right, top-left
    const std::uint32_t quad[6] = {base, base + 1, base + 2, base + 1, base + 3, base + 2};
    indices_.insert(indices_.end(), quad, quad + 6);
    command.vertexCount += 4;
    command.indexCount += 6;
}

void DrawList::addRect(Texture2D* texture, const AffineTransform& world, const Rect& local,
                       const Rect& uv, Color4B color) {
    const Vec2 corners[4] = {
        world.apply({local.getMinX(), local.getMinY()}),
        world.apply({local.getMaxX(), local.getMinY()}),
        world.apply({local.getMinX(), local.getMaxY()}),
        world.apply({local.getMaxX(), local.getMaxY()}),
    };
    // Texture rows run top to bottom, node space bottom to top.
    const Vec2 coords[4] = {
        {uv.getMinX(), uv.getMaxY()},
        {uv.getMaxX(), uv.getMaxY()},
        {uv.getMinX(), uv.getMinY()},
        {uv.getMaxX(), uv.getMinY()},
    };
    addQuad(texture, corners, coords, color);
}

void DrawList::addTriangles(Texture2D* texture, const DrawVertex* vertices, std::size_t vertexCount,
                            const std::uint32_t* indices, std::size_t indexCount) {
    if (!vertices || !indices || vertexCount == 0 || indexCount < 3) return;
    DrawCommand& command = commandFor(texture);
    const std::uint32_t base = command.vertexCount;
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    const std::size_t whole = indexCount - indexCount % 3;
    std::size_t added = 0;
    for (std::size_t i = 0; i < whole; i += 3) {
        // A triangle naming a vertex that was not given is dropped, not drawn wild.
        if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount ||
            indices[i + 2] >= vertexCount)
            continue;
        for (std::size_t k = 0; k < 3; ++k) indices_.push_back(base + indices[i + k]);
        added += 3;
    }
    command.vertexCount += static_cast<std::uint32_t>(vertexCount);
    command.indexCount += static_cast<std::uint32_t>(added);
}

}  // namespace engine
