// Sharing bridge: the share message's exact form, what reaches the host's
// "tweet" and "openBrowser", the refusals (null arguments, a host without the
// method), and the texture cache entry of the screenshot dropped on each share.
#include "GameSettings.h"
#include "platform/SnsInterface.h"

#include <engine/core/Director.h>
#include <engine/platform/Capture.h>
#include <engine/platform/JavaBridge.h>
#include <engine/scene/Scene.h>
#include <engine/scene/TextureCache.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::JavaBridge;

const std::string kHost = BELLORY_HOST_ACTIVITY_CLASS;
constexpr const char* kTweetSig = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kBrowserSig = "(Ljava/lang/String;)V";

TEST(Sharing, MessageIsTextHashtagPageAndExactlySixBlanks) {
    engine::testing::Harness h;
    JavaBridge::getInstance().registerStaticMethod(kHost, "tweet", kTweetSig);
    const std::string expected = std::string("abc #BELLORY ") + BELLORY_URL_MAKER_PAGE + "      ";

    EXPECT_EQ(SnsInterface::shareMessage("abc"), expected);
    EXPECT_TRUE(SnsInterface::tweet("abc", "/data/shot.jpg"));

    const auto calls = h.javaCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].className, kHost);
    EXPECT_EQ(calls[0].method, "tweet");
    EXPECT_EQ(calls[0].signature, kTweetSig);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{expected, "/data/shot.jpg"}));
    EXPECT_EQ(JavaBridge::getInstance().liveLocalRefs(), 0);
}

TEST(Sharing, TextWithFormatSignsAndEmojiIsSentAsTyped) {
    // The caller's text is data, never a format: "%d" and "%s" stay as they are.
    engine::testing::Harness h;
    JavaBridge::getInstance().registerStaticMethod(kHost, "tweet", kTweetSig);
    const std::string text = "「100%s %d」🐻 get 5 Krill!";

    ASSERT_TRUE(SnsInterface::tweet(text.c_str(), ""));

    const auto calls = h.javaCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(0), text + " #BELLORY " + BELLORY_URL_MAKER_PAGE + "      ");
    // A failed capture leaves "": the host still gets the call, with an empty path.
    EXPECT_EQ(calls[0].args.at(1), "");
}

TEST(Sharing, NullTextOrPathReturnsFalseAndCallsNothing) {
    struct Case {
        const char* text;
        const char* path;
    };
    for (const Case& c : {Case{nullptr, "/p.jpg"}, Case{"abc", nullptr}, Case{nullptr, nullptr}}) {
        engine::testing::Harness h;
        JavaBridge::getInstance().registerStaticMethod(kHost, "tweet", kTweetSig);
        EXPECT_FALSE(SnsInterface::tweet(c.text, c.path));
        EXPECT_TRUE(h.javaCalls().empty());
        EXPECT_EQ(JavaBridge::getInstance().liveLocalRefs(), 0);
    }
}

TEST(Sharing, HostWithoutTweetOrOpenBrowserDoesNothingAndLogsNothing) {
    engine::testing::Harness h;
    EXPECT_FALSE(SnsInterface::tweet("abc", "/p.jpg"));
    SnsInterface::openBrowser("https://example.com/");
    EXPECT_TRUE(h.javaCalls().empty());
    EXPECT_TRUE(h.logLines().empty());
    EXPECT_EQ(JavaBridge::getInstance().liveLocalRefs(), 0);
}

TEST(Sharing, OpenBrowserHandsTheAddressToTheHost) {
    engine::testing::Harness h;
    JavaBridge::getInstance().registerStaticMethod(kHost, "openBrowser", kBrowserSig);

    SnsInterface::openBrowser("https://example.org/blog/");
    // An empty link setting still reaches the host, which tells the player.
    SnsInterface::openBrowser("");
    SnsInterface::openBrowser(nullptr);  // refused here: the host would get nothing to open

    const auto calls = h.javaCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "openBrowser");
    EXPECT_EQ(calls[0].signature, kBrowserSig);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"https://example.org/blog/"});
    EXPECT_EQ(calls[1].args, std::vector<std::string>{""});
    EXPECT_TRUE(h.logged("openBrowser without an address"));
    EXPECT_EQ(JavaBridge::getInstance().liveLocalRefs(), 0);
}

TEST(Sharing, EachShareDropsTheCachedScreenshotSoTheNewCaptureIsShown) {
    engine::testing::Harness h;
    JavaBridge::getInstance().registerStaticMethod(kHost, "tweet", kTweetSig);
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    std::string path;
    engine::captureScreen([&](bool ok, const std::string& full) { path = ok ? full : ""; },
                          BELLORY_SCREENSHOT_CLEAR_FILE);
    h.step(2);
    ASSERT_FALSE(path.empty());
    engine::TextureCache& cache = engine::TextureCache::getInstance();

    for (int share = 0; share < 2; ++share) {
        cache.addImage(path);  // the result screen shows the screenshot
        ASSERT_NE(cache.getTextureForKey(path), nullptr);
        EXPECT_TRUE(SnsInterface::tweet("abc", path.c_str()));
        EXPECT_EQ(cache.getTextureForKey(path), nullptr) << "share " << share;
    }
    const auto calls = h.javaCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args.at(1), path);
    EXPECT_EQ(calls[1].args.at(1), path);

    // A host without "tweet" still gets a fresh picture next time.
    JavaBridge::getInstance().reset();
    cache.addImage(path);
    EXPECT_FALSE(SnsInterface::tweet("abc", path.c_str()));
    EXPECT_EQ(cache.getTextureForKey(path), nullptr);
}

}  // namespace
