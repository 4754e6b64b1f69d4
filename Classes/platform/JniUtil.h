// JniUtil: the one path every bridge wrapper takes into Java. A wrapper names
// its method (class path, name, signature, the log line for a failed lookup)
// and calls callVoid / callBool / callInt with its native arguments:
//   - a failed lookup returns the default (nothing, false, 0) after the log line,
//     if the method has one, and calls nothing;
//   - text (const char*) becomes a Java string through toModifiedUtf8, so every
//     Unicode character arrives intact; null text is sent as "" (logged);
//   - every local reference made (strings, the class) is deleted after the call.
// Main thread only.
#pragma once

#include <engine/platform/Jni.h>

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

struct JavaMethod {
    const char* classPath;
    const char* name;
    const char* signature;
    // Written (through the engine's log) when the lookup fails; null: nothing.
    const char* missingLog = nullptr;
};

class JniUtil {
public:
    // Standard UTF-8 → the modified UTF-8 that Java's string creation takes:
    // U+0000 as C0 80, characters above U+FFFF as a surrogate pair of three-byte
    // sequences. Malformed input is logged once and each bad sequence becomes
    // U+FFFD, so the result is always acceptable to Java.
    static std::string toModifiedUtf8(std::string_view utf8);
    // "failed to find method named <name>".
    static void logMissing(const char* name);

    // A Java string made for one call; deleted when it goes.
    class LocalString {
    public:
        LocalString(engine::JNIEnv* env, const char* utf8);
        ~LocalString();
        LocalString(LocalString&& other) noexcept;
        LocalString(const LocalString&) = delete;
        LocalString& operator=(const LocalString&) = delete;
        LocalString& operator=(LocalString&&) = delete;
        engine::jstring get() const { return string_; }

    private:
        engine::JNIEnv* env_;
        engine::jstring string_;
    };

    template <typename... Args>
    static void callVoid(const JavaMethod& method, const Args&... args) {
        call(
            method, 0,
            [](engine::JNIEnv* env, engine::jclass c, engine::jmethodID m, const auto&... a) {
                env->CallStaticVoidMethod(c, m, a...);
                return 0;
            },
            args...);
    }
    template <typename... Args>
    static bool callBool(const JavaMethod& method, const Args&... args) {
        return call(
            method, false,
            [](engine::JNIEnv* env, engine::jclass c, engine::jmethodID m, const auto&... a) {
                return env->CallStaticBooleanMethod(c, m, a...) != engine::JNI_FALSE;
            },
            args...);
    }
    template <typename... Args>
    static int callInt(const JavaMethod& method, const Args&... args) {
        return call(
            method, 0,
            [](engine::JNIEnv* env, engine::jclass c, engine::jmethodID m, const auto&... a) {
                return static_cast<int>(env->CallStaticIntMethod(c, m, a...));
            },
            args...);
    }

private:
    template <typename T>
    static constexpr bool isText =
        std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

    template <typename T>
    static auto hold(engine::JNIEnv* env, const T& value) {
        if constexpr (isText<T>) {
            return LocalString(env, value);
        } else {
            return value;
        }
    }
    template <typename T>
    static const T& pass(const T& value) {
        return value;
    }
    static engine::jstring pass(const LocalString& text) { return text.get(); }

    template <typename R, typename Invoke, typename... Args>
    static R call(const JavaMethod& method, R fallback, Invoke invoke, const Args&... args) {
        engine::JniMethodInfo info;
        if (!engine::JniHelper::getStaticMethodInfo(info, method.classPath, method.name,
                                                    method.signature)) {
            if (method.missingLog) logMissing(method.missingLog);
            return fallback;
        }
        R result = fallback;
        {
            // The strings live until the call returns, then go before the class.
            std::tuple<decltype(hold(info.env, args))...> held{hold(info.env, args)...};
            result = std::apply(
                [&](const auto&... h) {
                    return invoke(info.env, info.classID, info.methodID, pass(h)...);
                },
                held);
        }
        info.env->DeleteLocalRef(info.classID);
        return result;
    }
};
