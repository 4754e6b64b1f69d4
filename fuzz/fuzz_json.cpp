// The engine's one JSON entry point on arbitrary bytes. The view is the fuzzer's
// own buffer, exactly the input's size with no terminating zero, so a read past
// its end is caught.
#include "FuzzSupport.h"

#include <engine/base/Json.h>

#include <rapidjson/document.h>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rapidjson::Document doc;
    engine::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), doc,
                        "fuzz.json");
    fuzz::endInput();
    return 0;
}
