/*
 * Implements the concrete actions: changes to a node over time, instant calls, and containers that
 * run other actions. Timed changes read the node in startWithTarget and work out its new state
 * from the progress given to update. Sequence, Spawn and Repeat retain their children and take
 * them through startWithTarget, update and stop, passing progress directly without calling the
 * child's step. RepeatForever and Speed call the inner action's step instead, so its own clock
 * runs. A callback can stop a container halfway, which clears target_, so their loops check it
 * before going on.
 */
#include <engine/action/Actions.h>
#include <engine/scene/Node.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The result is autoreleased, so whoever keeps it has to retain it, as ActionManager::addAction
// and the containers here do.
template <typename T, typename... Args>
T* make(Args&&... args) {
    T* action = new T(std::forward<Args>(args)...);
    action->autorelease();
    return action;
}

}  // namespace

// ---- MoveBy / MoveTo ---------------------------------------------------------------

MoveBy* MoveBy::create(float durationSec, const Vec2& delta) {
    auto* a = make<MoveBy>();
    a->initWithDuration(durationSec);
    a->delta_ = delta;
    return a;
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startPosition_ = previousPosition_ = target->getPosition();
}

void MoveBy::update(float progress) {
    if (!target_) return;
    // Take on whatever moved the node since our last step, so moves stack.
    const Vec2 current = target_->getPosition();
    // Example with a delta of 100 from x = 0: at progress 0.5 the node is put at 50, then another
    // action moves it to 60. At 0.6 the start becomes 10 and the node goes to 70, so neither
    // movement is lost.
    startPosition_ += current - previousPosition_;
    const Vec2 next = startPosition_ + delta_ * progress;
    target_->setPosition(next);
    previousPosition_ = next;
}

MoveTo* MoveTo::create(float durationSec, const Vec2& position) {
    auto* a = make<MoveTo>();
    a->initWithDuration(durationSec);
    a->endPosition_ = position;
    return a;
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Worked out at the start and not in create, because the node may have moved in between. From
    // x = 10 to x = 30 the delta is 20, and MoveBy::update does the rest; a push of 5 from
    // elsewhere during the run therefore ends at 35.
    delta_ = endPosition_ - target->getPosition();
}

// ---- ScaleTo / ScaleBy ----------------------------------------------------------------

ScaleTo* ScaleTo::create(float durationSec, float scale) {
    return create(durationSec, scale, scale);
}

ScaleTo* ScaleTo::create(float durationSec, float scaleX, float scaleY) {
    auto* a = make<ScaleTo>();
    a->initWithDuration(durationSec);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return a;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

// Writes absolute values from the saved start, so a scale set by anything else during the run is
// overwritten at the next step, unlike in MoveBy.
void ScaleTo::update(float progress) {
    if (!target_) return;
    target_->setScale(startX_ + (endX_ - startX_) * progress,
                      startY_ + (endY_ - startY_) * progress);
}

ScaleBy* ScaleBy::create(float durationSec, float scale) {
    return create(durationSec, scale, scale);
}

ScaleBy* ScaleBy::create(float durationSec, float scaleX, float scaleY) {
    auto* a = make<ScaleBy>();
    a->initWithDuration(durationSec);
    a->byX_ = scaleX;
    a->byY_ = scaleY;
    return a;
}

// The base start must run first, since it reads the scale that the factors multiply: a start of 2
// with a factor of 1.5 ends at 3.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * byX_;
    endY_ = startY_ * byY_;
}

// ---- RotateBy / RotateTo -----------------------------------------------------------------

RotateBy* RotateBy::create(float durationSec, float deltaDegrees) {
    auto* a = make<RotateBy>();
    a->initWithDuration(durationSec);
    a->delta_ = deltaDegrees;
    return a;
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getRotation();
}

void RotateBy::update(float progress) {
    if (!target_) return;
    // Adds whatever rotation others applied since the last step, so several rotations stack as
    // moves do.
    start_ += target_->getRotation() - previous_;
    const float next = start_ + delta_ * progress;
    target_->setRotation(next);
    previous_ = next;
}

RotateTo* RotateTo::create(float durationSec, float degrees) {
    auto* a = make<RotateTo>();
    a->initWithDuration(durationSec);
    a->end_ = degrees;
    return a;
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // The short way: the difference brought into (-180, 180].
    diff_ = std::fmod(end_ - start_, 360.0f);
    // fmod keeps the sign and stays within one turn, so a single correction is enough. From 350 to
    // 10 the difference is -340 and becomes 20; from 10 to 350 it is 340 and becomes -20; exactly
    // -180 becomes 180.
    if (diff_ > 180.0f) diff_ -= 360.0f;
    if (diff_ <= -180.0f) diff_ += 360.0f;
}

// The last value set can lie a full turn from end_: going from 350 to 10 finishes at 370.
void RotateTo::update(float progress) {
    if (target_) target_->setRotation(start_ + diff_ * progress);
}

// ---- fades -------------------------------------------------------------------------------

FadeTo* FadeTo::create(float durationSec, std::uint8_t opacity) {
    auto* a = make<FadeTo>();
    a->initWithDuration(durationSec);
    a->to_ = opacity;
    return a;
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float progress) {
    if (!target_) return;
    // Computed in float because a fade downwards needs a negative difference. From 255 to 0 at
    // progress 0.5 this gives 127.5, which is rounded to 128.
    const float value = static_cast<float>(from_) + (static_cast<float>(to_) - from_) * progress;
    target_->setOpacity(static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f))));
}

FadeIn* FadeIn::create(float durationSec) {
    auto* a = make<FadeIn>();
    a->initWithDuration(durationSec);
    // Only the end is fixed; the start is the opacity the node has when the action begins, so an
    // opaque node shows no change.
    a->to_ = 255;
    return a;
}

FadeOut* FadeOut::create(float durationSec) {
    auto* a = make<FadeOut>();
    a->initWithDuration(durationSec);
    a->to_ = 0;
    return a;
}

// ---- Blink ---------------------------------------------------------------------------------

Blink* Blink::create(float durationSec, int times) {
    auto* a = make<Blink>();
    a->initWithDuration(durationSec);
    // At least one blink, which keeps the division in update away from zero.
    a->times_ = std::max(1, times);
    return a;
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::update(float progress) {
    // On the finishing step the visibility is left to stop(), which puts back the saved one.
    // Before that each slice is hidden in its first half and shown in its second: with two blinks
    // the node is hidden up to progress 0.25 and visible from there to 0.5.
    if (!target_ || isDone()) return;
    const float slice = 1.0f / static_cast<float>(times_);
    const float m = std::fmod(progress, slice);
    target_->setVisible(m > slice / 2.0f);
}

void Blink::stop() {
    // Has to come before the base stop, which clears target_.
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

// ---- delay and instants ------------------------------------------------------------------------

DelayTime* DelayTime::create(float durationSec) {
    auto* a = make<DelayTime>();
    a->initWithDuration(durationSec);
    return a;
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = make<CallFunc>();
    a->fn_ = std::move(fn);
    return a;
}

void CallFunc::update(float) {
    if (fn_) fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = make<CallFuncN>();
    a->fn_ = std::move(fn);
    return a;
}

void CallFuncN::update(float) {
    if (fn_) fn_(target_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = make<RemoveSelf>();
    a->cleanup_ = cleanup;
    return a;
}

void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Show* Show::create() { return make<Show>(); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return make<Hide>(); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

// ---- Sequence ---------------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = make<Sequence>();
    a->initWithActions(actions);
    return a;
}

// Null children are skipped, and each kept one is retained until the destructor. offsets_ holds
// the start time of each child: durations 1, 0 and 2 give offsets 0, 1 and 1 and a total of 3.
bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    float total = 0.0f;
    for (FiniteTimeAction* child : actions) {
        if (!child) continue;
        child->retain();
        actions_.push_back(child);
        offsets_.push_back(total);
        total += child->getDuration();
    }
    return initWithDuration(total);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* child : actions_) child->release();
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No child is started here. Each starts when its turn comes, so it reads the node as the child
    // before it left it.
    next_ = 0;
    currentStarted_ = false;
}

void Sequence::update(float progress) {
    const double now = static_cast<double>(progress) * duration_;
    const bool atEnd = progress >= 1.0f;
    // One update can pass through several children. With durations 1, 0 and 2 and a jump from the
    // start to 1.5, the first child gets progress 1, the second runs at once and the third starts
    // and gets 0.25. At the end every remaining child is finished, even if rounding leaves the
    // time slightly short.
    while (next_ < actions_.size()) {
        // A child's call-back may stop us (stop() clears the target).
        if (!target_) return;
        FiniteTimeAction* child = actions_[next_];
        const float start = offsets_[next_];
        const float length = child->getDuration();
        if (!atEnd && now + kTimeEpsilon < start) return;
        if (!currentStarted_) {
            child->startWithTarget(target_);
            currentStarted_ = true;
        }
        const bool finished = atEnd || now + kTimeEpsilon >= start + length;
        // A child of zero length has no fraction to compute, so it takes 1 and the division by
        // zero is avoided.
        const float local = length > 0.0f ? static_cast<float>((now - start) / length) : 1.0f;
        child->update(finished ? 1.0f : std::clamp(local, 0.0f, 1.0f));
        if (!finished) return;
        child->stop();
        currentStarted_ = false;
        ++next_;
    }
}

void Sequence::stop() {
    // Children before next_ have had their stop already and those after it were never started, so
    // only a running one is stopped.
    if (next_ < actions_.size() && currentStarted_) actions_[next_]->stop();
    ActionInterval::stop();
}

// ---- Spawn
// ---------------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

// The children run side by side and the whole lasts as long as the longest one; null entries are
// skipped.
Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = make<Spawn>();
    float longest = 0.0f;
    for (FiniteTimeAction* child : actions) {
        if (!child) continue;
        child->retain();
        a->actions_.push_back(child);
        longest = std::max(longest, child->getDuration());
    }
    a->finished_.assign(a->actions_.size(), false);
    a->initWithDuration(longest);
    return a;
}

Spawn::~Spawn() {
    for (FiniteTimeAction* child : actions_) child->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    std::fill(finished_.begin(), finished_.end(), false);
    // All children start together, before any of them has been updated, so they all read the same
    // state of the node.
    for (FiniteTimeAction* child : actions_) child->startWithTarget(target);
}

void Spawn::update(float progress) {
    const double now = static_cast<double>(progress) * duration_;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (!target_) return;
        // A finished child must not be updated again, or a CallFunc beside a longer action would
        // call its function at every step.
        if (finished_[i]) continue;
        FiniteTimeAction* child = actions_[i];
        const float length = child->getDuration();
        const bool finished = progress >= 1.0f || now + kTimeEpsilon >= length;
        child->update(finished || length <= 0.0f ? 1.0f : static_cast<float>(now / length));
        if (finished) {
            child->stop();
            finished_[i] = true;
        }
    }
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    ActionInterval::stop();
}

// ---- Repeat
// ----------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    auto* a = make<Repeat>();
    a->inner_ = action;
    if (action) action->retain();
    // Zero is raised to one round. With no inner action the duration is 0 and update does nothing.
    a->times_ = std::max(1u, times);
    a->initWithDuration(action ? action->getDuration() * static_cast<float>(a->times_) : 0.0f);
    return a;
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerStarted_ = false;
}

void Repeat::update(float progress) {
    if (!inner_) return;
    const double length = inner_->getDuration();
    const double now = static_cast<double>(progress) * duration_;
    // A long step may complete several rounds. With an inner length of 0.5 and three rounds, a
    // first update at 1.2 finishes two rounds and puts the third at 0.4. The inner action is
    // started anew for each round, so a MoveBy goes on from where the last round ended.
    while (completed_ < times_) {
        if (!target_) return;
        if (!innerStarted_) {
            inner_->startWithTarget(target_);
            innerStarted_ = true;
        }
        const double start = length * completed_;
        const bool finished = progress >= 1.0f || now + kTimeEpsilon >= start + length;
        const float local = length > 0.0 ? static_cast<float>((now - start) / length) : 1.0f;
        inner_->update(finished ? 1.0f : std::clamp(local, 0.0f, 1.0f));
        if (!finished) return;
        inner_->stop();
        innerStarted_ = false;
        ++completed_;
    }
}

void Repeat::stop() {
    // Between rounds the inner action is already stopped, which innerStarted_ records.
    if (inner_ && innerStarted_) inner_->stop();
    ActionInterval::stop();
}

// ---- RepeatForever
// -----------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* a = make<RepeatForever>();
    a->inner_ = action;
    if (action) action->retain();
    return a;
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::step(float dtSec) {
    if (!inner_ || !target_) return;
    inner_->step(dtSec);
    // Carry the time past the end of each round into the next; a round of zero
    // length runs once per step (the next round waits for the next step), so the
    // loop always ends.
    int rounds = 0;
    // At most 1000 rounds run in one step; time beyond that stays in the inner action's clock and
    // is used up by later steps.
    while (target_ && inner_->isDone() && rounds++ < 1000) {
        // Kept from going below zero, because the inner action may count as done slightly before
        // its full duration.
        const float leftover = std::max(0.0f, inner_->getElapsed() - inner_->getDuration());
        inner_->stop();
        inner_->startWithTarget(target_);
        if (inner_->getDuration() <= 0.0f) break;
        // The first step after a start ignores its time, so an empty one is spent before the
        // leftover is passed on. With a length of 1, an elapsed 0.9 and a step of 0.3, the new
        // round stands at 0.2 and not at 0.
        inner_->step(0.0f);
        inner_->step(leftover);
    }
}

void RepeatForever::stop() {
    if (inner_) inner_->stop();
    Action::stop();
}

// ---- Speed
// ---------------------------------------------------------------------------------------------

Speed* Speed::create(Action* action, float speed) {
    auto* a = make<Speed>();
    a->inner_ = action;
    if (action) action->retain();
    a->speed_ = speed;
    return a;
}

Speed::~Speed() {
    if (inner_) inner_->release();
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void Speed::step(float dtSec) {
    // Only the time is scaled: at speed 2 a step of 0.1 advances the inner action by 0.2, and at
    // speed 0 its clock stands still.
    if (inner_ && target_) inner_->step(dtSec * speed_);
}

// There is no duration here, so the inner action decides. Without one it counts as done, and the
// manager drops it after its first step.
bool Speed::isDone() const { return !inner_ || inner_->isDone(); }

void Speed::stop() {
    if (inner_) inner_->stop();
    Action::stop();
}

}  // namespace engine
