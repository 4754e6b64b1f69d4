// The picture check on arbitrary bytes, and the decoder on what the check lets
// through, from a file as the game loads pictures: the decoder only ever sees
// checked input, so anything it chokes on is a hole in the check.
#include "FuzzSupport.h"

#include <engine/render/Image.h>
#include <engine/render/ImageCheck.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    if (const auto header = engine::checkImage(data, size, why)) {
        const std::string path = fuzz::writeInput(data, size, "fuzz_picture");
        const engine::Image image = engine::Image::load(path);
        // The check's size is what the memory limit rests on: the decoder must agree.
        if (!image.empty() && (image.width != header->width || image.height != header->height)) {
            std::fprintf(stderr, "fuzz_image: checked as %dx%d, decoded as %dx%d\n", header->width,
                         header->height, image.width, image.height);
            std::abort();
        }
    }
    fuzz::endInput();
    return 0;
}
