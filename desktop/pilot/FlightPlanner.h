// FlightPlanner: the pilot's decision of what to hold next. From a sight of
// the stage that is its reaction delay old, it guesses where each thing will
// be (where it was, moving as it moved), then tries a handful of heights to fly
// to in its head — the manta's own flight under the hands that would take it
// there, a second and a half ahead — and picks the course that costs the least
// power and picks up the most krill. The hands it already committed during the
// delay are flown first: a player knows what its fingers did.
//
// Noise: each object's height is misjudged by a steady amount drawn when the
// pilot first sees it, and the height aimed at is jittered, both from the
// planner's own generator.
#pragma once

#include "FlightModel.h"
#include "PilotSkill.h"
#include "StageSight.h"

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace pilot {

// The manta's values, as a player comes to know them by flying it (the power
// bar, what a krill gives back, how wide a berth hits need, its top speed).
struct MantaFeel {
    float hit = 1;
    float powerMax = 1000;
    float cure = 20;
    float speedMax = 30;
};

class FlightPlanner {
public:
    // Frames the planner looks ahead, and the step of its hit checks.
    static constexpr int kHorizonFrames = 90;
    static constexpr int kCheckStride = 3;
    // The pilot keeps this much room around every hit radius.
    static constexpr float kMargin = 30.0f;
    // The hands change at most this often (a finger goes down or up in a rhythm
    // of about twelve times a second): a hand is kept for whole beats.
    static constexpr int kBeatFrames = 5;

    FlightPlanner(const MantaFeel& manta, bool slider, const SkillProfile& skill,
                  std::uint64_t seed);

    // What the hands did up to the sight the pilot acts on, and since.
    struct Hands {
        // Held in the frame before the sight's, and for how many frames in a row by then.
        Hand before = Hand::None;
        int beforeFrames = 1;
        // Held in each frame from the sight's up to now, oldest first.
        std::vector<Hand> committed;
    };

    // Chooses the height to fly to. seen: the sight the pilot acts on; before:
    // an earlier one, `gap` frames older (null when there is none), for how
    // things move.
    void plan(const Sight& seen, const Sight* before, int gap, const Hands& hands);
    // What to hold this frame to fly to the chosen height (with the aim's error).
    Hand act(const Sight& seen, const Hands& hands) const;

    // The height the last decision flies to.
    float target() const { return target_; }

    // The hand that steers towards a target height (the pilot's hover and climb
    // technique, for the buttons or the slider): on each beat the one of the
    // three that, held for a beat, leaves the climb closest to the one that
    // arrives without overshooting. heldFrames: how long `previous` has been
    // held (or left off) so far.
    Hand steer(const FlightState& s, float target, Hand previous, int heldFrames) const;

private:
    struct Track {
        SeenKind kind;
        float x, y, vx, vy;
        float reach;  // hit radius times the hit factor
        float damage;
    };
    void track(const Sight& seen, const Sight* before, int gap);
    // seen's flight with the committed hands flown; `held` becomes the last of them.
    FlightState now(const Sight& seen, const Hands& hands, Hand& held, int& heldFrames) const;
    float gauss();
    // Cost of flying to `target` from `start` (frames already flown: `flown`).
    float cost(float target, const FlightState& start, Hand previous, int heldFrames,
               int flown) const;

    MantaFeel manta_;
    FlightModel model_;
    SkillProfile skill_;
    std::mt19937_64 rng_;
    std::unordered_map<std::uint64_t, float> misjudged_;
    std::vector<Track> tracks_;
    float power_ = 0;
    float target_ = 1000;
    float aimError_ = 0;
    int decisions_ = 0;
};

}  // namespace pilot
