/*
 * Runs actions on nodes, one pass over actions_ for each update. An entry holds either a retained
 * action or an instant move, which is just a target and an offset. A node also lists its own
 * actions, which serves lookups by tag and removal by target, and counts its pending moves.
 * Removal has two stages: the action is stopped, marked and taken off the node's list, then
 * compact drops the entry and releases the action. During a step, removing actions singly or by
 * target leaves the second stage to the end of update, so the loop's indexes stay valid.
 */
#include <engine/action/Action.h>
#include <engine/action/ActionManager.h>
#include <engine/base/Log.h>
#include <engine/scene/Node.h>

#include <algorithm>

namespace engine {

ActionManager::~ActionManager() { removeAllActions(); }

bool ActionManager::isRemoved(const Entry& e) const {
    return e.action ? e.action->managerRemoved_ : e.target == nullptr;
}

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    if (action->managed_) {
        if (!action->managerRemoved_) {
            log("ActionManager: an action can run only once at a time; ignoring the second start");
            return;
        }
        // Stopped earlier in this step and started again: take it back from the
        // release list instead of listing it twice (it keeps its place in the order).
        std::erase(removed_, action);
        // The old entry and the manager's reference are both still there, so neither is added
        // again. Clearing started_ makes update call startWithTarget afresh.
        action->managerRemoved_ = false;
        action->started_ = false;
        action->target_ = action->originalTarget_ = target;
        target->actions_.push_back(action);
        return;
    }
    // Balanced by the release in compact.
    action->retain();
    action->managerRemoved_ = false;
    action->managed_ = true;
    action->started_ = false;
    action->target_ = action->originalTarget_ = target;
    actions_.push_back({action, nullptr, {}});
    target->actions_.push_back(action);
}

// The entry keeps a plain pointer without a retain, so a node has to drop its moves before it is
// destroyed; pendingMoves_ tells whether there are any to look for.
void ActionManager::addInstantMove(Node* target, const Vec2& delta) {
    if (!target) return;
    actions_.push_back({nullptr, target, delta});
    ++target->pendingMoves_;
}

void ActionManager::dropMovesOf(Node* target) {
    for (Entry& e : actions_) {
        if (e.action || e.target != target) continue;
        e.target = nullptr;
        --target->pendingMoves_;
        hasRemoved_ = true;
        if (target->pendingMoves_ == 0) break;
    }
}

// An action that never started has saved nothing to restore: Blink's stop, for one, would set a
// visibility that it never read.
void ActionManager::stopAction(Action* action) {
    if (action->started_) {
        action->stop();
    } else {
        action->target_ = nullptr;
    }
}

void ActionManager::markRemoved(Action* action) {
    if (action->managerRemoved_) return;
    action->managerRemoved_ = true;
    // stop() clears target_ but leaves the original target, which is why the node's list can still
    // be reached here.
    if (Node* target = action->getOriginalTarget()) {
        auto& own = target->actions_;
        if (auto it = std::find(own.begin(), own.end(), action); it != own.end()) own.erase(it);
    }
    removed_.push_back(action);
    hasRemoved_ = true;
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->managed_ || action->managerRemoved_) return;
    stopAction(action);
    markRemoved(action);
    if (!stepping_) compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    if (target->pendingMoves_ > 0) {
        dropMovesOf(target);
        if (target->actions_.empty()) {
            if (!stepping_) compact();
            return;
        }
    }
    if (target->actions_.empty()) return;
    // markRemoved edits the node's list; work from a copy.
    const std::vector<Action*> own = target->actions_;
    for (Action* action : own) {
        stopAction(action);
        markRemoved(action);
    }
    if (!stepping_) compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Action* action = getActionByTag(tag, target)) removeAction(action);
}

// Ends because each removal takes the found action off the node's list, which is the list
// getActionByTag searches.
void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    while (Action* action = getActionByTag(tag, target)) removeAction(action);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (!target || tag == Action::INVALID_TAG) return nullptr;
    for (Action* action : target->actions_)
        if (action->getTag() == tag) return action;
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return target ? target->getNumberOfRunningActions() : 0;
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const Entry& e : actions_)
        if (!isRemoved(e)) ++n;
    return n;
}

void ActionManager::update(float dtSec) {
    stepping_ = true;
    // Actions started during this step wait for the next one.
    const std::size_t count = actions_.size();
    // Entries are fetched by index each time, since a step may start actions and the push_back can
    // move the vector's storage.
    for (std::size_t i = 0; i < count; ++i) {
        Action* action = actions_[i].action;
        if (!action) {
            Node* target = actions_[i].target;
            if (!target || target->isActivityPaused()) continue;
            // MoveBy::create(0, delta)'s one step, started and finished at once.
            const Vec2 current = target->getPosition();
            Vec2 start = current;
            start += current - current;
            target->setPosition(start + actions_[i].delta * 1.0f);
            actions_[i].target = nullptr;
            --target->pendingMoves_;
            hasRemoved_ = true;
            continue;
        }
        if (action->managerRemoved_) continue;
        Node* target = action->getOriginalTarget();
        // Actions of a paused node are neither started nor advanced, so they go on later from the
        // same elapsed time.
        if (!target || target->isActivityPaused()) continue;
        // The step may remove the node from its tree; keep it alive until we are done.
        target->retain();
        // Starting is put off until the first step, so an action reads the node as it is then. A
        // MoveBy added at x = 0 starts from 50 if the node is moved there before the update.
        if (!action->started_) {
            action->started_ = true;
            action->startWithTarget(target);
        }
        action->step(dtSec);
        // The step may have removed this very action, and then it has already been stopped and
        // marked.
        if (!action->managerRemoved_ && action->isDone()) {
            action->stop();
            markRemoved(action);
        }
        target->release();
    }
    stepping_ = false;
    if (hasRemoved_) compact();
}

void ActionManager::compact() {
    // A destructor run by the release below can get here again; the nested call returns and the
    // outer loop picks up what was newly marked.
    if (compacting_) return;
    compacting_ = true;
    hasRemoved_ = false;
    // Releasing can run destructors that remove more actions; loop until quiet. Done
    // instant moves go in the first pass.
    do {
        std::erase_if(actions_, [this](const Entry& e) { return isRemoved(e); });
        releasing_.swap(removed_);
        for (Action* action : releasing_) {
            // Cleared before the release so that an action someone else still holds can be added
            // again as new.
            action->managed_ = false;
            action->detachTarget();
            action->release();
        }
        releasing_.clear();
    } while (!removed_.empty());
    compacting_ = false;
}

void ActionManager::removeAllActions() {
    // Actions are gathered first and stopped in a second loop, because a stop may change actions_
    // while it is being walked.
    std::vector<Action*> all;
    for (Entry& e : actions_) {
        if (e.action) {
            all.push_back(e.action);
        } else if (e.target) {
            --e.target->pendingMoves_;
            e.target = nullptr;
        }
    }
    for (Action* action : all) {
        if (!action->managerRemoved_) {
            stopAction(action);
            markRemoved(action);
        }
    }
    compact();
}

}  // namespace engine
