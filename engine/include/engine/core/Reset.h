// Reset: puts the process-wide state back the way a fresh process has it, so
// many runs (test cases, whole games in a benchmark) can share one process. The
// engine resets its own singletons; code above it (the game, the ad stand-ins)
// registers a hook the first time it makes process-wide state of its own. The
// game never resets anything: the harness does, before every run.
//
//   engine::addResetHook("SoundUtil", &SoundUtil::resetInstance);  // on first use
//   engine::resetAll();                                            // the harness
//
// resetAll(), in this order:
//   1. the director goes: the running scene exits and is released while all it
//      calls still exists, the overlay is dropped, the autorelease pool drained;
//   2. the hooks run, the most recently registered first (what was made later
//      may lean on what was made before), then the pool is drained again;
//   3. the engine's own state: the director again (a node dying in step 2 makes
//      a new one), text input focus and observer, the animation, sprite frame
//      and texture caches, audio, the settings store, the Java bridge, files and
//      search paths, the language override, the context attributes and the
//      random generator.
// Log sinks are left alone: each belongs to whoever added it and goes with it.
// Ids and counters that must never repeat (node arrival, back end ids, handles)
// are not reset either. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace engine {

using ResetHook = void (*)();

// Registers fn under name. A name already registered keeps its first hook and
// its place, so calling this on every first use after a reset is cheap and safe.
void addResetHook(const char* name, ResetHook fn);

void resetAll();

// The registered hooks' names, oldest first.
std::vector<std::string> resetHookNames();

}  // namespace engine
