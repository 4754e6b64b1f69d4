// RankingClient: the online ranking service's API, one blocking call per request
// (POST /v1/players, POST /v1/boards/B/scores, GET …/top, GET …/players/P). It never
// runs on the main thread: OnlineRanking calls it from its worker.
//
// Every answer is sorted into what the caller does next: Ok, Refused (400/404: the
// same request can never succeed), Unauthorized (401: make the account again) or
// Unavailable (no answer within the timeouts, 429, 5xx, or an answer that is not the
// API's). The token is sent only in the Authorization header and never logged.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Client;
}

namespace desktop {

// A service base URL taken apart: "http://host:port" (a trailing '/' allowed).
struct RankingServerUrl {
    std::string scheme;  // "http" or "https"
    std::string host;
    int port = 0;
    // scheme://host:port, the form accounts and the outbox are kept under.
    std::string base() const;
};

// Seconds each request may take to connect, and then to read or write.
struct RankingTimeouts {
    double connectSec = 2.0;
    double readSec = 5.0;
    double writeSec = 5.0;
};

class RankingClient {
public:
    enum class Outcome { Ok, Refused, Unauthorized, Unavailable };

    using Timeouts = RankingTimeouts;

    struct Reply {
        Outcome outcome = Outcome::Unavailable;
        // The HTTP status, 0 when nothing answered.
        int status = 0;
        // The service's error code ("bad_score"), or what went wrong on the way.
        std::string error;
        // Seconds the service asked us to wait (429 Retry-After), 0 when it did not say.
        int retryAfterSec = 0;
    };
    struct Account {
        long long player = 0;
        std::string token;
    };
    struct Submitted {
        long long best = 0;
        int rank = 0;
    };
    struct Entry {
        int rank = 0;
        std::string name;
        long long score = 0;
    };
    struct Standing {
        int rank = 0;
        long long score = 0;
    };

    // http://HOST:PORT or https://HOST:PORT (port 1..65535; default 80 / 443 when left
    // out), nothing after the authority but an optional '/'. nullopt otherwise.
    static std::optional<RankingServerUrl> parseUrl(std::string_view url);

    explicit RankingClient(const RankingServerUrl& url, Timeouts timeouts = {});
    ~RankingClient();
    RankingClient(const RankingClient&) = delete;
    RankingClient& operator=(const RankingClient&) = delete;

    Reply signUp(const std::string& name, Account& account);
    // id: the submission's UUID, the same on every retry so the service counts it once.
    Reply submit(const std::string& token, int board, long long score, const std::string& id,
                 Submitted& result);
    Reply top(int board, int limit, std::vector<Entry>& entries);
    // Refused (404) when the player has no score on the board.
    Reply standing(int board, long long player, Standing& standing);

    // Breaks off a request in progress from another thread (shutting down).
    void stop();

private:
    std::unique_ptr<httplib::Client> http_;
};

}  // namespace desktop
