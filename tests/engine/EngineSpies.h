// Spies shared by the engine tests: a node that counts its lifecycle calls,
// an action that logs each step, and a renderer that logs each draw.
#pragma once

#include <engine/action/Action.h>
#include <engine/core/Director.h>
#include <engine/scene/Node.h>
#include <engine/scene/Scene.h>

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

inline constexpr float kFrame = 1.0f / 60.0f;

using Log = std::vector<std::string>;

inline void frame(int n = 1, float dtSec = kFrame) {
    for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(dtSec);
}

// Counts onEnter / onExit / update calls; optionally logs them as "<name>:enter" etc.
// and bumps *deaths when destroyed.
class SpyNode : public engine::Node {
public:
    static SpyNode* create(std::string name = {}, Log* log = nullptr, int* deaths = nullptr) {
        auto* n = new SpyNode(std::move(name), log, deaths);
        n->init();
        n->autorelease();
        return n;
    }
    ~SpyNode() override {
        if (deaths_) ++*deaths_;
        note("destroyed");
    }

    void onEnter() override {
        engine::Node::onEnter();
        ++enters;
        note("enter");
    }
    void onExit() override {
        ++exits;
        note("exit");
        engine::Node::onExit();
    }
    void update(float dtSec) override {
        ++updates;
        lastDt = dtSec;
        note("update");
        if (onUpdate) onUpdate(dtSec);
    }

    int enters = 0;
    int exits = 0;
    int updates = 0;
    float lastDt = 0.0f;
    std::function<void(float)> onUpdate;

private:
    SpyNode(std::string name, Log* log, int* deaths) : log_(log), deaths_(deaths) {
        setName(std::move(name));
    }
    void note(const char* what) {
        if (log_) log_->push_back(getName() + ":" + what);
    }

    Log* log_;
    int* deaths_;
};

// A scene that logs its own enter, exit and destruction as "<name>:enter" etc.
class SpyScene : public engine::Scene {
public:
    static SpyScene* create(std::string name, Log* log) {
        auto* s = new SpyScene(std::move(name), log);
        s->init();
        s->autorelease();
        return s;
    }
    ~SpyScene() override { log_->push_back(getName() + ":destroyed"); }
    void onEnter() override {
        engine::Scene::onEnter();
        log_->push_back(getName() + ":enter");
    }
    void onExit() override {
        log_->push_back(getName() + ":exit");
        engine::Scene::onExit();
    }

private:
    SpyScene(std::string name, Log* log) : log_(log) { setName(std::move(name)); }
    Log* log_;
};

// Never finishes; logs "<label>" on every step it is given.
class LogAction : public engine::Action {
public:
    static LogAction* create(std::string label, Log* log) {
        auto* a = new LogAction(std::move(label), log);
        a->autorelease();
        return a;
    }
    bool isDone() const override { return false; }
    void step(float) override { log_->push_back(label_); }

private:
    LogAction(std::string label, Log* log) : label_(std::move(label)), log_(log) {}
    std::string label_;
    Log* log_;
};

// Logs "draw:<scene name>" for every frame it is asked to draw.
class LogRenderer : public engine::FrameRenderer {
public:
    explicit LogRenderer(Log* log, bool everyFrame = true) : log_(log), everyFrame_(everyFrame) {}
    void renderFrame(engine::Node* scene, engine::Node*) override {
        log_->push_back("draw:" + (scene ? scene->getName() : std::string("none")));
    }
    bool drawsEveryFrame() const override { return everyFrame_; }

private:
    Log* log_;
    bool everyFrame_;
};

// Logs "<label>" when the pool drain destroys it.
class DrainMarker : public engine::Ref {
public:
    static DrainMarker* create(std::string label, Log* log) {
        auto* m = new DrainMarker(std::move(label), log);
        m->autorelease();
        return m;
    }
    ~DrainMarker() override { log_->push_back(label_); }

private:
    DrainMarker(std::string label, Log* log) : label_(std::move(label)), log_(log) {}
    std::string label_;
    Log* log_;
};

// A running scene with nothing in it; returns it.
inline engine::Scene* runEmptyScene(const std::string& name = "scene") {
    engine::Scene* scene = engine::Scene::create();
    scene->setName(name);
    engine::Director::getInstance()->runWithScene(scene);
    return scene;
}

}  // namespace enginetest
