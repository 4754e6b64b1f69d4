// NendResult: the user data of the advertising notifications, two 32-bit signed
// integers: the result status (0 = success), then the spot id.
#pragma once

#include <cstdint>

struct NendResult {
    std::int32_t status = 0;
    std::int32_t spotId = 0;
};
