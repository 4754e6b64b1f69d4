// Service: the ranking API over a Store, one call per request. It knows nothing
// of sockets (HttpServer carries requests to it), so every answer it can give is
// reachable from a test. See docs/ranking-server.md for the API.
//
// Every answer is JSON; every refusal is {"error": {"code", "message"}} with its
// status. Nothing a client sends makes it throw: a StoreError becomes 503
// store_unavailable, anything else 500 internal, both logged.
#pragma once

#include <rankd/RateLimiter.h>
#include <rankd/Store.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rankd {

struct ServiceOptions {
    // Score submissions per player per minute.
    int ratePerToken = 120;
    // Requests of any kind per client address per minute.
    int ratePerAddress = 600;
    // Sign-ups per client address per hour.
    int signupsPerAddress = 20;
    // Buckets each limiter keeps before dropping the least recently used.
    std::size_t rateKeys = 100'000;
    // The service's time, for the rate limits.
    std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };
};

struct ApiRequest {
    std::string method;
    // Without the query.
    std::string path;
    std::multimap<std::string, std::string> query;
    // The Authorization header, "" when absent.
    std::string authorization;
    std::string body;
    std::string clientAddress;
};

struct ApiResponse {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// {"error": {"code": code, "message": message}} with the status.
ApiResponse errorResponse(int status, const std::string& code, const std::string& message);

class Service {
public:
    Service(Store& store, ServiceOptions options = {});

    ApiResponse handle(const ApiRequest& request);

private:
    ApiResponse route(const ApiRequest& request);
    ApiResponse health();
    ApiResponse signUp(const ApiRequest& request);
    ApiResponse submit(const ApiRequest& request, int board);
    ApiResponse top(const ApiRequest& request, int board);
    ApiResponse standing(int board, const std::string& player);

    Store& store_;
    ServiceOptions options_;
    RateLimiter perAddress_;
    RateLimiter perToken_;
    RateLimiter signups_;
};

}  // namespace rankd
