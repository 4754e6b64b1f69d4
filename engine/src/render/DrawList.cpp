#include <engine/render/DrawList.h>
#include <engine/render/Texture2D.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.getMinX(), b.getMinX());
    const float y0 = std::max(a.getMinY(), b.getMinY());
    const float x1 = std::min(a.getMaxX(), b.getMaxX());
    const float y1 = std::min(a.getMaxY(), b.getMaxY());
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

// Culling keeps a design unit of margin around the view, so rounding to output pixels
// (letterboxing, scaled views) can never lose a pixel that touches the view.
constexpr float kMargin = 1.0f;

bool outside(const Rect& view, float minX, float minY, float maxX, float maxY) {
    return maxX < view.getMinX() - kMargin || minX > view.getMaxX() + kMargin ||
           maxY < view.getMinY() - kMargin || minY > view.getMaxY() + kMargin;
}

float cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

// Corners bottom-left, bottom-right, top-left, top-right (either way round, so a
// quarter turn counts) forming an upright rectangle that contains `view` with `margin`.
bool quadCovers(const Vec2 c[4], const Rect& view, float margin) {
    const bool upright =
        c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[2].x && c[1].x == c[3].x;
    const bool turned =
        c[0].x == c[1].x && c[2].x == c[3].x && c[0].y == c[2].y && c[1].y == c[3].y;
    if (!upright && !turned) return false;
    const float minX = std::min({c[0].x, c[1].x, c[2].x, c[3].x});
    const float maxX = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    const float minY = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
    const float maxY = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    return minX <= view.getMinX() - margin && maxX >= view.getMaxX() + margin &&
           minY <= view.getMinY() - margin && maxY >= view.getMaxY() + margin;
}

// Whether the triangles (c, ring[k], ring[k + 1]) tile a convex polygon, each pixel
// inside it once. `closed`: the ring wraps round c (a dot); otherwise c is itself a
// corner (a filled polygon). sign: the polygon's turning direction.
bool convexFan(const Vec2& c, const std::vector<Vec2>& ring, bool closed, int& sign) {
    const std::size_t n = ring.size() + (closed ? 0 : 1);
    if (n < 3) return false;
    // The polygon's corners: the ring, after c when c is a corner.
    auto poly = [&](std::size_t i) -> const Vec2& {
        return closed ? ring[i] : (i == 0 ? c : ring[i - 1]);
    };
    // Convex and turning once: every corner turns the same way, by 2 pi in all.
    float turning = 0.0f;
    sign = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 in = poly(i) - poly((i + n - 1) % n);
        const Vec2 out = poly((i + 1) % n) - poly(i);
        const float turn = std::atan2(cross(in, out), in.x * out.x + in.y * out.y);
        const int s = turn > 0 ? 1 : (turn < 0 ? -1 : 0);
        if (s == 0 || (sign != 0 && s != sign)) return false;
        sign = s;
        turning += turn;
    }
    if (std::fabs(std::fabs(turning) - 2.0f * std::numbers::pi_v<float>) > 0.5f) return false;
    // Every triangle wound as the polygon: a centre that is inside it, no fold-back.
    for (std::size_t k = 0; k + 1 < ring.size() + (closed ? 1 : 0); ++k) {
        const float area = cross(ring[k] - c, ring[(k + 1) % ring.size()] - c);
        if (!(area * static_cast<float>(sign) > 0)) return false;
    }
    return true;
}

// A convex fan (convexFan) whose polygon contains `view` with margin.
bool fanCovers(const Vec2& c, const std::vector<Vec2>& ring, bool closed, const Rect& view) {
    int sign = 0;
    if (!convexFan(c, ring, closed, sign)) return false;
    const std::size_t n = ring.size() + (closed ? 0 : 1);
    auto poly = [&](std::size_t i) -> const Vec2& {
        return closed ? ring[i] : (i == 0 ? c : ring[i - 1]);
    };
    const Vec2 corners[4] = {{view.getMinX() - kMargin, view.getMinY() - kMargin},
                             {view.getMaxX() + kMargin, view.getMinY() - kMargin},
                             {view.getMinX() - kMargin, view.getMaxY() + kMargin},
                             {view.getMaxX() + kMargin, view.getMaxY() + kMargin}};
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 edge = poly((i + 1) % n) - poly(i);
        for (const Vec2& p : corners)
            if (cross(edge, p - poly(i)) * static_cast<float>(sign) < 0) return false;
    }
    return true;
}

}  // namespace

void DrawList::clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    clipStack_.clear();
    blend_ = BlendMode::Normal;
    coversView_ = false;
}

bool DrawList::visibleRect(Rect& out) const {
    out = clipStack_.empty() ? viewRect_ : intersect(viewRect_, clipStack_.back());
    return out.size.width > 0 && out.size.height > 0;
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
    command.opaque = culling_ && blend_ == BlendMode::Normal && (!texture || texture->isOpaque());
    command.firstVertex = static_cast<std::uint32_t>(vertices_.size());
    command.firstIndex = static_cast<std::uint32_t>(indices_.size());
    return command;
}

void DrawList::addQuad(Texture2D* texture, const Vec2 corners[4], const Vec2 uv[4], Color4B color) {
    if (culling_) {
        if (color.a == 0) return;
        if (hasViewRect_) {
            Rect visible;
            if (!visibleRect(visible)) return;
            const float minX = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
            const float maxX = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
            const float minY = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
            const float maxY = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
            if (outside(visible, minX, minY, maxX, maxY)) return;
            // Shrunk to a line or a point (a header scaled to nothing): no pixel inside.
            if (minX == maxX || minY == maxY) return;
            // Opaque over the whole view: "over" with alpha 255 writes the source as it
            // is, so nothing drawn before can show. The clip must not cut it.
            const bool opaque =
                blend_ == BlendMode::Normal && color.a == 255 && (!texture || texture->isOpaque());
            const bool unclipped =
                clipStack_.empty() || (visible.size.width >= viewRect_.size.width &&
                                       visible.size.height >= viewRect_.size.height);
            if (opaque && unclipped && quadCovers(corners, viewRect_, coverMargin_)) {
                vertices_.clear();
                indices_.clear();
                commands_.clear();
                coversView_ = true;
            }
        }
    }
    DrawCommand& command = commandFor(texture);
    if (color.a != 255) command.opaque = false;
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
    if (culling_) {
        addTrianglesCulled(texture, vertices, vertexCount, indices, indexCount);
        return;
    }
    appendTriangles(texture, vertices, vertexCount, indices, indexCount);
}

void DrawList::addTrianglesCulled(Texture2D* texture, const DrawVertex* vertices,
                                  std::size_t vertexCount, const std::uint32_t* indices,
                                  std::size_t indexCount) {
    Rect visible;
    if (hasViewRect_ && !visibleRect(visible)) return;
    const std::size_t whole = indexCount - indexCount % 3;
    auto valid = [&](std::size_t t) {
        return indices[t] < vertexCount && indices[t + 1] < vertexCount &&
               indices[t + 2] < vertexCount;
    };
    // Triangles kept so far, appended in order whenever a covering fan interrupts them.
    std::vector<std::uint32_t>& kept = keptScratch_;
    kept.clear();
    auto flush = [&] {
        if (!kept.empty())
            appendTriangles(texture, vertices, vertexCount, kept.data(), kept.size());
        kept.clear();
    };
    std::vector<Vec2>& ring = ringScratch_;
    std::size_t t = 0;
    while (t < whole) {
        // A run: triangles sharing their first vertex, each starting where the last ended.
        std::size_t end = t + 3;
        if (valid(t)) {
            while (end < whole && valid(end) && indices[end] == indices[t] &&
                   indices[end + 1] == indices[end - 1])
                end += 3;
        }
        const std::size_t triangles = (end - t) / 3;
        if (!texture && hasViewRect_ && triangles >= 2 && valid(t)) {
            const Color4B colour = vertices[indices[t]].color;
            bool uniform = true;
            for (std::size_t k = t; k < end && uniform; ++k)
                uniform = vertices[indices[k]].color == colour;
            const bool closed = indices[end - 1] == indices[t + 1];
            ring.clear();
            for (std::size_t k = t; k < end; k += 3)
                ring.push_back(vertices[indices[k + 1]].position);
            if (!closed) ring.push_back(vertices[indices[end - 1]].position);
            if (uniform && colour.a != 0 &&
                fanCovers(vertices[indices[t]].position, ring, closed, visible)) {
                flush();
                // The margin reaches past the view (the back end clips there), so an
                // opaque fan also counts as covering the view.
                const float x0 = visible.getMinX() - kMargin, x1 = visible.getMaxX() + kMargin;
                const float y0 = visible.getMinY() - kMargin, y1 = visible.getMaxY() + kMargin;
                const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
                if (colour.a == 255) {
                    // Written as it is, however it is rasterised; and it may cover the view.
                    const Vec2 uv[4] = {};
                    addQuad(nullptr, corners, uv, colour);
                } else {
                    // SDL fills a two-triangle rectangle by its own blend, which rounds
                    // differently from its triangles; four round the centre blend as the
                    // fan did, pixel for pixel.
                    const DrawVertex quad[5] = {{corners[0], colour, {}},
                                                {corners[1], colour, {}},
                                                {corners[2], colour, {}},
                                                {corners[3], colour, {}},
                                                {(corners[0] + corners[3]) * 0.5f, colour, {}}};
                    static constexpr std::uint32_t kFan[12] = {4, 0, 1, 4, 1, 3, 4, 3, 2, 4, 2, 0};
                    appendTriangles(nullptr, quad, 5, kFan, 12);
                }
                t = end;
                continue;
            }
            const Vec2& centre = vertices[indices[t]].position;
            int sign = 0;
            if (uniform && colour.a != 0 && triangles >= 8 &&
                convexFan(centre, ring, closed, sign)) {
                // Each sliver of a fan costs SDL its whole bounding box (a dot's slivers
                // add up to six times its area, those from a centre far off screen to
                // many screens): the same polygon as a strip across it covers the same
                // pixels (the rasteriser is watertight) in far fewer of them.
                std::vector<std::uint32_t>& corners = polygonScratch_;
                corners.clear();
                if (!closed) corners.push_back(indices[t]);
                for (std::size_t k = t; k < end; k += 3) corners.push_back(indices[k + 1]);
                if (!closed) corners.push_back(indices[end - 1]);
                const std::size_t n = corners.size();
                std::size_t lo = 1, hi = n - 1;
                std::uint32_t a = corners[0], b = corners[lo++];
                bool fromHigh = true;
                while (lo <= hi) {
                    const std::uint32_t c = corners[fromHigh ? hi-- : lo++];
                    fromHigh = !fromHigh;
                    const Vec2& pa = vertices[a].position;
                    const Vec2& pb = vertices[b].position;
                    const Vec2& pc = vertices[c].position;
                    if (!outside(visible, std::min({pa.x, pb.x, pc.x}),
                                 std::min({pa.y, pb.y, pc.y}), std::max({pa.x, pb.x, pc.x}),
                                 std::max({pa.y, pb.y, pc.y}))) {
                        kept.push_back(a);
                        kept.push_back(b);
                        kept.push_back(c);
                    }
                    a = b;
                    b = c;
                }
                t = end;
                continue;
            }
        }
        for (std::size_t k = t; k < end; k += 3) {
            if (!valid(k)) continue;
            const DrawVertex& a = vertices[indices[k]];
            const DrawVertex& b = vertices[indices[k + 1]];
            const DrawVertex& c = vertices[indices[k + 2]];
            if (a.color.a == 0 && b.color.a == 0 && c.color.a == 0) continue;
            if (hasViewRect_ &&
                outside(visible, std::min({a.position.x, b.position.x, c.position.x}),
                        std::min({a.position.y, b.position.y, c.position.y}),
                        std::max({a.position.x, b.position.x, c.position.x}),
                        std::max({a.position.y, b.position.y, c.position.y})))
                continue;
            kept.insert(kept.end(), indices + k, indices + k + 3);
        }
        t = end;
    }
    flush();
}

void DrawList::appendTriangles(Texture2D* texture, const DrawVertex* vertices,
                               std::size_t vertexCount, const std::uint32_t* indices,
                               std::size_t indexCount) {
    if (indexCount < 3) return;
    DrawCommand& command = commandFor(texture);
    for (std::size_t i = 0; i < vertexCount && command.opaque; ++i)
        if (vertices[i].color.a != 255) command.opaque = false;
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
