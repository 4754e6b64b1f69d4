/*
 * Passes ranking requests on to static Java methods of the host activity through JNI, with
 * arguments that must match the signature strings in number and order. Signing up can also bind a
 * C++ function as a native method of the host class, and that must happen before the Java call
 * goes out.
 */
#include "platform/LobiInterface.h"

#include "GameSettings.h"
#include "platform/JniUtil.h"

#include <engine/base/Log.h>

namespace {

constexpr const char* kHost = BELLORY_HOST_ACTIVITY_CLASS;

}  // namespace

void LobiInterface::signupAndSendRanking(const char* name, int score, int board,
                                         SignupAnswer answer) {
    // Before the call: the host may answer while the call is still running.
    engine::JNIEnv* env = engine::JniHelper::getEnv();
    // A null answer skips the class lookup too, so a native bound by an earlier call stays in
    // place.
    if (engine::jclass host = answer ? env->FindClass(kHost) : nullptr) {
        const engine::JNINativeMethod native{kSignupAnswerNative, "(Z)V",
                                             reinterpret_cast<void*>(answer)};
        if (env->RegisterNatives(host, &native, 1) != engine::JNI_OK) {
            engine::log(
                "LobiInterface: the sign-up's answer has no way back; the name is sent "
                "but not kept");
        }
        env->DeleteLocalRef(host);
    }
    JniUtil::callVoid({kHost, "signupAndSendRanking", "(Ljava/lang/String;II)V"}, name, score,
                      board);
}

void LobiInterface::presentRanking() { JniUtil::callVoid({kHost, "presentRanking", "()V"}); }

void LobiInterface::sendRanking(int first, int second) {
    JniUtil::callVoid({kHost, "sendRanking", "(II)V"}, first, second);
}
