/*
 * Stores the best score per board and name in SQLite and works out ranks by counting higher scores
 * at query time, so no rank is ever stored. The constructor opens the database and has
 * prepareStatements() compile every query once; the methods then bind, step and read those shared
 * statements, each under a StatementScope that resets it. A null statement means there is no
 * usable database, and the methods answer with Refused, false or an empty result. As the
 * statements are shared, two calls must not use one of them at the same time.
 */
#include "RankingBoard.h"

#include "LocalDatabase.h"

#include <engine/base/Log.h>
#include <ranking/Rules.h>

#include <sqlite3.h>

#include <cstdio>
#include <utility>

namespace desktop {

namespace {

// The primary key on (board, name) is what the upsert's ON CONFLICT clause relies on, and the
// CHECK limits the player table to one row.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores ("
    "  board INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  score INTEGER NOT NULL,"
    // Increases with every new best: among equal scores the first to reach it lists first.
    "  achieved INTEGER NOT NULL,"
    "  PRIMARY KEY (board, name));"
    "CREATE TABLE IF NOT EXISTS player ("
    "  id INTEGER PRIMARY KEY CHECK (id = 1),"
    "  name TEXT NOT NULL);";

// Resets and unbinds a statement when the scope ends, so none stays mid-step.
class StatementScope {
public:
    explicit StatementScope(sqlite3_stmt* stmt) : stmt_(stmt) {}
    // Matters most for queries stopped after their first row, as in standing(): a SELECT not run
    // to its end keeps its read transaction open until it is reset.
    ~StatementScope() {
        if (!stmt_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

private:
    // Borrowed; finalizeStatements() is what frees it.
    sqlite3_stmt* stmt_;
};

void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // The length is passed, so the text need not end at a NUL, and SQLITE_TRANSIENT makes SQLite
    // take its own copy, so the string may go away before the step.
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    // Asked for before sqlite3_column_bytes, which then gives the length of this UTF-8 form. An
    // SQL NULL comes back as a null pointer and becomes "".
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

}  // namespace

RankingBoard::RankingBoard(std::string filePath) : filePath_(std::move(filePath)) {
    // The callback fills the statement members while db_ is still null, which is why
    // prepareStatements() takes the handle as a parameter.
    const LocalDatabase opened = openLocalDatabase(
        filePath_, kSchema, [this](sqlite3* db) { return prepareStatements(db); },
        {"board", "scores of this session are kept in memory only", "nothing is ranked"});
    db_ = opened.db;
    persistent_ = opened.persistent;
}

RankingBoard::~RankingBoard() { closeDb(); }

// ---- Opening ------------------------------------------------------------------------------

bool RankingBoard::prepareStatements(sqlite3* db) {
    // The upsert gives achieved the highest value in the whole table plus 1. If A reaches 500 with
    // achieved 7 and B reaches 500 later with 8, A lists first. Its last WHERE leaves the row
    // alone unless the new score is higher, so repeating 500 does not cost A that place.
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&upsert_,
         "INSERT INTO scores(board, name, score, achieved) "
         "VALUES(?1, ?2, ?3, (SELECT COALESCE(MAX(achieved), 0) + 1 FROM scores)) "
         "ON CONFLICT(board, name) DO UPDATE SET score = excluded.score, "
         "achieved = excluded.achieved WHERE excluded.score > scores.score"},
        {&top_,
         "SELECT name, score, "
         "(SELECT COUNT(*) FROM scores AS h WHERE h.board = s.board AND h.score > s.score) "
         "FROM scores AS s WHERE board = ?1 ORDER BY score DESC, achieved ASC LIMIT ?2"},
        {&best_, "SELECT score FROM scores WHERE board = ?1 AND name = ?2"},
        {&higher_, "SELECT COUNT(*) FROM scores WHERE board = ?1 AND score > ?2"},
        {&count_, "SELECT COUNT(*) FROM scores WHERE board = ?1"},
        {&setPlayer_,
         "INSERT INTO player(id, name) VALUES(1, ?1) "
         "ON CONFLICT(id) DO UPDATE SET name = excluded.name"},
        {&getPlayer_, "SELECT name FROM player WHERE id = 1"},
    };
    for (const auto& [stmt, sql] : statements) {
        // The schema's IF NOT EXISTS accepts a table that is already there whatever its columns
        // are, so a foreign layout shows up here, when a query names a column it lacks.
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) !=
            SQLITE_OK) {
            // Tables of another layout: not a board of ours.
            finalizeStatements();
            return false;
        }
    }
    return true;
}

// Also works after a partly failed preparation, since sqlite3_finalize ignores null. Setting the
// pointers to null lets it run twice and is what the guards in the other methods test.
void RankingBoard::finalizeStatements() {
    for (sqlite3_stmt** stmt :
         {&upsert_, &top_, &best_, &higher_, &count_, &setPlayer_, &getPlayer_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
}

void RankingBoard::closeDb() {
    // Statements go first: sqlite3_close_v2 would otherwise keep the connection alive until the
    // last of them is finalized.
    finalizeStatements();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// ---- Names --------------------------------------------------------------------------------

std::optional<std::string> RankingBoard::checkName(const std::string& name) {
    return ranking::checkName(name);
}

// ---- Scores -------------------------------------------------------------------------------

RankingBoard::Submit RankingBoard::submit(int board, const std::string& name, int score) {
    if (const auto why = checkName(name)) {
        engine::log("Ranking: score %d for board %d not recorded: %s", score, board, why->c_str());
        return Submit::Refused;
    }
    if (!upsert_) return Submit::Refused;
    StatementScope scope(upsert_);
    sqlite3_bind_int(upsert_, 1, board);
    bindText(upsert_, 2, name);
    sqlite3_bind_int(upsert_, 3, score);
    if (sqlite3_step(upsert_) != SQLITE_DONE) {
        engine::log("Ranking: score %d for board %d not recorded: %s", score, board,
                    sqlite3_errmsg(db_));
        return Submit::Refused;
    }
    // An upsert stopped by its WHERE changes no row. With a best of 500, submitting 500 gives 0
    // changes and KeptBest, 501 gives 1 and NewBest; a first score is a plain insert and so
    // NewBest too.
    return sqlite3_changes(db_) > 0 ? Submit::NewBest : Submit::KeptBest;
}

std::vector<RankingEntry> RankingBoard::top(int board, int limit) const {
    std::vector<RankingEntry> entries;
    // The limit is tested because SQLite reads a negative LIMIT as no limit at all.
    if (!top_ || limit <= 0) return entries;
    StatementScope scope(top_);
    sqlite3_bind_int(top_, 1, board);
    sqlite3_bind_int(top_, 2, limit);
    while (sqlite3_step(top_) == SQLITE_ROW) {
        // Column 2 counts the strictly higher scores. For 900, 700, 700, 400 it holds 0, 1, 1, 3,
        // which gives the ranks 1, 2, 2, 4.
        entries.push_back(RankingEntry{sqlite3_column_int(top_, 2) + 1, columnText(top_, 0),
                                       sqlite3_column_int(top_, 1)});
    }
    return entries;
}

// Reads the name's score, then counts the scores above it, by the same rule as top(), so both give
// the same rank. Among 900, 700, 700, 400 a name with 700 has one above it: rank 2 of 4.
std::optional<RankingStanding> RankingBoard::standing(int board, const std::string& name) const {
    if (!best_ || name.empty()) return std::nullopt;
    int score = 0;
    {
        StatementScope scope(best_);
        sqlite3_bind_int(best_, 1, board);
        bindText(best_, 2, name);
        if (sqlite3_step(best_) != SQLITE_ROW) return std::nullopt;
        score = sqlite3_column_int(best_, 0);
    }
    int higher = 0;
    {
        StatementScope scope(higher_);
        sqlite3_bind_int(higher_, 1, board);
        sqlite3_bind_int(higher_, 2, score);
        if (sqlite3_step(higher_) == SQLITE_ROW) higher = sqlite3_column_int(higher_, 0);
    }
    return RankingStanding{higher + 1, count(board), score};
}

// COUNT yields a row even for a board without scores, so 0 stands both for an empty board and for
// a query that could not run.
int RankingBoard::count(int board) const {
    if (!count_) return 0;
    StatementScope scope(count_);
    sqlite3_bind_int(count_, 1, board);
    return sqlite3_step(count_) == SQLITE_ROW ? sqlite3_column_int(count_, 0) : 0;
}

// ---- Player -------------------------------------------------------------------------------

bool RankingBoard::setPlayerName(const std::string& name) {
    if (const auto why = checkName(name)) {
        engine::log("Ranking: cannot sign up: %s", why->c_str());
        return false;
    }
    if (!setPlayer_) return false;
    StatementScope scope(setPlayer_);
    // The row's id is fixed at 1, so a later name replaces the earlier one. Scores recorded under
    // the earlier name stay on the boards.
    bindText(setPlayer_, 1, name);
    if (sqlite3_step(setPlayer_) != SQLITE_DONE) {
        engine::log("Ranking: cannot save the player's name: %s", sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

std::string RankingBoard::playerName() const {
    if (!getPlayer_) return {};
    StatementScope scope(getPlayer_);
    return sqlite3_step(getPlayer_) == SQLITE_ROW ? columnText(getPlayer_, 0) : std::string();
}

}  // namespace desktop
