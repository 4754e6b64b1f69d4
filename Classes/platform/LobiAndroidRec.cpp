/*
 * Forwards recording, wipe, sound and posting calls to static methods of one Java class. Each
 * wrapper builds a JavaMethod with rec and hands it to the JniUtil call that fits the return type.
 * No state is kept here, so every getter asks Java again. The signature strings must match the
 * argument types and their order, because the compiler cannot check them.
 */
#include "platform/LobiAndroidRec.h"

#include "GameSettings.h"
#include "platform/JniUtil.h"

namespace {

constexpr const char* kRec = BELLORY_LOBI_REC_CLASS;

// Only pointers are copied, so pass string literals or other text that outlives the call. Without
// missingLog a failed lookup is not logged by JniUtil and the caller just gets the default.
JavaMethod rec(const char* name, const char* signature, const char* missingLog = nullptr) {
    return {kRec, name, signature, missingLog};
}

}  // namespace

void LobiAndroidRec::setRecorderSwitch(bool enabled) {
    JniUtil::callVoid(rec("setRecorderSwitch", "(Z)V"), enabled);
}
bool LobiAndroidRec::getRecorderSwitch() {
    // False can mean either that the switch is off or that the lookup failed; nothing here tells
    // the two apart.
    return JniUtil::callBool(rec("getRecorderSwitch", "()Z"));
}

void LobiAndroidRec::startCapturing() { JniUtil::callVoid(rec("startRecording", "()V")); }
void LobiAndroidRec::stopCapturing() { JniUtil::callVoid(rec("stopRecording", "()V")); }
void LobiAndroidRec::resumeCapturing() { JniUtil::callVoid(rec("resumeRecording", "()V")); }
void LobiAndroidRec::pauseCapturing() { JniUtil::callVoid(rec("pauseRecording", "()V")); }

bool LobiAndroidRec::isFaceCaptureSupported() {
    return JniUtil::callBool(rec("isFaceCaptureSupported", "()Z"));
}

void LobiAndroidRec::setLiveWipeStatus(LiveWipeStatus status) {
    // The cast gives the plain 32-bit integer that "(I)V" expects.
    JniUtil::callVoid(rec("setLiveWipeStatus", "(I)V"), static_cast<std::int32_t>(status));
}
LobiAndroidRec::LiveWipeStatus LobiAndroidRec::getLiveWipeStatus() {
    // A failed lookup gives 0, which reads as NONE. A number without an enumerator is cast as it
    // is, so a switch over the result needs a default case.
    return static_cast<LiveWipeStatus>(JniUtil::callInt(rec("getLiveWipeStatus", "()I")));
}

void LobiAndroidRec::setWipeSquareSize(int size) {
    JniUtil::callVoid(rec("setWipeSquareSize", "(I)V"), size);
}
int LobiAndroidRec::getWipeSquareSize() {
    return JniUtil::callInt(rec("getWipeSquareSize", "()I"));
}

void LobiAndroidRec::setWipePosition(int x, int y) {
    // Both coordinates travel in one call, while reading them back takes two separate ones.
    JniUtil::callVoid(rec("setWipePosition", "(II)V"), x, y);
}
int LobiAndroidRec::getWipePositionX() { return JniUtil::callInt(rec("getWipePositionX", "()I")); }
int LobiAndroidRec::getWipePositionY() { return JniUtil::callInt(rec("getWipePositionY", "()I")); }

void LobiAndroidRec::setMicEnable(bool enabled) {
    JniUtil::callVoid(rec("setMicEnable", "(Z)V"), enabled);
}
void LobiAndroidRec::setMicVolume(double volume) {
    // The double parameter matters: "D" reads a double from the variable arguments, and a caller's
    // integer is converted before it gets there.
    JniUtil::callVoid(rec("setMicVolume", "(D)V"), volume);
}
void LobiAndroidRec::setGameSoundVolume(double volume) {
    JniUtil::callVoid(rec("setGameSoundVolume", "(D)V"), volume);
}
void LobiAndroidRec::setHideFaceOnPreview(bool hide) {
    JniUtil::callVoid(rec("setHideFaceOnPreview", "(Z)V"), hide);
}
void LobiAndroidRec::setPreventSpoiler(bool prevent) {
    JniUtil::callVoid(rec("setPreventSpoiler", "(Z)V"), prevent);
}
void LobiAndroidRec::setCapturePerFrame(int frames) {
    JniUtil::callVoid(rec("setCapturePerFrame", "(I)V"), frames);
}
void LobiAndroidRec::setStickyRecording(bool sticky) {
    JniUtil::callVoid(rec("setStickyRecording", "(Z)V"), sticky);
}

bool LobiAndroidRec::hasMovie() { return JniUtil::callBool(rec("hasMovie", "()Z")); }
bool LobiAndroidRec::isSupported() { return JniUtil::callBool(rec("isSupported", "()Z")); }
// A missing method reads as NO_ERROR (0), the call's default.
int LobiAndroidRec::checkError() { return JniUtil::callInt(rec("checkError", "()I")); }
bool LobiAndroidRec::isCapturing() { return JniUtil::callBool(rec("isCapturing", "()Z")); }
bool LobiAndroidRec::isPaused() { return JniUtil::callBool(rec("isPaused", "()Z")); }

void LobiAndroidRec::presentLobiPostWithTitle(const char* title, const char* description,
                                              long long score, const char* category,
                                              const char* extra) {
    // The signature ends in Z, so this goes through callBool even though the result is dropped.
    // The J in the middle takes the 64-bit score, so score has to stay a long long and third in
    // the list.
    JniUtil::callBool(rec("openPostVideoActivity",
                          "(Ljava/lang/String;Ljava/lang/String;JLjava/lang/String;"
                          "Ljava/lang/String;)Z",
                          "openPostVideoActivity"),
                      title, description, score, category, extra);
}
void LobiAndroidRec::presentLobiPostWithTitle(const char* title, const char* description,
                                              long long score, const char* category) {
    // Passes "" rather than null, because null text would also arrive as "" but with a log line
    // each time.
    presentLobiPostWithTitle(title, description, score, category, "");
}

// The three presentLobiPlay forms call one Java name, and the signature alone selects the Java
// overload. This one gives no log name, unlike the two with arguments.
void LobiAndroidRec::presentLobiPlay() { JniUtil::callBool(rec("openLobiPlayActivity", "()Z")); }
void LobiAndroidRec::presentLobiPlay(const char* userExid) {
    JniUtil::callBool(rec("openLobiPlayActivity", "(Ljava/lang/String;)Z", "openLobiPlayActivity"),
                      userExid);
}
void LobiAndroidRec::presentLobiPlay(const char* userExid, const char* category, bool justPosted,
                                     const char* extra) {
    // The arguments follow the signature: two strings, the Z flag, then the last string. Null text
    // is sent as "".
    JniUtil::callBool(
        rec("openLobiPlayActivity", "(Ljava/lang/String;Ljava/lang/String;ZLjava/lang/String;)Z",
            "openLobiPlayActivity"),
        userExid, category, justPosted, extra);
}
void LobiAndroidRec::presentLobiPlayWithEventFields(const char* eventFields) {
    JniUtil::callBool(rec("openLobiPlayActivityWithEventFields", "(Ljava/lang/String;)Z",
                          "openLobiPlayActivityWithEventFields"),
                      eventFields);
}

void LobiAndroidRec::initOpenSLAudio(int streamType) {
    JniUtil::callVoid(rec("initOpenSLAudio", "(I)V"), streamType);
}
void LobiAndroidRec::setSecretMode(bool secret) {
    JniUtil::callVoid(rec("setSecretMode", "(Z)V"), secret);
}
void LobiAndroidRec::setLoggingEnable(bool enabled) {
    JniUtil::callVoid(rec("setLoggingEnable", "(Z)V"), enabled);
}
bool LobiAndroidRec::removeUnretainedVideo() {
    return JniUtil::callBool(rec("removeUnretainedVideo", "()Z"));
}
// Zero stands for an empty queue and for a failed lookup alike.
int LobiAndroidRec::uploadQueueCount() { return JniUtil::callInt(rec("uploadQueueCount", "()I")); }
void LobiAndroidRec::removeAllUploadingVideos() {
    JniUtil::callVoid(rec("removeAllUploadingVideos", "()V"));
}
