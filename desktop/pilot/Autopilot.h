// Autopilot: plays the game from launch through the menus into the stage and
// flies it, entering input only through the door a player's keys use: it
// injects the input map's commands into the input router with a source of its
// own, so the map presses the on-screen controls for it and a recording of
// the run holds its input like anyone else's.
//
//   pilot::Autopilot autopilot(router, settings);
//   pump = [&] { autopilot.onFrame(); router.pumpFrame(); };   // each frame's input step
//   ... run frames until autopilot.finished() ...
//   puts(pilot::runLine(autopilot.watch().outcome(), ...).c_str());
//
// On the stage it looks at the screen every frame (StageSight), remembers what
// it saw for its reaction delay, and acts on the sight that old: the planner
// picks a height to fly to a few times a second, and its hands steer there
// every frame (hold Up, hold Down or neither; with the slider those holds move
// the knob). Its noise has its own generator, seeded from the run's seed: it
// never draws from the game's random source.
#pragma once

#include "FlightPlanner.h"
#include "InputMap.h"
#include "MenuPilot.h"
#include "PilotSkill.h"
#include "RunWatch.h"
#include "StageSight.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class SC_Main;

namespace desktop {
class InputRouter;
}

namespace pilot {

struct AutopilotSettings {
    std::string mantaId = "manta";
    int controlType = 0;  // 0 buttons, 1 slider
    Skill skill = Skill::Good;
    // The run's seed; the pilot's own noise is drawn from a generator seeded by it.
    std::uint64_t seed = 0;
};

class Autopilot {
public:
    // The input source of the autopilot's commands (apart from keys, pads and sticks).
    static constexpr desktop::InputSource kSource = 0x40000000u;
    // Frames between two plans; the hands steer every frame.
    static constexpr int kPlanEvery = 4;
    // Frames between the two sights the pilot compares to see how things move.
    static constexpr int kMotionGap = 3;

    Autopilot(desktop::InputRouter& router, AutopilotSettings settings);
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Once per frame, at its start, before the router pumps the frame's input
    // (what it injects is applied in that same input step). The router's own
    // observers stay free for a recorder.
    void onFrame();

    // The result screen shows, or the pilot cannot go on (see trouble()).
    bool finished() const { return watch_.atResult() || !menus_.trouble().empty(); }
    const std::string& trouble() const { return menus_.trouble(); }
    const RunWatch& watch() const { return watch_; }
    const AutopilotSettings& settings() const { return settings_; }
    // The height the pilot flies to now (for tests and the window's curious).
    float target() const { return planner_ ? planner_->target() : 0.0f; }

private:
    struct Memory {
        Sight sight;
        Hand held = Hand::None;  // what the pilot held during that frame
        int heldFrames = 1;      // for how many frames in a row, that one included
    };
    void fly(SC_Main& stage);
    void hold(Hand hand);

    desktop::InputRouter& router_;
    AutopilotSettings settings_;
    SkillProfile skill_;
    int delay_;
    MenuPilot menus_;
    RunWatch watch_;
    std::unique_ptr<FlightPlanner> planner_;
    const SC_Main* stage_ = nullptr;
    std::deque<Memory> memory_;
    Hand held_ = Hand::None;
    int sincePlan_ = 0;
};

}  // namespace pilot
