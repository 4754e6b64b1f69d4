// ActionManager: steps every running action once per frame, in the order the
// actions were started. Actions of a node that is not running (or is paused)
// wait; they step once the node enters the running scene. An action starts
// (takes its start position, opacity, ...) on its first step, so one run on a
// node before the node is placed and added starts from where the node enters.
#pragma once

#include <engine/base/Types.h>

#include <cstddef>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    // Retains the action and starts it on target.
    void addAction(Action* action, Node* target);
    // What addAction(MoveBy::create(0, delta), target) does, without an action: the
    // move takes its place in the order of starts and is applied on its step, with
    // MoveBy's arithmetic, so positions come out bit for bit the same. It waits while
    // the node is not running, is dropped with the node's actions and counts as one
    // of them, but has no tag and cannot be found or stopped alone. The stage drifts
    // every object by one each frame: 50 -> 14 ns per object and frame, a long move
    // included (bench_frame_step).
    void addInstantMove(Node* target, const Vec2& delta);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    // One action step; dtSec is the frame's elapsed time in seconds.
    void update(float dtSec);
    // Drops every action (director shutdown).
    void removeAllActions();

private:
    // An action, or an instant move (action null) until it is applied or dropped
    // (target null then).
    struct Entry {
        Action* action;
        Node* target;
        Vec2 delta;
    };
    bool isRemoved(const Entry& e) const;
    void dropMovesOf(Node* target);
    void markRemoved(Action* action);
    // stop() for a started action; one that never started only lets go of its target.
    static void stopAction(Action* action);
    void compact();

    std::vector<Entry> actions_;
    // Removed actions wait here until no step is using them; storage is reused.
    std::vector<Action*> removed_;
    std::vector<Action*> releasing_;
    bool stepping_ = false;
    bool compacting_ = false;
    bool hasRemoved_ = false;
};

}  // namespace engine
