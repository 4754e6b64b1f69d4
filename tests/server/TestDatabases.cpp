/*
 * Makes an empty database for one test and removes it when its TestDatabase object is destroyed.
 * makeTestDatabase picks the kind, the constructor creates the folder or the database, and url()
 * is what TestDatabase::open hands to openStore. The object should outlive the stores opened on
 * it, since its destructor deletes what they work on.
 */
#include "TestDatabases.h"

#include <pqxx/pqxx>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace rankd::testing {

namespace fs = std::filesystem;

const char* const kPostgresSkipHint =
    "no PostgreSQL cluster: run under bash tools/test.sh, or start one with "
    "`bash tools/pg_cluster.sh start /tmp/pg` and export BELLORY_TEST_POSTGRES_URL=<the URL it "
    "prints>";

const char* backendName(Backend backend) {
    return backend == Backend::Sqlite ? "Sqlite" : "Postgres";
}

std::string postgresTestUrl() {
    const char* url = std::getenv("BELLORY_TEST_POSTGRES_URL");
    return url ? url : "";
}

namespace {

std::string randomSuffix() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    // Lower-case letters and digits only, so the database name needs no quoting in SQL and no
    // escaping in a URL.
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    for (int i = 0; i < 12; ++i) s += kDigits[random() % 36];
    return s;
}

class SqliteDatabase final : public TestDatabase {
public:
    SqliteDatabase() {
        std::string pattern = (fs::temp_directory_path() / "rankd-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
    }
    ~SqliteDatabase() override {
        // With an error_code remove_all reports failures there instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string url() const override { return "sqlite:" + (dir_ / "ranking.db").string(); }

private:
    fs::path dir_;
};

// The cluster URL with its database name replaced.
std::string withDatabase(const std::string& url, const std::string& database) {
    const auto hostStart = url.find("://");
    const auto pathStart = url.find('/', hostStart == std::string::npos ? 0 : hostStart + 3);
    const auto query = url.find('?');
    std::string out =
        pathStart == std::string::npos ? url.substr(0, query) : url.substr(0, pathStart);
    out += "/" + database;
    if (query != std::string::npos) out += url.substr(query);
    return out;
}

class PostgresDatabase final : public TestDatabase {
public:
    explicit PostgresDatabase(std::string clusterUrl)
        : clusterUrl_(std::move(clusterUrl)), name_("t_" + randomSuffix()) {
        pqxx::connection admin(clusterUrl_);
        // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence nontransaction; the
        // same holds for the drop.
        pqxx::nontransaction(admin).exec0("CREATE DATABASE " + name_);
    }
    ~PostgresDatabase() override {
        try {
            pqxx::connection admin(clusterUrl_);
            // FORCE: a store under test may still hold pooled connections.
            pqxx::nontransaction(admin).exec0("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (const std::exception&) {
            // The cluster is thrown away whole at the end of the run.
        }
    }
    std::string url() const override { return withDatabase(clusterUrl_, name_); }

private:
    std::string clusterUrl_;
    std::string name_;
};

}  // namespace

std::unique_ptr<TestDatabase> makeTestDatabase(Backend backend) {
    if (backend == Backend::Sqlite) return std::make_unique<SqliteDatabase>();
    const std::string url = postgresTestUrl();
    // nullptr tells the caller to skip; a cluster that is configured but unreachable throws from
    // the constructor instead.
    if (url.empty()) return nullptr;
    return std::make_unique<PostgresDatabase>(url);
}

}  // namespace rankd::testing
