/*
 * Keeps typed key-value settings in an SQLite file. Opening checks an existing file first, moves
 * an unusable one aside, and falls back to an in-memory store when the file cannot be used.
 * Setters go through write() and one prepared upsert, getters through read() and one prepared
 * select; a slot number stored beside the value records the type it was written as. Transactions
 * nest by depth, the outermost being a real SQLite transaction and inner ones savepoints, and a
 * shared doomed flag makes a failure at one level roll back the whole.
 */
#include <engine/base/Log.h>
#include <engine/platform/DatabaseFile.h>
#include <engine/platform/FileUtils.h>
#include <engine/platform/UserDefault.h>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

std::unique_ptr<UserDefault> UserDefault::instance_;

// One row as read() found it. A number is filled in both as integer and as real, and the getter
// picks the view that suits the slot; text is filled for Slot::Text alone.
struct UserDefault::Stored {
    Slot slot = Slot::Int;
    // SQLite stores a NaN as NULL, so for the Float and Double slots this flag means the value was
    // NaN.
    bool isNull = false;
    sqlite3_int64 integer = 0;
    double real = 0.0;
    std::string text;
};

namespace {

// The value column has no declared type on purpose of storage: SQLite then keeps a bound integer,
// real or text as it is, without converting it to a column type.
constexpr const char* kCreateSchema =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, slot INTEGER NOT NULL, value);"
    "PRAGMA user_version = 1;";

// Looks at the path itself without following a symbolic link, so a link whose target is gone
// counts as existing. A path that cannot be examined counts as absent.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Converting a double outside int's range is undefined behaviour in C++, so the limits are tested
// first: 1e12 gives 2147483647. NaN fails both comparisons and needs its own test. In range the
// fraction is cut off, so -3.9 gives -3.
int clampToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int clampToInt(sqlite3_int64 v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// True when db is intact and either empty (a new store) or exactly our schema.
bool checkStore(sqlite3* db, std::string& why, bool& corrupt, bool& empty) {
    if (!quickCheckDatabase(db, why, corrupt)) return false;
    std::vector<std::string> columns;
    sqlite3_stmt* stmt = nullptr;
    // A table that does not exist yields no rows here rather than an error, so an empty list means
    // there is no settings table.
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('settings') ORDER BY cid",
                                -1, &stmt, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    std::string result;
    // Only without a settings table does it matter whether the file holds anything else; a count
    // of 0 marks a blank database that can take the schema.
    if (rc == SQLITE_OK && columns.empty()) {
        rc = firstDatabaseValue(db, "SELECT count(*) FROM sqlite_schema", result);
    }
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        corrupt = isCorruptDatabaseCode(rc);
        return false;
    }
    empty = columns.empty() && result == "0";
    if (columns.empty() && !empty) {
        why = "it holds other tables but no settings table";
        // A sound database that is not this store is also reported as corrupt, which makes open()
        // move it aside instead of adding a table to it.
        corrupt = true;
        return false;
    }
    // Names, number and order must all match: a fourth column is refused just as a missing one is.
    if (!columns.empty() && columns != std::vector<std::string>{"key", "slot", "value"}) {
        why = "its settings table has an unexpected layout";
        corrupt = true;
        return false;
    }
    return true;
}

}  // namespace

// The first call creates the instance and opens its file in the writable directory. The reference
// is valid until destroyInstance(); a call after that opens the store anew.
UserDefault& UserDefault::getInstance() {
    if (!instance_) {
        instance_ =
            std::make_unique<UserDefault>(FileUtils::getInstance().getWritablePath() + kFileName);
    }
    return *instance_;
}

void UserDefault::destroyInstance() { instance_.reset(); }

// Construction does not report failure to the caller: open() logs it and falls back.
UserDefault::UserDefault(std::string filePath) : filePath_(std::move(filePath)) { open(); }

UserDefault::~UserDefault() {
    if (txDepth_ > 0) {
        log("UserDefault: settings store '%s' closed inside a transaction; its writes are "
            "rolled back",
            filePath_.c_str());
    }
    closeDb();
}

// --- Opening and recovery -----------------------------------------------------------------

void UserDefault::open() {
    // Up to three attempts follow: the file as it is, a fresh file after a corrupt one was moved
    // aside, and last a store in memory. persistent_ is set only where the file itself was opened.
    std::string why;
    bool corrupt = false;
    if (tryOpen(filePath_, why, corrupt)) {
        persistent_ = true;
        return;
    }
    // Only a corrupt store is moved. One that fails for another reason, such as a lock held too
    // long, stays where it is, and this run uses memory.
    if (corrupt) {
        const std::string aside = moveAside();
        if (!aside.empty()) {
            log("UserDefault: settings store '%s' was unusable (%s); moved it to '%s' and "
                "started a fresh store",
                filePath_.c_str(), why.c_str(), aside.c_str());
            // This attempt overwrites why, so if it fails too, the message below gives the newer
            // reason.
            if (tryOpen(filePath_, why, corrupt)) {
                persistent_ = true;
                return;
            }
        } else {
            why += "; it could not be moved aside";
        }
    }
    log("UserDefault: cannot open settings store '%s' (%s); settings are kept in memory and "
        "will not be saved",
        filePath_.c_str(), why.c_str());
    // If this fails as well, db_ and both statements stay null, which read(), write() and
    // Transaction each test for.
    if (!tryOpen(":memory:", why, corrupt)) {
        log("UserDefault: even an in-memory store failed (%s); every read gives its default",
            why.c_str());
    }
}

// On success db_ and both prepared statements are ready. On failure they are null, why holds the
// reason, and corrupt tells open() whether moving the file aside is worth trying.
bool UserDefault::tryOpen(const std::string& path, std::string& why, bool& corrupt) {
    corrupt = false;
    const bool inMemory = path == ":memory:";
    // Stays true for a new file or an in-memory store, which skip the probe; for an existing file
    // checkStore() decides.
    bool empty = true;
    // An existing file is examined on a read-only connection first: a read-write one
    // would delete a WAL it cannot use when it closes, and fold a WAL into a damaged
    // file, while a store we move aside should be kept exactly as it was found.
    if (!inMemory && exists(path)) {
        sqlite3* probe = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &probe, SQLITE_OPEN_READONLY, nullptr);
        const bool ok = rc == SQLITE_OK && checkStore(probe, why, corrupt, empty);
        // When checkStore() was the one to fail, it has already filled why and corrupt; this
        // covers a failed open. SQLite may give no handle at all, and then the text comes from the
        // code alone.
        if (rc != SQLITE_OK) {
            why = probe ? sqlite3_errmsg(probe) : sqlite3_errstr(rc);
            corrupt = isCorruptDatabaseCode(rc);
        }
        // A failed open can still hand back a connection, so it is closed on both paths.
        sqlite3_close_v2(probe);
        if (!ok) return false;
    }

    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The reason arrives as a string of its own because SQLite's message belongs to the
    // connection, which closeDb() ends. closeDb() also copes with statements that were not
    // prepared yet.
    auto fail = [&](const std::string& reason, int code) {
        why = reason;
        corrupt = isCorruptDatabaseCode(code);
        closeDb();
        return false;
    };
    if (rc != SQLITE_OK) return fail(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), rc);
    sqlite3_extended_result_codes(db_, 1);
    // A second copy of the game may hold a lock for a moment.
    sqlite3_busy_timeout(db_, 2000);

    std::string result;
    // Also true for an existing file with no tables in it, which gets the schema here like a new
    // one.
    if (empty) {
        rc = sqlite3_exec(db_, kCreateSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_), rc);
    }
    rc = firstDatabaseValue(db_, "PRAGMA journal_mode=WAL", result);
    if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_), rc);
    if (!inMemory && result != "wal") {
        log("UserDefault: '%s' could not use WAL (journal mode is '%s'); writes stay durable",
            path.c_str(), result.c_str());
    }
    // In WAL mode, FULL syncs the log at each commit, so a committed setting is meant to survive a
    // power loss and not just a crash of the program.
    rc = firstDatabaseValue(db_, "PRAGMA synchronous=FULL", result);
    if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_), rc);

    rc = sqlite3_prepare_v3(db_, "SELECT slot, value FROM settings WHERE key = ?1", -1,
                            SQLITE_PREPARE_PERSISTENT, &selectStmt_, nullptr);
    if (rc == SQLITE_OK) {
        // A key has one row. Writing it again replaces slot and value together, so a key set to an
        // integer and then to a string ends up as Text with no trace of the number.
        rc = sqlite3_prepare_v3(db_,
                                "INSERT INTO settings(key, slot, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET slot = excluded.slot, "
                                "value = excluded.value",
                                -1, SQLITE_PREPARE_PERSISTENT, &upsertStmt_, nullptr);
    }
    if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_), rc);
    return true;
}

// Works on a half-opened store too, since finalizing a null statement does nothing. Statements go
// before the connection, because sqlite3_close_v2() would otherwise keep it alive until they are
// gone. The pointers are nulled since other methods use them to tell whether there is a store.
void UserDefault::closeDb() {
    sqlite3_finalize(selectStmt_);
    sqlite3_finalize(upsertStmt_);
    selectStmt_ = nullptr;
    upsertStmt_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// open() takes an empty result to mean the move failed.
std::string UserDefault::moveAside() { return moveDatabaseAside(filePath_); }

// --- Reading ------------------------------------------------------------------------------

bool UserDefault::read(const std::string& key, Stored& out) {
    // Without a store the key counts as not found, so the getters give their defaults.
    if (!selectStmt_) return false;
    sqlite3_bind_text(selectStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(selectStmt_);
    bool found = false;
    if (rc == SQLITE_ROW) {
        found = true;
        // The number is not checked here. An unknown slot matches no case in the getters, which
        // then log a mismatch and give the default; entries() leaves it out.
        out.slot = static_cast<Slot>(sqlite3_column_int(selectStmt_, 0));
        // The type is asked before the value is fetched, because fetching may convert it and the
        // type is undefined afterwards.
        out.isNull = sqlite3_column_type(selectStmt_, 1) == SQLITE_NULL;
        out.integer = sqlite3_column_int64(selectStmt_, 1);
        out.real = sqlite3_column_double(selectStmt_, 1);
        if (out.slot == Slot::Text) {
            // A zero-length value comes back as a null pointer, hence the empty literal below.
            // Taking the length from SQLite keeps text that contains zero bytes whole.
            const auto* text = static_cast<const char*>(sqlite3_column_blob(selectStmt_, 1));
            const int bytes = sqlite3_column_bytes(selectStmt_, 1);
            out.text.assign(text ? text : "", static_cast<std::size_t>(bytes));
        }
    } else if (rc != SQLITE_DONE) {
        log("UserDefault: reading '%s' failed: %s", key.c_str(), sqlite3_errmsg(db_));
    }
    // Ends the read and makes the statement ready for new bindings; one left on a row would hold
    // its read transaction open. It comes after the error message has been logged.
    sqlite3_reset(selectStmt_);
    sqlite3_clear_bindings(selectStmt_);
    return found;
}

void UserDefault::logTypeMismatch(const std::string& key, const char* wanted) const {
    log("UserDefault: key '%s' was not written as %s; using the default", key.c_str(), wanted);
}

// Numbers of each slot convert, nonzero being true: an integer 5 or a double -0.5 reads as true. A
// missing key gives the default silently, text gives it with a log line.
bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    Stored s;
    if (!read(key, s)) return defaultValue;
    switch (s.slot) {
        case Slot::Bool:
        case Slot::Int:
            return s.integer != 0;
        case Slot::Float:
        case Slot::Double:
            return s.isNull || s.real != 0.0;  // NaN is stored as NULL
        case Slot::Text:
            break;
    }
    logTypeMismatch(key, "a number");
    return defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    Stored s;
    if (!read(key, s)) return defaultValue;
    switch (s.slot) {
        case Slot::Bool:
        case Slot::Int:
            return clampToInt(s.integer);
        case Slot::Float:
        case Slot::Double:
            // NaN has no integer equivalent, so the default is used. Other reals are cut and
            // clamped: 2.9 gives 2.
            return s.isNull ? defaultValue : clampToInt(s.real);
        case Slot::Text:
            break;
    }
    logTypeMismatch(key, "a number");
    return defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
    Stored s;
    if (!read(key, s)) return defaultValue;
    switch (s.slot) {
        case Slot::Bool:
        case Slot::Int:
            return static_cast<double>(s.integer);
        case Slot::Float:
        case Slot::Double:
            // Turns the stored NULL back into the NaN that was written.
            return s.isNull ? std::numeric_limits<double>::quiet_NaN() : s.real;
        case Slot::Text:
            break;
    }
    logTypeMismatch(key, "a number");
    return defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    // A float was widened exactly when written, so narrowing gives the same value back. An integer
    // may round: 16777217 reads as 16777216.
    return static_cast<float>(getDoubleForKey(key, defaultValue));
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    Stored s;
    if (!read(key, s)) return defaultValue;
    // Numbers are not turned into text: a key written as the integer 7 gives the default here and
    // a log line.
    if (s.slot == Slot::Text) return s.text;
    logTypeMismatch(key, "text");
    return defaultValue;
}

std::vector<UserDefault::Entry> UserDefault::entries() {
    std::vector<Entry> result;
    if (!db_) return result;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key FROM settings ORDER BY key", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        log("UserDefault: listing the keys failed: %s", sqlite3_errmsg(db_));
        return result;
    }
    // The keys are collected first, so the listing statement is finished before read() runs its
    // own query for each of them.
    std::vector<std::string> keys;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* key = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
        keys.emplace_back(key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    }
    sqlite3_finalize(stmt);

    // Through read(), so a value lists exactly as the typed getters see it.
    for (const std::string& key : keys) {
        Stored s;
        // The row may have gone since the keys were listed, for instance through another process,
        // or reading it may fail; it is then left out.
        if (!read(key, s)) continue;
        Entry e;
        e.key = key;
        switch (s.slot) {
            case Slot::Bool:
                e.type = Entry::Type::Bool;
                e.integer = s.integer != 0;
                break;
            case Slot::Int:
                e.type = Entry::Type::Int;
                e.integer = s.integer;
                break;
            case Slot::Float:
            case Slot::Double:
                e.type = s.slot == Slot::Float ? Entry::Type::Float : Entry::Type::Double;
                e.real = s.isNull ? std::numeric_limits<double>::quiet_NaN() : s.real;
                break;
            case Slot::Text:
                e.type = Entry::Type::Text;
                e.text = std::move(s.text);
                break;
            default:
                // Inside the switch, continue applies to the loop over the keys, so the push_back
                // below is skipped.
                continue;  // a slot number no version of the store writes
        }
        result.push_back(std::move(e));
    }
    return result;
}

// --- Writing ------------------------------------------------------------------------------

template <typename BindValue>
void UserDefault::write(const std::string& key, Slot slot, BindValue bindValue) {
    // With no store the value is dropped, and the observer is not called either.
    if (!upsertStmt_) return;
    if (txDepth_ > 0 && txDoomed_) {
        log("UserDefault: '%s' not written: the transaction it belongs to has failed", key.c_str());
        return;
    }
    // Outside a transaction this one statement is its own, committed (and synced)
    // before step returns; inside one it waits for the outermost commit.
    sqlite3_bind_text(upsertStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsertStmt_, 2, static_cast<int>(slot));
    // The caller's function binds only the third parameter, the value, so the key, the slot and
    // the error handling stay common to the setters.
    bindValue(upsertStmt_);
    if (sqlite3_step(upsertStmt_) != SQLITE_DONE) {
        log("UserDefault: writing '%s' failed: %s", key.c_str(), sqlite3_errmsg(db_));
        // SQLite may even have rolled the transaction back already, and the next write
        // would then commit alone: nothing more goes in, the commit will roll back.
        if (txDepth_ > 0) txDoomed_ = true;
    } else if (txDepth_ > 0) {
        // Counted for the log messages of the outermost transaction, and to tell whether a
        // rollback lost anything worth a message.
        ++txWrites_;
    }
    // The statement is reset before the observer is called, so the observer can itself read or
    // write settings. Inside a transaction it hears of a write before the commit has decided its
    // fate.
    sqlite3_reset(upsertStmt_);
    sqlite3_clear_bindings(upsertStmt_);
    if (writeObserver_) {
        const auto observer = writeObserver_;  // it may replace itself
        observer(key);
    }
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    write(key, Slot::Bool, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value ? 1 : 0); });
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
    write(key, Slot::Int, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

void UserDefault::setFloatForKey(const std::string& key, float value) {
    // A NaN bound here or in setDoubleForKey() is stored as NULL; the getters rely on the slot to
    // recognise it.
    write(key, Slot::Float, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

void UserDefault::setDoubleForKey(const std::string& key, double value) {
    write(key, Slot::Double, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    write(key, Slot::Text, [&](sqlite3_stmt* s) {
        // The length is passed explicitly, so zero bytes inside the string are stored too,
        // matching how read() takes it back.
        sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

// --- Transactions -------------------------------------------------------------------------

bool UserDefault::execute(const char* sql, const char* what) {
    // Needs an open db_; the transaction code tests for one before calling.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    log("UserDefault: %s failed on '%s': %s", what, filePath_.c_str(), sqlite3_errmsg(db_));
    return false;
}

namespace {

// The depth tells open savepoints apart: the first nested transaction, at depth 2, uses nested2. A
// name is free again once its savepoint is released.
std::string savepointName(int depth) { return "nested" + std::to_string(depth); }

}  // namespace

UserDefault::Transaction::Transaction(UserDefault& store) : store_(store) {
    // Depth 1 is the outermost. Counting happens even when starting fails, so that commit() or
    // rollBack() can take it off again in each case.
    depth_ = ++store_.txDepth_;
    open_ = true;
    if (!store_.db_) {
        store_.txDoomed_ = true;  // nothing can be kept; open() has said why
        return;
    }
    if (depth_ == 1) {
        store_.txWrites_ = 0;
        // IMMEDIATE takes the write lock now (waiting out a second copy of the game),
        // so a write later in the transaction cannot fail on a snapshot gone stale.
        store_.txDoomed_ = !store_.execute("BEGIN IMMEDIATE", "starting a transaction");
    } else if (!store_.txDoomed_) {
        // In a doomed transaction no savepoint is made, and commit() and rollBack() accordingly
        // release none.
        const std::string sql = "SAVEPOINT " + savepointName(depth_);
        store_.txDoomed_ = !store_.execute(sql.c_str(), "starting a nested transaction");
    }
}

UserDefault::Transaction::~Transaction() {
    // Leaving the scope without a successful end, by an early return or an exception, undoes the
    // writes.
    if (open_) rollBack();
}

bool UserDefault::Transaction::commit() {
    // A second commit() changes nothing and reports false.
    if (!open_) return false;
    UserDefault& s = store_;
    if (depth_ != s.txDepth_) {
        log("UserDefault: a transaction was committed while one nested in it was still open; "
            "all of it will be rolled back");
        // open_ stays true here, so the destructor still runs rollBack() and takes this level off
        // the depth.
        s.txDoomed_ = true;
        return false;
    }
    open_ = false;
    // The level ends now whatever the SQL below does, so the depth stays balanced and the
    // destructor has nothing left to do.
    --s.txDepth_;
    if (!s.db_) return false;
    if (depth_ > 1) {
        if (s.txDoomed_) return false;  // the outermost rolls everything back
        const std::string sql = "RELEASE " + savepointName(depth_);
        // True here means only that the writes joined the enclosing transaction. If the outermost
        // one is later rolled back, they are lost with it.
        if (s.execute(sql.c_str(), "ending a nested transaction")) return true;
        s.txDoomed_ = true;
        return false;
    }

    // The flag is copied and cleared, since it describes the transaction that is ending and not
    // the next one.
    const bool doomed = s.txDoomed_;
    s.txDoomed_ = false;
    if (!doomed && s.execute("COMMIT", "committing a transaction")) return true;
    // A failed COMMIT can leave the transaction open; SQLite may also have ended it
    // itself after a failed write.
    if (!sqlite3_get_autocommit(s.db_)) s.execute("ROLLBACK", "rolling a transaction back");
    log("UserDefault: a transaction of %d write(s) on '%s' failed; none of it was kept",
        s.txWrites_, s.filePath_.c_str());
    return false;
}

void UserDefault::Transaction::rollBack() {
    UserDefault& s = store_;
    open_ = false;
    if (depth_ != s.txDepth_) {
        log("UserDefault: transactions ended out of order; all of them are rolled back");
        s.txDoomed_ = true;
    }
    --s.txDepth_;
    if (!s.db_) return;
    if (depth_ > 1) {
        // Nothing is undone at this level, because the outermost transaction will roll back
        // everything.
        if (s.txDoomed_) return;
        const std::string name = savepointName(depth_);
        // ROLLBACK TO undoes the writes but leaves the savepoint on SQLite's stack, so RELEASE
        // removes it: at depth 2 this runs ROLLBACK TO nested2; RELEASE nested2. The outer
        // transaction's earlier writes are kept.
        const std::string sql = "ROLLBACK TO " + name + "; RELEASE " + name;
        if (!s.execute(sql.c_str(), "rolling a nested transaction back")) s.txDoomed_ = true;
        return;
    }
    // Logged only when writes are lost that no earlier message covers: an empty transaction loses
    // nothing, and a doomed one had its failure logged when it happened.
    if (s.txWrites_ > 0 && !s.txDoomed_) {
        log("UserDefault: a transaction of %d write(s) on '%s' ended without a commit; "
            "rolled back",
            s.txWrites_, s.filePath_.c_str());
    }
    s.txDoomed_ = false;
    if (!sqlite3_get_autocommit(s.db_)) s.execute("ROLLBACK", "rolling a transaction back");
}

}  // namespace engine
