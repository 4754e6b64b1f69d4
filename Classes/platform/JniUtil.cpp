/*
 * Turns native text into Java strings and owns the references to them. Text is decoded one
 * character at a time, checked, and re-encoded in the form NewStringUTF expects. LocalString runs
 * that conversion when it is built and deletes its reference when it goes, so it must not outlive
 * the JNI environment it was given.
 */
#include "platform/JniUtil.h"

#include <engine/base/Log.h>

namespace {

// Surrogate halves are encoded here like any other three-byte value, which standard UTF-8 forbids
// but Java's form requires.
void appendCodeUnit(std::string& out, char32_t cp) {
    // Only ever called with cp <= U+FFFF: one to three bytes.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string JniUtil::toModifiedUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 2);
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t firstBad = std::string_view::npos;

    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // Sets the length, the payload bits of the lead byte and the smallest value that length
        // may encode. Stray continuation bytes, C0, C1 and F5 upwards match no branch and keep
        // length 0.
        if (c < 0x80) {
            length = 1;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
            min = 0x10000;
        }
        std::size_t good = length ? 1 : 0;
        // Stops at the first byte that is not a continuation, so in E3 81 41 the first two bytes
        // become one U+FFFD and the 41 is still read as "A".
        while (good > 0 && good < length && i + good < n && (s[i + good] & 0xC0) == 0x80) {
            cp = (cp << 6) | (s[i + good] & 0x3F);
            ++good;
        }
        // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Encoded
        // surrogates and values past U+10FFFF are rejected too.
        const bool valid = length > 0 && good == length && cp >= min && cp <= 0x10FFFF &&
                           !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid) {
            if (firstBad == std::string_view::npos) firstBad = i;
            appendCodeUnit(out, kReplacement);
            // Skip the bad lead byte and the continuation bytes that belonged to it.
            i += good > 0 ? good : 1;
            continue;
        }
        i += length;
        if (cp == 0) {
            out += "\xC0\x80";
        } else if (cp >= 0x10000) {
            // U+1F600 gives v = 0xF600, hence the pair D83D and DE00, six bytes in place of four.
            const char32_t v = cp - 0x10000;
            appendCodeUnit(out, 0xD800 + (v >> 10));
            appendCodeUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            appendCodeUnit(out, cp);
        }
    }
    if (firstBad != std::string_view::npos) {
        engine::log(
            "JniUtil: text for Java is not valid UTF-8 (first bad byte at %zu); "
            "bad sequences sent as U+FFFD",
            firstBad);
    }
    return out;
}

void JniUtil::logMissing(const char* name) { engine::log("failed to find method named %s", name); }

JniUtil::LocalString::LocalString(engine::JNIEnv* env, const char* utf8)
    : env_(env), string_(nullptr) {
    if (!utf8) {
        engine::log("JniUtil: null text for a Java string argument; sent as \"\"");
        utf8 = "";
    }
    string_ = env_->NewStringUTF(toModifiedUtf8(utf8).c_str());
}

JniUtil::LocalString::~LocalString() {
    if (string_) env_->DeleteLocalRef(string_);
}

JniUtil::LocalString::LocalString(LocalString&& other) noexcept
    : env_(other.env_), string_(other.string_) {
    // Leaves the source empty so that its destructor does not delete the same reference again.
    other.string_ = nullptr;
}
