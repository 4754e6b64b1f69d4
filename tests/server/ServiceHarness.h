// What the service tests share: a clock the test moves, the
// service running in-process on 127.0.0.1 (a free port) and ways to talk to it,
// through httplib's client or as raw bytes for what no client would send.
#pragma once

#include <rankd/HttpServer.h>
#include <rankd/Service.h>
#include <rankd/Store.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace rankd::testing {

// The service's time, moved by the test: rate limits refill without waiting.
class ManualClock {
public:
    std::chrono::steady_clock::time_point now() const {
        return start_ + std::chrono::nanoseconds(offsetNs_.load());
    }
    void advance(std::chrono::nanoseconds step) { offsetNs_ += step.count(); }
    std::function<std::chrono::steady_clock::time_point()> function() {
        return [this] { return now(); };
    }

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<std::int64_t> offsetNs_{0};
};

struct Answer {
    int status = 0;
    std::string body;
    std::multimap<std::string, std::string> headers;
    rapidjson::Document json;

    std::string header(const std::string& name) const;
    // The error code of an error answer, "" when the body is not one.
    std::string errorCode() const;
    bool isJsonError() const { return !errorCode().empty(); }
};

// Parses body into answer.json (null when it is not JSON).
void parseBody(Answer& answer);

// The service over a store, served on 127.0.0.1 by a thread until destroyed.
class LiveService {
public:
    LiveService(Store& store, ServiceOptions options = {}, HttpOptions http = {});
    ~LiveService();
    LiveService(const LiveService&) = delete;
    LiveService& operator=(const LiveService&) = delete;

    int port() const { return port_; }

    Answer get(const std::string& target) const;
    // authorization "" sends no Authorization header.
    Answer post(const std::string& target, const std::string& body,
                const std::string& authorization = "") const;
    // Exactly these bytes, then reads until the service closes: status 0 when
    // nothing parseable came back.
    Answer raw(const std::string& bytes) const;

    // POST /v1/players; the new player's id and token (fails the test otherwise).
    std::pair<std::int64_t, std::string> signUp(const std::string& name) const;
    Answer submit(const std::string& token, int board, std::int64_t score,
                  const std::string& id) const;

private:
    Service service_;
    HttpServer server_;
    int port_ = -1;
    std::thread thread_;
};

// A fresh UUID-shaped id, different on each call.
std::string nextSubmissionId();

}  // namespace rankd::testing
