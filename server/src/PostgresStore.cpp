#include <rankd/Store.h>

// Placeholder until the Postgres back end lands.
namespace rankd {

std::unique_ptr<Store> openPostgresStore(const std::string&) {
    throw StoreError("the Postgres store is not built yet");
}

}  // namespace rankd
