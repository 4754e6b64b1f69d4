// Image: a block of RGBA pixels read back from a render back end or loaded
// from a file, with PNG/JPEG writers. Rows run top to bottom, 4 bytes a pixel.
#pragma once

#include <engine/base/Types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    // x, y in pixels from the top-left corner; out of range reads transparent black.
    Color4B pixel(int x, int y) const;

    // Decodes a PNG/JPEG file (a full path); an empty image and a log line on failure.
    // The file must be at most kMaxImageFileBytes and pass checkImage (ImageCheck.h).
    static Image load(const std::string& fullPath);
    // The same for a picture file held in memory; name is for the log line.
    static Image loadFromMemory(const std::uint8_t* data, std::size_t size,
                                const std::string& name);
    // load without the log line: on failure why says what was wrong, for callers that
    // write their own.
    static Image tryLoad(const std::string& fullPath, std::string& why);
    // False (and a log line) when the file cannot be written.
    bool savePNG(const std::string& fullPath) const;
    // quality: 0..100.
    bool saveJPG(const std::string& fullPath, int quality = 90) const;
};

}  // namespace engine
