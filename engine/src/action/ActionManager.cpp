#include <engine/action/ActionManager.h>

#include <engine/action/Action.h>
#include <engine/base/Log.h>
#include <engine/scene/Node.h>

#include <algorithm>

namespace engine {

ActionManager::~ActionManager() { removeAllActions(); }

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
        action->managerRemoved_ = false;
        action->started_ = false;
        action->target_ = action->originalTarget_ = target;
        target->actions_.push_back(action);
        return;
    }
    action->retain();
    action->managerRemoved_ = false;
    action->managed_ = true;
    action->started_ = false;
    action->target_ = action->originalTarget_ = target;
    actions_.push_back(action);
    target->actions_.push_back(action);
}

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
    if (!target || target->actions_.empty()) return;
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
    return target ? target->actions_.size() : 0;
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const Action* action : actions_)
        if (!action->managerRemoved_) ++n;
    return n;
}

void ActionManager::update(float dtSec) {
    stepping_ = true;
    // Actions started during this step wait for the next one.
    const std::size_t count = actions_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Action* action = actions_[i];
        if (action->managerRemoved_) continue;
        Node* target = action->getOriginalTarget();
        if (!target || target->isActivityPaused()) continue;
        // The step may remove the node from its tree; keep it alive until we are done.
        target->retain();
        if (!action->started_) {
            action->started_ = true;
            action->startWithTarget(target);
        }
        action->step(dtSec);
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
    if (compacting_) return;
    compacting_ = true;
    hasRemoved_ = false;
    // Releasing can run destructors that remove more actions; loop until quiet.
    while (!removed_.empty()) {
        std::erase_if(actions_, [](const Action* a) { return a->managerRemoved_; });
        releasing_.swap(removed_);
        for (Action* action : releasing_) {
            action->managed_ = false;
            action->detachTarget();
            action->release();
        }
        releasing_.clear();
    }
    compacting_ = false;
}

void ActionManager::removeAllActions() {
    const std::vector<Action*> all = actions_;
    for (Action* action : all) {
        if (!action->managerRemoved_) {
            stopAction(action);
            markRemoved(action);
        }
    }
    compact();
}

}  // namespace engine
