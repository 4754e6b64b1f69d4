// Advertising bridge: banners and interstitials through NendUtil, with the SDK
// notifications posted by the tests (the stand-in's own loading switched off)
// and, once, by the desktop stand-in itself as the game would see it.
#include "GameSettings.h"
#include "NendInterstitialModule.h"
#include "NendModule.h"
#include "NendResult.h"
#include "platform/NendUtil.h"

#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/Node.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using IS = NendInterstitialModule;

engine::EventDispatcher* events() { return engine::Director::getInstance()->getEventDispatcher(); }

void post(const char* name, int status, int spotId = 509186) {
    NendResult result;
    result.status = status;
    result.spotId = spotId;
    events()->dispatchCustomEvent(name, &result);
}

// The number of listeners of one notification, found by dropping them all
// (the dispatcher counts only its total); call it last.
std::size_t listenersOf(const char* name) {
    // The dropped listeners include those a test added itself. A second count of the same name
    // gives 0, but another name can still be counted afterwards.
    const std::size_t before = events()->getListenerCount();
    events()->removeCustomEventListeners(name);
    return before - events()->getListenerCount();
}

// A scene with the stand-in's loading left to the tests.
struct AdFixture {
    engine::testing::Harness h;
    AdFixture() {
        // With a negative delay no load result arrives by itself, so an interstitial request stays
        // pending until a test posts one.
        IS::setLoadDelay(-1);
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
    }
};

TEST(Banner, ShowMainCreatesTheBottomBannerForItsSpotAndShowsIt) {
    AdFixture f;
    std::vector<NendResult> received;
    // Registered before the banner is requested so that the report cannot be missed, and the
    // record is copied because the pointer is good only during the callback.
    events()->addCustomEventListener(NendModule::NOTIFICATION, [&](engine::EventCustom* e) {
        received.push_back(*static_cast<NendResult*>(e->getUserData()));
    });
    NendUtil::show_bn_main();

    // The report comes with the frames, not inside the show call. The size check below must stop
    // the test on failure, as received[0] is read next.
    f.h.step(2);
    ASSERT_EQ(received.size(), 1u) << "the stand-in reports the banner once";
    EXPECT_EQ(received[0].status, NendModule::STATUS_RECEIVED);
    EXPECT_EQ(received[0].spotId, 418293);
    EXPECT_EQ(NendModule::bannerSpots(), std::vector<std::string>{BELLORY_NEND_BANNER_SPOT_ID});
    EXPECT_TRUE(NendModule::isBannerVisible(BELLORY_NEND_BANNER_SPOT_ID));
    engine::Node* panel = NendModule::bannerNode(BELLORY_NEND_BANNER_SPOT_ID);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->getPosition().y, 0.0f) << "at the bottom edge";
    EXPECT_EQ(panel->getContentSize().width, 640.0f);

    NendUtil::stop_bn_main();
    // The panel pointer taken earlier is read again after the stop, so stopping has to hide the
    // node and keep it alive.
    EXPECT_FALSE(NendModule::isBannerVisible(BELLORY_NEND_BANNER_SPOT_ID));
    EXPECT_FALSE(panel->isVisible());
}

TEST(Banner, EachShowAddsOneMoreListenerAndTheyDoNothing) {
    AdFixture f;
    NendUtil::show_bn_main();
    // This is the dispatcher's total over all names, so only the difference to the next reading
    // means anything.
    const std::size_t afterFirst = events()->getListenerCount();
    NendUtil::show_bn_main();
    EXPECT_EQ(events()->getListenerCount(), afterFirst + 1);
    EXPECT_EQ(NendModule::bannerSpots().size(), 1u) << "one banner per spot";

    // Emptied so that a line found below can only come from the two posts.
    f.h.clearLog();
    post(NendModule::NOTIFICATION, NendModule::STATUS_RECEIVED, 418293);
    post(NendModule::NOTIFICATION, NendModule::STATUS_FAILED, 418293);
    EXPECT_TRUE(NendModule::isBannerVisible(BELLORY_NEND_BANNER_SPOT_ID));
    EXPECT_FALSE(IS::isShowing());
    EXPECT_TRUE(f.h.logLines().empty());
    EXPECT_TRUE(f.h.javaCalls().empty());

    // Without its record the notification is ignored with a line per listener.
    events()->dispatchCustomEvent(NendModule::NOTIFICATION, nullptr);
    // Two shows left two listeners, and each logs the missing record once: 2 lines.
    EXPECT_EQ(f.h.logLines().size(), 2u);

    EXPECT_EQ(listenersOf(NendModule::NOTIFICATION), 2u);
}

TEST(Interstitial, FailedLoadShowsNothingAndALaterSuccessForTheSameRequestShows) {
    // Only 0 counts as a loaded ad, so unknown and negative codes must be refused like the listed
    // ones. A new fixture for each status keeps an interstitial shown in one round out of the
    // next.
    for (int failed : {1, 2, 3, 4, 99, -1}) {
        AdFixture f;
        NendUtil::show_is_result();
        post(IS::LOAD_RESULT_NOTIFICATION, failed);
        EXPECT_FALSE(IS::isShowing()) << "status " << failed;

        // A failure must leave the load listener in place, otherwise this second result would find
        // nobody to show the ad.
        post(IS::LOAD_RESULT_NOTIFICATION, 0);
        EXPECT_TRUE(IS::isShowing()) << "after status " << failed;
    }
}

TEST(Interstitial, ShownAtMostOncePerRequest) {
    AdFixture f;
    NendUtil::show_is_result();
    post(IS::LOAD_RESULT_NOTIFICATION, 0);
    ASSERT_TRUE(IS::isShowing());
    // Closed first, since an interstitial still open would hide whether the repeated result below
    // shows another.
    IS::close();

    // The stand-in's show result (0) dropped the load listener: a repeated load
    // result shows nothing.
    post(IS::LOAD_RESULT_NOTIFICATION, 0);
    EXPECT_FALSE(IS::isShowing());
    EXPECT_EQ(listenersOf(IS::LOAD_RESULT_NOTIFICATION), 0u);
    // The show-result listener stays, one per request.
    EXPECT_EQ(listenersOf(IS::SHOW_RESULT_NOTIFICATION), 1u);
}

TEST(Interstitial, ShowResultOnlyOnSuccessDropsLoadAndClickListeners) {
    AdFixture f;
    int clicks = 0;
    NendUtil::show_is_result();
    // This listener is the test's own, yet a successful show drops it too: the removal goes by
    // notification name, not by owner. The count therefore reaches 1 after the failed show and
    // stays there after the successful one.
    events()->addCustomEventListener(IS::CLICK_RESULT_NOTIFICATION,
                                     [&](engine::EventCustom*) { ++clicks; });

    post(IS::SHOW_RESULT_NOTIFICATION, IS::SHOW_LOAD_INCOMPLETE);
    post(IS::CLICK_RESULT_NOTIFICATION, IS::CLICK_CLOSE);
    EXPECT_EQ(clicks, 1) << "a failed show leaves the listeners";

    post(IS::SHOW_RESULT_NOTIFICATION, IS::SHOW_SUCCESS);
    post(IS::CLICK_RESULT_NOTIFICATION, IS::CLICK_CLOSE);
    // The load listener went with the same success, so even a good load result no longer opens
    // anything.
    post(IS::LOAD_RESULT_NOTIFICATION, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(IS::isShowing());
}

TEST(Interstitial, RemoveAdDropsARequestStillLoadingAndHidesBanners) {
    AdFixture f;
    NendUtil::show_bn_main();
    NendUtil::show_is_result();

    NendUtil::removeAd();  // the player starts the stage
    // The load succeeds after the removal. Were the request's listener still registered, the ad
    // would open over the running stage.
    post(IS::LOAD_RESULT_NOTIFICATION, 0);

    EXPECT_FALSE(IS::isShowing());
    EXPECT_FALSE(NendModule::isBannerVisible(BELLORY_NEND_BANNER_SPOT_ID));
    EXPECT_EQ(listenersOf(IS::CLICK_RESULT_NOTIFICATION), 0u);
}

TEST(Interstitial, NotificationWithoutItsRecordIsIgnored) {
    AdFixture f;
    NendUtil::show_is_result();
    events()->dispatchCustomEvent(IS::LOAD_RESULT_NOTIFICATION, nullptr);
    // A missing record must not pass for status 0. If it did, the load listener would be dropped
    // here and the good result posted below would show nothing.
    events()->dispatchCustomEvent(IS::SHOW_RESULT_NOTIFICATION, nullptr);
    EXPECT_FALSE(IS::isShowing());
    EXPECT_TRUE(f.h.logged("without its result record"));
    post(IS::LOAD_RESULT_NOTIFICATION, 0);
    EXPECT_TRUE(IS::isShowing()) << "the request is still alive";
}

// --- The desktop stand-in on its own -------------------------------------------------------

TEST(InterstitialStandIn, LoadsThenCoversTheScreenModallyUntilClosed) {
    engine::testing::Harness h;
    engine::Scene* scene = engine::Scene::create();
    engine::Node* beneath = engine::Node::create();
    beneath->setContentSize(engine::Size(640, 960));
    scene->addChild(beneath);
    int touchesBeneath = 0;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // The node covers the whole 640 x 960 area, so a touch at either point used below would be
    // counted here if nothing lay above it.
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++touchesBeneath;
        return true;
    };
    events()->addEventListenerWithSceneGraphPriority(listener, beneath);
    engine::Director::getInstance()->runWithScene(scene);

    std::vector<NendResult> loads;
    events()->addCustomEventListener(IS::LOAD_RESULT_NOTIFICATION, [&](engine::EventCustom* e) {
        loads.push_back(*static_cast<NendResult*>(e->getUserData()));
    });
    NendUtil::show_is_result();
    // Five frames are about 0.08 s, too short for the load; the further half second is enough. A
    // changed default delay must stay between these two times.
    h.step(5);
    EXPECT_TRUE(IS::isLoading());
    EXPECT_FALSE(IS::isShowing());
    h.advance(0.5f);

    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].status, 0);
    EXPECT_EQ(loads[0].spotId, 509186);
    ASSERT_TRUE(IS::isShowing());
    EXPECT_NE(h.find("nendInterstitial"), nullptr);

    h.touchBegin({100, 100});
    h.touchEnd({100, 100});
    EXPECT_EQ(touchesBeneath, 0) << "the panel shields the game";
    EXPECT_FALSE(IS::isShowing()) << "a tap on the panel is a click and closes it";

    // The counter-check: with the panel gone the same listener does get a touch, so the 0 above
    // was the panel's doing and not a dead listener.
    h.touchBegin({320, 480});
    h.touchEnd({320, 480});
    EXPECT_EQ(touchesBeneath, 1);
}

TEST(InterstitialStandIn, CloseButtonClosesWithTheCloseStatus) {
    engine::testing::Harness h;
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    // Set before the request, so that two frames are enough for the load and the show.
    IS::setLoadDelay(0);
    NendUtil::show_is_result();
    h.step(2);
    ASSERT_TRUE(IS::isShowing());
    // Added now: the show result drops every click listener there was.
    std::vector<int> clicks;
    events()->addCustomEventListener(IS::CLICK_RESULT_NOTIFICATION, [&](engine::EventCustom* e) {
        clicks.push_back(static_cast<NendResult*>(e->getUserData())->status);
    });

    ASSERT_TRUE(h.tap("nendInterstitial/btnClose"));
    EXPECT_FALSE(IS::isShowing());
    // Exactly one entry: the button's tap must not also be reported as a click on the panel around
    // it.
    EXPECT_EQ(clicks, std::vector<int>{IS::CLICK_CLOSE});
}

TEST(InterstitialStandIn, UnconfiguredTitleSpotFailsToLoad) {
    engine::testing::Harness h;
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    std::vector<int> statuses;
    events()->addCustomEventListener(IS::LOAD_RESULT_NOTIFICATION, [&](engine::EventCustom* e) {
        statuses.push_back(static_cast<NendResult*>(e->getUserData())->status);
    });
    NendUtil::show_is_title();  // key and spot are empty by default
    // Longer than the five frames and half a second in which the configured spot loads above, so a
    // late success would be seen too.
    h.advance(1.0f);
    EXPECT_EQ(statuses, std::vector<int>{IS::LOAD_FAILED_AD_REQUEST});
    EXPECT_FALSE(IS::isShowing());
    EXPECT_TRUE(h.logged("cannot load without an API key"));
}

}  // namespace
