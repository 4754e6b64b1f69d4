// StageSight: what a player sees of the stage in one frame, in the terms the
// pilot plans with. It reads the object layer the way the eye reads the
// screen: each object on screen (and only those), its kind by what it looks
// like and does now (the node tag the stage tests by), its hit radius, and
// where it is in the world (screen height plus the camera's altitude, so
// things that hang still in the sky keep one height while the manta climbs).
// It also reads the player's own flight and power bar, as a player feels and
// sees them. It never reads the narration script or the random source.
#pragma once

#include "FlightModel.h"
#include "app/AppDelegate.h"
#include "stage/SC_Main.h"

#include <cstdint>
#include <vector>

namespace pilot {

enum class SeenKind {
    Krill,     // collect: within 100 x the hit factor of the manta
    Shot,      // tag 2: hurts once on contact, then gone
    Lasting,   // tag 300: hurts on every frame of contact
    Band,      // tag 200: hurts every frame the manta's height is within its band
    Pending,   // not armed yet but dangerous-looking: a target mark closing in, a red
               // body sliding into place, roe about to be spat, an energy ball charging
    BeamLine,  // a laser turret: its beam sweeps its own height from time to time
    Ram,       // a big body waiting at the edge: it charges straight across at its height
    Ball,      // an energy ball in flight: it blasts the height where it stops
    Flash,     // the satellite's beams are down: a flash will scorch everything low
};

struct SeenObject {
    std::uint64_t id = 0;  // the node's arrival number: the same object frame after frame
    SeenKind kind = SeenKind::Krill;
    float x = 0;       // screen x
    float worldY = 0;  // height in the world
    float radius = 0;  // hit radius before the manta's hit factor
    float damage = 0;  // power one hit (or one frame of contact) costs
    // Carried left by the scroll (krill, shots, marks); bodies and bands hang still.
    bool drifts = false;
};

struct Sight {
    // False on every other screen; then nothing below is filled in.
    bool onStage = false;
    // The stage's frame loop still runs (false once the run has ended).
    bool running = false;
    FlightState self;
    float power = 0;
    std::vector<SeenObject> objects;
};

// Where the manta flies on screen, and the screen.
inline constexpr float kPlayerScreenX = SC_Main::kPlayerX;
inline constexpr float kPlayerScreenY = SC_Main::kPlayerY;
inline constexpr float kScreenWidth = AppDelegate::kDesignWidth;
inline constexpr float kScreenHeight = AppDelegate::kDesignHeight;
// Learned by watching the finale: the flash sits on the sea and reaches about
// this high (times the manta's hit factor).
inline constexpr float kFlashCentre = 100.0f;
inline constexpr float kFlashReach = 1500.0f;
inline constexpr float kKrillReach = 100.0f;

// The stage as it shows now (read only). The knob is the slider's percent on
// screen with the slider control, 50 otherwise.
Sight look(SC_Main& stage);

}  // namespace pilot
