/*
 * Drives the frame loop and holds the running scene, the notification node, the view and the
 * managers. mainLoop runs queued work, input, actions and scheduled callbacks, then swaps scenes,
 * draws, drains the autorelease pool and drops unused textures. With a scene already running,
 * replaceScene just records a request, which setNextScene carries out at that fixed point in the
 * frame. Scenes, the node and the view are retained while held here.
 */
#include <engine/action/ActionManager.h>
#include <engine/base/AutoreleasePool.h>
#include <engine/core/Director.h>
#include <engine/core/Scheduler.h>
#include <engine/core/View.h>
#include <engine/event/EventDispatcher.h>
#include <engine/scene/Scene.h>
#include <engine/scene/TextureCache.h>

namespace engine {

namespace {
Director* gDirector = nullptr;

// Runs what is queued now; work these queue waits for the queue's next turn.
void runQueued(std::vector<std::function<void()>>& queue) {
    if (queue.empty()) return;
    std::vector<std::function<void()>> running;
    // After the swap, functions added by a running one land in the emptied queue instead of the
    // vector being iterated.
    running.swap(queue);
    for (auto& fn : running) fn();
}
}  // namespace

Director* Director::getInstance() {
    if (!gDirector) gDirector = new Director();
    return gDirector;
}

void Director::destroyInstance() {
    if (!gDirector) return;
    Director* d = gDirector;
    // Pending work may hold scenes: it goes before them, unrun.
    d->afterDraw_.clear();
    d->atNextFrame_.clear();
    // Scenes go first, while the managers they talk to still exist.
    if (d->runningScene_) {
        d->runningScene_->onExitTransitionDidStart();
        d->runningScene_->onExit();
        d->runningScene_->cleanup();
        d->runningScene_->release();
        d->runningScene_ = nullptr;
    }
    // A waiting request has not been entered yet, so it gets no exit calls.
    if (d->nextScene_) {
        d->nextScene_->release();
        d->nextScene_ = nullptr;
    }
    d->setNotificationNode(nullptr);
    if (d->view_) {
        d->view_->release();
        d->view_ = nullptr;
    }
    // gDirector is still set here, so a destructor run by the drain that calls getInstance gets
    // this Director and not a new one.
    AutoreleasePool::current().clear();
    delete d;
    gDirector = nullptr;
}

Director::Director()
    : scheduler_(new Scheduler()),
      actionManager_(new ActionManager()),
      eventDispatcher_(new EventDispatcher()) {
    eventDispatcher_->setSceneGraphRoots([this](std::vector<Node*>& roots) {
        roots.push_back(runningScene_);
        roots.push_back(notificationNode_);
    });
}

Director::~Director() {
    delete eventDispatcher_;
    delete actionManager_;
    delete scheduler_;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (runningScene_ || nextScene_) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    runningScene_ = scene;
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (!runningScene_ && !nextScene_) {
        runWithScene(scene);
        return;
    }
    // Retaining before the release keeps a scene alive when it is requested twice in a row.
    scene->retain();
    if (nextScene_) nextScene_->release();  // the last request wins
    nextScene_ = scene;
}

void Director::setNextScene() {
    // The members change before the callbacks run, so a replaceScene made from one of them becomes
    // a new request for a later frame.
    Scene* old = runningScene_;
    runningScene_ = nextScene_;
    nextScene_ = nullptr;
    if (old) {
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
        old->release();
        // The pictures only the old scene showed go with it, once the frame's pool is drained.
        dropUnusedTextures_ = true;
    }
    if (runningScene_) {
        runningScene_->onEnter();
        runningScene_->onEnterTransitionDidFinish();
    }
}

void Director::pause() { paused_ = true; }
void Director::resume() { paused_ = false; }
void Director::startAnimation() { animating_ = true; }
void Director::stopAnimation() { animating_ = false; }

void Director::mainLoop(float dtSec) {
    if (animating_) runQueued(atNextFrame_);
    if (inputPump_) inputPump_();
    if (animating_) {
        deltaTime_ = dtSec;
        // Pausing stops actions and scheduled callbacks, while scene swaps, drawing and the frame
        // clock go on.
        if (!paused_) {
            actionManager_->update(dtSec);
            scheduler_->update(dtSec);
        }
        // Swapping after the updates means the action and scheduler loops have finished when the
        // old scene is released, and the new one can be drawn in the same frame.
        if (nextScene_) setNextScene();
        // Waiting after-draw work forces a draw even on a renderer that does not draw each frame.
        const bool wantsDraw = !afterDraw_.empty() || (renderer_ && renderer_->drawsEveryFrame());
        if (renderer_ && wantsDraw) renderer_->renderFrame(runningScene_, notificationNode_);
        runQueued(afterDraw_);
        ++totalFrames_;
        clockSec_ += dtSec;
    }
    AutoreleasePool::current().clear();
    if (dropUnusedTextures_) {
        dropUnusedTextures_ = false;
        if (TextureCache* textures = TextureCache::getInstanceIfMade())
            textures->removeUnusedTextures();
    } else if (clockSec_ - lastIdleSweepSec_ >= kIdleTextureSweepSec) {
        // clockSec_ stands still while the animation is stopped, so that time does not age
        // textures.
        lastIdleSweepSec_ = clockSec_;
        if (TextureCache* textures = TextureCache::getInstanceIfMade())
            textures->removeIdleTextures(clockSec_, kTextureIdleSec, kIdleTextureMinBytes);
    }
}

void Director::runAfterDraw(std::function<void()> fn) {
    if (fn) afterDraw_.push_back(std::move(fn));
}

void Director::runAtNextFrame(std::function<void()> fn) {
    if (fn) atNextFrame_.push_back(std::move(fn));
}

void Director::setOpenGLView(View* view) {
    if (view == view_) return;
    if (view) view->retain();
    if (view_) view_->release();
    view_ = view;
}

Size Director::getWinSize() const {
    return view_ ? view_->getDesignResolutionSize() : Size(640, 960);
}

Size Director::getVisibleSize() const { return getWinSize(); }

Vec2 Director::getVisibleOrigin() const { return Vec2::ZERO; }

// Exit and enter steps run at once, not at the frame's swap point as for a replaced scene; null
// just removes the current node.
void Director::setNotificationNode(Node* node) {
    if (node == notificationNode_) return;
    if (notificationNode_) {
        notificationNode_->onExitTransitionDidStart();
        notificationNode_->onExit();
        notificationNode_->cleanup();
        notificationNode_->release();
    }
    notificationNode_ = node;
    if (node) {
        node->retain();
        node->onEnter();
        node->onEnterTransitionDidFinish();
    }
}

}  // namespace engine
