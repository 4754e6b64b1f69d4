/*
 * Decides whether an SQLite file is damaged and moves a database out of the way. The two check
 * functions return false with the reason in why, and set corrupt only for codes or reports that
 * mean damage, so a caller can tell that from, say, a locked file. moveDatabaseAside does no
 * checking of its own and renames whatever it is given.
 */
#include <engine/platform/DatabaseFile.h>

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace engine {

namespace {

constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// SQLite's check reports are multi-line; a log line stays one line and short.
std::string oneLine(std::string text) {
    constexpr std::size_t kMaxChars = 160;
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    if (text.size() > kMaxChars) text = text.substr(0, kMaxChars) + "...";
    return text;
}

}  // namespace

bool isCorruptDatabaseCode(int rc) {
    // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
    // 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Reads only the first column of the first row. A NULL there, or no row at all, gives SQLITE_OK
// with an empty result.
int firstDatabaseValue(sqlite3* db, const char* sql, std::string& result) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    result.clear();
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            if (text) result = reinterpret_cast<const char*>(text);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

bool quickCheckDatabase(sqlite3* db, std::string& why, bool& corrupt) {
    corrupt = false;
    std::string result;
    const int rc = firstDatabaseValue(db, "PRAGMA quick_check", result);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        corrupt = isCorruptDatabaseCode(rc);
        return false;
    }
    if (result != "ok") {
        why = "integrity check failed: " + oneLine(result);
        corrupt = true;
        return false;
    }
    return true;
}

bool checkDatabaseFile(const std::string& path, std::string& why, bool& corrupt) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    bool ok = false;
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        corrupt = isCorruptDatabaseCode(rc);
    } else {
        ok = quickCheckDatabase(db, why, corrupt);
    }
    // A failed open can still leave a handle that has to be closed; closing a null one does
    // nothing.
    sqlite3_close_v2(db);
    return ok;
}

std::string moveDatabaseAside(const std::string& path) {
    const std::string stem = path + ".corrupt-" + std::to_string(std::time(nullptr));
    std::string aside = stem;
    // Two recoveries within a second must not overwrite the first copy.
    for (int n = 2; exists(aside); ++n) aside = stem + "-" + std::to_string(n);
    // An empty return means the main file was not renamed, and its companions are then left alone.
    if (std::rename(path.c_str(), aside.c_str()) != 0) return {};
    // The companions follow under the new name, since SQLite could otherwise take an old journal
    // for that of the next database made at path. One that cannot be renamed is deleted for the
    // same reason.
    for (const char* suffix : kCompanionSuffixes) {
        const std::string companion = path + suffix;
        if (exists(companion) && std::rename(companion.c_str(), (aside + suffix).c_str()) != 0) {
            std::remove(companion.c_str());
        }
    }
    return aside;
}

}  // namespace engine
