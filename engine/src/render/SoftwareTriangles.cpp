#include "SoftwareTriangles.h"

#include "SoftwareBlend.h"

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

void drawTriangle(SDL_Surface* target, const SDL_Rect& clip, SDL_Surface* texture, Point d0,
                  Point d1, Point d2, Point s0, Point s1, Point s2, const SDL_Color& color,
                  bool additive) {
    i64 area = cross(d0, d1, d2.x, d2.y);
    if (area == 0) return;  // flat: SDL draws nothing
    const bool clockwise = area > 0;
    area = std::llabs(area);

    const int minX = std::min({d0.x, d1.x, d2.x}), maxX = std::max({d0.x, d1.x, d2.x});
    const int minY = std::min({d0.y, d1.y, d2.y}), maxY = std::max({d0.y, d1.y, d2.y});
    const SDL_Rect box{minX >> 1, minY >> 1, (maxX - minX) >> 1, (maxY - minY) >> 1};
    const SDL_Rect bounds{0, 0, target->w, target->h};
    SDL_Rect inTarget, rect;
    if (!SDL_IntersectRect(&box, &bounds, &inTarget) || !SDL_IntersectRect(&inTarget, &clip, &rect))
        return;

    // The largest texel column and row are stepped back by one when the triangle spans
    // more than one.
    const int sMaxX = std::max({s0.x, s1.x, s2.x}), sMinX = std::min({s0.x, s1.x, s2.x});
    const int sMaxY = std::max({s0.y, s1.y, s2.y}), sMinY = std::min({s0.y, s1.y, s2.y});
    for (Point* s : {&s0, &s1, &s2}) {
        if (sMaxX > sMinX && s->x == sMaxX) --s->x;
        if (sMaxY > sMinY && s->y == sMaxY) --s->y;
    }

    // Edge functions at the centre of the rectangle's first pixel, and their steps per
    // pixel, positive inside.
    const i64 px = 2 * static_cast<i64>(rect.x) + 1, py = 2 * static_cast<i64>(rect.y) + 1;
    const i64 sign = clockwise ? 1 : -1;
    i64 w0Row = sign * cross(d1, d2, px, py);
    i64 w1Row = sign * cross(d2, d0, px, py);
    i64 w2Row = sign * cross(d0, d1, px, py);
    const i64 w0X = sign * 2 * (d1.y - d2.y), w0Y = sign * 2 * (d2.x - d1.x);
    const i64 w1X = sign * 2 * (d2.y - d0.y), w1Y = sign * 2 * (d0.x - d2.x);
    const i64 w2X = sign * 2 * (d0.y - d1.y), w2Y = sign * 2 * (d1.x - d0.x);
    const i64 bias0 = topLeft(d1, d2, clockwise) ? 0 : -1;
    const i64 bias1 = topLeft(d2, d0, clockwise) ? 0 : -1;
    const i64 bias2 = topLeft(d0, d1, clockwise) ? 0 : -1;

    // texel = (w0 * s0 + w1 * s1 + w2 * s2) / area, with w2 = area - w0 - w1
    const i64 ax = s0.x - s2.x, bx = s1.x - s2.x, ay = s0.y - s2.y, by = s1.y - s2.y;
    Stepper tx(w0X * ax + w1X * bx, area), ty(w0X * ay + w1X * by, area);

    const auto* texels = static_cast<const std::uint8_t*>(texture->pixels);
    const int pitch = texture->pitch;
    for (int y = 0; y < rect.h; ++y, w0Row += w0Y, w1Row += w1Y, w2Row += w2Y) {
        // The span of pixels inside all three edges: w + k * step + bias >= 0.
        i64 lo = 0, hi = rect.w - 1;
        bool empty = false;
        auto limit = [&](i64 w, i64 step, i64 bias) {
            if (step > 0) lo = std::max(lo, ceilDiv(-(w + bias), step));
            else if (step < 0) hi = std::min(hi, floorDiv(w + bias, -step));
            else if (w + bias < 0) empty = true;
        };
        limit(w0Row, w0X, bias0);
        limit(w1Row, w1X, bias1);
        limit(w2Row, w2X, bias2);
        if (empty || lo > hi) continue;
        const i64 w0 = w0Row + lo * w0X, w1 = w1Row + lo * w1X;
        tx.start(w0 * ax + w1 * bx + s2.x * area);
        ty.start(w0 * ay + w1 * by + s2.y * area);
        auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                     static_cast<std::size_t>(rect.y + y) *
                                                         target->pitch) +
                    rect.x;
        // The span's texels gathered, then blended four at a time.
        std::uint32_t texelsOf[64];
        for (i64 k = lo; k <= hi;) {
            const int n = static_cast<int>(std::min<i64>(64, hi - k + 1));
            for (int j = 0; j < n; ++j, tx.next(), ty.next())
                texelsOf[j] = reinterpret_cast<const std::uint32_t*>(
                    texels + static_cast<std::size_t>(ty.q) * pitch)[tx.q];
            blending::blendSpan(dst + k, texelsOf, n, color, additive);
            k += n;
        }
    }
}

}  // namespace

bool planTurnedQuad(SDL_Surface* target, SDL_Surface* texture, const TurnedQuad& q,
                    TurnedPlan& p) {
    if (!target || !texture || !target->pixels || !texture->pixels) return false;
    if (target->format->format != SDL_PIXELFORMAT_RGBA32 ||
        texture->format->format != SDL_PIXELFORMAT_RGBA32)
        return false;
    const int tw = texture->w, th = texture->h;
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

void drawTurnedQuad(SDL_Surface* target, const SDL_Rect& clip, SDL_Surface* texture,
                    const TurnedQuad& q, const TurnedPlan& p) {
    auto d = [&](int i) { return Point{p.dx[i], p.dy[i]}; };
    auto s = [&](int i) { return Point{p.sx[i], p.sy[i]}; };
    drawTriangle(target, clip, texture, d(0), d(1), d(2), s(0), s(1), s(2), q.color, q.additive);
    drawTriangle(target, clip, texture, d(1), d(3), d(2), s(1), s(3), s(2), q.color, q.additive);
}

}  // namespace engine::software
