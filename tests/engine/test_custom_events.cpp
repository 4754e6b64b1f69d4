// Custom events: every listener of the name, in the order added, with the
// user data; listeners added or removed during a dispatch take effect after it.
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using ::testing::ElementsAre;

namespace {

// Checks which listeners a custom event reaches, and in what order: each listener appends its name
// to one shared log, which is compared after a dispatch. Extra callbacks passed to listen add,
// remove or dispatch from inside a running dispatch. Tear-down destroys the director, so one
// test's listeners do not reach the next test's dispatcher.
class CustomEvents : public ::testing::Test {
protected:
    void TearDown() override { Director::destroyInstance(); }

    EventListenerCustom* listen(const std::string& event, const std::string& name,
                                std::function<void(EventCustom*)> extra = nullptr) {
        // The name is logged before the extra callback runs, so a nested dispatch logs after its
        // outer listener.
        return dispatcher->addCustomEventListener(event, [this, name, extra](EventCustom* e) {
            log.push_back(name);
            if (extra) extra(e);
        });
    }

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    std::vector<std::string> log;
};

}  // namespace

TEST_F(CustomEvents, EveryListenerOfTheNameInOrderWithTheUserData) {
    int payload = 42;
    std::vector<void*> data;
    auto keep = [&](EventCustom* e) { data.push_back(e->getUserData()); };
    listen("SalmonDead", "a", keep);
    listen("Other", "other");
    listen("SalmonDead", "b", keep);
    listen("SalmonDead", "c", keep);
    dispatcher->dispatchCustomEvent("SalmonDead", &payload);
    EXPECT_THAT(log, ElementsAre("a", "b", "c"));
    EXPECT_THAT(data, ElementsAre(&payload, &payload, &payload));
}

TEST_F(CustomEvents, AddingAndRemovingDuringADispatchTakesEffectAfterIt) {
    EventListenerCustom* c = nullptr;
    EventListenerCustom* self = nullptr;
    // Limits the removal and the addition to the first dispatch; by the second one c is already
    // gone.
    bool first = true;
    listen("e", "a", [&](EventCustom*) {
        if (first) {
            dispatcher->removeEventListener(c);
            listen("e", "added");
        }
        first = false;
    });
    // self is captured by reference because listen returns the pointer only after the lambda is
    // built; a copy would still be null.
    self = listen("e", "self", [&](EventCustom*) { dispatcher->removeEventListener(self); });
    c = listen("e", "c");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(log, ElementsAre("a", "self")) << "c was removed before its turn";

    log.clear();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(log, ElementsAre("a", "added"));
}

// The first outer listener clears its own name while it is running: outer2 is skipped, and the one
// listener still counted is inner's.
TEST_F(CustomEvents, NestedDispatchAndRemovingEveryListenerOfTheNameAreSafe) {
    listen("outer", "outer", [&](EventCustom*) {
        dispatcher->dispatchCustomEvent("inner");
        dispatcher->removeCustomEventListeners("outer");
    });
    listen("inner", "inner");
    listen("outer", "outer2");
    dispatcher->dispatchCustomEvent("outer");
    EXPECT_THAT(log, ElementsAre("outer", "inner"));
    log.clear();
    dispatcher->dispatchCustomEvent("outer");
    dispatcher->dispatchCustomEvent("inner");
    EXPECT_THAT(log, ElementsAre("inner"));
    EXPECT_EQ(dispatcher->getListenerCount(), 1u);
}
