// Helpers shared by the picture tests: PNG files built chunk by chunk in code, with
// lengths and CRCs that can be made wrong on purpose. No zlib needed: IDAT holds stored
// (uncompressed) deflate blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace image_test {

using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Bit by bit, independent of the table the engine uses.
inline std::uint32_t crcOf(const Bytes& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

struct Chunk {
    std::string type;
    Bytes body;
    long long length = -1;  // written instead of the body's length when >= 0
    bool badCrc = false;
};

inline Chunk withLength(Chunk c, long long length) {
    c.length = length;
    return c;
}

inline Chunk withBadCrc(Chunk c) {
    c.badCrc = true;
    return c;
}

inline Bytes png(const std::vector<Chunk>& chunks) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const Chunk& c : chunks) {
        put32(out, c.length >= 0 ? static_cast<std::uint32_t>(c.length)
                                 : static_cast<std::uint32_t>(c.body.size()));
        Bytes typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.body.begin(), c.body.end());
        out.insert(out.end(), typed.begin(), typed.end());
        put32(out, crcOf(typed) ^ (c.badCrc ? 1u : 0u));
    }
    return out;
}

inline Chunk ihdr(std::uint32_t w, std::uint32_t h, int depth, int colourType, int interlace = 0) {
    Bytes body;
    put32(body, w);
    put32(body, h);
    body.insert(body.end(),
                {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType), 0, 0,
                 static_cast<std::uint8_t>(interlace)});
    return {"IHDR", body};
}

// A zlib stream of stored blocks (no compression), so the test needs no zlib.
inline Chunk idat(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                           static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    return {"IDAT", z};
}

// Rows of 'width' samples of 'bytesPerPixel' bytes, each with filter byte 0, all 'value'.
inline Bytes rows(int width, int height, int bytesPerPixel, std::uint8_t value = 0) {
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), static_cast<std::size_t>(width * bytesPerPixel), value);
    }
    return raw;
}

inline const Chunk kIEND{"IEND", {}};

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

}  // namespace image_test
