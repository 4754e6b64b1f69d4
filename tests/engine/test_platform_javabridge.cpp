#include "test_platform_support.h"

#include <engine/platform/JavaBridge.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace engine;
using platform_test::LogCapture;

namespace {

constexpr const char* kHost = "org/example/game/HostActivity";
constexpr const char* kSdk = "com/example/sdk/CoreAPI";
constexpr const char* kRankingSig = "(Ljava/lang/String;II)V";

class JavaBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { bridge().reset(); }
    void TearDown() override { bridge().reset(); }

    static JavaBridge& bridge() { return JavaBridge::getInstance(); }
    static JNIEnv* env() { return JniHelper::getEnv(); }

    // A method whose handler counts its runs and returns result.
    void registerCounted(const char* classPath, const char* name, const char* signature,
                         JValue result = {}) {
        bridge().registerStaticMethod(classPath, name, signature,
                                      [this, result](const std::vector<JValue>&) {
                                          ++handlerRuns_;
                                          return result;
                                      });
    }

    int handlerRuns_ = 0;
};

// The shape of every wrapper the game writes: look up, make strings, call, free.
void sendRanking(const char* name, int score, int board, bool freeString = true) {
    JniMethodInfo t;
    if (!JniHelper::getStaticMethodInfo(t, kHost, "signupAndSendRanking", kRankingSig)) return;
    jstring jname = t.env->NewStringUTF(name);
    t.env->CallStaticVoidMethod(t.classID, t.methodID, jname, score, board);
    if (freeString) t.env->DeleteLocalRef(jname);
    t.env->DeleteLocalRef(t.classID);
}

// --- Lookup -------------------------------------------------------------------------------

TEST_F(JavaBridgeTest, LookupNeedsTheClassTheNameAndTheExactSignature) {
    registerCounted(kHost, "signupAndSendRanking", kRankingSig);
    struct Case {
        const char* classPath;
        const char* name;
        const char* signature;
        bool found;
    };
    const Case cases[] = {
        {kHost, "signupAndSendRanking", kRankingSig, true},
        {kHost, "signupAndSendRanking", "(Ljava/lang/String;I)V", false},
        {kHost, "signupAndSendRanking", "(Ljava/lang/String;II)Z", false},
        {kHost, "sendRanking", "(II)V", false},
        {kSdk, "signupAndSendRanking", kRankingSig, false},
        {"com/example/sdk/LobbyCore", "isSignedIn", "()Z", false},
    };
    LogCapture logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.classPath) + "." + c.name + c.signature);
        JniMethodInfo t;
        EXPECT_EQ(JniHelper::getStaticMethodInfo(t, c.classPath, c.name, c.signature), c.found);
        EXPECT_EQ(bridge().liveLocalRefs(), c.found ? 1 : 0);
        EXPECT_EQ(t.classID != nullptr, c.found);
        EXPECT_EQ(t.methodID != nullptr, c.found);
        if (c.found) env()->DeleteLocalRef(t.classID);
    }
    EXPECT_EQ(handlerRuns_, 0);
    EXPECT_TRUE(bridge().calls().empty());
    EXPECT_TRUE(logs.lines().empty()) << "a missing method is the caller's to report\n"
                                      << logs.joined();

    EXPECT_EQ(env()->FindClass(kSdk), nullptr);
    jclass host = env()->FindClass(kHost);
    ASSERT_NE(host, nullptr);
    EXPECT_NE(env()->GetStaticMethodID(host, "signupAndSendRanking", kRankingSig), nullptr);
    EXPECT_EQ(env()->GetStaticMethodID(host, "signupAndSendRanking", "(II)V"), nullptr);
    env()->DeleteLocalRef(host);
    EXPECT_EQ(bridge().liveLocalRefs(), 0);
}

TEST_F(JavaBridgeTest, OverloadsAreToldApartBySignature) {
    registerCounted(kSdk, "openPlayActivity", "()Z", true);
    bridge().registerStaticMethod(
        kSdk, "openPlayActivity", "(Ljava/lang/String;)Z",
        [](const std::vector<JValue>& args) { return std::get<std::string>(args[0]) == "event"; });
    JniMethodInfo a, b;
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(a, kSdk, "openPlayActivity", "()Z"));
    ASSERT_TRUE(
        JniHelper::getStaticMethodInfo(b, kSdk, "openPlayActivity", "(Ljava/lang/String;)Z"));
    EXPECT_NE(a.methodID, b.methodID);
    EXPECT_EQ(a.env->CallStaticBooleanMethod(a.classID, a.methodID), JNI_TRUE);
    jstring s = b.env->NewStringUTF("event");
    EXPECT_EQ(b.env->CallStaticBooleanMethod(b.classID, b.methodID, s), JNI_TRUE);
    for (jobject ref : {jobject(s), jobject(a.classID), jobject(b.classID)}) {
        env()->DeleteLocalRef(ref);
    }
    EXPECT_EQ(bridge().calls().size(), 2u);
}

// --- Calls and their checks ---------------------------------------------------------------

TEST_F(JavaBridgeTest, AWellBehavedWrapperReachesTheHostAndFreesItsReferences) {
    registerCounted(kHost, "signupAndSendRanking", kRankingSig);
    sendRanking("まんた", 120, 1);

    ASSERT_EQ(bridge().calls().size(), 1u);
    const JavaCall& call = bridge().calls()[0];
    EXPECT_EQ(call.classPath, kHost);
    EXPECT_EQ(call.method, "signupAndSendRanking");
    EXPECT_EQ(call.signature, kRankingSig);
    EXPECT_EQ(call.args, (std::vector<JValue>{std::string("まんた"), jint{120}, jint{1}}));
    EXPECT_EQ(handlerRuns_, 1);
    EXPECT_EQ(bridge().liveLocalRefs(), 0);
}

TEST_F(JavaBridgeTest, AWrapperThatForgetsAStringLeavesALiveReference) {
    registerCounted(kHost, "signupAndSendRanking", kRankingSig);
    sendRanking("player", 5, 0, /*freeString=*/false);
    EXPECT_EQ(bridge().liveLocalRefs(), 1);
}

TEST_F(JavaBridgeTest, DeletingAReferenceTwiceIsLoggedNotACrash) {
    jstring s = env()->NewStringUTF("x");
    env()->DeleteLocalRef(s);
    LogCapture logs;
    env()->DeleteLocalRef(s);
    env()->DeleteLocalRef(nullptr);  // allowed, and silent
    EXPECT_EQ(logs.count({"DeleteLocalRef", "already deleted"}), 1u) << logs.joined();
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(bridge().liveLocalRefs(), 0);
}

TEST_F(JavaBridgeTest, ArgumentsThatDoNotFitTheSignatureAreRefused) {
    struct Case {
        const char* signature;
        std::function<void(JNIEnv*, jclass, jmethodID)> call;
        const char* expectedWhy;
    };
    const Case cases[] = {
        {kRankingSig,
         [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, "name", 1, 0); },
         "argument 1 should be Ljava/lang/String; but is const char*"},
        {"(II)V", [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, 1, 2LL); },
         "argument 2 should be I but is jlong"},
        {"(Ljava/lang/String;Ljava/lang/String;JLjava/lang/String;)V",
         [](JNIEnv* e, jclass c, jmethodID m) {
             e->CallStaticVoidMethod(c, m, nullptr, nullptr, 5, nullptr);
         },
         "argument 3 should be J but is jint"},
        {"(Z)V", [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, 1); },
         "argument 1 should be Z but is jint"},
        {"(D)V", [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, 0.5f); },
         "argument 1 should be D but is jfloat"},
        {"(I)V", [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, 3u); },
         "argument 1 should be I but is an unsigned integer"},
        {"(II)V", [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, 1); },
         "it takes 2 argument(s), got 1"},
        {"()V", [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, 1); },
         "it takes 0 argument(s), got 1"},
        {"(Ljava/lang/String;)V",
         [](JNIEnv* e, jclass c, jmethodID m) {
             jstring s = e->NewStringUTF("gone");
             e->DeleteLocalRef(s);
             e->CallStaticVoidMethod(c, m, s);
         },
         "is a deleted or unknown reference"},
        {"(Ljava/lang/String;)V",
         [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, c); },
         "is a reference to java/lang/Class"},
        {"([I)V",
         [](JNIEnv* e, jclass c, jmethodID m) {
             jstring s = e->NewStringUTF("not an array");
             e->CallStaticVoidMethod(c, m, s);
             e->DeleteLocalRef(s);
         },
         "argument 1 should be [I but is a reference to java/lang/String"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature + std::string(" / ") + c.expectedWhy);
        bridge().reset();
        handlerRuns_ = 0;
        registerCounted(kHost, "target", c.signature);
        JniMethodInfo t;
        ASSERT_TRUE(JniHelper::getStaticMethodInfo(t, kHost, "target", c.signature));
        LogCapture logs;
        c.call(t.env, t.classID, t.methodID);
        EXPECT_EQ(handlerRuns_, 0);
        EXPECT_TRUE(bridge().calls().empty());
        const std::string method = std::string(kHost) + ".target" + c.signature;
        EXPECT_EQ(logs.count({"refused", method, c.expectedWhy}), 1u) << logs.joined();
    }
}

TEST_F(JavaBridgeTest, ArgumentsThatFitArriveAsJavaValues) {
    struct Case {
        const char* signature;
        std::function<void(JNIEnv*, jclass, jmethodID)> call;
        std::vector<JValue> expected;
    };
    jobject ints = bridge().newObject("[I");
    const Case cases[] = {
        {"(ZZ)V",
         [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, true, JNI_FALSE); },
         {true, false}},
        {"(JJ)V",
         [](JNIEnv* e, jclass c, jmethodID m) {
             e->CallStaticVoidMethod(c, m, jlong{-1}, 1LL << 40);
         },
         {jlong{-1}, jlong{1LL << 40}}},
        {"(FD)V",
         [](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, 0.5f, 0.25); },
         {jfloat{0.5f}, jdouble{0.25}}},
        {"(BCS)V",
         [](JNIEnv* e, jclass c, jmethodID m) {
             e->CallStaticVoidMethod(c, m, jbyte{-2}, jchar{0x3042}, jshort{-300});
         },
         {jint{-2}, jint{0x3042}, jint{-300}}},
        {"(Ljava/lang/String;Ljava/lang/Object;)V",
         [](JNIEnv* e, jclass c, jmethodID m) {
             jstring s = e->NewStringUTF("text");
             e->CallStaticVoidMethod(c, m, nullptr, s);
             e->DeleteLocalRef(s);
         },
         {std::monostate{}, std::string("text")}},
        {"([I)V",
         [ints](JNIEnv* e, jclass c, jmethodID m) { e->CallStaticVoidMethod(c, m, ints); },
         {ints}},
    };
    LogCapture logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        bridge().clearCalls();
        registerCounted(kHost, "target", c.signature);
        JniMethodInfo t;
        ASSERT_TRUE(JniHelper::getStaticMethodInfo(t, kHost, "target", c.signature));
        c.call(t.env, t.classID, t.methodID);
        t.env->DeleteLocalRef(t.classID);
        ASSERT_EQ(bridge().calls().size(), 1u);
        EXPECT_EQ(bridge().calls()[0].args, c.expected);
    }
    EXPECT_TRUE(logs.lines().empty()) << logs.joined();
}

TEST_F(JavaBridgeTest, TheCallKindMustMatchTheReturnType) {
    registerCounted(kSdk, "isSignedIn", "()Z", true);
    registerCounted(kSdk, "uploadQueueCount", "()I", jint{42});
    registerCounted(kSdk, "removeAll", "()V");
    JniMethodInfo z, i, v;
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(z, kSdk, "isSignedIn", "()Z"));
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(i, kSdk, "uploadQueueCount", "()I"));
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(v, kSdk, "removeAll", "()V"));

    LogCapture logs;
    env()->CallStaticVoidMethod(z.classID, z.methodID);
    EXPECT_EQ(env()->CallStaticIntMethod(z.classID, z.methodID), 0);
    EXPECT_EQ(env()->CallStaticBooleanMethod(i.classID, i.methodID), JNI_FALSE);
    EXPECT_EQ(env()->CallStaticBooleanMethod(v.classID, v.methodID), JNI_FALSE);
    EXPECT_EQ(env()->CallStaticLongMethod(i.classID, i.methodID), 0);
    EXPECT_EQ(handlerRuns_, 0);
    EXPECT_EQ(logs.count({"refused", "used for a method that returns"}), 5u) << logs.joined();
    EXPECT_EQ(logs.count({"CallStaticVoidMethod used for a method that returns Z",
                          "com/example/sdk/CoreAPI.isSignedIn()Z"}),
              1u);

    EXPECT_EQ(env()->CallStaticBooleanMethod(z.classID, z.methodID), JNI_TRUE);
    EXPECT_EQ(env()->CallStaticIntMethod(i.classID, i.methodID), 42);
    env()->CallStaticVoidMethod(v.classID, v.methodID);
    EXPECT_EQ(handlerRuns_, 3);
    for (jclass c : {z.classID, i.classID, v.classID}) env()->DeleteLocalRef(c);
}

TEST_F(JavaBridgeTest, AHandlerResultOfTheWrongTypeGivesTheDefault) {
    registerCounted(kSdk, "checkError", "()I", true);  // bool for an int method
    JniMethodInfo t;
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(t, kSdk, "checkError", "()I"));
    LogCapture logs;
    EXPECT_EQ(t.env->CallStaticIntMethod(t.classID, t.methodID), 0);
    EXPECT_EQ(logs.count({"handler of", "checkError()I", "returned bool"}), 1u) << logs.joined();
    t.env->DeleteLocalRef(t.classID);
}

TEST_F(JavaBridgeTest, AStringResultIsANewLocalReference) {
    bridge().registerStaticMethod(kHost, "deviceName", "()Ljava/lang/String;",
                                  [](const std::vector<JValue>&) { return std::string("端末😀"); });
    JniMethodInfo t;
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(t, kHost, "deviceName", "()Ljava/lang/String;"));
    auto name = static_cast<jstring>(t.env->CallStaticObjectMethod(t.classID, t.methodID));
    t.env->DeleteLocalRef(t.classID);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(bridge().liveLocalRefs(), 1);
    EXPECT_EQ(JniHelper::jstring2string(name), "端末😀");
    // Held the Java way: the emoji as a surrogate pair, three bytes each.
    const char* chars = t.env->GetStringUTFChars(name, nullptr);
    EXPECT_STREQ(chars, "端末\xED\xA0\xBD\xED\xB8\x80");
    EXPECT_EQ(bridge().outstandingStringChars(), 1);
    t.env->ReleaseStringUTFChars(name, chars);
    EXPECT_EQ(bridge().outstandingStringChars(), 0);
    t.env->DeleteLocalRef(name);
    EXPECT_EQ(bridge().liveLocalRefs(), 0);
}

TEST_F(JavaBridgeTest, MethodIdsOfARemovedClassAreRefused) {
    registerCounted(kHost, "presentRanking", "()V");
    JniMethodInfo t;
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(t, kHost, "presentRanking", "()V"));
    bridge().unregisterClass(kHost);
    EXPECT_FALSE(bridge().hasClass(kHost));

    LogCapture logs;
    t.env->CallStaticVoidMethod(t.classID, t.methodID);
    EXPECT_EQ(handlerRuns_, 0);
    EXPECT_EQ(logs.count({"refused", "method id is not registered"}), 1u) << logs.joined();

    // Registering again gives a working id; the stale one stays refused.
    registerCounted(kHost, "presentRanking", "()V");
    JniMethodInfo fresh;
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(fresh, kHost, "presentRanking", "()V"));
    EXPECT_NE(fresh.methodID, t.methodID);
    fresh.env->CallStaticVoidMethod(fresh.classID, t.methodID);
    fresh.env->CallStaticVoidMethod(fresh.classID, fresh.methodID);
    EXPECT_EQ(handlerRuns_, 1);
}

// --- Strings ------------------------------------------------------------------------------

TEST_F(JavaBridgeTest, NewStringUtfTakesModifiedUtf8Only) {
    struct Case {
        const char* what;
        const char* input;
        bool accepted;
        std::string decoded;  // when accepted
        const char* why;      // when refused
    };
    const Case cases[] = {
        {"ASCII", "player", true, "player", ""},
        {"Japanese", "マンタ名人", true, "マンタ名人", ""},
        {"empty", "", true, "", ""},
        {"NUL written as C0 80", "a\xC0\x80z", true, std::string("a\0z", 3), ""},
        {"emoji as a surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", true, "😀", ""},
        {"lone surrogate", "\xED\xA0\xBD!", true, "\xEF\xBF\xBD!", ""},
        {"emoji as four bytes", "hi \xF0\x9F\x98\x80", false, "",
         "four-byte UTF-8 sequence at byte 3"},
        {"stray continuation byte", "a\x80", false, "", "malformed UTF-8"},
        {"cut-short sequence", "\xE3\x81", false, "", "cut short"},
        {"overlong form", "\xC1\xBF", false, "", "overlong"},
        {"invalid byte", "\xFF", false, "", "malformed UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        jstring s = env()->NewStringUTF(c.input);
        EXPECT_EQ(s != nullptr, c.accepted);
        EXPECT_EQ(bridge().liveLocalRefs(), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(JniHelper::jstring2string(s), c.decoded);
            EXPECT_EQ(env()->GetStringUTFLength(s), static_cast<jsize>(std::strlen(c.input)));
            EXPECT_TRUE(logs.lines().empty()) << logs.joined();
            env()->DeleteLocalRef(s);
        } else {
            EXPECT_EQ(logs.count({"NewStringUTF refused", c.why}), 1u) << logs.joined();
        }
    }
}

// --- Signatures ---------------------------------------------------------------------------

TEST_F(JavaBridgeTest, MalformedSignaturesAreRefusedWithALogLine) {
    const char* malformed[] = {
        "",
        "()",
        "(I",
        "I)V",
        "(Ljava/lang/String)V",
        "(X)V",
        "(V)V",
        "()VV",
        "()[V",
        "(Ljava.lang.String;)V",
        "(L;)V",
        "([)V",
        "(Ljava//String;)V",
    };
    for (const char* sig : malformed) {
        SCOPED_TRACE(std::string("'") + sig + "'");
        LogCapture logs;
        EXPECT_FALSE(bridge().registerStaticMethod(kHost, "m", sig));
        JniMethodInfo t;
        EXPECT_FALSE(JniHelper::getStaticMethodInfo(t, kHost, "m", sig));
        EXPECT_EQ(logs.count({"malformed JNI signature", sig}), 2u) << logs.joined();
    }
    const char* wellFormed[] = {"()V", "(ZBCSIJFD)V", "([[Ljava/lang/String;J)[I",
                                "(Ljava/lang/String;)Ljava/lang/Object;"};
    LogCapture logs;
    for (const char* sig : wellFormed) EXPECT_TRUE(bridge().registerStaticMethod(kHost, "m", sig));
    EXPECT_TRUE(logs.lines().empty()) << logs.joined();
}

// --- Natives ------------------------------------------------------------------------------

struct NativeSpy {
    int runs = 0;
    JNIEnv* env = nullptr;
    jint status = 0;
    std::string text;
};
NativeSpy gSpy;

void updateCallback(JNIEnv* env, jclass, jint status, jstring text) {
    ++gSpy.runs;
    gSpy.env = env;
    gSpy.status = status;
    gSpy.text = JniHelper::jstring2string(text);
    env->NewStringUTF("made inside the native");  // freed when the native returns
}

jint countCallback(JNIEnv*, jclass, jlong n) { return static_cast<jint>(n * 2); }

TEST_F(JavaBridgeTest, NativesRegisteredByTheGameCanBeCalledLikeJavaWould) {
    gSpy = {};
    bridge().registerClass(kSdk);
    jclass clazz = env()->FindClass(kSdk);
    ASSERT_NE(clazz, nullptr);
    const JNINativeMethod methods[] = {
        {"updateNativeCallback", "(ILjava/lang/String;)V",
         reinterpret_cast<void*>(&updateCallback)},
        {"count", "(J)I", reinterpret_cast<void*>(&countCallback)},
    };
    ASSERT_EQ(env()->RegisterNatives(clazz, methods, 2), JNI_OK);
    env()->DeleteLocalRef(clazz);

    const auto natives = bridge().registeredNatives();
    ASSERT_EQ(natives.size(), 2u);
    EXPECT_EQ(natives[1].name, "updateNativeCallback");
    EXPECT_EQ(natives[1].signature, "(ILjava/lang/String;)V");

    bridge().callNative(kSdk, "updateNativeCallback", jint{3}, "アカウント");
    EXPECT_EQ(gSpy.runs, 1);
    EXPECT_EQ(gSpy.env, JniHelper::getEnv());
    EXPECT_EQ(gSpy.status, 3);
    EXPECT_EQ(gSpy.text, "アカウント");
    EXPECT_EQ(bridge().callNative<jint>(kSdk, "count", jlong{21}), 42);
    EXPECT_EQ(bridge().liveLocalRefs(), 0);

    LogCapture logs;
    bridge().callNative(kSdk, "updateNativeCallback", "wrong order", jint{3});
    EXPECT_EQ(bridge().callNative<jint>(kSdk, "updateNativeCallback", jint{3}, "x"), 0);
    EXPECT_EQ(bridge().callNative<jint>(kSdk, "count", jint{21}), 0);
    bridge().callNative(kSdk, "noSuchNative");
    EXPECT_EQ(gSpy.runs, 1);
    EXPECT_EQ(logs.count({"refused native call", "no registered signature fits"}), 3u)
        << logs.joined();
    EXPECT_EQ(logs.count({"refused native call", "noSuchNative", "no such native"}), 1u);
    EXPECT_EQ(bridge().liveLocalRefs(), 0);
}

TEST_F(JavaBridgeTest, RegisterNativesIsAllOrNothing) {
    bridge().registerClass(kSdk);
    jclass clazz = env()->FindClass(kSdk);
    struct Case {
        const char* what;
        JNINativeMethod second;
        const char* why;
    };
    const Case cases[] = {
        {"a malformed signature",
         {"b", "(Ljava/lang/String)V", reinterpret_cast<void*>(&updateCallback)},
         "malformed JNI signature"},
        {"no function", {"b", "()V", nullptr}, "no name or no function"},
        {"no name",
         {nullptr, "()V", reinterpret_cast<void*>(&updateCallback)},
         "no name or no function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JNINativeMethod methods[] = {
            {"a", "(J)I", reinterpret_cast<void*>(&countCallback)},
            c.second,
        };
        LogCapture logs;
        EXPECT_EQ(env()->RegisterNatives(clazz, methods, 2), JNI_ERR);
        EXPECT_TRUE(bridge().registeredNatives().empty());
        EXPECT_EQ(logs.count({"RegisterNatives refused", kSdk, c.why}), 1u) << logs.joined();
    }
    env()->DeleteLocalRef(clazz);

    LogCapture logs;
    const JNINativeMethod one[] = {{"a", "(J)I", reinterpret_cast<void*>(&countCallback)}};
    EXPECT_EQ(env()->RegisterNatives(clazz, one, 1), JNI_ERR);  // deleted class reference
    EXPECT_EQ(logs.count({"RegisterNatives refused"}), 1u) << logs.joined();
}

}  // namespace
