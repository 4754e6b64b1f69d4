// Random: the game's one source of random draws, a process-wide generator with
// the sequence of POSIX lrand48 (48-bit linear congruential, a = 0x5DEECE66D,
// c = 11, the high 31 bits of each state returned), kept here rather than in the
// C library so that its state is ours: seeded (--seed), reset between runs
// that share a process, counted, and scriptable by tests.
//
//   engine::Random::seed(42);          // as srand48(42)
//   int lane = engine::Random::next() % 3;
//   engine::Random::script({2, 0});     // the next two draws, then the sequence goes on
//
// Particle systems keep their own generator: effects never shift the game's draws.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class Random {
public:
    // The largest draw: next() is 0 .. kMax.
    static constexpr long kMax = 0x7fffffffL;

    // The next draw, 0 .. kMax; a scripted draw first when any are left.
    static long next();
    // As srand48: the state becomes the seed's low 32 bits above 0x330E.
    static void seed(long seedValue);
    // The unseeded state lrand48 starts from (as if never seeded), no script,
    // count 0: what a fresh process has.
    static void reset();
    // Draws returned, in order, before the generator's own; they do not advance it.
    static void script(std::vector<long> draws);
    static std::size_t scriptedLeft();
    // Draws made since the last reset or seed (scripted ones included).
    static std::uint64_t drawCount();
    // The generator's 48-bit state (for a run's state hash).
    static std::uint64_t state();
};

}  // namespace engine
