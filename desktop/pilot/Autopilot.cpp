#include "Autopilot.h"

#include "InputEvent.h"
#include "InputRouter.h"
#include "Screens.h"
#include "app/GameManager.h"
#include "app/RefManta.h"
#include "stage/SC_Main.h"

namespace pilot {

namespace {

desktop::Command commandFor(Hand hand) {
    return hand == Hand::Up ? desktop::Command::Up : desktop::Command::Down;
}

}  // namespace

Autopilot::Autopilot(desktop::InputRouter& router, AutopilotSettings settings)
    : router_(router),
      settings_(std::move(settings)),
      skill_(profileOf(settings_.skill)),
      delay_(reactionFrames(skill_)),
      menus_(router, kSource, settings_.mantaId, settings_.controlType) {}

void Autopilot::onFrame() {
    if (finished()) {
        // Done: the hands come off and the run's record stays as it was (a retry
        // from the result is the player's).
        hold(Hand::None);
        menus_.release();
        return;
    }
    watch_.onFrame();
    SC_Main* stage = showing<SC_Main>();
    if (!stage) {
        hold(Hand::None);
        stage_ = nullptr;
        menus_.onFrame();
        return;
    }
    menus_.release();
    fly(*stage);
}

void Autopilot::hold(Hand hand) {
    if (hand == held_) return;
    // Let go first: the stage reads the last zone pressed.
    if (held_ != Hand::None)
        router_.inject(desktop::InputEvent::commandEvent(commandFor(held_), kSource, false));
    if (hand != Hand::None)
        router_.inject(desktop::InputEvent::commandEvent(commandFor(hand), kSource, true));
    held_ = hand;
}

void Autopilot::fly(SC_Main& stage) {
    if (&stage != stage_) {
        // A new stage: a fresh memory and a planner that knows this manta.
        stage_ = &stage;
        memory_.clear();
        sincePlan_ = 0;
        MantaFeel feel;
        if (const RefManta* manta = stage.getMantaSelect()) {
            feel.hit = manta->getHit();
            feel.powerMax = static_cast<float>(manta->getPowerMax());
            feel.cure = static_cast<float>(manta->getCure());
            feel.speedMax = manta->getSpeedMax();
        }
        const bool slider = GameManager::getInstance().getControlType() != 0;
        planner_ = std::make_unique<FlightPlanner>(feel, slider, skill_,
                                                   settings_.seed * 0x9E3779B97F4A7C15ULL + 1);
    }

    memory_.push_back(Memory{look(stage), Hand::None});
    const std::size_t keep = static_cast<std::size_t>(delay_ + kMotionGap + 2);
    while (memory_.size() > keep) memory_.pop_front();
    if (!memory_.back().sight.running) {
        hold(Hand::None);
        return;
    }

    // The sight the pilot acts on is its reaction delay old; the stage's first
    // frames pass before it has one.
    const std::size_t last = memory_.size() - 1;
    if (last < static_cast<std::size_t>(delay_)) return;
    const std::size_t seen = last - static_cast<std::size_t>(delay_);
    FlightPlanner::Hands hands;
    hands.committed.reserve(last - seen);
    for (std::size_t i = seen; i < last; ++i) hands.committed.push_back(memory_[i].held);
    if (seen > 0) {
        hands.before = memory_[seen - 1].held;
        hands.beforeFrames = memory_[seen - 1].heldFrames;
    }

    if (sincePlan_ == 0) {
        const Sight* before = seen >= static_cast<std::size_t>(kMotionGap)
                                  ? &memory_[seen - kMotionGap].sight
                                  : nullptr;
        planner_->plan(memory_[seen].sight, before, kMotionGap, hands);
    }
    sincePlan_ = (sincePlan_ + 1) % kPlanEvery;

    const Hand hand = planner_->act(memory_[seen].sight, hands);
    hold(hand);
    Memory& now = memory_.back();
    now.held = hand;
    const bool kept = last > 0 && memory_[last - 1].held == hand;
    now.heldFrames = kept ? memory_[last - 1].heldFrames + 1 : 1;
}

}  // namespace pilot
