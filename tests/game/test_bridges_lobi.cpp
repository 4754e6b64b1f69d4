// Ranking and recording bridge: every wrapper of LobiInterface, LobiAndroidCore
// and LobiAndroidRec against a Java side that lacks the method (default result,
// the exact log line, no call) and one that has it (arguments in order with the
// right signature, the host's result, every local reference freed). Text must
// reach Java intact for every Unicode character, emoji included.
#include "GameSettings.h"
#include "platform/JniUtil.h"
#include "platform/LobiAndroidCore.h"
#include "platform/LobiAndroidRec.h"
#include "platform/LobiInterface.h"

#include <engine/platform/JavaBridge.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::JavaBridge;
using engine::JValue;

const std::string kHost = BELLORY_HOST_ACTIVITY_CLASS;
const std::string kCore = LobiAndroidCore::kCoreClass;
// Not used by any table row: updateExid also takes a native callback, so it has tests of its own
// further down.
const std::string kCoreApi = LobiAndroidCore::kCoreApiClass;
const std::string kRec = BELLORY_LOBI_REC_CLASS;

// The three overloads turn a wrapper's result into text, so that one table can hold rows of
// different return types. The overload follows the wrapper's own return type: a bool wrapper gives
// "true", while the same wrapper changed to return int would give "1" and fail its row.
std::string r(bool b) { return b ? "true" : "false"; }
std::string r(int i) { return std::to_string(i); }
// Rendered as a number because the host may send a value with no enumerator, such as the 17 in the
// getLiveWipeStatus row.
std::string r(LobiAndroidRec::LiveWipeStatus s) { return std::to_string(static_cast<int>(s)); }

// One wrapper: what it calls and what it should give back either way.
struct Op {
    std::string label;
    std::string classPath;
    // The Java name, which can differ from the wrapper's: startCapturing must reach
    // startRecording, and presentLobiPostWithTitle must reach openPostVideoActivity.
    std::string method;
    // Part of the lookup key together with the name. The three presentLobiPlay rows share
    // openLobiPlayActivity and are told apart by signature alone.
    std::string signature;
    std::function<std::string()> call;  // runs the wrapper; its result rendered ("" for void)
    // Rendered as text: booleans appear as "1" or "0", and doubles in the form std::to_string
    // gives, so 0.25 is "0.250000".
    std::vector<std::string> args;      // as the host should receive them
    // For a void method this is the empty JValue. The post and play rows answer true here although
    // their wrappers are run through v(), so that result goes no further.
    JValue hostResult;                  // what the host's method returns
    // What the wrapper must return when the lookup fails: "false" for bool wrappers, zero or
    // NO_ERROR for int ones, "" for void ones.
    std::string missingResult;          // the default
    // Wherever the wrapper returns something, this differs from missingResult. A wrapper that
    // called the host but handed back its default would therefore fail.
    std::string presentResult;
    // Applies only when the method is missing. With the method present, no row may log anything.
    std::string missingLog;  // "" = the table gives no line
};

using Rec = LobiAndroidRec;
using Wipe = LobiAndroidRec::LiveWipeStatus;

// A void wrapper as a row's call.
template <typename F>
std::function<std::string()> v(F f) {
    // f is captured by copy because the returned function outlives this parameter; a reference
    // would dangle by the time a test runs the row.
    return [f] {
        f();
        // Void rows carry "" as both expected results, so the same comparison works for them
        // without a special case.
        return std::string();
    };
}

// Texts carry Japanese and characters above U+FFFF, so every wrapper's text path
// is proven, not only one.
std::vector<Op> allOps() {
    // Stands in a row's last column and means that the wrapper must stay silent when its method is
    // missing, not that the log goes unchecked.
    const std::string none;
    const JValue nothing;
    // True rather than false because false is what the bool wrappers return by default, and the
    // two outcomes have to be distinguishable.
    const JValue yes = true;
    // clang-format off
    return {
        {"LobiInterface::signupAndSendRanking", kHost, "signupAndSendRanking", "(Ljava/lang/String;II)V",
         v([] { LobiInterface::signupAndSendRanking("クマ🐻", 1234, 1); }),
         {"クマ🐻", "1234", "1"}, nothing, "", "", none},
        {"LobiInterface::presentRanking", kHost, "presentRanking", "()V",
         v([] { LobiInterface::presentRanking(); }), {}, nothing, "", "", none},
        {"LobiInterface::sendRanking", kHost, "sendRanking", "(II)V",
         v([] { LobiInterface::sendRanking(7, -3); }), {"7", "-3"}, nothing, "", "", none},

        {"LobiAndroidCore::isSignedIn", kCore, "isSignedIn", "()Z",
         [] { return r(LobiAndroidCore::isSignedIn()); }, {}, yes, "false", "true", none},
        {"LobiAndroidCore::prepareExternalId", kCore, "prepareExternalId",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         v([] { LobiAndroidCore::prepareExternalId("exid🔑", "iv", "ë"); }),
         {"exid🔑", "iv", "ë"}, nothing, "", "", "failed to find method named prepareExternalId"},
        {"LobiAndroidCore::enableStrictExid", kCore, "enableStrictExid", "()V",
         v([] { LobiAndroidCore::enableStrictExid(); }), {}, nothing, "", "",
         "failed to find method named enableStrictExid"},
        {"LobiAndroidCore::hasExidUser", kCore, "hasExidUser", "()Z",
         [] { return r(LobiAndroidCore::hasExidUser()); }, {}, yes, "false", "true",
         "failed to find method named hasExidUser"},
        {"LobiAndroidCore::bindToLobiAccount", kCore, "bindToLobiAccount", "()V",
         v([] { LobiAndroidCore::bindToLobiAccount(); }), {}, nothing, "", "",
         "failed to find method named bindToLobiAccount"},

        {"setRecorderSwitch", kRec, "setRecorderSwitch", "(Z)V",
         v([] { Rec::setRecorderSwitch(true); }), {"1"}, nothing, "", "", none},
        {"getRecorderSwitch", kRec, "getRecorderSwitch", "()Z",
         [] { return r(Rec::getRecorderSwitch()); }, {}, yes, "false", "true", none},
        {"startCapturing", kRec, "startRecording", "()V",
         v([] { Rec::startCapturing(); }), {}, nothing, "", "", none},
        {"stopCapturing", kRec, "stopRecording", "()V",
         v([] { Rec::stopCapturing(); }), {}, nothing, "", "", none},
        {"resumeCapturing", kRec, "resumeRecording", "()V",
         v([] { Rec::resumeCapturing(); }), {}, nothing, "", "", none},
        {"pauseCapturing", kRec, "pauseRecording", "()V",
         v([] { Rec::pauseCapturing(); }), {}, nothing, "", "", none},
        {"isFaceCaptureSupported", kRec, "isFaceCaptureSupported", "()Z",
         [] { return r(Rec::isFaceCaptureSupported()); }, {}, yes, "false", "true", none},
        {"setLiveWipeStatus", kRec, "setLiveWipeStatus", "(I)V",
         v([] { Rec::setLiveWipeStatus(Wipe::ICON); }),
         {std::to_string(static_cast<int>(Wipe::ICON))}, nothing, "", "", none},
        // A value with no name here comes back unchanged.
        {"getLiveWipeStatus", kRec, "getLiveWipeStatus", "()I",
         [] { return r(Rec::getLiveWipeStatus()); }, {}, engine::jint{17}, "0", "17", none},
        {"setWipeSquareSize", kRec, "setWipeSquareSize", "(I)V",
         v([] { Rec::setWipeSquareSize(120); }), {"120"}, nothing, "", "", none},
        {"getWipeSquareSize", kRec, "getWipeSquareSize", "()I",
         [] { return r(Rec::getWipeSquareSize()); }, {}, engine::jint{120}, "0", "120", none},
        {"setWipePosition", kRec, "setWipePosition", "(II)V",
         v([] { Rec::setWipePosition(10, 20); }), {"10", "20"}, nothing, "", "", none},
        {"getWipePositionX", kRec, "getWipePositionX", "()I",
         [] { return r(Rec::getWipePositionX()); }, {}, engine::jint{-5}, "0", "-5", none},
        {"getWipePositionY", kRec, "getWipePositionY", "()I",
         [] { return r(Rec::getWipePositionY()); }, {}, engine::jint{9}, "0", "9", none},
        {"setMicEnable", kRec, "setMicEnable", "(Z)V",
         v([] { Rec::setMicEnable(false); }), {"0"}, nothing, "", "", none},
        {"setMicVolume", kRec, "setMicVolume", "(D)V",
         v([] { Rec::setMicVolume(0.25); }), {std::to_string(0.25)}, nothing, "", "", none},
        {"setGameSoundVolume", kRec, "setGameSoundVolume", "(D)V",
         v([] { Rec::setGameSoundVolume(0.75); }), {std::to_string(0.75)}, nothing, "", "", none},
        {"setHideFaceOnPreview", kRec, "setHideFaceOnPreview", "(Z)V",
         v([] { Rec::setHideFaceOnPreview(true); }), {"1"}, nothing, "", "", none},
        {"setPreventSpoiler", kRec, "setPreventSpoiler", "(Z)V",
         v([] { Rec::setPreventSpoiler(true); }), {"1"}, nothing, "", "", none},
        {"setCapturePerFrame", kRec, "setCapturePerFrame", "(I)V",
         v([] { Rec::setCapturePerFrame(2); }), {"2"}, nothing, "", "", none},
        {"setStickyRecording", kRec, "setStickyRecording", "(Z)V",
         v([] { Rec::setStickyRecording(false); }), {"0"}, nothing, "", "", none},
        {"hasMovie", kRec, "hasMovie", "()Z",
         [] { return r(Rec::hasMovie()); }, {}, yes, "false", "true", none},
        {"isSupported", kRec, "isSupported", "()Z",
         [] { return r(Rec::isSupported()); }, {}, yes, "false", "true", none},
        {"checkError", kRec, "checkError", "()I",
         [] { return r(Rec::checkError()); }, {}, engine::jint{Rec::ERROR_BAD_ENCODER_CONNECTION},
         r(int{Rec::NO_ERROR}), "-2147483647", none},
        {"isCapturing", kRec, "isCapturing", "()Z",
         [] { return r(Rec::isCapturing()); }, {}, yes, "false", "true", none},
        {"isPaused", kRec, "isPaused", "()Z",
         [] { return r(Rec::isPaused()); }, {}, yes, "false", "true", none},
        {"presentLobiPostWithTitle (five arguments)", kRec, "openPostVideoActivity",
         "(Ljava/lang/String;Ljava/lang/String;JLjava/lang/String;Ljava/lang/String;)Z",
         v([] { Rec::presentLobiPostWithTitle("タイトル", "desc😀", 5000000000LL, "cat", "x"); }),
         {"タイトル", "desc😀", "5000000000", "cat", "x"}, yes, "", "",
         "failed to find method named openPostVideoActivity"},
        {"presentLobiPostWithTitle (four arguments)", kRec, "openPostVideoActivity",
         "(Ljava/lang/String;Ljava/lang/String;JLjava/lang/String;Ljava/lang/String;)Z",
         v([] { Rec::presentLobiPostWithTitle("t", "d", 42LL, "c🎮"); }),
         {"t", "d", "42", "c🎮", ""}, yes, "", "",
         "failed to find method named openPostVideoActivity"},
        {"presentLobiPlay ()", kRec, "openLobiPlayActivity", "()Z",
         v([] { Rec::presentLobiPlay(); }), {}, yes, "", "", none},
        {"presentLobiPlay (one text)", kRec, "openLobiPlayActivity", "(Ljava/lang/String;)Z",
         v([] { Rec::presentLobiPlay("user🐻"); }), {"user🐻"}, yes, "", "",
         "failed to find method named openLobiPlayActivity"},
        {"presentLobiPlay (four arguments)", kRec, "openLobiPlayActivity",
         "(Ljava/lang/String;Ljava/lang/String;ZLjava/lang/String;)Z",
         v([] { Rec::presentLobiPlay("u", "カテゴリ", true, "e🌊"); }),
         {"u", "カテゴリ", "1", "e🌊"}, yes, "", "",
         "failed to find method named openLobiPlayActivity"},
        {"presentLobiPlayWithEventFields", kRec, "openLobiPlayActivityWithEventFields",
         "(Ljava/lang/String;)Z",
         v([] { Rec::presentLobiPlayWithEventFields("{\"k\":\"🦈\"}"); }),
         {"{\"k\":\"🦈\"}"}, yes, "", "",
         "failed to find method named openLobiPlayActivityWithEventFields"},
        {"initOpenSLAudio", kRec, "initOpenSLAudio", "(I)V",
         v([] { Rec::initOpenSLAudio(3); }), {"3"}, nothing, "", "", none},
        {"setSecretMode", kRec, "setSecretMode", "(Z)V",
         v([] { Rec::setSecretMode(true); }), {"1"}, nothing, "", "", none},
        {"setLoggingEnable", kRec, "setLoggingEnable", "(Z)V",
         v([] { Rec::setLoggingEnable(true); }), {"1"}, nothing, "", "", none},
        {"removeUnretainedVideo", kRec, "removeUnretainedVideo", "()Z",
         [] { return r(Rec::removeUnretainedVideo()); }, {}, yes, "false", "true", none},
        {"uploadQueueCount", kRec, "uploadQueueCount", "()I",
         [] { return r(Rec::uploadQueueCount()); }, {}, engine::jint{4}, "0", "4", none},
        {"removeAllUploadingVideos", kRec, "removeAllUploadingVideos", "()V",
         v([] { Rec::removeAllUploadingVideos(); }), {}, nothing, "", "", none},
    };
    // clang-format on
}

// Java sides that lack the operation's method: no class at all, or the class
// with the same method name under another signature.
enum class Missing { NoClass, OtherSignature };

// Runs the whole table twice, once with nothing registered and once with a method of the right
// name but the wrong signature. Both ways must end the same: default result, the row's log line or
// none, no Java call and no reference left behind.
TEST(LobiBridge, MissingMethodGivesTheDefaultWritesTheTableLineAndCallsNothing) {
    for (Missing missing : {Missing::NoClass, Missing::OtherSignature}) {
        // The temporary vector lives until the loop ends, so op stays valid throughout the body.
        // The table is built again for each value of missing.
        for (const Op& op : allOps()) {
            // Created inside the loop because each row needs a fresh start: the NoClass pass
            // depends on no registration surviving from another row, and the check on javaCalls()
            // depends on an empty call list, which nothing here clears by hand. It comes before
            // the first use of the bridge.
            engine::testing::Harness h;
            JavaBridge& bridge = JavaBridge::getInstance();
            if (missing == Missing::OtherSignature) {
                // No row uses this signature, so the exact lookup has to miss even though class
                // and method name match. A wrapper that settled for the name alone would show up
                // in javaCalls().
                bridge.registerStaticMethod(op.classPath, op.method, "(Ljava/lang/Object;)V");
            }
            // Taken after the registration, so that only references created by the wrapper itself
            // count towards the difference.
            const int refsBefore = bridge.liveLocalRefs();
            // Drops whatever the setup may have logged; the comparison below is on the complete
            // log and would fail on one extra line.
            h.clearLog();

            const std::string result = op.call();

            // Names both the row and the kind of miss, since the same check runs for many rows and
            // a bare failure would not say which one broke.
            const auto where =
                op.label + (missing == Missing::NoClass ? " (no class)" : " (other signature)");
            EXPECT_EQ(result, op.missingResult) << where;
            // An empty missingLog becomes an empty list, not a list holding one empty string.
            // isSignedIn thus expects no lines at all, while hasExidUser expects exactly one.
            const std::vector<std::string> expectedLog =
                op.missingLog.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{op.missingLog};
            // Compares the whole list, so a second line or a repeated one fails as well as a wrong
            // text.
            EXPECT_EQ(h.logLines(), expectedLog) << where;
            EXPECT_TRUE(h.javaCalls().empty()) << where;
            // In the OtherSignature pass the class exists and only the method is absent, so a
            // class reference obtained on the way must be released on this early exit too.
            EXPECT_EQ(bridge.liveLocalRefs(), refsBefore) << where;
        }
    }
}

// Registers exactly the method the row describes, runs the wrapper once and compares the recorded
// call with the row. A wrapper that asks for another class, name or signature finds nothing and
// fails on the call count.
TEST(LobiBridge, PresentMethodGetsTheArgumentsInOrderAndEveryLocalReferenceIsFreed) {
    for (const Op& op : allOps()) {
        engine::testing::Harness h;
        JavaBridge& bridge = JavaBridge::getInstance();
        // Copied into a local so that the handler below can own its value instead of referring to
        // op, which dies with the table.
        const JValue hostResult = op.hostResult;
        // An assertion rather than an expectation: without the registration the row would quietly
        // turn into the missing-method case. A failure here ends the test, and the remaining rows
        // are not run.
        ASSERT_TRUE(bridge.registerStaticMethod(
            op.classPath, op.method, op.signature,
            [hostResult](const std::vector<JValue>&) { return hostResult; }))
            << op.label;
        const int refsBefore = bridge.liveLocalRefs();
        h.clearLog();

        const std::string result = op.call();

        EXPECT_EQ(result, op.presentResult) << op.label;
        const auto calls = h.javaCalls();
        // Must stop the test on failure because the checks below index calls[0]. Exactly one call
        // also rules out a wrapper that reaches Java twice.
        ASSERT_EQ(calls.size(), 1u) << op.label;
        EXPECT_EQ(calls[0].className, op.classPath) << op.label;
        EXPECT_EQ(calls[0].method, op.method) << op.label;
        EXPECT_EQ(calls[0].signature, op.signature) << op.label;
        // The rows pass unlike values so that swapped or narrowed arguments show: setWipePosition
        // sends 10 and 20, and the posting row sends 5000000000, which cut to 32 bits would arrive
        // as 705032704. The four-argument post must still send five values, the last one empty.
        EXPECT_EQ(calls[0].args, op.args) << op.label;
        EXPECT_EQ(bridge.liveLocalRefs(), refsBefore) << op.label;
        EXPECT_EQ(bridge.outstandingStringChars(), 0) << op.label;
        // Calling front() is fine here because GoogleTest evaluates the streamed message only when
        // the check fails, and then the log has at least one line.
        EXPECT_TRUE(h.logLines().empty()) << op.label << ": " << h.logLines().front();
    }
}

// --- updateExid ----------------------------------------------------------------------------

void exidCallback(engine::JNIEnv*, engine::jobject, engine::jint) {}

// The order is observed from the Java side: the handler copies the list of registered natives at
// the moment it is called. Looking at the list after updateExid returned would show only that a
// registration happened, not that it came first.
TEST(LobiBridge, UpdateExidRegistersItsCallbackBeforeTheCall) {
    engine::testing::Harness h;
    JavaBridge& bridge = JavaBridge::getInstance();
    // Filled by the handler through a reference, so it must outlive the updateExid call. If Java
    // is never reached it stays empty and the size check below fails.
    std::vector<engine::JavaNativeRecord> nativesAtCall;
    bridge.registerStaticMethod(kCoreApi, "updateEncryptedExternalId",
                                "(Ljava/lang/String;Ljava/lang/String;)V",
                                [&](const std::vector<JValue>&) {
                                    nativesAtCall = JavaBridge::getInstance().registeredNatives();
                                    return JValue{};
                                });
    const int refsBefore = bridge.liveLocalRefs();

    LobiAndroidCore::updateExid("暗号🔐", "iv", exidCallback);

    const auto calls = h.javaCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].className, kCoreApi);
    // Only the two texts travel as Java arguments; the callback reaches Java through the native
    // registration instead.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"暗号🔐", "iv"}));
    // Guards the indexing below, and fails with size 0 if the registration came after the call.
    ASSERT_EQ(nativesAtCall.size(), 1u) << "one method in one registration, before the call";
    EXPECT_EQ(nativesAtCall[0].classPath, kCoreApi);
    // JNI binds a native by exact name and signature, so both strings have to match what the Java
    // class declares.
    EXPECT_EQ(nativesAtCall[0].name, "updateEncryptedExternalIdNativeCallback");
    EXPECT_EQ(nativesAtCall[0].signature, "(ILjava/lang/String;)V");
    // The caller's own function must be registered directly, without a wrapper in between, hence
    // the comparison of addresses.
    EXPECT_EQ(nativesAtCall[0].fnPtr, reinterpret_cast<void*>(&exidCallback));
    EXPECT_EQ(bridge.liveLocalRefs(), refsBefore);
    EXPECT_TRUE(h.logLines().empty());
}

TEST(LobiBridge, UpdateExidWithoutACallbackSendsNothing) {
    // The SDK would report to a native with no body: the update is not started.
    engine::testing::Harness h;
    JavaBridge& bridge = JavaBridge::getInstance();
    // The Java method is present on purpose: the absence of a call can then only come from the
    // null callback, not from a failed lookup.
    bridge.registerStaticMethod(kCoreApi, "updateEncryptedExternalId",
                                "(Ljava/lang/String;Ljava/lang/String;)V");
    const int refsBefore = bridge.liveLocalRefs();

    LobiAndroidCore::updateExid("exid", "iv", nullptr);

    EXPECT_TRUE(h.javaCalls().empty());
    // The null pointer must not be registered either; the refusal comes before both steps.
    EXPECT_TRUE(bridge.registeredNatives().empty());
    EXPECT_TRUE(h.logged("updateExid without a callback"));
    EXPECT_EQ(bridge.liveLocalRefs(), refsBefore);
}

// Nothing is registered with the harness, so the class lookup itself fails, even though a valid
// callback is given.
TEST(LobiBridge, UpdateExidWithTheClassMissingLogsTheOperationName) {
    engine::testing::Harness h;
    LobiAndroidCore::updateExid("exid", "iv", exidCallback);
    // The line carries the wrapper's name, updateExid, and not the Java name
    // updateEncryptedExternalId. The table rows for posting and playing do the opposite and expect
    // the Java name.
    EXPECT_EQ(h.logLines(), std::vector<std::string>{"failed to find method named updateExid"});
    // Without the class there is nothing to attach a native to, so the failed lookup must end the
    // operation before registration.
    EXPECT_TRUE(JavaBridge::getInstance().registeredNatives().empty());
    EXPECT_EQ(JavaBridge::getInstance().liveLocalRefs(), 0);
}

// --- Text for Java ---------------------------------------------------------------------------

TEST(JavaText, StandardUtf8BecomesModifiedUtf8) {
    struct Case {
        const char* what;
        // A std::string and not a char pointer, because the U+0000 case holds a zero byte in the
        // middle and needs its explicit length of 3.
        std::string in;
        std::string out;
    };
    // Only U+0000 and characters above U+FFFF change form. For U+10FFFF, subtracting 0x10000
    // leaves 0xFFFFF, whose halves give the surrogates DBFF and DFFF, encoded as ED AF BF and ED
    // BF BF. U+0000 becomes C0 80 so that no zero byte ends the text early. Some literals are
    // split because a hex escape would swallow a following "b" as another digit.
    const Case cases[] = {
        {"ASCII", "abc", "abc"},
        {"two bytes", "\xC3\xAB", "\xC3\xAB"},
        {"three bytes (Japanese)", "\xE7\x86\x8A", "\xE7\x86\x8A"},
        // U+1F43B: surrogates D83D DC3B, three bytes each.
        {"above U+FFFF", "\xF0\x9F\x90\xBB", "\xED\xA0\xBD\xED\xB0\xBB"},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", "\xED\xAF\xBF\xED\xBF\xBF"},
        {"U+0000", std::string("a\0b", 3),
         "a\xC0\x80"
         "b"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        engine::testing::Harness h;
        EXPECT_EQ(JniUtil::toModifiedUtf8(c.in), c.out) << c.what;
        // Valid input must convert silently, including the empty text; a log line is reserved for
        // malformed input.
        EXPECT_TRUE(h.logLines().empty()) << c.what;
    }
}

TEST(JavaText, MalformedUtf8IsLoggedAndEachBadSequenceBecomesAReplacementCharacter) {
    // U+FFFD lies below U+10000, so its three bytes are the same in standard and modified UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // The number of replacements follows how many bytes are taken as one sequence. C0 can never
    // start a character, so it and the 80 after it count separately and give two. ED A0 BD and F4
    // 90 80 80 have the right shape but a forbidden value, so each gives one. A cut sequence also
    // gives one, and the byte that interrupted it, such as "z", is kept.
    const Case cases[] = {
        {"stray continuation byte",
         "a\x80"
         "b",
         "a" + fffd + "b"},
        {"cut short at the end", "a\xE7\x86", "a" + fffd},
        {"cut short before ASCII",
         "\xF0\x9F"
         "z",
         fffd + "z"},
        {"overlong NUL", "\xC0\x80", fffd + fffd},
        {"encoded surrogate", "\xED\xA0\xBD", fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd},
    };
    for (const Case& c : cases) {
        engine::testing::Harness h;
        const std::string out = JniUtil::toModifiedUtf8(c.in);
        EXPECT_EQ(out, c.out) << c.what;
        // One line per conversion, not per bad sequence: the overlong NUL yields two replacements
        // but still a single line.
        EXPECT_EQ(h.logLines().size(), 1u) << c.what;
        EXPECT_TRUE(h.logged("not valid UTF-8")) << c.what;
    }
}

TEST(JavaText, EmojiRankingNameReachesTheHostIntact) {
    // Raw standard UTF-8 would be refused by Java's string creation; the host
    // would get null in place of the name.
    engine::testing::Harness h;
    JavaBridge& bridge = JavaBridge::getInstance();
    std::string received;
    bridge.registerStaticMethod(kHost, "signupAndSendRanking", "(Ljava/lang/String;II)V",
                                [&](const std::vector<JValue>& args) {
                                    // Both at() and std::get throw if the argument is absent or
                                    // not a text, so a wrong kind of value cannot pass as an empty
                                    // name.
                                    received = std::get<std::string>(args.at(0));
                                    return JValue{};
                                });
    // Mixes one-byte letters, three-byte katakana and four-byte emoji, with one emoji in the
    // middle and one at the very end, where a conversion that drops its tail would show.
    const std::string name = "Bear\xF0\x9F\x90\xBB\xE3\x82\xAF\xE3\x83\x9E\xF0\x9F\x8C\x8A";

    LobiInterface::signupAndSendRanking(name.c_str(), 10, 0);

    // Compared with the standard UTF-8 input and not with the modified form: the surrogate pairs
    // exist only on the way to Java, and the host must see the original characters.
    EXPECT_EQ(received, name);
    EXPECT_FALSE(h.logged("NewStringUTF refused"));
    EXPECT_EQ(bridge.liveLocalRefs(), 0);
}

// A null name must not cancel the ranking call: the score and the last argument still arrive, with
// "" in place of the name.
TEST(JavaText, NullTextIsSentAsAnEmptyStringWithALogLine) {
    engine::testing::Harness h;
    JavaBridge& bridge = JavaBridge::getInstance();
    bridge.registerStaticMethod(kHost, "signupAndSendRanking", "(Ljava/lang/String;II)V");

    LobiInterface::signupAndSendRanking(nullptr, 10, 0);

    const auto calls = h.javaCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"", "10", "0"}));
    // The log line is what tells a null name from one that really was empty, since Java receives
    // the same text for both.
    EXPECT_TRUE(h.logged("null text"));
    EXPECT_EQ(bridge.liveLocalRefs(), 0);
}

}  // namespace
