// Jni: the JNI-shaped surface that game code calls the Java side through. There
// is no JVM: every call lands in JavaBridge, which checks it the way a checking
// Java runtime would (signatures, argument types, strings, local references).
// Main thread only, like the game's own calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace engine {

using jboolean = std::uint8_t;
using jbyte = std::int8_t;
using jchar = std::uint16_t;
using jshort = std::int16_t;
using jint = std::int32_t;
using jlong = std::int64_t;
using jfloat = float;
using jdouble = double;
using jsize = jint;

inline constexpr jboolean JNI_FALSE = 0;
inline constexpr jboolean JNI_TRUE = 1;
inline constexpr jint JNI_OK = 0;
inline constexpr jint JNI_ERR = -1;

// Opaque handles. Only the bridge makes them and never frees one, so a stale
// handle is recognised as stale instead of aliasing a newer one.
struct JniObject {
protected:
    JniObject() = default;
};
struct JniClass : JniObject {};
struct JniString : JniObject {};
struct JniArray : JniObject {};
struct JniMethod {
protected:
    JniMethod() = default;
};

using jobject = JniObject*;
using jclass = JniClass*;
using jstring = JniString*;
using jarray = JniArray*;
using jmethodID = JniMethod*;

struct JNINativeMethod {
    const char* name;
    const char* signature;
    void* fnPtr;
};

// A Java value as the host's handlers see it: strings decoded to standard UTF-8,
// other objects as handles, std::monostate for void or null. jbyte, jchar and
// jshort arguments arrive as jint.
using JValue =
    std::variant<std::monostate, bool, jint, jlong, jfloat, jdouble, std::string, jobject>;

namespace jni_detail {

enum class ArgKind : std::uint8_t {
    Boolean,
    Byte,
    Char,
    Short,
    Int,
    Long,
    Float,
    Double,
    Object,
    Null,
    Unsupported
};

// One C++ argument, tagged with the type it had at the call site.
struct CallArg {
    ArgKind kind = ArgKind::Unsupported;
    const char* cppType = "";
    jlong integer = 0;
    jdouble real = 0.0;
    jobject object = nullptr;
};

inline CallArg tagged(ArgKind kind, const char* cppType, jlong integer = 0, jdouble real = 0.0,
                      jobject object = nullptr) {
    CallArg a;
    a.kind = kind;
    a.cppType = cppType;
    a.integer = integer;
    a.real = real;
    a.object = object;
    return a;
}

template <typename U>
constexpr const char* unsupportedTypeName() {
    if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        return "const char* (make a jstring with NewStringUTF)";
    } else if constexpr (std::is_same_v<U, std::string>) {
        return "std::string (make a jstring with NewStringUTF)";
    } else if constexpr (std::is_same_v<U, char>) {
        return "char";
    } else if constexpr (std::is_enum_v<U>) {
        return "an enum (pass its integer value)";
    } else if constexpr (std::is_unsigned_v<U>) {
        return "an unsigned integer";
    } else if constexpr (std::is_integral_v<U>) {
        return "an integer of another width";
    } else {
        return "an unsupported C++ type";
    }
}

template <typename T>
CallArg makeArg(const T& value) {
    using U = std::decay_t<T>;
    static_assert(sizeof(long long) == sizeof(jlong) && sizeof(long) == sizeof(jlong),
                  "jlong arguments assume an LP64 platform");
    if constexpr (std::is_same_v<U, bool>) {
        return tagged(ArgKind::Boolean, "bool", value ? 1 : 0);
    } else if constexpr (std::is_same_v<U, jboolean>) {
        return tagged(ArgKind::Boolean, "jboolean", value);
    } else if constexpr (std::is_same_v<U, jbyte>) {
        return tagged(ArgKind::Byte, "jbyte", value);
    } else if constexpr (std::is_same_v<U, jchar>) {
        return tagged(ArgKind::Char, "jchar", value);
    } else if constexpr (std::is_same_v<U, jshort>) {
        return tagged(ArgKind::Short, "jshort", value);
    } else if constexpr (std::is_same_v<U, jint>) {
        return tagged(ArgKind::Int, "jint", value);
    } else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, long long>) {
        return tagged(ArgKind::Long, "jlong", static_cast<jlong>(value));
    } else if constexpr (std::is_same_v<U, float>) {
        return tagged(ArgKind::Float, "jfloat", 0, value);
    } else if constexpr (std::is_same_v<U, double>) {
        return tagged(ArgKind::Double, "jdouble", 0, value);
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        return tagged(ArgKind::Null, "nullptr");
    } else if constexpr (std::is_pointer_v<U> &&
                         std::is_base_of_v<JniObject, std::remove_cv_t<std::remove_pointer_t<U>>>) {
        return tagged(ArgKind::Object, "a Java object reference", 0, 0.0, value);
    } else {
        return tagged(ArgKind::Unsupported, unsupportedTypeName<U>());
    }
}

// The call kinds, by the return descriptor they require.
enum class CallKind : char {
    Void = 'V',
    Boolean = 'Z',
    Int = 'I',
    Long = 'J',
    Float = 'F',
    Double = 'D',
    Object = 'L'
};

}  // namespace jni_detail

class JNIEnv {
public:
    // A local reference to the class, or null when the host has no such class.
    jclass FindClass(const char* classPath);
    // Null when the class has no static method of that name and signature.
    jmethodID GetStaticMethodID(jclass clazz, const char* name, const char* signature);

    // Takes modified UTF-8, as Java does: a four-byte sequence or malformed input is
    // refused with a log line and gives null.
    jstring NewStringUTF(const char* modifiedUtf8);
    // The string's modified UTF-8 bytes; pair every call with ReleaseStringUTFChars.
    const char* GetStringUTFChars(jstring string, jboolean* isCopy);
    void ReleaseStringUTFChars(jstring string, const char* chars);
    jsize GetStringUTFLength(jstring string);

    void DeleteLocalRef(jobject ref);

    // All or nothing: JNI_OK, or JNI_ERR (with a log line) and nothing registered.
    jint RegisterNatives(jclass clazz, const JNINativeMethod* methods, jint count);

    // Static calls. The arguments are checked against the method's signature and the
    // call kind against its return type; a mismatch is refused with a log line and
    // the call returns 0 / false / null without reaching the host.
    template <typename... Args>
    void CallStaticVoidMethod(jclass clazz, jmethodID method, const Args&... args) {
        call(clazz, method, jni_detail::CallKind::Void, args...);
    }
    template <typename... Args>
    jboolean CallStaticBooleanMethod(jclass clazz, jmethodID method, const Args&... args) {
        const JValue r = call(clazz, method, jni_detail::CallKind::Boolean, args...);
        return std::holds_alternative<bool>(r) && std::get<bool>(r) ? JNI_TRUE : JNI_FALSE;
    }
    template <typename... Args>
    jint CallStaticIntMethod(jclass clazz, jmethodID method, const Args&... args) {
        return valueOr<jint>(call(clazz, method, jni_detail::CallKind::Int, args...));
    }
    template <typename... Args>
    jlong CallStaticLongMethod(jclass clazz, jmethodID method, const Args&... args) {
        return valueOr<jlong>(call(clazz, method, jni_detail::CallKind::Long, args...));
    }
    template <typename... Args>
    jfloat CallStaticFloatMethod(jclass clazz, jmethodID method, const Args&... args) {
        return valueOr<jfloat>(call(clazz, method, jni_detail::CallKind::Float, args...));
    }
    template <typename... Args>
    jdouble CallStaticDoubleMethod(jclass clazz, jmethodID method, const Args&... args) {
        return valueOr<jdouble>(call(clazz, method, jni_detail::CallKind::Double, args...));
    }
    // A new local reference (the caller deletes it), or null.
    template <typename... Args>
    jobject CallStaticObjectMethod(jclass clazz, jmethodID method, const Args&... args) {
        return valueOr<jobject>(call(clazz, method, jni_detail::CallKind::Object, args...));
    }

private:
    template <typename... Args>
    JValue call(jclass clazz, jmethodID method, jni_detail::CallKind kind, const Args&... args) {
        const std::array<jni_detail::CallArg, sizeof...(Args)> packed{jni_detail::makeArg(args)...};
        return callStatic(clazz, method, kind, packed.data(), packed.size());
    }
    template <typename T>
    static T valueOr(const JValue& v) {
        return std::holds_alternative<T>(v) ? std::get<T>(v) : T{};
    }
    // Returns the handler's result already converted to the call kind's type.
    JValue callStatic(jclass clazz, jmethodID method, jni_detail::CallKind kind,
                      const jni_detail::CallArg* args, std::size_t count);
};

// Filled by JniHelper::getStaticMethodInfo; the caller deletes classID after the call.
struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
};

class JniHelper {
public:
    static JNIEnv* getEnv();
    // False when the class or the method with that signature does not exist (nothing is
    // logged: the caller decides), or when the signature is malformed (logged). On
    // success info.classID is a new local reference.
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* classPath,
                                    const char* methodName, const char* signature);
    // The text of a Java string in standard UTF-8; "" for null.
    static std::string jstring2string(jstring string);
};

}  // namespace engine
