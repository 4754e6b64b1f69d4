// LobiAndroidCore: account operations of the Lobi SDK core, one static wrapper
// over one static Java method each. A missing class or method returns the
// default (false, nothing) after the log line the operation has.
#pragma once

#include <engine/platform/Jni.h>

class LobiAndroidCore {
public:
    // Java class paths of the SDK core.
    static constexpr const char* kCoreClass = "com/kayac/lobi/sdk/LobiCore";
    static constexpr const char* kCoreApiClass = "com/kayac/lobi/sdk/LobiCoreAPI";

    // Reports the outcome of updateExid: (environment, Java object, status).
    using UpdateExidCallback = void (*)(engine::JNIEnv* env, engine::jobject thiz,
                                        engine::jint status);

    static bool isSignedIn();
    static void prepareExternalId(const char* encryptedExid, const char* iv, const char* extra);
    static void enableStrictExid();
    static bool hasExidUser();
    // Registers callback as the native "updateEncryptedExternalIdNativeCallback" of
    // LobiCoreAPI, then calls "updateEncryptedExternalId".
    static void updateExid(const char* encryptedExid, const char* iv, UpdateExidCallback callback);
    static void bindToLobiAccount();
};
