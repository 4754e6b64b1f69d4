// Fresh, throwaway databases for the store and service tests: a SQLite file in a
// temporary folder, or a PostgreSQL database made on the cluster that
// BELLORY_TEST_POSTGRES_URL names (tools/test.sh starts one) and dropped after.
#pragma once

#include <rankd/Store.h>

#include <memory>
#include <string>

namespace rankd::testing {

enum class Backend { Sqlite, Postgres };

const char* backendName(Backend backend);

class TestDatabase {
public:
    virtual ~TestDatabase() = default;
    // The --db URL of this database.
    virtual std::string url() const = 0;
    std::unique_ptr<Store> open() const { return openStore(url()); }
};

// The URL of the test cluster, or empty when none is configured.
std::string postgresTestUrl();
// What a skipped PostgreSQL case tells the developer.
extern const char* const kPostgresSkipHint;

// A fresh database of the kind; nullptr for PostgreSQL when no cluster is configured.
std::unique_ptr<TestDatabase> makeTestDatabase(Backend backend);

}  // namespace rankd::testing
