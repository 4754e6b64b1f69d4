// The SQLite back end of rankd::Store: one file on one machine.
//
// Durability: WAL with synchronous=FULL, so a submission the service has
// answered survives a kill -9 (the WAL is synced before COMMIT returns).
//
// Threads: every write goes through one writer connection behind a mutex, so
// writers queue in the process instead of spinning on SQLITE_BUSY; reads take
// a connection of their own from a small pool and, thanks to WAL, never wait
// for the writer. The busy timeout only matters when another process holds
// the file.
#include "RankOrder.h"

#include <rankd/Store.h>

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <utility>

namespace rankd {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 5000;
// Readers beyond this wait for a free connection; the writer is extra. As many as
// the service's default threads: every submit reads (its token) before it writes.
constexpr std::size_t kMaxReaders = 16;

constexpr const char* kSchema =
    "CREATE TABLE schema_version (version INTEGER NOT NULL);"
    "CREATE TABLE players ("
    "  id INTEGER PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  token_hash TEXT NOT NULL UNIQUE,"
    "  created INTEGER NOT NULL DEFAULT (strftime('%s', 'now')));"
    "CREATE TABLE scores ("
    "  board INTEGER NOT NULL,"
    "  player INTEGER NOT NULL REFERENCES players(id),"
    "  best INTEGER NOT NULL,"
    // From reached_counter, taken each time a best improves: among equal bests
    // the one who got there first lists first.
    "  reached_seq INTEGER NOT NULL,"
    "  PRIMARY KEY (board, player));"
    "CREATE INDEX scores_by_rank ON scores (board, best DESC, reached_seq);"
    "CREATE TABLE submissions ("
    "  player INTEGER NOT NULL,"
    "  id TEXT NOT NULL,"
    "  PRIMARY KEY (player, id)) WITHOUT ROWID;"
    "CREATE TABLE reached_counter (value INTEGER NOT NULL);"
    "INSERT INTO reached_counter VALUES (0);";

bool isDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

StoreError failure(sqlite3* db) {
    const int code = sqlite3_errcode(db);
    if (isDamage(code)) {
        return StoreError(std::string("the ranking database is damaged: ") + sqlite3_errmsg(db));
    }
    if ((code & 0xFF) == SQLITE_FULL) {
        return StoreError("the ranking database's disk is full");
    }
    return StoreError(std::string("the ranking database failed: ") + sqlite3_errmsg(db));
}

// Resets a statement when the scope ends, so none stays mid-step holding a read lock.
class Step {
public:
    explicit Step(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Step() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    Step& bind(int index, std::int64_t value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Step& bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // True for a row, false when done; throws on an error.
    bool row() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw failure(sqlite3_db_handle(stmt_));
    }
    std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }

private:
    sqlite3_stmt* stmt_;
};

// One open connection and its prepared statements, used by one thread at a time.
class Connection {
public:
    explicit Connection(const std::string& path) {
        const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                           SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                                       nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreError("cannot open the ranking database '" + path + "': " + why);
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db_, 1);
    }
    ~Connection() {
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs SQL without results; returns the error text, empty on success.
    std::string tryExec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
        std::string why = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return why.empty() ? "unknown error" : why;
    }
    void exec(const char* sql) {
        if (!tryExec(sql).empty()) throw failure(db_);
    }
    int lastError() const { return sqlite3_errcode(db_); }
    std::string lastMessage() const { return sqlite3_errmsg(db_); }
    int changes() const { return sqlite3_changes(db_); }
    std::int64_t lastRowId() const { return sqlite3_last_insert_rowid(db_); }

    Step statement(const char* sql) {
        // The SQL texts are literals of this file: their addresses are stable keys.
        for (auto& [key, stmt] : statements_) {
            if (key == sql) return Step(stmt);
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
            SQLITE_OK) {
            throw failure(db_);
        }
        statements_.emplace_back(sql, stmt);
        return Step(stmt);
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
};

// Rolls back on the way out unless committed: nothing is half done.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) c_.tryExec("ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        c_.exec("COMMIT");
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

struct Contents {
    std::int64_t tables = 0;
    bool ours = false;
};

Contents contentsOf(Connection& c, const std::string& refused) {
    Contents out;
    try {
        Step s = c.statement(
            "SELECT COUNT(*), COALESCE(SUM(name = 'schema_version'), 0) FROM sqlite_master "
            "WHERE type = 'table'");
        if (s.row()) {
            out.tables = s.integer(0);
            out.ours = s.integer(1) > 0;
        }
    } catch (const StoreError&) {
        if (isDamage(c.lastError())) {
            throw StoreError(refused + "is damaged or is not a database (" + c.lastMessage() +
                             "); it was left untouched: restore it or point --db elsewhere");
        }
        throw;
    }
    if (out.tables > 0 && !out.ours) {
        throw StoreError(refused +
                         "holds other tables, not a ranking board; it was left untouched: "
                         "point --db at a new file");
    }
    return out;
}

// Makes the schema in an empty file, or checks the one there is ours. Nothing is
// written to a file until it is known to be empty or ours.
void prepareSchema(Connection& c, const std::string& path) {
    const std::string refused = "the ranking database '" + path + "' ";
    contentsOf(c, refused);
    c.exec("PRAGMA journal_mode=WAL");
    c.exec("PRAGMA synchronous=FULL");
    c.exec("PRAGMA foreign_keys=ON");

    Transaction t(c);
    // Again under the write lock: another process may have made it meanwhile.
    if (contentsOf(c, refused).tables == 0) {
        c.exec(kSchema);
        c.statement("INSERT INTO schema_version VALUES (?)").bind(1, kSchemaVersion).row();
        t.commit();
        return;
    }
    std::int64_t version = -1;
    {
        Step s = c.statement("SELECT version FROM schema_version");
        if (s.row()) version = s.integer(0);
    }
    if (version != kSchemaVersion) {
        throw StoreError(refused + "has schema version " + std::to_string(version) +
                         ", this service knows " + std::to_string(kSchemaVersion) +
                         "; it was left untouched");
    }
    t.commit();
}

void configure(Connection& c) {
    c.exec("PRAGMA synchronous=FULL");
    c.exec("PRAGMA foreign_keys=ON");
}

class SqliteStore final : public Store {
public:
    explicit SqliteStore(std::string path) : path_(std::move(path)), writer_(path_) {
        prepareSchema(writer_, path_);
    }

    std::int64_t addPlayer(const std::string& name, const std::string& tokenHash) override {
        std::lock_guard lock(writeMutex_);
        Transaction t(writer_);
        writer_.statement("INSERT INTO players (name, token_hash) VALUES (?, ?)")
            .bind(1, name)
            .bind(2, tokenHash)
            .row();
        const std::int64_t id = writer_.lastRowId();
        t.commit();
        return id;
    }

    std::optional<std::int64_t> playerByTokenHash(const std::string& tokenHash) override {
        Lease c(*this);
        Step s = c->statement("SELECT id FROM players WHERE token_hash = ?");
        s.bind(1, tokenHash);
        if (!s.row()) return std::nullopt;
        return s.integer(0);
    }

    std::optional<std::string> playerName(std::int64_t player) override {
        Lease c(*this);
        Step s = c->statement("SELECT name FROM players WHERE id = ?");
        s.bind(1, player);
        if (!s.row()) return std::nullopt;
        return s.text(0);
    }

    SubmitOutcome submit(std::int64_t player, int board, std::int64_t score,
                         const std::string& submissionId) override {
        std::lock_guard lock(writeMutex_);
        Transaction t(writer_);
        SubmitOutcome out;
        writer_.statement("INSERT OR IGNORE INTO submissions (player, id) VALUES (?, ?)")
            .bind(1, player)
            .bind(2, submissionId)
            .row();
        out.repeated = writer_.changes() == 0;
        std::optional<std::int64_t> best;
        {
            Step s = writer_.statement("SELECT best FROM scores WHERE board = ? AND player = ?");
            s.bind(1, board).bind(2, player);
            if (s.row()) best = s.integer(0);
        }
        if (!out.repeated && (!best || score > *best)) {
            std::int64_t seq = 0;
            {
                Step s = writer_.statement(
                    "UPDATE reached_counter SET value = value + 1 RETURNING value");
                if (!s.row()) throw StoreError("the ranking database lost its counter");
                seq = s.integer(0);
            }
            writer_
                .statement(
                    "INSERT INTO scores (board, player, best, reached_seq) VALUES (?, ?, ?, ?) "
                    "ON CONFLICT (board, player) DO UPDATE SET best = excluded.best, "
                    "reached_seq = excluded.reached_seq")
                .bind(1, board)
                .bind(2, player)
                .bind(3, score)
                .bind(4, seq)
                .row();
            best = score;
        }
        // A repeated id for a board the player has no score on: the rank a zero would take.
        out.best = best.value_or(0);
        out.rank = rankOf(writer_, board, out.best);
        t.commit();
        return out;
    }

    std::vector<TopEntry> top(int board, int limit) override {
        std::vector<TopEntry> entries;
        if (limit <= 0) return entries;
        Lease c(*this);
        Step s = c->statement(
            "SELECT s.best, p.name FROM scores s JOIN players p ON p.id = s.player "
            "WHERE s.board = ? ORDER BY s.best DESC, s.reached_seq LIMIT ?");
        s.bind(1, board).bind(2, limit);
        while (s.row()) appendInRankOrder(entries, s.text(1), s.integer(0));
        return entries;
    }

    std::optional<Standing> standing(int board, std::int64_t player) override {
        Lease c(*this);
        // One statement, so the best and the count come from one snapshot.
        Step s = c->statement(
            "SELECT s.best, 1 + (SELECT COUNT(*) FROM scores h WHERE h.board = s.board AND "
            "h.best > s.best) FROM scores s WHERE s.board = ? AND s.player = ?");
        s.bind(1, board).bind(2, player);
        if (!s.row()) return std::nullopt;
        return Standing{s.integer(1), s.integer(0)};
    }

    bool healthy() override {
        try {
            Lease c(*this);
            Step s = c->statement("SELECT version FROM schema_version");
            return s.row() && s.integer(0) == kSchemaVersion;
        } catch (const StoreError&) {
            return false;
        }
    }

private:
    // A reader connection borrowed from the pool for one call.
    class Lease {
    public:
        explicit Lease(SqliteStore& store) : store_(store), c_(store.borrow()) {}
        ~Lease() { store_.giveBack(std::move(c_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return c_.get(); }

    private:
        SqliteStore& store_;
        std::unique_ptr<Connection> c_;
    };

    std::unique_ptr<Connection> borrow() {
        std::unique_lock lock(poolMutex_);
        poolFree_.wait(lock, [&] { return !idle_.empty() || opened_ < kMaxReaders; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
        ++opened_;
        lock.unlock();
        try {
            auto c = std::make_unique<Connection>(path_);
            configure(*c);
            return c;
        } catch (...) {
            lock.lock();
            --opened_;
            poolFree_.notify_one();
            throw;
        }
    }

    void giveBack(std::unique_ptr<Connection> c) {
        {
            std::lock_guard lock(poolMutex_);
            idle_.push_back(std::move(c));
        }
        poolFree_.notify_one();
    }

    static std::int64_t rankOf(Connection& c, int board, std::int64_t best) {
        Step s = c.statement("SELECT 1 + COUNT(*) FROM scores WHERE board = ? AND best > ?");
        s.bind(1, board).bind(2, best);
        return s.row() ? s.integer(0) : 1;
    }

    std::string path_;
    std::mutex writeMutex_;
    Connection writer_;
    std::mutex poolMutex_;
    std::condition_variable poolFree_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t opened_ = 0;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}

}  // namespace rankd
