#include "LocalDatabase.h"

#include <engine/base/Log.h>
#include <engine/platform/DatabaseFile.h>

#include <sqlite3.h>

#include <filesystem>

namespace desktop {

namespace {

constexpr const char* kMemory = ":memory:";

// One attempt at path; null with why (and corrupt when the file itself is unusable).
sqlite3* tryOpen(const std::string& path, const char* schema, const LocalDatabaseCheck& check,
                 std::string& why, bool& corrupt) {
    corrupt = false;
    std::error_code ec;
    // A damaged page would otherwise open as if healthy and fail every later write.
    if (path != kMemory && std::filesystem::exists(path, ec) &&
        !engine::checkDatabaseFile(path, why, corrupt)) {
        return nullptr;
    }
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const auto fail = [&] {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        corrupt = engine::isCorruptDatabaseCode(rc);
        sqlite3_close_v2(db);
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail();
    sqlite3_busy_timeout(db, 2000);
    // The schema also reads the file's header: a file that is not a database fails
    // here rather than at the first write.
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                      nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail();
    if (check && !check(db)) {
        fail();
        corrupt = true;
        return nullptr;
    }
    return db;
}

}  // namespace

LocalDatabase openLocalDatabase(const std::string& path, const char* schema,
                                const LocalDatabaseCheck& check, const LocalDatabaseWords& words) {
    std::string why;
    bool corrupt = false;
    if (sqlite3* db = tryOpen(path, schema, check, why, corrupt)) return {db, path != kMemory};
    if (corrupt) {
        const std::string aside = engine::moveDatabaseAside(path);
        if (!aside.empty()) {
            engine::log(
                "Ranking: %s '%s' was unusable (%s); moved it to '%s' and started a fresh %s",
                words.what, path.c_str(), why.c_str(), aside.c_str(), words.what);
            if (sqlite3* db = tryOpen(path, schema, check, why, corrupt)) return {db, true};
        } else {
            why += "; it could not be moved aside";
        }
    }
    engine::log("Ranking: cannot open %s '%s' (%s); %s", words.what, path.c_str(), why.c_str(),
                words.inMemory);
    if (sqlite3* db = tryOpen(kMemory, schema, check, why, corrupt)) return {db, false};
    engine::log("Ranking: even an in-memory %s failed (%s); %s", words.what, why.c_str(),
                words.none);
    return {};
}

}  // namespace desktop
