// Director: owns the running scene and the per-frame machinery (scheduler,
// action manager, event dispatcher) and runs one frame at a time.
//
// One frame (mainLoop):
//   1. input is dispatched (the host's input pump), also while paused;
//   2. unless paused: the action step, then the per-frame updates;
//   3. a pending scene replacement happens: the old scene exits and is
//      released, the new one enters;
//   4. the scene is drawn (headless: only when something waits for a frame);
//   5. after-draw work (captures) runs with its callbacks;
//   6. the autorelease pool is drained; after a scene change, the pictures
//      nothing holds any more leave the texture cache.
// A scene change requested during a frame takes effect at step 3, so code
// after the request still runs on the old scene.
#pragma once

#include <engine/base/Types.h>

#include <functional>
#include <vector>

namespace engine {

class ActionManager;
class EventDispatcher;
class Node;
class RenderBackend;
class Scene;
class Scheduler;
class View;

// What draws a frame. The render module supplies the window and offscreen ones.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void renderFrame(Node* scene, Node* overlay) = 0;
    // A window draws every frame; an offscreen renderer only on request.
    virtual bool drawsEveryFrame() const = 0;
    // The back end the frames go to, so captures draw with its uploaded textures;
    // null when there is none.
    virtual RenderBackend* getRenderBackend() const { return nullptr; }
};

class Director {
public:
    static Director* getInstance();
    // Ends the running scene and frees the director (process exit, tests).
    static void destroyInstance();

    // Starts the first scene. With nothing running it enters at once.
    void runWithScene(Scene* scene);
    // Replaces the running scene at step 3 of the current (or next) frame.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return runningScene_; }
    Scene* getNextScene() const { return nextScene_; }

    // Stops actions and updates (not input or drawing).
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // While stopped, frames do nothing but dispatch input (the app is in the background).
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }
    void setAnimationInterval(double intervalSec) { animationInterval_ = intervalSec; }
    double getAnimationInterval() const { return animationInterval_; }

    // Once a second of game time a frame also drops the pictures of kIdleTextureMinBytes
    // or more that nothing has shown for kTextureIdleSec (TextureCache::removeIdleTextures);
    // a scene's going drops those it alone showed at once.
    static constexpr double kIdleTextureSweepSec = 1.0;
    static constexpr double kTextureIdleSec = 5.0;
    static constexpr std::size_t kIdleTextureMinBytes = 1024 * 1024;

    // One frame; dtSec is its elapsed time in seconds (1/60 in the game).
    void mainLoop(float dtSec);
    float getDeltaTime() const { return deltaTime_; }
    std::uint64_t getTotalFrames() const { return totalFrames_; }

    void setOpenGLView(View* view);
    View* getOpenGLView() const { return view_; }
    // The design size (640 x 960 once the game sets it).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // A node drawn above every scene and kept across scene changes.
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return notificationNode_; }

    void setInputPump(std::function<void()> pump) { inputPump_ = std::move(pump); }
    void setFrameRenderer(FrameRenderer* renderer) { renderer_ = renderer; }
    FrameRenderer* getFrameRenderer() const { return renderer_; }
    // Makes the next frame draw even headless, then runs fn after the draw (step 5).
    void runAfterDraw(std::function<void()> fn);
    // Runs fn at the very start of the next frame, before its input: for work that
    // finished between frames (a screenshot written on a worker), seen by the game as
    // if it had run after the last frame's draw.
    void runAtNextFrame(std::function<void()> fn);

    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_; }

private:
    Director();
    ~Director();
    void setNextScene();

    Scheduler* scheduler_;
    ActionManager* actionManager_;
    EventDispatcher* eventDispatcher_;

    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    Node* notificationNode_ = nullptr;
    View* view_ = nullptr;
    FrameRenderer* renderer_ = nullptr;
    std::function<void()> inputPump_;
    std::vector<std::function<void()>> afterDraw_;
    std::vector<std::function<void()>> atNextFrame_;

    bool paused_ = false;
    bool animating_ = true;
    bool dropUnusedTextures_ = false;  // a scene went this frame
    // Game time, for dropping pictures nothing has shown for a while.
    double clockSec_ = 0;
    double lastIdleSweepSec_ = 0;
    double animationInterval_ = 1.0 / 60.0;
    float deltaTime_ = 0.0f;
    std::uint64_t totalFrames_ = 0;
};

}  // namespace engine
