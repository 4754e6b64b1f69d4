// The timed actions the game uses. Each has a static create() returning an
// autoreleased action. Durations are in seconds, angles in degrees (positive
// turns clockwise), opacities 0..255.
#pragma once

#include <engine/action/Action.h>
#include <engine/base/Types.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace engine {

// Moves by a delta. Stackable: each step adds only the change since its last
// step, so several moves on one node add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float durationSec, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float progress) override;

protected:
    Vec2 delta_;
    Vec2 startPosition_;
    Vec2 previousPosition_;
};

// Moves to a position; stackable like MoveBy (the delta is fixed at start).
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float durationSec, const Vec2& position);
    void startWithTarget(Node* target) override;

private:
    Vec2 endPosition_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float durationSec, float scale);
    static ScaleTo* create(float durationSec, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float progress) override;

protected:
    float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};

class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float durationSec, float scale);
    static ScaleBy* create(float durationSec, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;

private:
    float byX_ = 1, byY_ = 1;
};

// Turns by an angle; stackable like MoveBy.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float durationSec, float deltaDegrees);
    void startWithTarget(Node* target) override;
    void update(float progress) override;

protected:
    float delta_ = 0;
    float start_ = 0;
    float previous_ = 0;
};

// Turns to an angle the short way (at most 180 degrees).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float durationSec, float degrees);
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    float end_ = 0;
    float start_ = 0;
    float diff_ = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float durationSec, std::uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float progress) override;

protected:
    std::uint8_t from_ = 255;
    std::uint8_t to_ = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float durationSec);
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float durationSec);
};

// Toggles visibility `times` times over the duration, then restores the
// visibility the node had when the blink started.
class Blink : public ActionInterval {
public:
    static Blink* create(float durationSec, int times);
    void startWithTarget(Node* target) override;
    void update(float progress) override;
    void stop() override;

private:
    int times_ = 1;
    bool originalVisible_ = true;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float durationSec);
    void update(float) override {}
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    void update(float progress) override;

private:
    std::function<void()> fn_;
};

// Calls fn with the action's target.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    void update(float progress) override;

private:
    std::function<void(Node*)> fn_;
};

// Removes the target from its parent (with clean-up by default).
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float progress) override;

private:
    bool cleanup_ = true;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float progress) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float progress) override;
};

// Children one after another. One interval over the sum of the children's
// durations: each child starts and ends exactly at its offset (several in one
// step if need be), so a call-back runs in the step whose time passes it.
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... A>
    static Sequence* create(FiniteTimeAction* first, A*... rest) {
        return create({first, static_cast<FiniteTimeAction*>(rest)...});
    }
    ~Sequence() override;

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    void stop() override;

private:
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

    std::vector<FiniteTimeAction*> actions_;
    std::vector<float> offsets_;
    // Index of the first child that has not finished; children before it are done.
    std::size_t next_ = 0;
    bool currentStarted_ = false;
};

// Children at the same time; lasts as long as the longest child.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... A>
    static Spawn* create(FiniteTimeAction* first, A*... rest) {
        return create({first, static_cast<FiniteTimeAction*>(rest)...});
    }
    ~Spawn() override;

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    void stop() override;

private:
    std::vector<FiniteTimeAction*> actions_;
    std::vector<bool> finished_;
};

// Repeats the inner action `times` times.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    void stop() override;

private:
    FiniteTimeAction* inner_ = nullptr;
    unsigned times_ = 1;
    unsigned completed_ = 0;
    bool innerStarted_ = false;
};

// Repeats an interval action for ever, carrying the leftover time of each
// round into the next.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    void startWithTarget(Node* target) override;
    void step(float dtSec) override;
    bool isDone() const override { return false; }
    void stop() override;
    ActionInterval* getInnerAction() const { return inner_; }

private:
    ActionInterval* inner_ = nullptr;
};

// Runs the inner action with its time scaled by speed (2 = twice as fast).
class Speed : public Action {
public:
    static Speed* create(Action* action, float speed);
    ~Speed() override;

    void startWithTarget(Node* target) override;
    void step(float dtSec) override;
    bool isDone() const override;
    void stop() override;

    float getSpeed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }
    Action* getInnerAction() const { return inner_; }

private:
    Action* inner_ = nullptr;
    float speed_ = 1.0f;
};

}  // namespace engine
