// The ranking service under load, on 127.0.0.1 only: bellory-rankd started on a
// free port for each store (SQLite in a temporary folder; PostgreSQL on the
// cluster BELLORY_TEST_POSTGRES_URL names, or one started with
// tools/pg_cluster.sh), rate limits off. Prints two tables:
//   submits per second and their p50/p99 latency at 1, 16 and 64 clients
//   (cpp-httplib clients, keep-alive), each cell run for --seconds;
//   the cost of a rank: GET /v1/boards/1/players/{id} for the last player of a
//   board of 10^5 and 10^6 players (seeded straight into the database, in one
//   transaction), and GET /v1/boards/1/top?limit=100 beside it.
// Nothing is asserted.
//
//   bench_rank_load [--seconds S] [--stores sqlite,postgres] [--sizes 100000,1000000]
// RANK_LOAD_KEEP=1 keeps the temporary folder (the services' logs) for a look after.
#include "RankdProcess.h"

#include <httplib.h>
#include <pqxx/pqxx>
#include <rapidjson/document.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using rankd::testing::Player;
using rankd::testing::RankdProcess;
using rankd::testing::signUp;
using rankd::testing::uuid;

// The largest entry of clients also sets how many players main signs up and how many threads the
// second service gets.
struct Options {
    double seconds = 5;
    std::vector<std::string> stores = {"sqlite", "postgres"};
    std::vector<long> sizes = {100'000, 1'000'000};
    std::vector<int> clients = {1, 16, 64};
};

// Drops empty pieces: "sqlite,,postgres" gives two items, and an empty text gives none.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Takes the nearest rank instead of interpolating: p times the last index, with 0.5 added before
// the cast to round it. For 200 samples, p 0.5 gives 99.5 + 0.5, index 100, and p 0.99 gives
// 197.01 + 0.5, cut to 197. The vector comes by value because the sort would reorder the caller's
// samples.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// ---------------------------------------------------------------------------
// The databases. Seeding writes the store's tables directly (the schema of
// server/src/*Store.cpp): through the service it would take hours.

class Database {
public:
    // main holds each store as a Database pointer, so the destructor must be virtual for
    // PostgresDatabase to drop its database.
    virtual ~Database() = default;
    // The value for the service's --db option. seedTo does not create the players and scores
    // tables, so a service has to be started on this url before the first seeding.
    virtual std::string url() const = 0;
    // Adds players up to `total` on board 1, each with a best above zero.
    virtual void seedTo(long total) = 0;

protected:
    // The highest number used in a seed name. After seedTo(100000), a call with 1000000 adds
    // seed100001 to seed1000000, 900,000 rows, so totals must grow from call to call. Players
    // signed up through the service are not counted.
    long seeded_ = 0;
};

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(fs::path file) : file_(std::move(file)) {}
    std::string url() const override { return "sqlite:" + file_.string(); }
    // Everything up to COMMIT is one transaction. If a statement in it fails, sqlite3_exec stops
    // there and closing the connection rolls the work back, so no half-seeded board is left.
    void seedTo(long total) override {
        sqlite3* db = nullptr;
        if (sqlite3_open(file_.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open failed");
        // The running service has the same file open. BEGIN IMMEDIATE asks for the write lock at
        // the start, and this lets it wait up to 10 s for it.
        sqlite3_busy_timeout(db, 10000);
        // The mark keeps players signed up earlier from getting a seeded score. A best lies
        // between 1 and 99999998: id 1 gets 7920, and id 12628 wraps round to 1135. reached_seq is
        // the counter plus the id; adding the highest id to the counter afterwards keeps the next
        // seeding's values above all those given here.
        const std::string sql =
            "BEGIN IMMEDIATE;"
            "CREATE TEMP TABLE mark AS SELECT COALESCE(MAX(id), 0) AS id FROM players;"
            "WITH RECURSIVE n(i) AS (SELECT " +
            std::to_string(seeded_ + 1) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(total) +
            ") INSERT INTO players (name, token_hash) SELECT 'seed' || i, 'seed-hash-' || i "
            "FROM n;"
            "INSERT INTO scores (board, player, best, reached_seq) SELECT 1, id, "
            "1 + (id * 7919) % 99999998, (SELECT value FROM reached_counter) + id FROM players "
            "WHERE id > (SELECT id FROM mark);"
            "UPDATE reached_counter SET value = value + (SELECT MAX(id) FROM players);"
            "DROP TABLE mark;"
            "COMMIT; ANALYZE;";
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        // Copied before sqlite3_free releases the text. On success error stays null, which
        // sqlite3_free accepts.
        const std::string why = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK) throw std::runtime_error("seeding failed: " + why);
        seeded_ = total;
    }

private:
    fs::path file_;
};

class PostgresDatabase final : public Database {
public:
    // Connects to the database the cluster's URL names just long enough to create another beside
    // it. The name goes into the SQL unquoted, so it must be a plain lower-case identifier, as
    // main's "bench_" with the process id is.
    PostgresDatabase(std::string clusterUrl, std::string name)
        : clusterUrl_(std::move(clusterUrl)), name_(std::move(name)) {
        pqxx::connection admin(clusterUrl_);
        // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence nontransaction;
        // DROP DATABASE and VACUUM below come under the same rule.
        pqxx::nontransaction(admin).exec0("CREATE DATABASE " + name_);
    }
    // WITH (FORCE) ends sessions still connected, which would otherwise make the drop fail. The
    // cluster must still be running here. Errors are swallowed because an exception leaving a
    // destructor would end the program.
    ~PostgresDatabase() override {
        try {
            pqxx::connection admin(clusterUrl_);
            pqxx::nontransaction(admin).exec0("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    // Replaces what follows the last slash: a URL ending in /postgres ends in /bench_4242 instead.
    // The database name must therefore be the last part of the cluster's URL.
    std::string url() const override {
        return clusterUrl_.substr(0, clusterUrl_.rfind('/') + 1) + name_;
    }
    void seedTo(long total) override {
        pqxx::connection c(url());
        {
            // The inner scope ends this transaction before the VACUUM, as a pqxx connection
            // carries only one at a time. Leaving before commit rolls both inserts back together.
            pqxx::work w(c);
            // Must be read before the insert, so that only the new players pass the id > $1 test
            // of the second statement.
            const auto mark = w.exec1("SELECT COALESCE(MAX(id), 0) FROM players")[0].as<long>();
            w.exec_params0(
                "INSERT INTO players (name, token_hash) SELECT 'seed' || i, 'seed-hash-' || i "
                "FROM generate_series($1::bigint, $2::bigint) i",
                seeded_ + 1, total);
            // The same score formula as for SQLite, but nextval draws each reached_seq from the
            // sequence itself, so there is no counter to move on afterwards.
            w.exec_params0(
                "INSERT INTO scores (board, player, best, reached_seq) SELECT 1, id, "
                "1 + (id * 7919) % 99999998, nextval('reached_seq') FROM players WHERE id > $1",
                mark);
            w.commit();
        }
        // What autovacuum would do soon after: the rank count becomes an index-only scan.
        pqxx::nontransaction(c).exec0("VACUUM ANALYZE scores");
        seeded_ = total;
    }

private:
    std::string clusterUrl_;
    std::string name_;
};

// ---------------------------------------------------------------------------

// threads 0: the service's default.
std::vector<std::string> serviceArgs(const std::string& url, int threads = 0) {
    // Port 0 lets the system pick a free port, so two services can run side by side; callers ask
    // the process object for the number.
    std::vector<std::string> args = {"--db",
                                     url,
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--rate-per-token",
                                     "0",
                                     "--rate-per-address",
                                     "0",
                                     "--signups-per-address",
                                     "0"};
    if (threads > 0) {
        args.push_back("--threads");
        args.push_back(std::to_string(threads));
    }
    return args;
}

// The rate and both percentiles cover only submits answered with 200. Failures go to errors alone,
// so a cell where everything failed shows zeros beside its error count.
struct Cell {
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    long errors = 0;
};

// Each client thread sends its next submit only when the last one has ended, so at most `clients`
// requests are in flight. players needs at least that many entries, because thread c uses the
// token of players[c].
Cell submitLoad(int port, const std::vector<Player>& players, int clients, double seconds) {
    // Fresh submission ids in every cell: a repeated one would be a cheaper no-op.
    static std::atomic<std::uint64_t> seeds{1};
    // One vector for each thread, all made before the threads start: a thread appends only to its
    // own, so no lock is needed, and the outer vector is not resized under them.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::atomic<long> errors{0};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            // The static counter runs on from cell to cell: with 1, 16, 64 and 64 clients the
            // first store's threads take seeds 1 to 145, each once.
            std::mt19937_64 random(seeds++);
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(10);
            const httplib::Headers auth = {{"Authorization", "Bearer " + players[c].token}};
            auto& mine = latencies[static_cast<std::size_t>(c)];
            // The deadline is checked only between requests, so a submit begun just before it
            // still runs to its end.
            while (Clock::now() < end) {
                const std::string body = "{\"score\": " + std::to_string(random() % 99'999'999) +
                                         ", \"id\": \"" + uuid(random) + "\"}";
                const auto before = Clock::now();
                const auto answer =
                    client.Post("/v1/boards/0/scores", auth, body, "application/json");
                const auto after = Clock::now();
                if (!answer || answer->status != 200) {
                    // The counter is shared by the threads, so a cell prints its first three
                    // failures, whichever clients meet them, and only counts the rest.
                    if (++errors <= 3) {
                        // The strings behind the c_str() calls are temporaries, which live until
                        // the whole fprintf call has ended.
                        std::fprintf(
                            stderr, "  a submit failed (%.0f ms): %s\n",
                            std::chrono::duration<double, std::milli>(after - before).count(),
                            answer ? (std::to_string(answer->status) + " " + answer->body).c_str()
                                   : httplib::to_string(answer.error()).c_str());
                    }
                    continue;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(after - before).count());
            }
        });
    }
    for (auto& t : threads) t.join();
    // Taken after the joins, so the time includes the submits that ran past the deadline, as their
    // count does. With 5 s asked and 5.2 s taken, 1040 submits make 200 a second, not 208.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    return {static_cast<double>(all.size()) / elapsed, percentile(all, 0.5), percentile(all, 0.99),
            errors.load()};
}

// p50 and p99 of `count` GETs of target, in ms.
std::pair<double, double> timeGets(int port, const std::string& target, int count) {
    // One connection and one request at a time, so the figures are the cost of a single call
    // without queueing behind other clients.
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(30);
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const auto before = Clock::now();
        const auto answer = client.Get(target.c_str());
        const auto after = Clock::now();
        if (!answer || answer->status != 200) {
            // Unlike a failed submit in submitLoad, one failed GET ends the measuring: main
            // catches this and prints the rows it has so far.
            throw std::runtime_error("GET " + target +
                                     " failed: " + (answer ? answer->body : "no answer"));
        }
        ms.push_back(std::chrono::duration<double, std::milli>(after - before).count());
    }
    return {percentile(ms, 0.5), percentile(ms, 0.99)};
}

std::string machine() {
    std::ifstream cpu("/proc/cpuinfo");
    // Stays when /proc/cpuinfo cannot be read or has no "model name" line.
    std::string model = "unknown CPU";
    for (std::string line; std::getline(cpu, line);) {
        // rfind from position 0 tests for a prefix, and the + 2 skips the colon and the space
        // after it.
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores";
}

// The cluster to use: BELLORY_TEST_POSTGRES_URL, or one started here (stopped by the destructor).
class Cluster {
public:
    explicit Cluster(fs::path work) {
        // A URL from the environment leaves dir_ empty, which tells the destructor that there is
        // no cluster of ours to stop. An empty variable counts as unset.
        if (const char* url = std::getenv("BELLORY_TEST_POSTGRES_URL"); url && *url) {
            url_ = url;
            return;
        }
        dir_ = work / "pg";
        fs::create_directories(dir_);
        const std::string command = std::string("bash ") + BELLORY_SOURCE_DIR +
                                    "/tools/pg_cluster.sh start " + dir_.string();
        FILE* out = ::popen(command.c_str(), "r");
        char line[512] = {};
        // The script's first output line is taken as the URL. fgets keeps the line end, which has
        // to go before the URL is used.
        if (out && std::fgets(line, sizeof line, out)) url_ = line;
        if (out) ::pclose(out);
        while (!url_.empty() && (url_.back() == '\n' || url_.back() == '\r')) url_.pop_back();
        if (url_.empty()) throw std::runtime_error("tools/pg_cluster.sh did not start a cluster");
    }
    ~Cluster() {
        if (dir_.empty()) return;
        const std::string command = std::string("bash ") + BELLORY_SOURCE_DIR +
                                    "/tools/pg_cluster.sh stop " + dir_.string();
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not stop the cluster\n");
    }
    const std::string& url() const { return url_; }

private:
    fs::path dir_;
    std::string url_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--seconds") {
            // atof gives 0 for text that is not a number, and the clamp lifts that to 0.5.
            options.seconds = std::clamp(std::atof(value.c_str()), 0.5, 10.0);
        } else if (option == "--stores") {
            options.stores = split(value);
        } else if (option == "--sizes") {
            options.sizes.clear();
            for (const auto& s : split(value)) options.sizes.push_back(std::atol(s.c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: bench_rank_load [--seconds S (0.5-10)] [--stores sqlite,postgres] "
                         "[--sizes 100000,1000000]\n");
            return 2;
        }
    }
    // mkdtemp writes the real name over the X's in this buffer, so work must be taken from it
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "rank-load-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path work = pattern;
    // The postgres user (under root) reaches the cluster's folder through this one.
    fs::permissions(work, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);

    std::vector<std::string> loadRows;
    std::vector<std::string> rankRows;
    int status = 0;
    try {
        // Outside the loop, so that it outlives each store's db, whose destructor still connects
        // to it. It is filled only when the postgres store comes up.
        std::unique_ptr<Cluster> cluster;
        for (const std::string& store : options.stores) {
            // Declared before service and so destroyed after it: the service object is gone before
            // the database is dropped.
            std::unique_ptr<Database> db;
            if (store == "sqlite") {
                db = std::make_unique<SqliteDatabase>(work / "rank.sqlite");
            } else if (store == "postgres") {
                if (!cluster) cluster = std::make_unique<Cluster>(work);
                // The process id keeps two runs on one cluster from asking for the same database
                // name.
                db = std::make_unique<PostgresDatabase>(cluster->url(),
                                                        "bench_" + std::to_string(::getpid()));
            } else {
                throw std::runtime_error("unknown store " + store);
            }
            RankdProcess service(BELLORY_RANKD, serviceArgs(db->url()),
                                 (work / (store + ".log")).string());
            std::vector<Player> players;
            const int most = *std::max_element(options.clients.begin(), options.clients.end());
            for (int i = 0; i < most; ++i)
                players.push_back(signUp(service.port(), "load" + std::to_string(i)));
            // Shows each row on stderr as soon as it is measured and keeps it for the table, so
            // stdout holds only the final report.
            const auto addRow = [&](int clients, const char* threads, const Cell& cell) {
                char row[256];
                std::snprintf(row, sizeof row, "| %s | %s | %d | %.0f | %.2f | %.2f | %ld |",
                              store.c_str(), threads, clients, cell.perSecond, cell.p50Ms,
                              cell.p99Ms, cell.errors);
                loadRows.push_back(row);
                std::fprintf(stderr, "%s\n", row);
            };
            for (int clients : options.clients) {
                addRow(clients, "default",
                       submitLoad(service.port(), players, clients, options.seconds));
            }
            // A keep-alive connection holds a service thread: with more clients than
            // threads the rest queue. The same load with a thread for each client.
            {
                // Works on the same database as service, so the tokens signed up there are valid
                // here too. The block ends it before the seeding starts.
                RankdProcess wide(BELLORY_RANKD, serviceArgs(db->url(), most),
                                  (work / (store + "-wide.log")).string());
                addRow(most, std::to_string(most).c_str(),
                       submitLoad(wide.port(), players, most, options.seconds));
            }
            // The last player of board 1: a best of 0 under every seeded one.
            const Player last = signUp(service.port(), "last");
            // Shared by all sizes, so each submit of 0 carries a new id.
            std::mt19937_64 random(99);
            for (long size : options.sizes) {
                const auto seedStart = Clock::now();
                db->seedTo(size);
                const double seedS =
                    std::chrono::duration<double>(Clock::now() - seedStart).count();
                httplib::Client client("127.0.0.1", service.port());
                client.set_read_timeout(30);
                const auto zero = client.Post(
                    "/v1/boards/1/scores", {{"Authorization", "Bearer " + last.token}},
                    "{\"score\": 0, \"id\": \"" + uuid(random) + "\"}", "application/json");
                if (!zero || zero->status != 200) {
                    throw std::runtime_error("the last player's submit failed: " +
                                             (zero ? zero->body : "no answer"));
                }
                const auto standing = timeGets(
                    service.port(), "/v1/boards/1/players/" + std::to_string(last.id), 200);
                const auto top = timeGets(service.port(), "/v1/boards/1/top?limit=100", 200);
                char row[256];
                std::snprintf(row, sizeof row, "| %s | %ld | %.2f | %.2f | %.2f | %.1f |",
                              store.c_str(), size, standing.first, standing.second, top.first,
                              seedS);
                rankRows.push_back(row);
                std::fprintf(stderr, "%s\n", row);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_rank_load: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    // The try block has ended, so the service and cluster objects are already destroyed when their
    // folder goes. ec keeps a failed removal from throwing.
    if (!std::getenv("RANK_LOAD_KEEP")) fs::remove_all(work, ec);

    // Printed after a failure too, with the rows finished before it; status carries the failure to
    // the caller.
    std::printf("Ranking service on 127.0.0.1, %s, %.1f s a cell, rate limits off\n\n",
                machine().c_str(), options.seconds);
    std::printf(
        "| store | service threads | clients | submits/s | p50 ms | p99 ms | errors |\n"
        "|---|---|---|---|---|---|---|\n");
    for (const auto& row : loadRows) std::printf("%s\n", row.c_str());
    std::printf(
        "\n| store | players on board | standing of the last: p50 ms | p99 ms | top 100: p50 ms | "
        "seeding s |\n|---|---|---|---|---|---|\n");
    for (const auto& row : rankRows) std::printf("%s\n", row.c_str());
    return status;
}
