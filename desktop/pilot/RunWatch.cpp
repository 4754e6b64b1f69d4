#include "RunWatch.h"

#include "Screens.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefStory.h"
#include "screens/SC_Result.h"
#include "stage/RunStateHash.h"
#include "stage/SC_Main.h"

#include <cmath>

namespace pilot {

namespace {

std::string lineLabel(int index) {
    const engine::Vector<RefStory*>& list = GameManager::getInstance().getNarrationList();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return "";
    const RefStory* line = list.at(static_cast<std::size_t>(index));
    return line->getEventId().empty() ? line->getTextEg() : line->getEventId();
}

}  // namespace

void RunWatch::onFrame() {
    atResult_ = showing<SC_Result>() != nullptr;
    SC_Main* stage = showing<SC_Main>();
    if (outcome_.ended) return;
    // Until the stage ends, the state as of now (a run cut short reports it).
    outcome_.hash = RunStateHash::current();
    if (!stage) return;
    if (stage != stage_) {
        // A new stage (the first, or a retry): its own count.
        stage_ = stage;
        outcome_ = RunOutcome{};
        outcome_.stageSeen = true;
    }
    GameStatus* status = GameManager::getInstance().getGameStatus();
    outcome_.lineNumber = stage->getIdxStory();
    outcome_.line = lineLabel(stage->getIdxStory() - 1);
    if (status) {
        outcome_.krill = status->getOkiami();
        outcome_.power = static_cast<int>(std::lround(status->getPower()));
    }
    if (stage->getUpdateFlag()) {
        // The frame that starts now runs the loop (the first frame counts too).
        ++outcome_.stageFrames;
        return;
    }
    // The loop stopped in the last frame: the run's state as it ended.
    outcome_.ended = true;
    outcome_.clear = status && status->getPower() > 0;
    outcome_.hash = RunStateHash::of(*stage);
}

std::string runLine(const RunOutcome& outcome, const std::string& mantaId, int controlType,
                    long seed) {
    const char* result = !outcome.ended ? "unfinished" : outcome.clear ? "clear" : "gameover";
    return "run: result=" + std::string(result) + " manta=" + mantaId +
           " control=" + (controlType == 0 ? "buttons" : "slider") +
           " seed=" + std::to_string(seed) + " frames=" + std::to_string(outcome.stageFrames) +
           " krill=" + std::to_string(outcome.krill) + " power=" + std::to_string(outcome.power) +
           " hash=" + RunStateHash::hex(outcome.hash);
}

}  // namespace pilot
