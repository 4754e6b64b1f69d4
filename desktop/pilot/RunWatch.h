// RunWatch: the referee's notebook of one run, kept frame by frame: when the
// stage ran, how it ended (clear or game over), the krill and power at its
// end, the run's state hash at that moment, and the narration line it ended
// on. It is for the summary line and the balance report; the pilot never
// reads it.
#pragma once

#include <cstdint>
#include <string>

namespace pilot {

struct RunOutcome {
    bool stageSeen = false;
    // The stage's frame loop stopped (clear or game over).
    bool ended = false;
    bool clear = false;
    // Frames the stage's loop ran, from its first frame to its last.
    int stageFrames = 0;
    int krill = 0;
    int power = 0;
    // RunStateHash as the stage ended; for a run cut short, as its last frame began.
    std::uint64_t hash = 0;
    // The narration line playing when the stage ended (or now, while it runs):
    // its event id, or its English text when it has none, and its number in
    // the script (from 1; 0 before the first line).
    std::string line;
    int lineNumber = 0;
};

class RunWatch {
public:
    // Once per frame, at its start (before the frame's input and update).
    void onFrame();
    const RunOutcome& outcome() const { return outcome_; }
    // The result screen shows (the run is over, as far as a headless run cares).
    bool atResult() const { return atResult_; }

private:
    RunOutcome outcome_;
    bool atResult_ = false;
    const void* stage_ = nullptr;
};

// "run: result=clear manta=manta control=buttons seed=7 frames=20102 krill=143
// power=812 hash=…"; result is "unfinished" when the stage did not end.
std::string runLine(const RunOutcome& outcome, const std::string& mantaId, int controlType,
                    long seed);

}  // namespace pilot
