// The PostgreSQL back end of rankd::Store: several service instances may share one
// database.
//
// Connections: a pool of at most kMaxConnections, one per call in flight; a call
// beyond that waits for a free one. A connection that breaks is dropped, and the
// next call opens a new one, so the store recovers when the database comes back.
//
// Reads are single statements outside a transaction (one snapshot each, and no
// BEGIN and COMMIT round trips); writes are transactions.
//
// The connection URI may carry a password: it never goes into a message, and the
// server's own messages are scrubbed of it too.
#include "RankOrder.h"

#include <rankd/Store.h>

#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace rankd {

namespace {

constexpr int kSchemaVersion = 1;
constexpr std::size_t kMaxConnections = 16;
// Taken while the schema is checked or made, so instances starting together make it once.
constexpr std::int64_t kSchemaLock = 0x72616e6b64;  // "rankd"

constexpr const char* kSchema =
    "CREATE TABLE schema_version (version INTEGER NOT NULL);"
    "CREATE TABLE players ("
    "  id BIGSERIAL PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  token_hash TEXT NOT NULL UNIQUE,"
    "  created TIMESTAMPTZ NOT NULL DEFAULT now());"
    // Taken each time a best improves: among equal bests the first to get there lists first.
    "CREATE SEQUENCE reached_seq;"
    "CREATE TABLE scores ("
    "  board INTEGER NOT NULL,"
    "  player BIGINT NOT NULL REFERENCES players(id),"
    "  best BIGINT NOT NULL,"
    "  reached_seq BIGINT NOT NULL,"
    "  PRIMARY KEY (board, player));"
    "CREATE INDEX scores_by_rank ON scores (board, best DESC, reached_seq);"
    "CREATE TABLE submissions ("
    "  player BIGINT NOT NULL,"
    "  id TEXT NOT NULL,"
    "  PRIMARY KEY (player, id));";

struct Statement {
    const char* name;
    const char* sql;
};
constexpr Statement kStatements[] = {
    {"add_player", "INSERT INTO players (name, token_hash) VALUES ($1, $2) RETURNING id"},
    {"by_token", "SELECT id FROM players WHERE token_hash = $1"},
    {"name", "SELECT name FROM players WHERE id = $1"},
    {"record_id", "INSERT INTO submissions (player, id) VALUES ($1, $2) ON CONFLICT DO NOTHING"},
    // The best only ever rises, and keeps its reached_seq unless it does.
    {"raise_best",
     "INSERT INTO scores AS s (board, player, best, reached_seq) "
     "VALUES ($1, $2, $3, nextval('reached_seq')) "
     "ON CONFLICT (board, player) DO UPDATE SET best = GREATEST(s.best, excluded.best), "
     "reached_seq = CASE WHEN excluded.best > s.best THEN excluded.reached_seq "
     "ELSE s.reached_seq END RETURNING best"},
    {"best", "SELECT best FROM scores WHERE board = $1 AND player = $2"},
    {"rank_of", "SELECT 1 + COUNT(*) FROM scores WHERE board = $1 AND best > $2"},
    {"top",
     "SELECT s.best, p.name FROM scores s JOIN players p ON p.id = s.player "
     "WHERE s.board = $1 ORDER BY s.best DESC, s.reached_seq LIMIT $2"},
    {"standing",
     "SELECT s.best, 1 + (SELECT COUNT(*) FROM scores h WHERE h.board = s.board AND "
     "h.best > s.best) FROM scores s WHERE s.board = $1 AND s.player = $2"},
};

// The password of a postgresql:// URI, or empty.
std::string passwordOf(const std::string& uri) {
    const auto start = uri.find("://");
    if (start == std::string::npos) return {};
    const auto at = uri.find('@', start + 3);
    if (at == std::string::npos) return {};
    const auto colon = uri.find(':', start + 3);
    if (colon == std::string::npos || colon > at) return {};
    return uri.substr(colon + 1, at - colon - 1);
}

class PostgresStore final : public Store {
public:
    explicit PostgresStore(std::string uri) : uri_(std::move(uri)), password_(passwordOf(uri_)) {
        Lease(*this).run([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")");
            const auto found = w.exec("SELECT to_regclass('schema_version') IS NOT NULL");
            if (!found[0][0].as<bool>()) {
                try {
                    w.exec(kSchema);
                } catch (const pqxx::sql_error& e) {
                    throw StoreError("cannot make the ranking tables in this database (" +
                                     scrub(e.what()) +
                                     "); is it another program's? Use a database of its own");
                }
                w.exec("INSERT INTO schema_version VALUES (" + std::to_string(kSchemaVersion) +
                       ")");
            } else {
                const auto version = w.exec("SELECT version FROM schema_version");
                const int got = version.empty() ? -1 : version[0][0].as<int>();
                if (got != kSchemaVersion) {
                    throw StoreError("the ranking database has schema version " +
                                     std::to_string(got) + ", this service knows " +
                                     std::to_string(kSchemaVersion) + "; it was left untouched");
                }
            }
            w.commit();
            return 0;
        });
    }

    std::int64_t addPlayer(const std::string& name, const std::string& tokenHash) override {
        return Lease(*this).run([&](pqxx::connection& c) {
            pqxx::work w(c);
            std::int64_t id = 0;
            try {
                id = w.exec_prepared1("add_player", name, tokenHash)[0].as<std::int64_t>();
            } catch (const pqxx::unique_violation&) {
                throw StoreError("a player with this token already exists");
            }
            w.commit();
            return id;
        });
    }

    std::optional<std::int64_t> playerByTokenHash(const std::string& tokenHash) override {
        return Lease(*this).run([&](pqxx::connection& c) -> std::optional<std::int64_t> {
            pqxx::nontransaction w(c);
            const auto r = w.exec_prepared("by_token", tokenHash);
            if (r.empty()) return std::nullopt;
            return r[0][0].as<std::int64_t>();
        });
    }

    std::optional<std::string> playerName(std::int64_t player) override {
        return Lease(*this).run([&](pqxx::connection& c) -> std::optional<std::string> {
            pqxx::nontransaction w(c);
            const auto r = w.exec_prepared("name", player);
            if (r.empty()) return std::nullopt;
            return r[0][0].as<std::string>();
        });
    }

    SubmitOutcome submit(std::int64_t player, int board, std::int64_t score,
                         const std::string& submissionId) override {
        return Lease(*this).run([&](pqxx::connection& c) {
            pqxx::work w(c);
            SubmitOutcome out;
            // A concurrent insert of the same id waits for the other to commit, then
            // inserts nothing: whichever came second is the repeat.
            out.repeated = w.exec_prepared("record_id", player, submissionId).affected_rows() == 0;
            if (out.repeated) {
                const auto r = w.exec_prepared("best", board, player);
                // A repeated id on a board without a score: the rank a zero would take.
                out.best = r.empty() ? 0 : r[0][0].as<std::int64_t>();
            } else {
                out.best =
                    w.exec_prepared1("raise_best", board, player, score)[0].as<std::int64_t>();
            }
            out.rank = w.exec_prepared1("rank_of", board, out.best)[0].as<std::int64_t>();
            w.commit();
            return out;
        });
    }

    std::vector<TopEntry> top(int board, int limit) override {
        std::vector<TopEntry> entries;
        if (limit <= 0) return entries;
        return Lease(*this).run([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            for (const auto& row : w.exec_prepared("top", board, limit)) {
                appendInRankOrder(entries, row[1].as<std::string>(), row[0].as<std::int64_t>());
            }
            return entries;
        });
    }

    std::optional<Standing> standing(int board, std::int64_t player) override {
        return Lease(*this).run([&](pqxx::connection& c) -> std::optional<Standing> {
            pqxx::nontransaction w(c);
            const auto r = w.exec_prepared("standing", board, player);
            if (r.empty()) return std::nullopt;
            return Standing{r[0][1].as<std::int64_t>(), r[0][0].as<std::int64_t>()};
        });
    }

    bool healthy() override {
        try {
            return Lease(*this).run([&](pqxx::connection& c) {
                pqxx::nontransaction w(c);
                return w.exec("SELECT 1")[0][0].as<int>() == 1;
            });
        } catch (const StoreError&) {
            return false;
        }
    }

private:
    // A pooled connection borrowed for one call; dropped instead of returned when it broke.
    class Lease {
    public:
        explicit Lease(PostgresStore& store) : store_(store), c_(store.borrow()) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { store_.giveBack(broken_ ? nullptr : std::move(c_)); }

        // Runs f on the connection, turning the database's failures into StoreErrors.
        template <typename F>
        auto run(F&& f) -> decltype(f(std::declval<pqxx::connection&>())) {
            try {
                return f(*c_);
            } catch (const StoreError&) {
                throw;
            } catch (const pqxx::broken_connection& e) {
                broken_ = true;
                throw StoreError("the ranking database is unreachable: " + store_.scrub(e.what()));
            } catch (const pqxx::in_doubt_error& e) {
                broken_ = true;
                throw StoreError("the ranking database went away mid-commit: " +
                                 store_.scrub(e.what()));
            } catch (const std::exception& e) {
                throw StoreError("the ranking database failed: " + store_.scrub(e.what()));
            }
        }

    private:
        PostgresStore& store_;
        std::unique_ptr<pqxx::connection> c_;
        bool broken_ = false;
    };

    std::string scrub(std::string message) const {
        for (const std::string* secret : {&uri_, &password_}) {
            if (secret->empty()) continue;
            for (auto at = message.find(*secret); at != std::string::npos;
                 at = message.find(*secret, at)) {
                message.replace(at, secret->size(), "***");
            }
        }
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
        return message;
    }

    std::unique_ptr<pqxx::connection> borrow() {
        std::unique_lock lock(poolMutex_);
        poolFree_.wait(lock, [&] { return !idle_.empty() || opened_ < kMaxConnections; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
        ++opened_;
        lock.unlock();
        try {
            auto c = std::make_unique<pqxx::connection>(uri_);
            // Registered only: each is prepared on the server at its first use.
            for (const Statement& s : kStatements) c->prepare(s.name, s.sql);
            return c;
        } catch (const std::exception& e) {
            lock.lock();
            --opened_;
            poolFree_.notify_one();
            throw StoreError("cannot connect to the ranking database: " + scrub(e.what()));
        }
    }

    void giveBack(std::unique_ptr<pqxx::connection> c) {
        {
            std::lock_guard lock(poolMutex_);
            if (c && c->is_open()) {
                idle_.push_back(std::move(c));
            } else {
                --opened_;
            }
        }
        poolFree_.notify_one();
    }

    std::string uri_;
    std::string password_;
    std::mutex poolMutex_;
    std::condition_variable poolFree_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    std::size_t opened_ = 0;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& uri) {
    return std::make_unique<PostgresStore>(uri);
}

}  // namespace rankd
