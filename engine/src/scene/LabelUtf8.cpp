/*
 * Turns UTF-8 bytes into code points in one forward pass: the lead byte gives the length, each
 * continuation byte adds six bits, and a sequence that fails a check yields one U+FFFD and moves
 * on by a single byte.
 */
#include "LabelUtf8.h"

namespace engine {

std::vector<Utf8Char> decodeUtf8(std::string_view text) {
    std::vector<Utf8Char> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            // E3 81 82 builds 0x3, then 0xC1, then 0x3042.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are malformed too.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid &&
            (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out.push_back({U'\uFFFD', i});
            // Stepping one byte lets a good character right after a broken sequence still be
            // found; C0 80 gives two U+FFFD.
            ++i;
            continue;
        }
        out.push_back({code, i});
        i += length;
    }
    return out;
}

}  // namespace engine
