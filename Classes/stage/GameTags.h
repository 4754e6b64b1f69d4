// The values the stage stores on its nodes and its player, named once. Node
// tags and the player's control state are ints, so these are int constants;
// the numbers are what the game stores and compares, keep them.
#pragma once

// Node tags of the stage's object layer: what the frame loop does with each
// object. A hazard's tag changes as it arms and disarms.
namespace ObjectKind {
inline constexpr int kKrill = 1;       // collected on contact
inline constexpr int kProjectile = 2;  // hits once, then removed
inline constexpr int kBody = 5;        // enemy body or disarmed hazard: never tested
inline constexpr int kHarmless = 10;   // clouds and other drifters, never tested
inline constexpr int kRemove = 100;    // removed at the end of the frame
inline constexpr int kBand = 200;      // horizontal band: y within +-hitR, every frame
inline constexpr int kLasting = 300;   // like a projectile, but hits every frame of contact
}  // namespace ObjectKind

// The player's control state, set by the stage's buttons and keys. Any other
// value leaves the flight as it is.
namespace PlayerState {
inline constexpr int kNone = 0;  // no button held
inline constexpr int kUp = 1;    // up held: climbing
inline constexpr int kDown = 2;  // down held: diving
}  // namespace PlayerState
