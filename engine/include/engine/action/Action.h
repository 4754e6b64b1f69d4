// Action: something that changes a node over time. The action manager steps
// every running action once per frame with the frame's dt; an action is done
// when isDone() says so, and is then stopped and released.
//
// Timing contract: an interval action counts no time on its first step and
// adds dt on each later step; it finishes on the step whose elapsed time
// reaches its duration. A zero-length action finishes on its first step.
#pragma once

#include <engine/base/Ref.h>

#include <cstddef>

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // Actions are made and dropped many times a frame; they come from a
    // free-list pool so a steady frame does not touch the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    // False in a build under AddressSanitizer: actions then come from the heap, so
    // a use after free is reported instead of landing in a reused block.
    static bool usesPool();

    // Called once when the action is started on target; the action manager calls
    // it on the action's first step, when the target is running.
    virtual void startWithTarget(Node* target);
    // Called when the action ends or is removed.
    virtual void stop();
    virtual bool isDone() const { return true; }
    // dtSec: seconds since the previous step.
    virtual void step(float dtSec) = 0;
    // progress: 0 at the start, 1 at the end.
    virtual void update(float progress);

    Node* getTarget() const { return target_; }
    // Original target stays after the action stopped (the target may be cleared).
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Action() = default;

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;

private:
    friend class ActionManager;
    void detachTarget() {
        target_ = nullptr;
        originalTarget_ = nullptr;
    }

    int tag_ = INVALID_TAG;
    bool managed_ = false;
    bool managerRemoved_ = false;
    // The manager starts an action on its first step, not when it is run.
    bool started_ = false;
};

// An action with a duration in seconds (zero for instant actions).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }

protected:
    float duration_ = 0.0f;
};

// An action spread over its duration.
class ActionInterval : public FiniteTimeAction {
public:
    // Slack when comparing times, in seconds: far below a frame, far above the
    // rounding of float durations and offsets, so a boundary that the arithmetic
    // reaches exactly counts as reached.
    static constexpr double kTimeEpsilon = 1e-5;

    void startWithTarget(Node* target) override;
    void step(float dtSec) override;
    bool isDone() const override { return elapsed_ + kTimeEpsilon >= duration_; }
    float getElapsed() const { return static_cast<float>(elapsed_); }

protected:
    bool initWithDuration(float durationSec);

    // Double: summed float frame times fall a frame late within a second.
    double elapsed_ = 0.0;
    bool firstTick_ = true;
};

// An action that happens at once, on its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dtSec) override;
    bool isDone() const override { return done_; }

private:
    bool done_ = false;
};

}  // namespace engine
