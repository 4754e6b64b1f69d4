/*
 * Plays the Java side of JNI inside the process, so C++ code written against JNIEnv and JniHelper
 * can run without a JVM. Classes and static methods are registered with C++ handlers under class,
 * name and signature; a lookup gives a method id, and a call through it is checked against the
 * parsed signature, recorded, and passed to the handler, whose result is converted back. In the
 * other direction, RegisterNatives stores function pointers and NativeCall picks the one that fits
 * the given arguments. This state sits in JavaBridge::Impl, which the JNIEnv and JniHelper
 * functions reach through the getInstance() singleton. Registration has to come before lookup, and
 * strings cross the border between standard and modified UTF-8.
 */
#include <engine/base/Log.h>
#include <engine/platform/JavaBridge.h>

#include <deque>
#include <map>
#include <set>
#include <unordered_map>

namespace engine {

namespace {

// --- JNI signatures -----------------------------------------------------------------------

struct Signature {
    std::vector<std::string> params;  // one descriptor each: "I", "Ljava/lang/String;", "[J"
    // A single descriptor in the same form, "V" for void. It is never empty after a successful
    // parse, which lets other code call front() on it.
    std::string ret;
};

// The JVM's own limit on the dimensions of an array type.
constexpr std::size_t kMaxArrayDims = 255;

// Accepts the slash form only, so "com/example/Name" passes and "com.example.Name" does not.
// Refusing '[' , ';' and the parentheses also keeps descriptors and pieces of a signature from
// passing as names.
bool validClassName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    if (name.find("//") != std::string_view::npos) return false;
    return name.find_first_of(".;[()") == std::string_view::npos;
}

// Reads one type starting at s[i] and leaves i just behind it, with the whole descriptor, brackets
// included, in out. On failure why is set and i may have moved, so the caller has to give up the
// parse. Positions in the messages count from the start of the full signature, because s is never
// cut.
bool parseType(std::string_view s, std::size_t& i, bool isReturn, std::string& out,
               std::string& why) {
    const std::size_t start = i;
    std::size_t dims = 0;
    while (i < s.size() && s[i] == '[') {
        ++i;
        if (++dims > kMaxArrayDims) {
            why = "more than 255 array dimensions";
            return false;
        }
    }
    if (i >= s.size()) {
        why = "a type is missing at the end";
        return false;
    }
    switch (s[i]) {
        case 'Z':
        case 'B':
        case 'C':
        case 'S':
        case 'I':
        case 'J':
        case 'F':
        case 'D':
            ++i;
            break;
        case 'V':
            // Having counted the dimensions first lets this refuse "[V" even as a return type.
            if (!isReturn || dims > 0) {
                why =
                    "'V' at position " + std::to_string(i) + " is only allowed as the return type";
                return false;
            }
            ++i;
            break;
        case 'L': {
            // The search runs over the rest of the signature, so in "(Lfoo)Lbar;" it finds the
            // last ';' and the name becomes "foo)Lbar". validClassName then refuses it because of
            // the ')'.
            const std::size_t end = s.find(';', i);
            if (end == std::string_view::npos) {
                why = "the class name at position " + std::to_string(i) + " is not closed by ';'";
                return false;
            }
            if (!validClassName(s.substr(i + 1, end - i - 1))) {
                why = "'" + std::string(s.substr(i + 1, end - i - 1)) +
                      "' is not a class name in binary form (com/example/Name)";
                return false;
            }
            i = end + 1;
            break;
        }
        default:
            why = std::string("unknown type '") + s[i] + "' at position " + std::to_string(i);
            return false;
    }
    out.assign(s.substr(start, i - start));
    return true;
}

// Splits a signature into its descriptors: "([JLjava/lang/String;)V" gives the params "[J" and
// "Ljava/lang/String;" and the ret "V". On failure sig may be partly filled, and why is set, which
// RegisterNatives relies on to notice the error.
bool parseSignature(std::string_view s, Signature& sig, std::string& why) {
    sig = {};
    if (s.empty() || s.front() != '(') {
        why = "it does not start with '('";
        return false;
    }
    std::size_t i = 1;
    while (i < s.size() && s[i] != ')') {
        std::string param;
        if (!parseType(s, i, false, param, why)) return false;
        sig.params.push_back(std::move(param));
    }
    if (i >= s.size()) {
        why = "the parameter list is not closed by ')'";
        return false;
    }
    ++i;
    if (!parseType(s, i, true, sig.ret, why)) return false;
    // parseType stops after one type, so the second letter in "()VI" is only noticed here.
    if (i != s.size()) {
        why = "unexpected text after the return type";
        return false;
    }
    return true;
}

// The Java class a reference parameter expects: "java/lang/String" or "[I".
std::string javaClassOf(const std::string& descriptor) {
    // Drops the leading 'L' and the closing ';', hence the length minus two. Arrays keep their
    // full descriptor, since that is how Java names array classes.
    if (descriptor.front() == 'L') return descriptor.substr(1, descriptor.size() - 2);
    return descriptor;
}

// --- Modified UTF-8 -----------------------------------------------------------------------

void appendUtf8(std::string& out, char32_t cp) {
    // Surrogate values are not refused: encodeModifiedUtf8 depends on getting them written as
    // plain three-byte sequences.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Java's form: NUL as C0 80, characters above U+FFFF as a surrogate pair of
// three-byte sequences, and never a four-byte sequence. Gives standard UTF-8.
bool decodeModifiedUtf8(const char* text, std::string& decoded, std::string& why) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    // A high surrogate waiting for its low half; zero means none is waiting, which is unambiguous
    // because surrogates start at 0xD800.
    char32_t highSurrogate = 0;
    // Turns an unpaired high surrogate into U+FFFD, as standard UTF-8 has no encoding for it.
    auto flushLoneSurrogate = [&] {
        if (highSurrogate) appendUtf8(decoded, 0xFFFD);
        highSurrogate = 0;
    };
    for (std::size_t i = 0; s[i];) {
        const unsigned char c = s[i];
        std::size_t length = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            length = 1;
            cp = c;
        } else if (c >= 0xC0 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            why = "a four-byte UTF-8 sequence at byte " + std::to_string(i) +
                  " (modified UTF-8 writes characters above U+FFFF as surrogate pairs)";
            return false;
        } else {
            why = "malformed UTF-8: byte " + std::to_string(i) + " cannot start a character";
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            // The terminating zero byte fails this test too, so a sequence cut off by the end of
            // the text stops here and nothing behind the terminator is read.
            if ((s[i + k] & 0xC0) != 0x80) {
                why =
                    "malformed UTF-8: the sequence at byte " + std::to_string(i) + " is cut short";
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // C0 80 is the one overlong form that modified UTF-8 requires. Others are refused below:
        // C1 81 would decode to 0x41, which fits in one byte.
        const bool nul = length == 2 && cp == 0;
        if ((length == 2 && cp < 0x80 && !nul) || (length == 3 && cp < 0x800)) {
            why = "malformed UTF-8: overlong sequence at byte " + std::to_string(i);
            return false;
        }
        i += length;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // Two high surrogates in a row: the first can no longer find a partner and becomes
            // U+FFFD before the new one is stored.
            flushLoneSurrogate();
            highSurrogate = cp;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            if (highSurrogate) {
                // Each half carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200
                // = 0x1F600.
                appendUtf8(decoded, 0x10000 + ((highSurrogate - 0xD800) << 10) + (cp - 0xDC00));
                highSurrogate = 0;
            } else {
                appendUtf8(decoded, 0xFFFD);
            }
        } else {
            flushLoneSurrogate();
            appendUtf8(decoded, cp);
        }
    }
    // The text may end while a high surrogate is still waiting.
    flushLoneSurrogate();
    return true;
}

// The reverse, for strings the host hands back: standard UTF-8 in, modified out.
bool encodeModifiedUtf8(const std::string& text, std::string& modified, std::string& why) {
    // Works by size and not by terminator, so text with embedded zero bytes is converted in full.
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // Lead bytes C0 and C1 get length 0, as they could only start overlong sequences. That is
        // why the range check below needs no case for two bytes.
        const std::size_t length = c < 0x80                 ? 1
                                   : c >= 0xC2 && c <= 0xDF ? 2
                                   : c >= 0xE0 && c <= 0xEF ? 3
                                   : c >= 0xF0 && c <= 0xF4 ? 4
                                                            : 0;
        char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        // The bounds test comes before the loop, and ok guards the loop, so a sequence cut short
        // at the end of the text is never read past n.
        bool ok = length > 0 && i + length <= n;
        for (std::size_t k = 1; ok && k < length; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Refuses overlong forms such as E0 80 80, encoded surrogates, and values beyond Unicode:
        // F4 90 80 80 would be 0x110000.
        ok = ok && !(length == 3 && cp < 0x800) &&
             !(length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            why = "not valid UTF-8 at byte " + std::to_string(i);
            return false;
        }
        i += length;
        if (cp == 0) {
            // Keeps zero bytes out of the result, so the C string handed out by GetStringUTFChars
            // does not end early.
            modified += "\xC0\x80";
        } else if (cp >= 0x10000) {
            // The top ten bits go into the high half and the low ten into the low half. U+1F600
            // leaves 0xF600 after the subtraction, giving D83D and DE00, six bytes in all.
            appendUtf8(modified, 0xD800 + ((cp - 0x10000) >> 10));
            appendUtf8(modified, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            appendUtf8(modified, cp);
        }
    }
    return true;
}

// --- Handles ------------------------------------------------------------------------------

struct ClassHandle final : JniClass {};
// Handles add no data of their own. A handle's address is its identity, and what it stands for is
// found under that address in Impl::refs.
struct StringHandle final : JniString {};
struct ObjectHandle final : JniObject {};
struct ArrayHandle final : JniArray {};
struct MethodHandle final : JniMethod {};

using jni_detail::ArgKind;
using jni_detail::CallArg;
using jni_detail::CallKind;

const char* callName(CallKind kind) {
    switch (kind) {
        case CallKind::Void:
            return "CallStaticVoidMethod";
        case CallKind::Boolean:
            return "CallStaticBooleanMethod";
        case CallKind::Int:
            return "CallStaticIntMethod";
        case CallKind::Long:
            return "CallStaticLongMethod";
        case CallKind::Float:
            return "CallStaticFloatMethod";
        case CallKind::Double:
            return "CallStaticDoubleMethod";
        case CallKind::Object:
            return "CallStaticObjectMethod";
    }
    // Reached only for a value outside the enumerators; callName feeds log messages, so it always
    // returns some text.
    return "CallStatic?Method";
}

// Compares the enumerator's own value with the first letter of the return descriptor, so CallKind
// values must stay equal to the JNI letters. Arrays count as objects: "[I" is compared as 'L'. ret
// must not be empty.
bool kindMatchesReturn(CallKind kind, const std::string& ret) {
    const char r = ret.front() == '[' ? 'L' : ret.front();
    return static_cast<char>(kind) == r;
}

// The value a refused or unhandled call returns. The explicit types choose the JValue alternative,
// so a Long call gets a jlong zero and an Object call a null jobject.
JValue defaultFor(CallKind kind) {
    switch (kind) {
        case CallKind::Void:
            return {};
        case CallKind::Boolean:
            return false;
        case CallKind::Int:
            return jint{0};
        case CallKind::Long:
            return jlong{0};
        case CallKind::Float:
            return jfloat{0};
        case CallKind::Double:
            return jdouble{0};
        case CallKind::Object:
            return jobject{nullptr};
    }
    return {};
}

const char* valueTypeName(const JValue& v) {
    // Indexed by the variant's index, so the order has to follow the alternatives of JValue, and a
    // new alternative needs its name at the same place.
    constexpr const char* kNames[] = {"nothing", "bool",    "jint",   "jlong",
                                      "jfloat",  "jdouble", "string", "object"};
    return kNames[v.index()];
}

}  // namespace

// --- Bridge state -------------------------------------------------------------------------

struct JavaBridge::Impl {
    using Key = std::tuple<std::string, std::string, std::string>;  // class, name, signature

    // A registered static method. The strings repeat the map key so that a call, which arrives
    // with only the id, can name the method and check its class.
    struct Method {
        std::string classPath, name, signature;
        Signature parsed;
        // May be empty: such a method can still be called, the call is recorded, and the caller
        // gets the default.
        StaticMethodHandler handler;
        // Points into methodHandles and is also the key of this entry in methodsById.
        JniMethod* id = nullptr;
    };
    // A function given to RegisterNatives, with its signature already parsed so that
    // NativeCall::find can match arguments without parsing again.
    struct Native {
        JavaNativeRecord record;
        Signature parsed;
    };
    enum class RefKind { Class, String, Object };
    struct Ref {
        Ref(RefKind kind_, std::string javaClass_, std::string target_ = {})
            : kind(kind_), javaClass(std::move(javaClass_)), target(std::move(target_)) {}

        RefKind kind = RefKind::Object;
        std::string javaClass;  // the class of the referenced object
        std::string target;     // class refs: the class referred to
        std::string modified;   // strings: as Java holds them
        std::string decoded;    // strings: standard UTF-8
        // Creation number taken from nextSerial; ~NativeCall uses it to tell which references
        // belong to its frame.
        std::uint64_t serial = 0;
        // How many GetStringUTFChars calls on this string have not been released yet.
        int pinned = 0;
    };

    // The transparent comparison lets lookups take a string_view without building a string first.
    std::set<std::string, std::less<>> classes;
    std::map<Key, Method> methods;
    // Points at the values inside methods. Map nodes do not move, so a pointer stays valid until
    // its entry is erased, and both maps must then be changed together.
    std::unordered_map<const JniMethod*, Method*> methodsById;
    std::map<Key, Native> natives;
    // Holds the live references only. A handle that is not in here has been deleted or was never
    // given out, whatever its pool still contains.
    std::unordered_map<const JniObject*, Ref> refs;
    std::vector<JavaCall> calls;
    // Only ever goes up, even across reset(), so a later reference always has the larger serial.
    std::uint64_t nextSerial = 1;
    // The sum of the pins over all strings, kept apart from Ref::pinned so that it survives the
    // deletion of a reference.
    int pinnedChars = 0;

    // Never shrunk, so a handle's address is never reused (see Jni.h).
    std::deque<ClassHandle> classHandles;
    std::deque<StringHandle> stringHandles;
    std::deque<ObjectHandle> objectHandles;
    std::deque<ArrayHandle> arrayHandles;
    std::deque<MethodHandle> methodHandles;

    JNIEnv env;

    // --- references ---

    template <typename Handle>
    Handle* addRef(std::deque<Handle>& pool, Ref ref) {
        // Growing a deque at its end leaves the existing elements where they are, so handles given
        // out earlier stay valid as pointers and as keys.
        Handle* h = &pool.emplace_back();
        ref.serial = nextSerial++;
        refs.emplace(h, std::move(ref));
        return h;
    }

    // Makes a new reference on each call, even for the same class. The class is not looked up
    // here; callers pass a path they have already found.
    jclass newClassRef(const std::string& classPath) {
        return addRef(classHandles, Ref(RefKind::Class, "java/lang/Class", classPath));
    }

    // Keeps both forms: the modified bytes are what JNI callers see, the decoded text is what
    // handlers and jstring2string get.
    jstring newStringRef(std::string modified, std::string decoded) {
        Ref ref(RefKind::String, "java/lang/String");
        ref.modified = std::move(modified);
        ref.decoded = std::move(decoded);
        return addRef(stringHandles, std::move(ref));
    }

    // Null is never a key, so a null handle gives null as well. The pointer stays good until that
    // reference is erased, even if others are added.
    Ref* findRef(const JniObject* object) {
        auto it = refs.find(object);
        return it == refs.end() ? nullptr : &it->second;
    }

    // The class a live class reference names, or null.
    const std::string* classOf(jclass clazz) {
        const Ref* ref = findRef(clazz);
        return ref && ref->kind == RefKind::Class ? &ref->target : nullptr;
    }

    void deleteRef(const JniObject* object) {
        auto it = refs.find(object);
        if (it == refs.end()) {
            log("JavaBridge: DeleteLocalRef of an unknown or already deleted reference");
            return;
        }
        // Only a warning: the reference goes anyway. pinnedChars is not lowered, so the unreleased
        // chars still show up in outstandingStringChars().
        if (it->second.pinned > 0) {
            log("JavaBridge: DeleteLocalRef of a string whose UTF chars were not released");
        }
        refs.erase(it);
    }

    // --- argument checks ---

    bool argFits(const std::string& descriptor, const CallArg& arg, std::string& why) {
        // Primitive kinds must match exactly, with no widening: a jint given for 'J' is refused.
        // On a mismatch why receives the C++ type that was passed.
        auto expect = [&](ArgKind kind) {
            if (arg.kind == kind) return true;
            why = arg.cppType;
            return false;
        };
        switch (descriptor.front()) {
            case 'Z':
                return expect(ArgKind::Boolean);
            case 'B':
                return expect(ArgKind::Byte);
            case 'C':
                return expect(ArgKind::Char);
            case 'S':
                return expect(ArgKind::Short);
            case 'I':
                return expect(ArgKind::Int);
            case 'J':
                return expect(ArgKind::Long);
            case 'F':
                return expect(ArgKind::Float);
            case 'D':
                return expect(ArgKind::Double);
            default:
                break;
        }
        // Null fits every class and array parameter.
        if (arg.kind == ArgKind::Null) return true;
        if (arg.kind != ArgKind::Object) {
            why = arg.cppType;
            return false;
        }
        const Ref* ref = findRef(arg.object);
        if (!ref) {
            why = "a deleted or unknown reference";
            return false;
        }
        const std::string expected = javaClassOf(descriptor);
        // The bridge knows no class hierarchy, so the class must be the same one, and
        // java/lang/Object is the only supertype recognised. An int array therefore fits "[I" or
        // Object and nothing else.
        if (expected != "java/lang/Object" && expected != ref->javaClass) {
            why = "a reference to " + ref->javaClass;
            return false;
        }
        return true;
    }

    // Empty when every argument fits; otherwise what did not.
    std::string checkArgs(const Signature& sig, const CallArg* args, std::size_t count) {
        // Checked first, because the loop below indexes sig.params with the argument's position.
        if (count != sig.params.size()) {
            return "it takes " + std::to_string(sig.params.size()) + " argument(s), got " +
                   std::to_string(count);
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::string why;
            if (!argFits(sig.params[i], args[i], why)) {
                return "argument " + std::to_string(i + 1) + " should be " + sig.params[i] +
                       " but is " + why;
            }
        }
        return {};
    }

    // Turns a checked argument into what the handler and the call record see. Byte, char and short
    // all become jint, and null becomes the empty value.
    JValue toValue(const CallArg& arg) {
        switch (arg.kind) {
            case ArgKind::Boolean:
                return arg.integer != 0;
            case ArgKind::Byte:
            case ArgKind::Char:
            case ArgKind::Short:
            case ArgKind::Int:
                return static_cast<jint>(arg.integer);
            case ArgKind::Long:
                return arg.integer;
            case ArgKind::Float:
                return static_cast<jfloat>(arg.real);
            case ArgKind::Double:
                return arg.real;
            case ArgKind::Object: {
                const Ref* ref = findRef(arg.object);
                // Strings are copied as text, so the recorded call stays readable after the
                // reference is deleted. Other objects are recorded as bare handles.
                if (ref && ref->kind == RefKind::String) return ref->decoded;
                return arg.object;
            }
            case ArgKind::Null:
            case ArgKind::Unsupported:
                break;
        }
        return {};
    }

    // --- results ---

    JValue convertResult(const Method& m, CallKind kind, JValue result) {
        const std::string what = m.classPath + "." + m.name + m.signature;
        // Reports the type the handler really returned and falls back to the default for the kind
        // the caller asked for.
        auto wrong = [&] {
            log("JavaBridge: the handler of %s returned %s; the caller gets the default",
                what.c_str(), valueTypeName(result));
            return defaultFor(kind);
        };
        switch (kind) {
            case CallKind::Void:
                return {};
            case CallKind::Boolean:
                return std::holds_alternative<bool>(result) ? result : wrong();
            case CallKind::Int:
                return std::holds_alternative<jint>(result) ? result : wrong();
            case CallKind::Long:
                // Widening loses nothing, so a handler may return a jint for a long method. The
                // opposite case, a jlong for an int method, is refused.
                if (std::holds_alternative<jint>(result)) return jlong{std::get<jint>(result)};
                return std::holds_alternative<jlong>(result) ? result : wrong();
            case CallKind::Float:
                return std::holds_alternative<jfloat>(result) ? result : wrong();
            case CallKind::Double:
                // The same widening as for long: each float has an exact double value.
                if (std::holds_alternative<jfloat>(result)) {
                    return jdouble{std::get<jfloat>(result)};
                }
                return std::holds_alternative<jdouble>(result) ? result : wrong();
            case CallKind::Object:
                break;
        }
        // A handler that returns nothing from an object method means null, and that is not logged.
        if (std::holds_alternative<std::monostate>(result)) return jobject{nullptr};
        const std::string expected = javaClassOf(m.parsed.ret);
        if (const auto* text = std::get_if<std::string>(&result)) {
            if (expected != "java/lang/String" && expected != "java/lang/Object") return wrong();
            std::string modified, why;
            if (!encodeModifiedUtf8(*text, modified, why)) {
                log("JavaBridge: the handler of %s returned text that is %s", what.c_str(),
                    why.c_str());
                return jobject{nullptr};
            }
            // The text becomes a new local reference owned by the caller, and it counts in
            // liveLocalRefs() until it is deleted or its NativeCall frame ends.
            return jobject{newStringRef(std::move(modified), *text)};
        }
        if (const auto* object = std::get_if<jobject>(&result)) {
            const Ref* ref = findRef(*object);
            // A null object is a valid result, but a non-null one must still be live, since the
            // handler may have returned a handle that was deleted.
            if (*object && !ref) return wrong();
            if (ref && expected != "java/lang/Object" && expected != ref->javaClass) return wrong();
            return result;
        }
        return wrong();
    }

    JValue callStatic(jclass clazz, jmethodID id, CallKind kind, const CallArg* args,
                      std::size_t count) {
        // The id is checked first because the messages below need the method it leads to. Ids of
        // an unregistered class are missing here and are never dereferenced.
        auto found = methodsById.find(id);
        if (found == methodsById.end()) {
            log("JavaBridge: refused %s: the method id is not registered (never looked up, or "
                "its class was removed)",
                callName(kind));
            return defaultFor(kind);
        }
        const Method& m = *found->second;
        const std::string what = m.classPath + "." + m.name + m.signature;
        const std::string* target = classOf(clazz);
        if (!target) {
            log("JavaBridge: refused call to %s: the class reference is null, deleted or unknown",
                what.c_str());
            return defaultFor(kind);
        }
        if (*target != m.classPath) {
            log("JavaBridge: refused call to %s: the class reference is for %s", what.c_str(),
                target->c_str());
            return defaultFor(kind);
        }
        // On a real JVM, using the wrong CallStatic variant is undefined behaviour; here it is
        // refused and logged.
        if (!kindMatchesReturn(kind, m.parsed.ret)) {
            log("JavaBridge: refused call to %s: %s used for a method that returns %s",
                what.c_str(), callName(kind), m.parsed.ret.c_str());
            return defaultFor(kind);
        }
        const std::string mismatch = checkArgs(m.parsed, args, count);
        if (!mismatch.empty()) {
            log("JavaBridge: refused call to %s: %s", what.c_str(), mismatch.c_str());
            return defaultFor(kind);
        }
        // Reached only when all checks have passed, so refused calls never appear in calls().
        JavaCall call{m.classPath, m.name, m.signature, {}};
        for (std::size_t i = 0; i < count; ++i) call.args.push_back(toValue(args[i]));
        // Stores a copy and keeps the local one for the handler, which may itself make calls or
        // clear the list and so move or destroy the stored entry.
        calls.push_back(call);
        if (!m.handler) return defaultFor(kind);
        // A copy: the handler may register or remove methods while it runs.
        const Method method = m;
        return convertResult(method, kind, method.handler(call.args));
    }
};

// --- JavaBridge ---------------------------------------------------------------------------

JavaBridge& JavaBridge::getInstance() {
    static JavaBridge bridge;
    return bridge;
}

JavaBridge::JavaBridge() : impl_(std::make_unique<Impl>()) {}
// Defaulted here and not in the header because unique_ptr can destroy Impl only where its
// definition is known.
JavaBridge::~JavaBridge() = default;

// Makes a class visible to FindClass even if it has no methods.
void JavaBridge::registerClass(const std::string& classPath) { impl_->classes.insert(classPath); }

// Registering the same class, name and signature again replaces the handler and keeps the id, so
// ids looked up earlier stay usable. Overloads differ in signature and get separate entries and
// ids.
bool JavaBridge::registerStaticMethod(const std::string& classPath, const std::string& name,
                                      const std::string& signature, StaticMethodHandler handler) {
    Signature parsed;
    std::string why;
    if (!validClassName(classPath) || name.empty()) {
        log("JavaBridge: cannot register '%s.%s': not a class path and method name",
            classPath.c_str(), name.c_str());
        return false;
    }
    if (!parseSignature(signature, parsed, why)) {
        log("JavaBridge: malformed JNI signature '%s' for %s.%s: %s", signature.c_str(),
            classPath.c_str(), name.c_str(), why.c_str());
        return false;
    }
    // Done only after both checks, so a refused registration leaves the bridge unchanged. The
    // class need not be registered beforehand.
    impl_->classes.insert(classPath);
    auto [it, inserted] = impl_->methods.try_emplace({classPath, name, signature});
    Impl::Method& m = it->second;
    if (inserted) {
        m.classPath = classPath;
        m.name = name;
        m.signature = signature;
        m.parsed = std::move(parsed);
        m.id = &impl_->methodHandles.emplace_back();
        impl_->methodsById[m.id] = &m;
    }
    m.handler = std::move(handler);
    return true;
}

// Removes the class with its methods and natives but leaves references alone, so a class reference
// can outlive its class. Registering the class again creates new method ids, and the old ones stay
// refused.
void JavaBridge::unregisterClass(const std::string& classPath) {
    impl_->classes.erase(classPath);
    std::erase_if(impl_->methods, [&](const auto& entry) {
        if (entry.second.classPath != classPath) return false;
        // The id has to go together with the entry, or methodsById would keep a pointer to a
        // destroyed Method.
        impl_->methodsById.erase(entry.second.id);
        return true;
    });
    std::erase_if(impl_->natives,
                  [&](const auto& entry) { return entry.second.record.classPath == classPath; });
}

bool JavaBridge::hasClass(std::string_view classPath) const {
    return impl_->classes.find(classPath) != impl_->classes.end();
}

// Drops registrations, references and recorded calls. The handle pools and nextSerial are kept, so
// handles from before the reset are recognised as unknown and cannot be confused with new ones.
void JavaBridge::reset() {
    impl_->classes.clear();
    impl_->methods.clear();
    impl_->methodsById.clear();
    impl_->natives.clear();
    impl_->refs.clear();
    impl_->calls.clear();
    impl_->pinnedChars = 0;
}

// Refers to the live list, so later calls, clearCalls() and reset() change what the caller sees.
const std::vector<JavaCall>& JavaBridge::calls() const { return impl_->calls; }

void JavaBridge::clearCalls() { impl_->calls.clear(); }

int JavaBridge::liveLocalRefs() const { return static_cast<int>(impl_->refs.size()); }

int JavaBridge::outstandingStringChars() const { return impl_->pinnedChars; }

// Creates a reference to an object of the given class without requiring the class to be
// registered. A name such as "[I" gets an ArrayHandle, so the pointer really is a JniArray.
jobject JavaBridge::newObject(const std::string& javaClass) {
    Impl::Ref ref(Impl::RefKind::Object, javaClass);
    if (!javaClass.empty() && javaClass.front() == '[') {
        return impl_->addRef(impl_->arrayHandles, std::move(ref));
    }
    return impl_->addRef(impl_->objectHandles, std::move(ref));
}

std::vector<JavaNativeRecord> JavaBridge::registeredNatives() const {
    std::vector<JavaNativeRecord> out;
    // Copies the records in key order, by class, name and signature, not in the order of
    // registration.
    for (const auto& [key, native] : impl_->natives) out.push_back(native.record);
    return out;
}

// --- callNative ---------------------------------------------------------------------------

JavaBridge::NativeCall::NativeCall(JavaBridge& bridge)
    : bridge_(bridge), frameStart_(bridge.impl_->nextSerial) {}

JavaBridge::NativeCall::~NativeCall() {
    // Like a JVM returning from a native: every local reference made since it began goes.
    Impl& im = *bridge_.impl_;
    // frameStart_ is the serial the next reference would have had at construction. If it was 5,
    // references 5 and later go while 4 stays, so with nested calls the inner one leaves the outer
    // one's references alone.
    std::erase_if(im.refs, [&](const auto& entry) { return entry.second.serial >= frameStart_; });
}

jstring JavaBridge::NativeCall::makeString(const char* text) {
    jstring s = env()->NewStringUTF(text);
    // Remembered until find(), because a null from a failed conversion would otherwise pass as a
    // valid null argument.
    if (!s) stringFailed_ = true;
    return s;
}

JNIEnv* JavaBridge::NativeCall::env() const { return &bridge_.impl_->env; }

// Returns the function pointer and sets classRef_ to a fresh reference to its class, or logs and
// returns null. The first fit in key order wins: with natives taking Object and String and
// otherwise equal signatures, a string argument picks the Object one, as 'O' sorts before 'S'.
void* JavaBridge::NativeCall::find(std::string_view classPath, std::string_view name,
                                   char returnKind, const jni_detail::CallArg* args,
                                   std::size_t count) {
    Impl& im = *bridge_.impl_;
    const std::string what = std::string(classPath) + "." + std::string(name);
    if (stringFailed_) {
        log("JavaBridge: refused native call %s: a text argument could not become a Java string",
            what.c_str());
        return nullptr;
    }
    // Only serves the message, to tell a wrong signature from a name that is not registered at
    // all.
    bool anyByName = false;
    for (const auto& [key, native] : im.natives) {
        if (native.record.classPath != classPath || native.record.name != name) continue;
        anyByName = true;
        if (native.parsed.ret.front() != returnKind) continue;
        if (!im.checkArgs(native.parsed, args, count).empty()) continue;
        classRef_ = im.newClassRef(native.record.classPath);
        return native.record.fnPtr;
    }
    std::string given;
    for (std::size_t i = 0; i < count; ++i) given += (i ? ", " : "") + std::string(args[i].cppType);
    log("JavaBridge: refused native call %s(%s) returning %c: %s", what.c_str(), given.c_str(),
        returnKind, anyByName ? "no registered signature fits" : "no such native is registered");
    return nullptr;
}

// --- JNIEnv -------------------------------------------------------------------------------

jclass JNIEnv::FindClass(const char* classPath) {
    JavaBridge::Impl& im = *JavaBridge::getInstance().impl_;
    if (!classPath) {
        log("JavaBridge: FindClass(null)");
        return nullptr;
    }
    // An unknown class gives null without a log line. Each success makes a new local reference,
    // which the caller has to delete or leave to its frame.
    if (im.classes.find(std::string_view(classPath)) == im.classes.end()) return nullptr;
    return im.newClassRef(classPath);
}

jmethodID JNIEnv::GetStaticMethodID(jclass clazz, const char* name, const char* signature) {
    JavaBridge::Impl& im = *JavaBridge::getInstance().impl_;
    const std::string* classPath = im.classOf(clazz);
    if (!classPath || !name || !signature) {
        log("JavaBridge: GetStaticMethodID needs a live class reference, a name and a signature");
        return nullptr;
    }
    Signature parsed;
    std::string why;
    // The lookup compares plain text, so parsing serves only to report a malformed signature
    // instead of letting it look like a missing method.
    if (!parseSignature(signature, parsed, why)) {
        log("JavaBridge: malformed JNI signature '%s' looked up for %s.%s: %s", signature,
            classPath->c_str(), name, why.c_str());
        return nullptr;
    }
    auto it = im.methods.find({*classPath, name, signature});
    return it == im.methods.end() ? nullptr : it->second.id;
}

jstring JNIEnv::NewStringUTF(const char* modifiedUtf8) {
    JavaBridge::Impl& im = *JavaBridge::getInstance().impl_;
    if (!modifiedUtf8) {
        log("JavaBridge: NewStringUTF(null)");
        return nullptr;
    }
    std::string decoded, why;
    if (!decodeModifiedUtf8(modifiedUtf8, decoded, why)) {
        log("JavaBridge: NewStringUTF refused: %s", why.c_str());
        return nullptr;
    }
    // The bytes are kept exactly as given, so GetStringUTFChars returns the same text.
    return im.newStringRef(modifiedUtf8, std::move(decoded));
}

const char* JNIEnv::GetStringUTFChars(jstring string, jboolean* isCopy) {
    JavaBridge::Impl& im = *JavaBridge::getInstance().impl_;
    JavaBridge::Impl::Ref* ref = im.findRef(string);
    if (!ref || ref->kind != JavaBridge::Impl::RefKind::String) {
        log("JavaBridge: GetStringUTFChars of a null, deleted or non-string reference");
        return nullptr;
    }
    // The pointer leads straight into the stored string, so no copy was made. It stays valid until
    // the reference is deleted.
    if (isCopy) *isCopy = JNI_FALSE;
    ++ref->pinned;
    ++im.pinnedChars;
    return ref->modified.c_str();
}

void JNIEnv::ReleaseStringUTFChars(jstring string, const char* chars) {
    JavaBridge::Impl& im = *JavaBridge::getInstance().impl_;
    JavaBridge::Impl::Ref* ref = im.findRef(string);
    // Compares addresses, not contents: the chars must be the pointer that GetStringUTFChars gave
    // for this very string, and there must be a pin left to release.
    if (!ref || ref->pinned == 0 || chars != ref->modified.c_str()) {
        log("JavaBridge: ReleaseStringUTFChars with a string or chars that do not belong together");
        return;
    }
    --ref->pinned;
    --im.pinnedChars;
}

jsize JNIEnv::GetStringUTFLength(jstring string) {
    const JavaBridge::Impl::Ref* ref = JavaBridge::getInstance().impl_->findRef(string);
    // Counts bytes of the modified form without a terminator: a NUL character counts as 2 and one
    // above U+FFFF as 6. Anything but a live string gives 0.
    return ref && ref->kind == JavaBridge::Impl::RefKind::String
               ? static_cast<jsize>(ref->modified.size())
               : 0;
}

void JNIEnv::DeleteLocalRef(jobject ref) {
    // Deleting null is allowed in JNI.
    if (ref) JavaBridge::getInstance().impl_->deleteRef(ref);
}

jint JNIEnv::RegisterNatives(jclass clazz, const JNINativeMethod* methods, jint count) {
    JavaBridge::Impl& im = *JavaBridge::getInstance().impl_;
    const std::string* classPath = im.classOf(clazz);
    // The reference alone is not enough, because it stays live after unregisterClass has removed
    // the class.
    if (!classPath || !im.classes.count(*classPath)) {
        log("JavaBridge: RegisterNatives refused: the class reference is null, deleted or its "
            "class is gone");
        return JNI_ERR;
    }
    if (count < 0 || (count > 0 && !methods)) {
        log("JavaBridge: RegisterNatives refused on %s: no methods given", classPath->c_str());
        return JNI_ERR;
    }
    // Entries are collected first and stored only once all have passed, so one bad method leaves
    // the natives as they were.
    std::vector<JavaBridge::Impl::Native> accepted;
    for (jint i = 0; i < count; ++i) {
        const JNINativeMethod& m = methods[i];
        Signature parsed;
        std::string why;
        if (!m.name || !*m.name || !m.fnPtr) {
            why = "it has no name or no function";
        } else if (!m.signature) {
            why = "it has no signature";
        } else if (!parseSignature(m.signature, parsed, why)) {
            why = "malformed JNI signature '" + std::string(m.signature) + "': " + why;
        }
        // An empty why means the entry is good, since each failing branch above fills it.
        if (!why.empty()) {
            log("JavaBridge: RegisterNatives refused on %s: method %d (%s) %s", classPath->c_str(),
                i, m.name ? m.name : "null", why.c_str());
            return JNI_ERR;
        }
        accepted.push_back({{*classPath, m.name, m.signature, m.fnPtr}, std::move(parsed)});
    }
    for (auto& native : accepted) {
        const JavaBridge::Impl::Key key{native.record.classPath, native.record.name,
                                        native.record.signature};
        // Registering the same class, name and signature again replaces the function pointer.
        im.natives.insert_or_assign(key, std::move(native));
    }
    return JNI_OK;
}

JValue JNIEnv::callStatic(jclass clazz, jmethodID method, jni_detail::CallKind kind,
                          const jni_detail::CallArg* args, std::size_t count) {
    return JavaBridge::getInstance().impl_->callStatic(clazz, method, kind, args, count);
}

// --- JniHelper ----------------------------------------------------------------------------

JNIEnv* JniHelper::getEnv() { return &JavaBridge::getInstance().impl_->env; }

// Looks up class and method in one step. info is written only on success, and its classID is then
// a new local reference that the caller has to delete.
bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* classPath,
                                    const char* methodName, const char* signature) {
    JavaBridge::Impl& im = *JavaBridge::getInstance().impl_;
    if (!classPath || !methodName || !signature) {
        log("JavaBridge: getStaticMethodInfo needs a class path, a method name and a signature");
        return false;
    }
    Signature parsed;
    std::string why;
    if (!parseSignature(signature, parsed, why)) {
        log("JavaBridge: malformed JNI signature '%s' looked up for %s.%s: %s", signature,
            classPath, methodName, why.c_str());
        return false;
    }
    auto it = im.methods.find({classPath, methodName, signature});
    // A method that is not registered is an ordinary answer and is not logged, unlike a malformed
    // signature.
    if (it == im.methods.end()) return false;
    info.env = &im.env;
    info.classID = im.newClassRef(classPath);
    info.methodID = it->second.id;
    return true;
}

// Gives standard UTF-8, not the modified bytes. Null, deleted and non-string references give an
// empty string, which looks the same as an empty Java string.
std::string JniHelper::jstring2string(jstring string) {
    const JavaBridge::Impl::Ref* ref = JavaBridge::getInstance().impl_->findRef(string);
    if (!ref || ref->kind != JavaBridge::Impl::RefKind::String) return {};
    return ref->decoded;
}

}  // namespace engine
