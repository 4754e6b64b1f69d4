/*
 * Forwards account calls to static methods of two Java classes. All but updateExid go through
 * JniUtil, which does the lookup, the call and the clean-up. updateExid does these steps itself,
 * because it has to register a native callback between finding the method and calling it.
 */
#include "platform/LobiAndroidCore.h"

#include "platform/JniUtil.h"

#include <engine/base/Log.h>

// No log name is given, so a failed lookup returns false without a line from JniUtil, just like a
// real "not signed in".
bool LobiAndroidCore::isSignedIn() { return JniUtil::callBool({kCoreClass, "isSignedIn", "()Z"}); }

void LobiAndroidCore::prepareExternalId(const char* encryptedExid, const char* iv,
                                        const char* extra) {
    JniUtil::callVoid(
        {kCoreClass, "prepareExternalId",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", "prepareExternalId"},
        encryptedExid, iv, extra);
}

void LobiAndroidCore::enableStrictExid() {
    JniUtil::callVoid({kCoreClass, "enableStrictExid", "()V", "enableStrictExid"});
}

bool LobiAndroidCore::hasExidUser() {
    return JniUtil::callBool({kCoreClass, "hasExidUser", "()Z", "hasExidUser"});
}

void LobiAndroidCore::updateExid(const char* encryptedExid, const char* iv,
                                 UpdateExidCallback callback) {
    engine::JniMethodInfo info;
    // The lookup comes first: if it fails, nothing is registered and there is no class reference
    // to release.
    if (!engine::JniHelper::getStaticMethodInfo(info, kCoreApiClass, "updateEncryptedExternalId",
                                                "(Ljava/lang/String;Ljava/lang/String;)V")) {
        JniUtil::logMissing("updateExid");
        return;
    }
    engine::JNIEnv* env = info.env;
    // The SDK reports the outcome through the native, so it must be in place before
    // the update starts; without it the SDK would call a method that has no body.
    bool registered = false;
    if (!callback) {
        engine::log("LobiAndroidCore: updateExid without a callback; the update is not sent");
    } else {
        if (engine::jclass api = env->FindClass(kCoreApiClass)) {
            const engine::JNINativeMethod native{"updateEncryptedExternalIdNativeCallback",
                                                 "(ILjava/lang/String;)V",
                                                 reinterpret_cast<void*>(callback)};
            // Stays false if the class is not found or the registration is refused; either way the
            // update below is skipped.
            registered = env->RegisterNatives(api, &native, 1) == engine::JNI_OK;
            env->DeleteLocalRef(api);
        }
        if (!registered) {
            engine::log(
                "LobiAndroidCore: updateExid could not register its callback; the "
                "update is not sent");
        }
    }
    // The block makes both strings release their references right after the call, before the class
    // reference goes.
    if (registered) {
        const JniUtil::LocalString exid(env, encryptedExid);
        const JniUtil::LocalString ivText(env, iv);
        env->CallStaticVoidMethod(info.classID, info.methodID, exid.get(), ivText.get());
    }
    // Reached whether or not the update was sent, since the successful lookup above always leaves
    // this reference to delete.
    env->DeleteLocalRef(info.classID);
}

void LobiAndroidCore::bindToLobiAccount() {
    JniUtil::callVoid({kCoreClass, "bindToLobiAccount", "()V", "bindToLobiAccount"});
}
