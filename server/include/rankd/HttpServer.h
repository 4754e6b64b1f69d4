// HttpServer: carries HTTP requests to a Service, on cpp-httplib's thread pool.
// It holds the line against what the Service never sees: bodies over the limit
// (413 too_large, counted as read, chunked or compressed), slow clients (read and
// write timeouts), endless keep-alive, malformed HTTP, and any exception a
// handler lets out. Everything it answers is JSON in the Service's error shape.
#pragma once

#include <rankd/Service.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace rankd {

struct HttpOptions {
    // Worker threads; each serves one connection at a time.
    int threads = 16;
    std::size_t maxBodyBytes = 4 * 1024;
    std::chrono::seconds readTimeout{5};
    std::chrono::seconds writeTimeout{5};
    std::chrono::seconds keepAliveTimeout{5};
    std::size_t keepAliveMaxCount = 100;
    // Takes the client address from the last X-Forwarded-For entry: only behind a
    // proxy that sets it, or any client could pick its own address.
    bool trustForwardedFor = false;
};

class HttpServer {
public:
    HttpServer(Service& service, HttpOptions options = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens on host:port (0 picks a free port). The port, or -1 (logged).
    // Connections queue from here on; run() answers them.
    int bind(const std::string& host, int port);
    // Serves until stop(). False when it was not bound.
    bool run();
    // From any thread, also before run(): run() returns once its requests are done.
    // The thread that runs run() must be joined before the server is destroyed.
    void stop();

private:
    void install();

    Service& service_;
    HttpOptions options_;
    std::unique_ptr<httplib::Server> server_;
    // The listening socket, as httplib made it (set while binding).
    int listenSocket_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
};

}  // namespace rankd
