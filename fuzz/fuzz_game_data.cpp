// The game's JSON data loaders on arbitrary text, each through its public entry
// and the search paths, as the game calls them: the manta list ("manta.json"),
// the opening and Max's scripts (loadOp), the ending and the stage narration.
#include "FuzzSupport.h"
#include "app/GameManager.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeInput(data, size, "fuzz_data.json");
    GameManager& manager = GameManager::getInstance();
    manager.getMantaList().clear();
    manager.loadManta("fuzz_data.json");
    manager.loadOp("fuzz_data.json");
    manager.loadEnd("fuzz_data.json");
    manager.loadNarration("fuzz_data.json");
    // What the scenes read back first.
    for (RefManta* manta : manager.getMantaList()) manta->getMantaId();
    for (RefStory* story : manager.getNarrationList()) story->getEventId();
    manager.getMantaList().clear();
    manager.getEndingList().clear();
    manager.getNarrationList().clear();
    fuzz::endInput();
    return 0;
}
