// UTF-8 helpers for the text widgets: counting characters, cutting by
// characters, dropping the last one, and checking typed text. Malformed bytes
// count as one character each, so no input can make the helpers read past the end.
#pragma once

#include "../scene/LabelUtf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::ui::utf8 {

// Bytes of the character that starts at s[i] (1 for a malformed lead or a short tail).
inline std::size_t sequenceLength(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    else if (lead >= 0xE0)
        n = lead <= 0xEF ? 3 : 1;
    else if (lead >= 0xC2)
        n = 2;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

inline std::size_t length(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += sequenceLength(s, i)) ++count;
    return count;
}

// The first `characters` characters of s.
inline std::string_view prefix(std::string_view s, std::size_t characters) {
    std::size_t i = 0;
    for (; i < s.size() && characters > 0; --characters) i += sequenceLength(s, i);
    return s.substr(0, i);
}

// Removes the last character; false when s was empty.
inline bool popBack(std::string& s) {
    if (s.empty()) return false;
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size(); i += sequenceLength(s, i)) last = i;
    s.erase(last);
    return true;
}

// Why s cannot be typed into a field, or nullptr when it can: typed text is valid
// UTF-8 (shortest forms, no surrogates, nothing past U+10FFFF) without control
// characters (C0, DEL, C1). at gets the byte offset of the first problem.
inline const char* typedTextProblem(std::string_view s, std::size_t& at) {
    // The label's decoder gives each malformed byte as U+FFFD; one typed as such is
    // its own three bytes.
    for (const Utf8Char& c : decodeUtf8(s)) {
        at = c.offset;
        if (c.code == U'\uFFFD' && s.substr(c.offset, 3) != "\xEF\xBF\xBD")
            return "not valid UTF-8";
        if (c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F)) return "a control character";
    }
    return nullptr;
}

}  // namespace engine::ui::utf8
