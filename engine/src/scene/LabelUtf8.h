// UTF-8 decoding for text layout: each character with its byte offset, so lines
// can be cut between characters. Malformed bytes decode as U+FFFD, one per byte.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace engine {

struct Utf8Char {
    char32_t code = 0;
    std::size_t offset = 0;  // byte offset of the first byte
};

std::vector<Utf8Char> decodeUtf8(std::string_view text);

}  // namespace engine
