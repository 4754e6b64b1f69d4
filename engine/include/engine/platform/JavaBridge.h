// JavaBridge: the host side of the Java bridge stand-in. The desktop host (or a
// test) registers static methods by class path, name and JNI signature; game code
// reaches them through Jni.h. The bridge keeps a log of the calls that arrived,
// counts live local references, and holds the natives the game registers so they
// can be invoked as the Java side would. Main thread only.
#pragma once

#include <engine/platform/Jni.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace engine {

// A call that passed every check and reached a registered method.
struct JavaCall {
    std::string classPath;
    std::string method;
    std::string signature;
    std::vector<JValue> args;
};

struct JavaNativeRecord {
    std::string classPath;
    std::string name;
    std::string signature;
    void* fnPtr = nullptr;
};

class JavaBridge {
public:
    // Gets the arguments in order and returns the result: bool for Z, jint for I,
    // jlong (or jint) for J, jfloat for F, jdouble (or jfloat) for D, std::string or a
    // jobject from newObject() for object returns, anything for V. A result of another
    // type is logged and the caller gets the default.
    using StaticMethodHandler = std::function<JValue(const std::vector<JValue>& args)>;

    static JavaBridge& getInstance();

    // Makes the class findable without methods (a class that only receives natives).
    void registerClass(const std::string& classPath);
    // Registers (or replaces the handler of) one static method. An empty handler
    // returns the default of the return type. False, with a log line, for a
    // malformed signature.
    bool registerStaticMethod(const std::string& classPath, const std::string& name,
                              const std::string& signature, StaticMethodHandler handler = {});
    // Removes the class with its methods and natives; method ids already handed out
    // become stale and are refused.
    void unregisterClass(const std::string& classPath);
    bool hasClass(std::string_view classPath) const;
    // Forgets every class, native, call and local reference.
    void reset();

    const std::vector<JavaCall>& calls() const;
    void clearCalls();

    // Class references (FindClass, getStaticMethodInfo), strings and objects not yet
    // deleted. A caller that frees what it made leaves this where it found it.
    int liveLocalRefs() const;
    // GetStringUTFChars results not yet released.
    int outstandingStringChars() const;

    // An opaque local reference to an object of javaClass ("com/x/Y", or an array
    // descriptor such as "[I"), for handlers and tests that need a non-string object.
    jobject newObject(const std::string& javaClass);

    std::vector<JavaNativeRecord> registeredNatives() const;
    // Calls a native registered with RegisterNatives, as the Java side would: the
    // native gets the environment and the class, then args. const char* and
    // std::string become Java strings. R is void or the native's primitive return
    // type. Local references the native makes are freed when it returns, as a JVM
    // does. Refused with a log line (returning R{}) when nothing matches.
    template <typename R = void, typename... Args>
    R callNative(std::string_view classPath, std::string_view name, const Args&... args);

    ~JavaBridge();
    JavaBridge(const JavaBridge&) = delete;
    JavaBridge& operator=(const JavaBridge&) = delete;

private:
    friend class JNIEnv;
    friend class JniHelper;
    struct Impl;

    JavaBridge();

    // One callNative: opens a local frame and closes it when done.
    class NativeCall {
    public:
        explicit NativeCall(JavaBridge& bridge);
        ~NativeCall();
        NativeCall(const NativeCall&) = delete;
        NativeCall& operator=(const NativeCall&) = delete;

        template <typename T>
        auto toJava(const T& value) {
            using U = std::decay_t<T>;
            if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
                return makeString(value);
            } else if constexpr (std::is_same_v<U, std::string>) {
                return makeString(value.c_str());
            } else {
                return U(value);
            }
        }
        // The native's function pointer, or null (logged) when none fits.
        void* find(std::string_view classPath, std::string_view name, char returnKind,
                   const jni_detail::CallArg* args, std::size_t count);
        JNIEnv* env() const;
        jclass classRef() const { return classRef_; }

    private:
        jstring makeString(const char* text);

        JavaBridge& bridge_;
        std::uint64_t frameStart_ = 0;
        jclass classRef_ = nullptr;
        bool stringFailed_ = false;
    };

    template <typename T>
    struct NativeParam {
        using type = T;
    };

    template <typename R>
    static constexpr char nativeReturnKind() {
        if constexpr (std::is_void_v<R>)
            return 'V';
        else if constexpr (std::is_same_v<R, jboolean>)
            return 'Z';
        else if constexpr (std::is_same_v<R, jint>)
            return 'I';
        else if constexpr (std::is_same_v<R, jlong>)
            return 'J';
        else if constexpr (std::is_same_v<R, jfloat>)
            return 'F';
        else if constexpr (std::is_same_v<R, jdouble>)
            return 'D';
        else
            static_assert(std::is_void_v<R>, "callNative returns void or a JNI primitive");
    }

    std::unique_ptr<Impl> impl_;
};

template <>
struct JavaBridge::NativeParam<const char*> {
    using type = jstring;
};
template <>
struct JavaBridge::NativeParam<char*> {
    using type = jstring;
};
template <>
struct JavaBridge::NativeParam<std::string> {
    using type = jstring;
};

template <typename R, typename... Args>
R JavaBridge::callNative(std::string_view classPath, std::string_view name, const Args&... args) {
    NativeCall call(*this);
    std::tuple<typename NativeParam<std::decay_t<Args>>::type...> javaArgs{call.toJava(args)...};
    const auto checked = std::apply(
        [](const auto&... v) {
            return std::array<jni_detail::CallArg, sizeof...(Args)>{jni_detail::makeArg(v)...};
        },
        javaArgs);
    void* fn = call.find(classPath, name, nativeReturnKind<R>(), checked.data(), checked.size());
    if (!fn) return R();
    using Fn = R (*)(JNIEnv*, jclass, typename NativeParam<std::decay_t<Args>>::type...);
    const Fn native = reinterpret_cast<Fn>(fn);
    return std::apply([&](const auto&... v) { return native(call.env(), call.classRef(), v...); },
                      javaArgs);
}

}  // namespace engine
