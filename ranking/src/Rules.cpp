/*
 * Validates ranking names. utf8Length decodes the bytes strictly, one sequence at a time, and
 * checkName uses its result both to refuse malformed text and to limit the length in characters
 * instead of bytes.
 */
#include <ranking/Rules.h>

namespace ranking {

int utf8Length(const std::string& text) {
    int count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return -1;
        }
        // The lead byte and its extra bytes must all fit: a lone C3 at the end leaves 1 byte with
        // extra 1, so it is refused before p[1] is read.
        if (end - p <= extra) return -1;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return -1;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Smallest code point that needs each length, indexed by extra. C0 80 decodes to 0, below
        // 0x80, so this overlong form is refused.
        static constexpr char32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return -1;
        }
        p += extra + 1;
        ++count;
    }
    return count;
}

std::optional<std::string> checkName(const std::string& name) {
    if (name.empty()) return "the name is empty";
    const int length = utf8Length(name);
    if (length < 0) return "the name is not valid UTF-8";
    if (length > kMaxNameLength) {
        return "the name has " + std::to_string(length) + " characters (at most " +
               std::to_string(kMaxNameLength) + ")";
    }
    // Testing single bytes is enough here: in valid UTF-8 every byte of a multi-byte character is
    // 0x80 or above.
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return "the name contains a control character";
    }
    return std::nullopt;
}

}  // namespace ranking
