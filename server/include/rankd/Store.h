// rankd::Store: where the ranking service keeps its players and their best
// scores. One interface with two back ends, SQLite (one machine) and PostgreSQL
// (several service instances on one database), held to one contract suite.
//
// Ranks: a best score's rank on its board is 1 + the number of players with a
// strictly higher best there, so equal scores share a rank ("1, 2, 2, 4"); the
// store computes it with an index on (board, best), never by reading the board.
// In rank order, equal scores are listed by who reached them first.
//
// Every method may be called from many threads at once. A failure of the
// database (gone, full, damaged) is thrown as StoreError; nothing is half done.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rankd {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TopEntry {
    std::int64_t rank = 0;
    std::string name;
    std::int64_t score = 0;
    bool operator==(const TopEntry&) const = default;
};

struct Standing {
    std::int64_t rank = 0;
    std::int64_t score = 0;
    bool operator==(const Standing&) const = default;
};

struct SubmitOutcome {
    // The player's best on the board and its rank, after the submission.
    std::int64_t best = 0;
    std::int64_t rank = 0;
    // True when this submission id was already recorded for the player: nothing changed.
    bool repeated = false;
    bool operator==(const SubmitOutcome&) const = default;
};

class Store {
public:
    virtual ~Store() = default;

    // A new player. tokenHash is the hex SHA-256 of the player's token; the token
    // itself is never stored. Returns the player's id.
    virtual std::int64_t addPlayer(const std::string& name, const std::string& tokenHash) = 0;
    // The player whose token hashes to tokenHash, or nullopt.
    virtual std::optional<std::int64_t> playerByTokenHash(const std::string& tokenHash) = 0;
    // The player's name, or nullopt for an unknown id.
    virtual std::optional<std::string> playerName(std::int64_t player) = 0;

    // Records score on board for player, keeping the better of it and the best so
    // far, in one durable transaction. A submissionId already recorded for this
    // player counts once: the outcome is today's best and rank, marked repeated.
    virtual SubmitOutcome submit(std::int64_t player, int board, std::int64_t score,
                                 const std::string& submissionId) = 0;

    // The best `limit` players of the board in rank order.
    virtual std::vector<TopEntry> top(int board, int limit) = 0;
    // The player's best and rank on the board, or nullopt when it has no score there.
    virtual std::optional<Standing> standing(int board, std::int64_t player) = 0;

    // A cheap round trip to the database, for /healthz.
    virtual bool healthy() = 0;
};

// Opens the store a URL names: "sqlite:PATH" (the file is made when missing) or
// "postgresql://…" / "postgres://…" (a libpq connection URI). The schema is made
// when missing. Throws StoreError saying what is wrong and what to do.
std::unique_ptr<Store> openStore(const std::string& url);

std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& uri);

}  // namespace rankd
