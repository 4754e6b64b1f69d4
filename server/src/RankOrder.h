// What both stores do with a board read best first: number the rows as ranks.
#pragma once

#include <rankd/Store.h>

#include <string>
#include <utility>
#include <vector>

namespace rankd {

// Appends the next row of a board read in rank order; equal bests share the rank of
// the first of them ("1, 2, 2, 4").
inline void appendInRankOrder(std::vector<TopEntry>& entries, std::string name,
                              std::int64_t score) {
    const std::int64_t rank = !entries.empty() && entries.back().score == score
                                  ? entries.back().rank
                                  : static_cast<std::int64_t>(entries.size()) + 1;
    entries.push_back(TopEntry{rank, std::move(name), score});
}

}  // namespace rankd
