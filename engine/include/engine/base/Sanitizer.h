// Sanitizer: whether this translation unit is built under AddressSanitizer.
// GCC defines __SANITIZE_ADDRESS__; clang does not, and answers
// __has_feature(address_sanitizer) instead. Code that changes its behaviour under
// the sanitizer (the action pool, tests that silence leak checks in system
// libraries) asks ENGINE_ADDRESS_SANITIZER, which is 1 or 0, so both compilers agree.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef ENGINE_ADDRESS_SANITIZER
#define ENGINE_ADDRESS_SANITIZER 0
#endif
