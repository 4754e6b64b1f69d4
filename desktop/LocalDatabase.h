// LocalDatabase: how the host opens its own SQLite files (the ranking board, the
// outbox of scores to send). WAL with synchronous=FULL, so a committed write
// survives a crash; the schema made when missing; then the owner's own check
// (statements prepared, the layout tested). A file that is damaged or not one of
// the owner's is moved aside (engine/platform/DatabaseFile.h) and a fresh one
// made; a place where no file can be used gives a database in memory for the
// session. Every such turn is logged in the owner's words.
#pragma once

#include <functional>
#include <string>

struct sqlite3;

namespace desktop {

// Run on the open handle after the schema. False when the file is not the owner's
// (tables of another layout): it then counts as unusable. On false it leaves
// nothing prepared on db.
using LocalDatabaseCheck = std::function<bool(sqlite3* db)>;

struct LocalDatabaseWords {
    // "board": in "Ranking: board '…' was unusable".
    const char* what;
    // What a database in memory means for the player.
    const char* inMemory;
    // What having none at all means.
    const char* none;
};

struct LocalDatabase {
    // Null only when not even memory could be opened.
    sqlite3* db = nullptr;
    // False for a database in memory.
    bool persistent = false;
};

LocalDatabase openLocalDatabase(const std::string& path, const char* schema,
                                const LocalDatabaseCheck& check, const LocalDatabaseWords& words);

}  // namespace desktop
