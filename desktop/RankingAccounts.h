// RankingAccounts: the online ranking accounts of this install, one per service base
// URL (player id and token from POST /v1/players), in ranking-accounts.json in the
// writable path.
//
// The token is a per-install credential: the file is written 0600 (only the user
// reads it) by a write to a fresh file and a rename, so a crash leaves the old file
// or the new one, and a file found with wider permissions is narrowed. Tokens are
// never logged. A file that cannot be read as accounts is logged and treated as
// empty (the next sign-up replaces it): the service then knows a new player.
//
// Used from the network worker only.
#pragma once

#include <optional>
#include <string>

namespace desktop {

class RankingAccounts {
public:
    static constexpr const char* kFileName = "ranking-accounts.json";

    struct Account {
        long long player = 0;
        std::string token;
        // The name signed up with (shown, never sent again).
        std::string name;
        bool operator==(const Account&) const = default;
    };

    explicit RankingAccounts(std::string filePath);

    std::optional<Account> find(const std::string& service) const;
    // False (logged) when the file could not be written.
    bool save(const std::string& service, const Account& account);
    void forget(const std::string& service);

private:
    bool write(const std::string& json) const;

    std::string filePath_;
};

}  // namespace desktop
