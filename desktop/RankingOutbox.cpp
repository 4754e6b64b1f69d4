/*
 * Keeps unsent scores in an SQLite table, one row per submission, from add until remove. The
 * constructor opens the database through openLocalDatabase and keeps the handle; add, pending,
 * count and remove then each take the mutex and run one short-lived Statement on it. pending reads
 * without deleting, so an entry comes back on each call until remove is called with its id. With
 * no usable handle the methods still work: add reports failure, and the others act as on an empty
 * outbox.
 */
#include "RankingOutbox.h"

#include "LocalDatabase.h"

#include <engine/base/Log.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <sys/random.h>
#include <utility>

namespace desktop {

namespace {

// AUTOINCREMENT keeps SQLite from reusing the seq of a deleted row, so a newer score sorts behind
// the older ones even after the table has been emptied.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS outbox ("
    // Order of writing: entries are sent oldest first.
    "  seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  id TEXT NOT NULL UNIQUE,"
    "  service TEXT NOT NULL,"
    "  board INTEGER NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  name TEXT NOT NULL);";

// A statement for one call, finalized when the scope ends.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        // With a null db or SQL that does not compile, stmt_ stays null. Test the object before
        // binding or stepping; finalizing null does nothing.
        if (db) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }
    // Parameter indexes start at 1, while the column numbers in text() start at 0.
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call.
    void bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bind(int index, long long value) { sqlite3_bind_int64(stmt_, index, value); }
    std::string text(int column) const {
        // sqlite3_column_text has to come before sqlite3_column_bytes: it settles the UTF-8 form
        // whose length is then asked for. SQL NULL gives an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// 16 bytes from the kernel's generator; std::random_device should it be unavailable.
void randomBytes(unsigned char (&bytes)[16]) {
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may return fewer bytes than asked for or be interrupted by a signal (EINTR);
        // both go round again for the rest. Another error leaves the loop, and the fallback
        // refills all 16 bytes.
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    if (got == sizeof bytes) return;
    std::random_device device;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
}

}  // namespace

RankingOutbox::RankingOutbox(std::string filePath) : filePath_(std::move(filePath)) {
    // A table of the same name but another layout is not an outbox of ours.
    const auto isOutbox = [](sqlite3* db) {
        // LIMIT 0 is enough because the statement is compiled but not stepped: preparing it fails
        // if the table or a named column is missing.
        return static_cast<bool>(
            Statement(db, "SELECT seq, id, service, board, score, name FROM outbox LIMIT 0"));
    };
    const LocalDatabase opened = openLocalDatabase(
        filePath_, kSchema, isOutbox,
        {"outbox", "scores waiting to be sent are kept in memory only", "nothing is sent"});
    db_ = opened.db;
    persistent_ = opened.persistent;
}

RankingOutbox::~RankingOutbox() { closeDb(); }

void RankingOutbox::closeDb() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::optional<std::string> RankingOutbox::add(const std::string& service, int board,
                                              long long score, const std::string& name) {
    // The lock is declared before the statement, here and in the methods below, so the statement
    // is finalized while the lock is still held. It also keeps the other thread from replacing the
    // message sqlite3_errmsg returns.
    std::lock_guard lock(mutex_);
    const std::string id = newId();
    Statement insert(db_,
                     "INSERT INTO outbox(id, service, board, score, name) VALUES(?1, ?2, ?3, ?4, "
                     "?5)");
    if (insert) {
        insert.bind(1, id);
        insert.bind(2, service);
        insert.bind(3, static_cast<long long>(board));
        insert.bind(4, score);
        insert.bind(5, name);
        if (sqlite3_step(insert.get()) == SQLITE_DONE) return id;
    }
    engine::log("Ranking: score %lld for board %d could not be kept for sending: %s", score, board,
                db_ ? sqlite3_errmsg(db_) : "no outbox");
    return std::nullopt;
}

// Returns copies, so the caller can send them without holding the lock. SQLite reads a negative
// limit as no limit.
std::vector<RankingOutbox::Entry> RankingOutbox::pending(const std::string& service, int limit) {
    std::lock_guard lock(mutex_);
    std::vector<Entry> entries;
    Statement select(db_,
                     "SELECT id, board, score, name FROM outbox WHERE service = ?1 ORDER BY seq "
                     "LIMIT ?2");
    if (!select) return entries;
    select.bind(1, service);
    select.bind(2, static_cast<long long>(limit));
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        entries.push_back(Entry{select.text(0), sqlite3_column_int(select.get(), 1),
                                sqlite3_column_int64(select.get(), 2), select.text(3)});
    }
    return entries;
}

int RankingOutbox::count(const std::string& service) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT COUNT(*) FROM outbox WHERE service = ?1");
    if (!select) return 0;
    select.bind(1, service);
    return sqlite3_step(select.get()) == SQLITE_ROW ? sqlite3_column_int(select.get(), 0) : 0;
}

// An unknown id deletes no row and still ends in SQLITE_DONE, so removing twice is harmless. If
// the delete fails, the entry stays and pending hands it out again under the same UUID.
void RankingOutbox::remove(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement erase(db_, "DELETE FROM outbox WHERE id = ?1");
    if (!erase) return;
    erase.bind(1, id);
    if (sqlite3_step(erase.get()) != SQLITE_DONE) {
        engine::log("Ranking: could not take %s out of the outbox: %s", id.c_str(),
                    sqlite3_errmsg(db_));
    }
}

std::string RankingOutbox::newId() {
    unsigned char bytes[16];
    randomBytes(bytes);
    // The two masks overwrite six of the 128 random bits: a byte 6 of 0xB7 becomes 0x47, and a
    // byte 8 of 0xF3 becomes 0xB3.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens go in front of bytes 4, 6, 8 and 10, which gives 8-4-4-4-12 digits: 32 hex
        // digits and 4 hyphens, the 36 reserved above.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += kHex[bytes[i] >> 4];
        id += kHex[bytes[i] & 0xF];
    }
    return id;
}

}  // namespace desktop
