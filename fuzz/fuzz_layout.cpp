// The layout loader on arbitrary text: whatever the file holds, the loader
// returns a node tree (an empty node at worst) and the lookups on it stay safe.
#include "FuzzSupport.h"

#include <engine/layout/LayoutLoader.h>
#include <engine/scene/Node.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::Node* root = engine::layout::loadFromString(text, "fuzz.csb");
    // "Never null" is the loader's contract; the scenes dereference it at once.
    if (!root) std::abort();
    // The names the scenes look up, plain and as paths.
    engine::layout::findChild(root, "btnStart");
    engine::layout::findChild(root, "spHeader/lbTitle");
    engine::layout::findChild(root, "//");
    fuzz::endInput();
    return 0;
}
