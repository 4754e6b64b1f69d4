/*
 * Calls per-frame updates and timed callbacks in priority order, lower values first. Entries live
 * in entries_, kept sorted; while update walks that list, additions go to pending_ and removals
 * only set a flag, so nothing shifts under the loop. mergePending then erases the flagged entries
 * and sorts in the new ones. Targets are held as plain pointers and retained just around their
 * calls, so a target has to be unscheduled before it dies.
 */
#include <engine/core/Scheduler.h>
#include <engine/scene/Node.h>

#include <algorithm>

namespace engine {

void Scheduler::insertSorted(Entry&& entry) {
    // After every entry of the same or lower priority: ties keep scheduling order.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), entry.priority,
                               [](int p, const Entry& e) { return p < e.priority; });
    // With priorities 0, 0, 5 a new 0 goes in at index 2, before the 5.
    entries_.insert(it, std::move(entry));
}

// Flagged entries are passed over, so a key can be scheduled anew while its old entry awaits
// erasure. key may be null only for update entries, which do not compare it.
Scheduler::Entry* Scheduler::find(const Node* target, bool isUpdate, const std::string* key) {
    auto match = [&](const Entry& e) {
        return !e.removed && e.target == target && e.isUpdate == isUpdate &&
               (isUpdate || e.key == *key);
    };
    for (Entry& e : entries_)
        if (match(e)) return &e;
    for (Entry& e : pending_)
        if (match(e)) return &e;
    return nullptr;
}

const Scheduler::Entry* Scheduler::find(const Node* target, bool isUpdate,
                                        const std::string* key) const {
    return const_cast<Scheduler*>(this)->find(target, isUpdate, key);
}

void Scheduler::markRemoved(Entry& entry) {
    entry.removed = true;
    // Dropping the callback now frees what it captured without waiting for the merge.
    entry.callback = nullptr;
    hasRemoved_ = true;
}

void Scheduler::scheduleUpdate(Node* target, int priority) {
    if (!target) return;
    if (Entry* existing = find(target, true, nullptr)) {
        if (existing->priority == priority) return;
        // A changed priority means a new place in the order, so the entry is replaced, not edited.
        markRemoved(*existing);
    }
    Entry e;
    e.target = target;
    e.priority = priority;
    e.order = nextOrder_++;
    e.isUpdate = true;
    if (updating_) {
        pending_.push_back(std::move(e));
    } else {
        if (hasRemoved_) mergePending();
        insertSorted(std::move(e));
    }
}

void Scheduler::unscheduleUpdate(Node* target) {
    if (Entry* e = find(target, true, nullptr)) markRemoved(*e);
    if (!updating_) mergePending();
}

bool Scheduler::isScheduledUpdate(const Node* target) const {
    return find(target, true, nullptr) != nullptr;
}

// repeat counts the calls after the first, so 0 gives one call and 2 gives three. During an update
// a new entry waits in pending_ and gets its first time step on the next update.
void Scheduler::schedule(Callback callback, Node* target, float intervalSec, unsigned repeat,
                         float delaySec, const std::string& key) {
    if (!callback) return;
    if (Entry* existing = find(target, false, &key)) {
        // Rescheduling a key updates its timing and keeps its place.
        existing->callback = std::move(callback);
        existing->interval = std::max(0.0f, intervalSec);
        existing->remaining = repeat;
        existing->delay = std::max(0.0f, delaySec);
        existing->waitingDelay = delaySec > 0.0f;
        existing->elapsed = 0.0f;
        return;
    }
    Entry e;
    e.target = target;
    e.priority = 0;
    e.order = nextOrder_++;
    e.callback = std::move(callback);
    e.key = key;
    e.interval = std::max(0.0f, intervalSec);
    e.remaining = repeat;
    e.delay = std::max(0.0f, delaySec);
    e.waitingDelay = delaySec > 0.0f;
    if (updating_) {
        pending_.push_back(std::move(e));
    } else {
        insertSorted(std::move(e));
    }
}

void Scheduler::unschedule(const std::string& key, const Node* target) {
    if (Entry* e = find(target, false, &key)) markRemoved(*e);
    if (!updating_) mergePending();
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const {
    return find(target, false, &key) != nullptr;
}

void Scheduler::unscheduleAllForTarget(const Node* target) {
    if (!target) return;
    bool any = false;
    for (Entry& e : entries_)
        if (!e.removed && e.target == target) markRemoved(e), any = true;
    for (Entry& e : pending_)
        if (!e.removed && e.target == target) markRemoved(e), any = true;
    if (any && !updating_) mergePending();
}

void Scheduler::unscheduleAll() {
    for (Entry& e : entries_) markRemoved(e);
    for (Entry& e : pending_) markRemoved(e);
    if (!updating_) mergePending();
}

void Scheduler::mergePending() {
    if (hasRemoved_) {
        // Erasing first keeps cancelled pending entries from being merged.
        std::erase_if(entries_, [](const Entry& e) { return e.removed; });
        std::erase_if(pending_, [](const Entry& e) { return e.removed; });
        hasRemoved_ = false;
    }
    for (Entry& e : pending_) insertSorted(std::move(e));
    pending_.clear();
}

void Scheduler::update(float dtSec) {
    const float dt = dtSec * timeScale_;
    updating_ = true;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.removed) continue;
        // A paused target's timers gather no elapsed time, so they resume where they stopped.
        if (e.target && e.target->isActivityPaused()) continue;
        // The target may remove itself; keep it alive until its call returns.
        Node* target = e.target;
        if (e.isUpdate) {
            target->retain();
            target->update(dt);
            target->release();
            continue;
        }
        e.elapsed += dt;
        // The delay replaces the interval for the first call: interval 0.5 and delay 2 give a call
        // after about 2 s, then one roughly each 0.5 s.
        if (e.waitingDelay) {
            if (e.elapsed < e.delay) continue;
            e.waitingDelay = false;
        } else if (e.elapsed < e.interval) {
            continue;
        }
        const float passed = e.elapsed;
        // Time past the interval is not carried over: steps of 0.2 with interval 0.5 fire at 0.6,
        // passing 0.6, and counting restarts from 0.
        e.elapsed = 0.0f;
        const bool last = e.remaining == 0;
        if (!last && e.remaining != REPEAT_FOREVER) --e.remaining;
        // The callback may unschedule itself; call a copy.
        Callback fn = e.callback;
        // Flagged before the call, so the callback can schedule the same key again and get a fresh
        // entry instead of editing the spent one.
        if (last) markRemoved(entries_[i]);
        if (target) target->retain();
        fn(passed);
        if (target) target->release();
    }
    updating_ = false;
    mergePending();
}

}  // namespace engine
