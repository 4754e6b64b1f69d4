// RankingOutbox: scores on their way to the online ranking service, kept in SQLite
// (ranking-outbox.sqlite in the writable path, WAL, synchronous=FULL) so that none is
// lost to a crash, a closed game or a service that cannot be reached.
//
// A score is written here, with a fresh random UUID, before anything is sent; it
// leaves only when the service has acknowledged it or can never take it. The UUID
// goes with every retry, so the service counts the score once however often it is
// sent. Entries are kept per service (its base URL) and come back oldest first.
//
// Safe to use from the main thread and the network worker at once (one lock). A file
// that is damaged or not an outbox is moved aside (ranking-outbox.sqlite.corrupt-N)
// and a fresh one started; where no file can be used, entries live in memory for the
// session. Both are logged.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace desktop {

class RankingOutbox {
public:
    static constexpr const char* kFileName = "ranking-outbox.sqlite";

    struct Entry {
        // The submission's UUID, canonical 8-4-4-4-12 lowercase hex.
        std::string id;
        int board = 0;
        long long score = 0;
        // The name the score was played under (for a sign-up the service still needs).
        std::string name;
        bool operator==(const Entry&) const = default;
    };

    // filePath: the outbox file, or ":memory:".
    explicit RankingOutbox(std::string filePath);
    ~RankingOutbox();
    RankingOutbox(const RankingOutbox&) = delete;
    RankingOutbox& operator=(const RankingOutbox&) = delete;

    bool isPersistent() const { return persistent_; }

    // Writes the score down for service (committed before it returns); its UUID, or
    // nullopt (logged) when the write failed.
    std::optional<std::string> add(const std::string& service, int board, long long score,
                                   const std::string& name);
    // Up to limit entries waiting for service, oldest first.
    std::vector<Entry> pending(const std::string& service, int limit = 100);
    int count(const std::string& service);
    // Takes the entry out (acknowledged or given up on).
    void remove(const std::string& id);

    // A random (version 4) UUID in canonical lowercase form.
    static std::string newId();

private:
    void closeDb();

    std::string filePath_;
    bool persistent_ = false;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace desktop
