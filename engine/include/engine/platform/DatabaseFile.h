// DatabaseFile: what to do with an SQLite file that cannot be used. It is kept
// for recovery rather than deleted: the file and its -wal/-shm/-journal
// companions move together (a stale WAL beside a fresh file would be replayed
// into it) to "<path>.corrupt-<unix time>", with "-2", "-3"… when that exists.
#pragma once

#include <string>

namespace engine {

// Returns the new path of the main file, or "" when it could not be moved.
std::string moveDatabaseAside(const std::string& path);

}  // namespace engine
