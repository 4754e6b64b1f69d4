// DatabaseFile: telling a damaged SQLite file, and what to do with one. Both the
// settings store and the desktop's ranking board check a file on opening and keep
// an unusable one for recovery rather than deleting it: the file and its
// -wal/-shm/-journal companions move together (a stale WAL beside a fresh file
// would be replayed into it) to "<path>.corrupt-<unix time>", with "-2", "-3"…
// when that exists.
#pragma once

#include <string>

struct sqlite3;

namespace engine {

// Whether an SQLite result code says the file is damaged or not a database at all
// (as opposed to locked, missing or not permitted).
bool isCorruptDatabaseCode(int rc);

// Runs one statement and hands back the first column of its first row as text ("" when
// there is no row); returns SQLite's result code, SQLITE_OK on success.
int firstDatabaseValue(sqlite3* db, const char* sql, std::string& result);

// Runs SQLite's quick_check on db: the structure of every page, cheap enough for
// each opening. False when it finds damage (corrupt set) or cannot run (corrupt set
// when the reason is damage); why then says what, on one short line.
bool quickCheckDatabase(sqlite3* db, std::string& why, bool& corrupt);

// Opens the existing file at path read-only and runs quickCheckDatabase. Read-only
// on purpose: a read-write connection would fold a WAL into a damaged file, or
// delete a WAL it cannot use, when it closes, and a file moved aside should be kept
// as it was found. True for an intact file; false with why and corrupt otherwise.
bool checkDatabaseFile(const std::string& path, std::string& why, bool& corrupt);

// Returns the new path of the main file, or "" when it could not be moved.
std::string moveDatabaseAside(const std::string& path);

}  // namespace engine
