// FuzzSupport: what every fuzz target shares. Each target calls setUp() from
// LLVMFuzzerInitialize and endInput() at the end of every input.
//
// Logging is off (the engine logs every refused input, and writing those lines
// would be most of the run); BELLORY_FUZZ_LOG=1 turns it back on when an
// artifact is replayed. Assets resolve against the source tree's Resources/,
// with a private temporary folder first in the search paths, so a target can
// hand a loader its input as a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Once per process.
void setUp();

// The private folder, with a trailing '/'; removed at exit.
const std::string& tempDir();

// Writes the input to tempDir() + name (replacing the last one) and returns the
// full path. Aborts when it cannot: a target that silently tests nothing is worse.
std::string writeInput(const std::uint8_t* data, std::size_t size, const std::string& name);

// After each input: drains the autorelease pool, so everything the input made is
// freed before the leak check looks, and now and then empties the animation,
// sprite-frame and texture caches, which otherwise grow with every new name an
// input asks for.
void endInput();

}  // namespace fuzz
