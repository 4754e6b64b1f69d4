/*
 * Holds the base behaviour of actions: their pooled memory, the link to a target node, and how a
 * step becomes progress. A timed action adds up its elapsed time and hands update a value from 0
 * to 1, while an instant one calls update(1) once per step and is done. startWithTarget has to
 * come before step, because it resets the clock or the done flag and so lets one object run again.
 * The pool's free lists are shared by all actions and take no lock, so creation and destruction
 * belong on one thread.
 */
#include <engine/action/Action.h>
#include <engine/base/Sanitizer.h>
#include <engine/scene/Node.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

namespace engine {

// ---- pooled storage --------------------------------------------------------------
// Size classes of 16 bytes up to 256; larger actions use the heap. Under the
// address sanitizer (GCC's or clang's) the pool is bypassed so use-after-free
// stays detectable.
namespace {

constexpr bool kUsePool = !ENGINE_ADDRESS_SANITIZER;

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 16;

struct FreeBlock {
    FreeBlock* next;
};

std::array<FreeBlock*, kClasses>& freeLists() {
    static std::array<FreeBlock*, kClasses> lists{};
    return lists;
}

// Rounds up to whole granules and counts from zero: sizes 1 to 16 give class 0, 40 gives class 2
// (a 48-byte block) and 256 gives class 15.
std::size_t sizeClass(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

bool Action::usesPool() { return kUsePool; }

void* Action::operator new(std::size_t size) {
    if (kUsePool && size <= kGranule * kClasses) {
        auto& list = freeLists()[sizeClass(size)];
        if (list) {
            FreeBlock* block = list;
            list = block->next;
            return block;
        }
        return ::operator new((sizeClass(size) + 1) * kGranule);
    }
    return ::operator new(size);
}

// The size must be the one operator new received, or the block would join the list of another
// class and be handed out too small.
void Action::operator delete(void* p, std::size_t size) {
    if (!p) return;
    if (kUsePool && size <= kGranule * kClasses) {
        auto& list = freeLists()[sizeClass(size)];
        auto* block = static_cast<FreeBlock*>(p);
        block->next = list;
        list = block;
        return;
    }
    ::operator delete(p);
}

// ---- Action ------------------------------------------------------------------------

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
}

void Action::stop() { target_ = nullptr; }

void Action::update(float) {}

// ---- ActionInterval ----------------------------------------------------------------

bool ActionInterval::initWithDuration(float durationSec) {
    duration_ = durationSec < 0.0f ? 0.0f : durationSec;
    elapsed_ = 0.0;
    firstTick_ = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0;
    firstTick_ = true;
}

void ActionInterval::step(float dtSec) {
    // The first step shows progress 0 and drops its time, which passed before the start.
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0.0;
    } else {
        elapsed_ += dtSec;
    }
    // The finishing step lands on exactly 1, also within the slack.
    if (ActionInterval::isDone()) {
        update(1.0f);
        return;
    }
    update(std::clamp(static_cast<float>(elapsed_ / duration_), 0.0f, 1.0f));
}

// ---- ActionInstant -------------------------------------------------------------------

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    done_ = true;
    update(1.0f);
}

}  // namespace engine
