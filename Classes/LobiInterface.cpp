/*
 * Each wrapper gives JniUtil the host class, a Java method name and its JNI signature. The
 * signature must match the arguments in order and type: "(Ljava/lang/String;II)V" takes a string,
 * then two ints, and returns nothing.
 */
#include "LobiInterface.h"

#include "GameSettings.h"
#include "JniUtil.h"

namespace {

constexpr const char* kHost = BELLORY_HOST_ACTIVITY_CLASS;

}  // namespace

void LobiInterface::signupAndSendRanking(const char* name, int score, int board) {
    JniUtil::callVoid({kHost, "signupAndSendRanking", "(Ljava/lang/String;II)V"}, name, score,
                      board);
}

void LobiInterface::presentRanking() { JniUtil::callVoid({kHost, "presentRanking", "()V"}); }

void LobiInterface::sendRanking(int first, int second) {
    JniUtil::callVoid({kHost, "sendRanking", "(II)V"}, first, second);
}
