#include <rankd/Store.h>

// Placeholder until the Sqlite back end lands.
namespace rankd {

std::unique_ptr<Store> openSqliteStore(const std::string&) {
    throw StoreError("the Sqlite store is not built yet");
}

}  // namespace rankd
