#include "SoftwareTriangles.h"

#include "SoftwareBlend.h"
#include "SoftwareCopies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace engine::software {

namespace {

using i64 = long long;

// Corners within this many pixels of the origin: SDL's 32-bit edge functions (products
// of half-pixel differences) cannot overflow there, so whole numbers agree with it.
constexpr float kReach = 4096.0f;

struct Point {
    int x, y;
};

// (b - a) x (c - a), as SDL's edge functions.
i64 cross(const Point& a, const Point& b, i64 cx, i64 cy) {
    return static_cast<i64>(b.x - a.x) * (cy - a.y) - static_cast<i64>(b.y - a.y) * (cx - a.x);
}

// SDL's top-left rule: pixels exactly on any other edge belong to the neighbour.
bool topLeft(const Point& a, const Point& b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// a / b rounded down, b > 0. Through a double, as a 64-bit division costs several times
// more (five a row, and sparks are a few rows each); our magnitudes stay far below
// 2^53, so the truncated quotient is within one and the correction makes it exact.
i64 floorDiv(i64 a, i64 b) {
    i64 q = static_cast<i64>(static_cast<double>(a) / static_cast<double>(b));
    i64 r = a - q * b;
    while (r < 0) --q, r += b;
    while (r >= b) ++q, r -= b;
    return q;
}

i64 ceilDiv(i64 a, i64 b) { return -floorDiv(-a, b); }

// A texel coordinate along a row of pixels, n / area kept as quotient and remainder
// (n never negative inside the triangle, so SDL's truncation is this floor).
struct Stepper {
    i64 q = 0, r = 0, stepQ, stepR, area;
    Stepper(i64 step, i64 area_) : area(area_) {
        stepQ = floorDiv(step, area);
        stepR = step - stepQ * area;
    }
    void start(i64 n) {
        q = floorDiv(n, area);
        r = n - q * area;
    }
    void next() {
        q += stepQ;
        r += stepR;
        if (r >= area) {
            r -= area;
            ++q;
        }
    }
};

// A triangle's edge functions over the part of its bounding box that shows, as SDL
// sets them up: at the centre of the first pixel, with their steps per pixel, positive
// inside.
struct Edges {
    SDL_Rect rect;  // bounding box within the target and the clip
    i64 area;       // twice the triangle's area, in half pixels squared
    i64 wRow[3], stepX[3], stepY[3], bias[3];
};

bool setUp(SDL_Surface* target, const SDL_Rect& clip, Point d0, Point d1, Point d2, Edges& e) {
    i64 area = cross(d0, d1, d2.x, d2.y);
    if (area == 0) return false;  // flat: SDL draws nothing
    const bool clockwise = area > 0;
    e.area = std::llabs(area);
    const int minX = std::min({d0.x, d1.x, d2.x}), maxX = std::max({d0.x, d1.x, d2.x});
    const int minY = std::min({d0.y, d1.y, d2.y}), maxY = std::max({d0.y, d1.y, d2.y});
    const SDL_Rect box{minX >> 1, minY >> 1, (maxX - minX) >> 1, (maxY - minY) >> 1};
    const SDL_Rect bounds{0, 0, target->w, target->h};
    SDL_Rect inTarget;
    if (!SDL_IntersectRect(&box, &bounds, &inTarget) ||
        !SDL_IntersectRect(&inTarget, &clip, &e.rect))
        return false;
    const i64 px = 2 * static_cast<i64>(e.rect.x) + 1, py = 2 * static_cast<i64>(e.rect.y) + 1;
    const i64 sign = clockwise ? 1 : -1;
    const Point* from[3] = {&d1, &d2, &d0};
    const Point* to[3] = {&d2, &d0, &d1};
    for (int i = 0; i < 3; ++i) {
        e.wRow[i] = sign * cross(*from[i], *to[i], px, py);
        e.stepX[i] = sign * 2 * (from[i]->y - to[i]->y);
        e.stepY[i] = sign * 2 * (to[i]->x - from[i]->x);
        e.bias[i] = topLeft(*from[i], *to[i], clockwise) ? 0 : -1;
    }
    return true;
}

// Calls span(dst, n, w0, w1) for each row's run of covered pixels: dst its first pixel,
// w0 and w1 the first two edge functions there.
template <class Span>
void forEachSpan(SDL_Surface* target, Edges e, Span&& span) {
    for (int y = 0; y < e.rect.h; ++y) {
        // The pixels inside all three edges: w + k * step + bias >= 0.
        i64 lo = 0, hi = e.rect.w - 1;
        bool empty = false;
        for (int i = 0; i < 3; ++i) {
            const i64 w = e.wRow[i] + e.bias[i], step = e.stepX[i];
            if (step > 0)
                lo = std::max(lo, ceilDiv(-w, step));
            else if (step < 0)
                hi = std::min(hi, floorDiv(w, -step));
            else if (w < 0)
                empty = true;
        }
        if (!empty && lo <= hi) {
            auto* dst = reinterpret_cast<std::uint32_t*>(
                            static_cast<std::uint8_t*>(target->pixels) +
                            static_cast<std::size_t>(e.rect.y + y) * target->pitch) +
                        e.rect.x + lo;
            span(dst, static_cast<int>(hi - lo + 1), e.wRow[0] + lo * e.stepX[0],
                 e.wRow[1] + lo * e.stepX[1]);
        }
        for (int i = 0; i < 3; ++i) e.wRow[i] += e.stepY[i];
    }
}

void drawTriangle(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels, Point d0,
                  Point d1, Point d2, Point s0, Point s1, Point s2, const SDL_Color& color,
                  bool additive) {
    Edges e;
    if (!setUp(target, clip, d0, d1, d2, e)) return;
    // The largest texel column and row are stepped back by one when the triangle spans
    // more than one.
    const int sMaxX = std::max({s0.x, s1.x, s2.x}), sMinX = std::min({s0.x, s1.x, s2.x});
    const int sMaxY = std::max({s0.y, s1.y, s2.y}), sMinY = std::min({s0.y, s1.y, s2.y});
    for (Point* s : {&s0, &s1, &s2}) {
        if (sMaxX > sMinX && s->x == sMaxX) --s->x;
        if (sMaxY > sMinY && s->y == sMaxY) --s->y;
    }
    // texel = (w0 * s0 + w1 * s1 + w2 * s2) / area, with w2 = area - w0 - w1
    const i64 area = e.area;
    const i64 ax = s0.x - s2.x, bx = s1.x - s2.x, ay = s0.y - s2.y, by = s1.y - s2.y;
    Stepper tx(e.stepX[0] * ax + e.stepX[1] * bx, area),
        ty(e.stepX[0] * ay + e.stepX[1] * by, area);
    const std::uint8_t* pixels = texels.pixels;
    const int pitch = texels.pitch;
    forEachSpan(target, e, [&](std::uint32_t* dst, int count, i64 w0, i64 w1) {
        tx.start(w0 * ax + w1 * bx + s2.x * area);
        ty.start(w0 * ay + w1 * by + s2.y * area);
        // The span's texels gathered, then blended four at a time.
        std::uint32_t texelsOf[64];
        for (int k = 0; k < count;) {
            const int n = std::min(64, count - k);
            for (int j = 0; j < n; ++j, tx.next(), ty.next())
                texelsOf[j] = reinterpret_cast<const std::uint32_t*>(
                    pixels + static_cast<std::size_t>(ty.q) * pitch)[tx.q];
            blending::blendSpan(dst + k, texelsOf, n, color, additive);
            k += n;
        }
    });
}

}  // namespace

bool planTurnedQuad(SDL_Surface* target, const Texels& texels, const TurnedQuad& q, TurnedPlan& p) {
    if (!target || !target->pixels || !texels.pixels) return false;
    if (target->format->format != SDL_PIXELFORMAT_RGBA32) return false;
    const int tw = texels.w, th = texels.h;
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(q.x[i]) < kReach && std::fabs(q.y[i]) < kReach)) return false;
        if (!(q.u[i] >= 0.0f && q.u[i] <= 1.0f && q.v[i] >= 0.0f && q.v[i] <= 1.0f)) return false;
        p.dx[i] = static_cast<int>(q.x[i]) * 2;
        p.dy[i] = static_cast<int>(q.y[i]) * 2;
        p.sx[i] = static_cast<int>(q.u[i] * static_cast<float>(tw));
        p.sy[i] = static_cast<int>(q.v[i] * static_cast<float>(th));
    }
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (q.x[i] == q.x[j] || q.y[i] == q.y[j]) return false;
    // Each triangle's texels must stay inside the texture after the step back, and
    // SDL's texel origin (s2 * area, 32 bits) must not overflow.
    static constexpr int kTriangles[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (const auto& t : kTriangles) {
        const Point a{p.dx[t[0]], p.dy[t[0]]}, b{p.dx[t[1]], p.dy[t[1]]}, c{p.dx[t[2]], p.dy[t[2]]};
        const i64 area = std::llabs(cross(a, b, c.x, c.y));
        const int maxX = std::max({p.sx[t[0]], p.sx[t[1]], p.sx[t[2]]});
        const int minX = std::min({p.sx[t[0]], p.sx[t[1]], p.sx[t[2]]});
        const int maxY = std::max({p.sy[t[0]], p.sy[t[1]], p.sy[t[2]]});
        const int minY = std::min({p.sy[t[0]], p.sy[t[1]], p.sy[t[2]]});
        if ((maxX > minX ? maxX - 1 : maxX) >= tw || (maxY > minY ? maxY - 1 : maxY) >= th)
            return false;
        if (static_cast<i64>(std::max(maxX, maxY)) * area > INT32_MAX) return false;
    }
    return true;
}

void drawTurnedQuad(SDL_Surface* target, const SDL_Rect& clip, const Texels& texels,
                    const TurnedQuad& q, const TurnedPlan& p) {
    auto d = [&](int i) { return Point{p.dx[i], p.dy[i]}; };
    auto s = [&](int i) { return Point{p.sx[i], p.sy[i]}; };
    drawTriangle(target, clip, texels, d(0), d(1), d(2), s(0), s(1), s(2), q.color, q.additive);
    drawTriangle(target, clip, texels, d(1), d(3), d(2), s(1), s(3), s(2), q.color, q.additive);
}

namespace {

Point corner(const float* xy, std::uint32_t v) {
    return Point{static_cast<int>(xy[2 * v]) * 2, static_cast<int>(xy[2 * v + 1]) * 2};
}

// Whether every product in SDL's edge functions and area stays within 31 bits for
// pixels of a w x h target.
bool fitsSdl(const Point d[3], int w, int h) {
    constexpr i64 kLimit = i64(1) << 30;
    auto reach = [](i64 v, i64 hi) { return std::max(std::llabs(v), std::llabs(hi - v)); };
    for (int i = 0; i < 3; ++i) {
        const Point& a = d[(i + 1) % 3];
        const Point& b = d[(i + 2) % 3];
        const i64 dx = std::llabs(static_cast<i64>(b.x) - a.x);
        const i64 dy = std::llabs(static_cast<i64>(b.y) - a.y);
        if (dx * reach(a.y, 2 * i64(h) + 1) >= kLimit || dy * reach(a.x, 2 * i64(w) + 1) >= kLimit)
            return false;
    }
    const i64 ax = std::llabs(static_cast<i64>(d[1].x) - d[0].x);
    const i64 ay = std::llabs(static_cast<i64>(d[1].y) - d[0].y);
    const i64 bx = std::llabs(static_cast<i64>(d[2].x) - d[0].x);
    const i64 by = std::llabs(static_cast<i64>(d[2].y) - d[0].y);
    return ax * by < kLimit && ay * bx < kLimit;
}

}  // namespace

bool planFills(SDL_Surface* target, const float* xy, const DrawVertex* vertices,
               const std::uint32_t* indices, std::uint32_t indexCount) {
    if (!target || !target->pixels || target->format->format != SDL_PIXELFORMAT_RGBA32)
        return false;
    if (indexCount < 3 || !plainBlitIsSdls()) return false;
    constexpr float kFar = 1 << 24;
    for (std::uint32_t t = 0; t + 3 <= indexCount; t += 3) {
        const std::uint32_t* k = indices + t;
        if (!(vertices[k[0]].color == vertices[k[1]].color) ||
            !(vertices[k[0]].color == vertices[k[2]].color))
            return false;
        for (int i = 0; i < 3; ++i) {
            const float x = xy[2 * k[i]], y = xy[2 * k[i] + 1];
            if (!(x > -kFar && x < kFar && y > -kFar && y < kFar)) return false;
            // A right angle with level and upright legs: half of a rectangle, maybe.
            const float x1 = xy[2 * k[(i + 1) % 3]], y1 = xy[2 * k[(i + 1) % 3] + 1];
            const float x2 = xy[2 * k[(i + 2) % 3]], y2 = xy[2 * k[(i + 2) % 3] + 1];
            if ((x == x1 && y == y2) || (x == x2 && y == y1)) return false;
        }
    }
    return true;
}

bool fillFits(SDL_Surface* target, const float* xy, const std::uint32_t* k) {
    const Point d[3] = {corner(xy, k[0]), corner(xy, k[1]), corner(xy, k[2])};
    return fitsSdl(d, target->w, target->h);
}

void drawFills(SDL_Surface* target, const SDL_Rect& clip, const float* xy,
               const DrawVertex* vertices, const std::uint32_t* indices, std::uint32_t indexCount,
               bool opaque) {
    std::uint32_t colours[64];
    std::uint32_t last = 0;
    bool filled = false;
    for (std::uint32_t t = 0; t + 3 <= indexCount; t += 3) {
        const std::uint32_t* k = indices + t;
        const Point d[3] = {corner(xy, k[0]), corner(xy, k[1]), corner(xy, k[2])};
        Edges e;
        if (!setUp(target, clip, d[0], d[1], d[2], e)) continue;
        const Color4B& c = vertices[k[0]].color;
        const std::uint32_t colour = static_cast<std::uint32_t>(c.r) | (std::uint32_t(c.g) << 8) |
                                     (std::uint32_t(c.b) << 16) | (std::uint32_t(c.a) << 24);
        if (!filled || colour != last) {
            std::fill(std::begin(colours), std::end(colours), colour);
            last = colour;
            filled = true;
        }
        forEachSpan(target, e, [&](std::uint32_t* dst, int count, i64, i64) {
            if (opaque) {
                std::fill(dst, dst + count, colour);
                return;
            }
            for (int at = 0; at < count; at += 64)
                blendPlainRun(dst + at, colours, std::min(64, count - at));
        });
    }
}

}  // namespace engine::software
