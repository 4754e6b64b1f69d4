// RankingBoard: the desktop host's local ranking service, one board per ranking
// number, kept in SQLite (ranking.sqlite in the writable path). Each name keeps
// its best score per board: a lower or equal score never replaces it.
//
// Ranks: a score's rank is 1 + the number of names with a strictly higher score,
// so equal scores share a rank ("1, 2, 2, 4"). Listed in rank order, equal scores
// appear in the order they were first reached.
//
// Names are outside input: they are only ever bound as statement parameters, and
// are stored exactly as given once they pass checkName(). The board also keeps the
// player's signed-up name, as a ranking account would.
//
// Every write is its own committed transaction (WAL, synchronous=FULL). A file that
// is damaged (SQLite's quick check on opening) or not a board is moved aside
// (ranking.sqlite.corrupt-N) and a fresh board starts; a place where no file can be
// used gives a board in memory for the session. Both are logged.
#pragma once

#include <ranking/Rules.h>

#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace desktop {

struct RankingEntry {
    int rank = 0;
    std::string name;
    int score = 0;
    bool operator==(const RankingEntry&) const = default;
};

struct RankingStanding {
    int rank = 0;
    // Names on the board.
    int total = 0;
    int score = 0;
    bool operator==(const RankingStanding&) const = default;
};

class RankingBoard {
public:
    // Longest accepted name, in characters (code points).
    static constexpr int kMaxNameLength = ranking::kMaxNameLength;
    static constexpr const char* kFileName = "ranking.sqlite";

    // filePath: the board file, or ":memory:".
    explicit RankingBoard(std::string filePath);
    ~RankingBoard();
    RankingBoard(const RankingBoard&) = delete;
    RankingBoard& operator=(const RankingBoard&) = delete;

    const std::string& filePath() const { return filePath_; }
    // False when the board lives in memory because its file could not be used.
    bool isPersistent() const { return persistent_; }

    // Why a name cannot be ranked ("empty", "not UTF-8", …), or nullopt when it can:
    // ranking::checkName, the rule the online service keeps too.
    static std::optional<std::string> checkName(const std::string& name);

    enum class Submit { NewBest, KeptBest, Refused };
    // Records score for name on board; Refused (logged) for a name checkName rejects
    // or a failed write.
    Submit submit(int board, const std::string& name, int score);

    // The best `limit` entries of the board in rank order.
    std::vector<RankingEntry> top(int board, int limit = 10) const;
    // The name's rank on the board, or nullopt when it has no score there.
    std::optional<RankingStanding> standing(int board, const std::string& name) const;
    // Names with a score on the board.
    int count(int board) const;

    // The signed-up player ("" when nobody signed up yet).
    bool setPlayerName(const std::string& name);
    std::string playerName() const;

private:
    // False (nothing left prepared) when the tables are not a board's.
    bool prepareStatements(sqlite3* db);
    void finalizeStatements();
    void closeDb();

    std::string filePath_;
    bool persistent_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* top_ = nullptr;
    sqlite3_stmt* best_ = nullptr;
    sqlite3_stmt* higher_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
    sqlite3_stmt* setPlayer_ = nullptr;
    sqlite3_stmt* getPlayer_ = nullptr;
};

}  // namespace desktop
