// Walks over a node's children while the tree changes under them: a child that
// removes itself, takes its next sibling away, moves it to another node or adds a
// sibling from its onEnter, onExit or cleanup leaves every other child entered
// (its actions running) or exited and stopped, each once, and nothing freed
// while still in use (the sanitizer build checks that). A node cannot be added
// below itself.
#include "EngineSpies.h"
#include "test_platform_support.h"

#include <engine/action/Actions.h>
#include <engine/core/Director.h>
#include <engine/scene/Node.h>
#include <engine/scene/Scene.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

using namespace engine;
using namespace enginetest;

namespace {

enum class Hook { Enter, Exit, Cleanup };

// Counts its lifecycle calls and, once, runs a change from one of them. The
// counters are written after the change, so a node freed by it is caught.
class Meddler : public Node {
public:
    static Meddler* create(std::string name, int* deaths = nullptr) {
        auto* n = new Meddler(std::move(name), deaths);
        n->init();
        n->autorelease();
        return n;
    }
    ~Meddler() override {
        if (deaths_) ++*deaths_;
    }

    void onEnter() override {
        Node::onEnter();
        run(Hook::Enter);
        ++enters;
    }
    void onExit() override {
        run(Hook::Exit);
        ++exits;
        Node::onExit();
    }
    void cleanup() override {
        Node::cleanup();
        run(Hook::Cleanup);
        ++cleanups;
    }

    Hook when = Hook::Enter;
    std::function<void(Meddler*)> change;
    int enters = 0;
    int exits = 0;
    int cleanups = 0;

private:
    Meddler(std::string name, int* deaths) : deaths_(deaths) { setName(std::move(name)); }
    void run(Hook hook) {
        if (hook == when && change) std::exchange(change, nullptr)(this);
    }
    int* deaths_;
};

enum class Change { RemoveItself, RemoveNext, MoveNextElsewhere, AddSibling };

const char* name(Change c) {
    switch (c) {
        case Change::RemoveItself:
            return "removes itself";
        case Change::RemoveNext:
            return "removes its next sibling";
        case Change::MoveNextElsewhere:
            return "moves its next sibling to another running node";
        case Change::AddSibling:
            return "adds a sibling";
    }
    return "?";
}

// A parent with children a, b, c in a running scene, each moving right; a makes
// the change. "other" is a running node b may be moved to, d the sibling a may add.
struct Family {
    Family(Hook when, Change change) {
        scene = runEmptyScene();
        other = Node::create();
        scene->addChild(other);
        parent = Node::create();
        parent->retain();  // looked at after its removal
        a = Meddler::create("a", &aDeaths);
        b = Meddler::create("b");
        c = Meddler::create("c");
        d = Meddler::create("d");
        for (Meddler* m : {b, c, d}) m->retain();  // looked at when out of the tree
        // a removing itself is held by the parent alone, so a walk that lets it go too
        // early is caught; otherwise it is looked at after its removal.
        if (change != Change::RemoveItself) a->retain();
        holdsA = change != Change::RemoveItself;
        for (Meddler* m : {a, b, c, d}) m->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
        for (Meddler* m : {a, b, c}) parent->addChild(m);
        a->when = when;
        a->change = [this, change](Meddler* self) {
            switch (change) {
                case Change::RemoveItself:
                    self->removeFromParent();
                    break;
                case Change::RemoveNext:
                    b->removeFromParent();
                    break;
                case Change::MoveNextElsewhere:
                    b->removeFromParentAndCleanup(false);
                    other->addChild(b);
                    break;
                case Change::AddSibling:
                    parent->addChild(d);
                    break;
            }
        };
        frame();  // drains the pool
    }
    ~Family() {
        if (holdsA) a->release();
        for (Meddler* m : {b, c, d}) m->release();
        parent->release();
        Director::destroyInstance();
    }
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    Scene* scene = nullptr;
    Node* other = nullptr;
    Node* parent = nullptr;
    Meddler* a = nullptr;
    Meddler* b = nullptr;
    Meddler* c = nullptr;
    Meddler* d = nullptr;
    int aDeaths = 0;
    bool holdsA = false;
};

TEST(TreeWalk, ChildrenChangingTheTreeInOnEnterLeaveEveryRemainingChildEnteredOnce) {
    for (Change change : {Change::RemoveItself, Change::RemoveNext, Change::MoveNextElsewhere,
                          Change::AddSibling}) {
        SCOPED_TRACE(name(change));
        Family f(Hook::Enter, change);
        f.scene->addChild(f.parent);
        frame(31);  // the first step counts no time: 30 frames, half a second

        // Whoever ends up in the running tree entered once and moves.
        for (Meddler* m : {f.a, f.b, f.c, f.d}) {
            if (m == f.a && change == Change::RemoveItself) continue;  // freed, checked below
            SCOPED_TRACE(m->getName());
            const bool inTree = m->getParent() == f.parent || m->getParent() == f.other;
            EXPECT_EQ(m->isRunning(), inTree);
            EXPECT_EQ(m->enters, inTree ? 1 : 0);
            EXPECT_EQ(m->exits, 0) << "a node that never entered does not exit";
            EXPECT_NEAR(m->getPositionX(), inTree ? 30.0f : 0.0f, 1e-3f);
        }
        EXPECT_EQ(f.c->getParent(), f.parent);
        EXPECT_EQ(f.b->getParent(), change == Change::RemoveNext          ? nullptr
                                    : change == Change::MoveNextElsewhere ? f.other
                                                                          : f.parent);
        EXPECT_EQ(f.d->getParent(), change == Change::AddSibling ? f.parent : nullptr);
        EXPECT_EQ(f.aDeaths, change == Change::RemoveItself ? 1 : 0)
            << "held through the walk, freed after it";
    }
}

// The ways a subtree leaves: its root removed from the running scene, the root's
// children removed at once, the whole scene replaced.
enum class Leave { RemoveParent, RemoveAllChildren, ReplaceScene };

const char* name(Leave l) {
    switch (l) {
        case Leave::RemoveParent:
            return "parent removed";
        case Leave::RemoveAllChildren:
            return "children removed at once";
        case Leave::ReplaceScene:
            return "scene replaced";
    }
    return "?";
}

TEST(TreeWalk, ChildrenChangingTheTreeInOnExitOrCleanupLeaveEveryChildExitedAndStopped) {
    for (Hook when : {Hook::Exit, Hook::Cleanup}) {
        for (Leave leave : {Leave::RemoveParent, Leave::RemoveAllChildren, Leave::ReplaceScene}) {
            for (Change change : {Change::RemoveItself, Change::RemoveNext, Change::AddSibling}) {
                SCOPED_TRACE(std::string(when == Hook::Exit ? "onExit" : "cleanup") + ", " +
                             name(leave) + ": a " + name(change));
                Family f(when, change);
                f.scene->addChild(f.parent);
                frame(2);
                if (leave == Leave::RemoveParent) f.parent->removeFromParent();
                if (leave == Leave::RemoveAllChildren) f.parent->removeAllChildren();
                if (leave == Leave::ReplaceScene) {
                    Director::getInstance()->replaceScene(Scene::create());
                    frame();
                }
                frame(10);

                // The parent stays running while its children are removed at once, so a
                // sibling added then enters and goes with the rest. One added while the
                // parent's tree leaves does not enter, and is cleaned up when it came
                // before the clean-up walk.
                const bool added = change == Change::AddSibling;
                const bool dTakesPart = added && leave == Leave::RemoveAllChildren;
                for (Meddler* m : {f.a, f.b, f.c, f.d}) {
                    if (m == f.a && change == Change::RemoveItself) continue;
                    SCOPED_TRACE(m->getName());
                    const bool inTree = m != f.d || dTakesPart;
                    const bool cleaned = inTree || (added && when == Hook::Exit);
                    EXPECT_FALSE(m->isRunning());
                    EXPECT_EQ(m->enters, inTree ? 1 : 0);
                    EXPECT_EQ(m->exits, inTree ? 1 : 0);
                    EXPECT_EQ(m->cleanups, cleaned ? 1 : 0);
                    // Adding it again would not resume its move.
                    if (cleaned) {
                        EXPECT_EQ(m->getNumberOfRunningActions(), 0u);
                    }
                }
                EXPECT_EQ(f.aDeaths, change == Change::RemoveItself ? 1 : 0);
                if (leave == Leave::RemoveAllChildren) {
                    EXPECT_EQ(f.parent->getChildrenCount(), 0u);
                }
                if (added && !dTakesPart) {
                    EXPECT_EQ(f.d->getParent(), f.parent);
                }
            }
        }
    }
}

TEST(TreeShape, ANodeCannotBeAddedBelowItselfOrOneOfItsDescendants) {
    platform_test::LogCapture log;
    runEmptyScene();
    Node* top = Node::create();
    Node* middle = Node::create();
    Node* bottom = Node::create();
    top->addChild(middle);
    middle->addChild(bottom);

    bottom->addChild(top);
    top->addChild(top);
    EXPECT_EQ(top->getParent(), nullptr);
    EXPECT_EQ(top->getChildrenCount(), 1u);
    EXPECT_EQ(bottom->getChildrenCount(), 0u);
    EXPECT_EQ(log.count({"below itself"}), 2u) << log.joined();
    EXPECT_EQ(bottom->getScene(), nullptr) << "the parent chain ends";
    Director::destroyInstance();
}

}  // namespace
