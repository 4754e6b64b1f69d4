/*
 * Produces lrand48's number sequence from a single shared 48-bit state, with a queue of scripted
 * draws that is served first. Scripted draws raise the count but leave the state alone, so the
 * generated sequence resumes where it stood.
 */
#include <engine/base/Random.h>

#include <deque>

namespace engine {

namespace {

constexpr std::uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t kIncrement = 0xBULL;
constexpr std::uint64_t kMask = (1ULL << 48) - 1;
// lrand48's state before any srand48.
constexpr std::uint64_t kUnseeded = 0x1234ABCD330EULL;

struct State {
    std::uint64_t x = kUnseeded;
    std::uint64_t count = 0;
    std::deque<long> scripted;
};

State& generator() {
    static State s;
    return s;
}

}  // namespace

long Random::next() {
    State& s = generator();
    ++s.count;
    if (!s.scripted.empty()) {
        const long draw = s.scripted.front();
        s.scripted.pop_front();
        return draw;
    }
    s.x = (kMultiplier * s.x + kIncrement) & kMask;
    // Drops the low 17 of 48 bits, leaving 31: results run from 0 to 2147483647.
    return static_cast<long>(s.x >> 17);
}

void Random::seed(long seedValue) {
    State& s = generator();
    // As srand48 does, keeps the seed's low 32 bits above a fixed low half-word: seed 1 gives
    // 0x1330E.
    s.x = ((static_cast<std::uint64_t>(seedValue) & 0xffffffffULL) << 16) | 0x330EULL;
    s.count = 0;
    s.scripted.clear();
}

void Random::reset() { generator() = State{}; }

void Random::script(std::vector<long> draws) {
    State& s = generator();
    s.scripted.insert(s.scripted.end(), draws.begin(), draws.end());
}

std::size_t Random::scriptedLeft() { return generator().scripted.size(); }

std::uint64_t Random::drawCount() { return generator().count; }

std::uint64_t Random::state() { return generator().x; }

}  // namespace engine
