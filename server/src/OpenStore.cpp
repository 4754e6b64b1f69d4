/*
 * Chooses the back end by the URL's prefix, matched case-sensitively; a PostgreSQL URI is passed
 * on whole, scheme included.
 */
#include <rankd/Store.h>

#include <string_view>

namespace rankd {

std::unique_ptr<Store> openStore(const std::string& url) {
    const std::string_view u(url);
    if (u.starts_with("sqlite:")) {
        // 7 is the length of "sqlite:", so "sqlite:/a.db" opens "/a.db".
        const std::string path(u.substr(7));
        if (path.empty()) throw StoreError("--db sqlite:PATH needs a file path after \"sqlite:\"");
        return openSqliteStore(path);
    }
    if (u.starts_with("postgresql://") || u.starts_with("postgres://"))
        return openPostgresStore(url);
    // The URL is not repeated: it may carry a password.
    throw StoreError(
        "unknown kind of database URL: use sqlite:PATH or postgresql://USER@HOST:PORT/DB");
}

}  // namespace rankd
