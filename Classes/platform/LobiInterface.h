// LobiInterface: the ranking methods of the host activity, one static wrapper
// each. A method the host lacks is not called and the wrapper does nothing.
#pragma once

#include <engine/platform/Jni.h>

class LobiInterface {
public:
    // The host's answer to a sign-up: accepted is JNI_TRUE when it took the name.
    using SignupAnswer = void (*)(engine::JNIEnv* env, engine::jclass clazz,
                                  engine::jboolean accepted);
    // The native of the host-activity class the answer comes through, "(Z)V".
    static constexpr const char* kSignupAnswerNative = "signupAndSendRankingNativeCallback";

    // Signs the player up under name when needed, submits score to the ranking
    // numbered board and shows it (the host's screens). Java: "signupAndSendRanking".
    // With answer, it is first registered as the host class's native
    // kSignupAnswerNative, so the host can say whether it took the name; a host
    // that never answers leaves the name unconfirmed.
    static void signupAndSendRanking(const char* name, int score, int board,
                                     SignupAnswer answer = nullptr);
    // Shows the host's ranking. Java: "presentRanking".
    static void presentRanking();
    // Passes both integers in order. Java: "sendRanking".
    static void sendRanking(int first, int second);
};
