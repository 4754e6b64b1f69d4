// Scheduler: per-frame updates and timed callbacks.
//
// Updates run by priority (lowest first), then in the order they were
// scheduled. A target node that is not running, or is paused, is skipped.
// Changes made during an update pass take effect in the next frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Node;

class Scheduler {
public:
    using Callback = std::function<void(float dtSec)>;

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Calls target->update(dt) every frame.
    void scheduleUpdate(Node* target, int priority);
    void unscheduleUpdate(Node* target);
    bool isScheduledUpdate(const Node* target) const;

    // Calls callback every intervalSec (0: every frame), `repeat` extra times
    // after the first call (REPEAT_FOREVER for ever), the first call after delaySec.
    // target may be null for callbacks not tied to a node. A key is unique per target.
    static constexpr unsigned REPEAT_FOREVER = ~0u;
    void schedule(Callback callback, Node* target, float intervalSec, unsigned repeat,
                  float delaySec, const std::string& key);
    void unschedule(const std::string& key, const Node* target);
    bool isScheduled(const std::string& key, const Node* target) const;
    // Removes the target's update and every callback.
    void unscheduleAllForTarget(const Node* target);
    void unscheduleAll();

    // One pass; dtSec is the frame's elapsed time in seconds.
    void update(float dtSec);

    // Multiplies every dt handed out (1 = normal speed).
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

private:
    struct Entry {
        Node* target = nullptr;
        int priority = 0;
        std::uint64_t order = 0;
        bool isUpdate = false;
        bool removed = false;
        Callback callback;
        std::string key;
        float interval = 0;
        float elapsed = 0;
        float delay = 0;
        bool waitingDelay = false;
        unsigned remaining = 0;
    };

    void insertSorted(Entry&& entry);
    Entry* find(const Node* target, bool isUpdate, const std::string* key);
    const Entry* find(const Node* target, bool isUpdate, const std::string* key) const;
    void markRemoved(Entry& entry);
    void mergePending();

    std::vector<Entry> entries_;
    std::vector<Entry> pending_;
    std::uint64_t nextOrder_ = 0;
    bool updating_ = false;
    bool hasRemoved_ = false;
    float timeScale_ = 1.0f;
};

}  // namespace engine
