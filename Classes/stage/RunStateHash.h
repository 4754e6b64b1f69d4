// RunStateHash: one stable 64-bit hash of the run in progress, for replays,
// determinism checks and the autopilot's summary line. Two runs that hash the
// same at a frame have the same flight values, power, krill, narration
// position, random generator and object layer (each object's kind by tag and
// its position) at that frame.
//
// Positions are taken to 1/64 unit, so the hash does not hang on the last bit
// of a float's arithmetic; everything else is taken exactly. FNV-1a, 64-bit.
#pragma once

#include <cstdint>
#include <string>

class SC_Main;

class RunStateHash final {
public:
    // The running stage's state, or only the run status and the random generator
    // when no stage runs (menus, stories, the result).
    static std::uint64_t current();
    // The stage's state.
    static std::uint64_t of(const SC_Main& stage);
    // 16 hexadecimal digits.
    static std::string hex(std::uint64_t hash);

    RunStateHash() = delete;
};
