// Numeric: conversions of numbers that come from files. A floating-point value
// that does not fit the type it is converted to is undefined behaviour in C++
// (a particle count of 1e30, a text box 1e10 wide), so every such conversion of
// file data goes through here and is held to a range the caller names.
//
//   const int count = engine::clampToInt(value, 0, kMaxParticles);
//   const int x = engine::roundToInt(left, -kFar, kFar);
//
// The sanitizer build checks float-cast-overflow, so a conversion that skips
// these fails the tests.
#pragma once

#include <climits>
#include <cmath>
#include <limits>

namespace engine {

// v truncated toward zero, then held to [lo, hi]. NaN gives lo. Needs lo <= hi.
constexpr int clampToInt(double v, int lo = INT_MIN, int hi = INT_MAX) {
    // Compared as doubles first: only a value already inside the range is cast.
    if (!(v > static_cast<double>(lo))) return lo;  // also NaN
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int>(v);
}

// v rounded to the nearest (halves away from zero), then held to [lo, hi]. NaN gives lo.
inline int roundToInt(double v, int lo = INT_MIN, int hi = INT_MAX) {
    return clampToInt(std::round(v), lo, hi);
}

// v held to the finite float range (a double past it does not fit a float either).
// NaN stays NaN: callers that read files reject it before.
constexpr float clampToFloat(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::max();
    if (v < -kMax) return -std::numeric_limits<float>::max();
    return static_cast<float>(v);
}

}  // namespace engine
