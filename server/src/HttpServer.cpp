#include <rankd/HttpServer.h>
#include <rankd/Log.h>

#include <httplib.h>

#include <exception>
#include <string_view>
#include <sys/socket.h>
#include <thread>

namespace rankd {

namespace {

constexpr const char* kJson = "application/json";
// Of a body over the limit, read and thrown away before the connection is cut.
constexpr std::size_t kMaxDroppedBytes = 64 * 1024;
// Connections the kernel holds before they are taken: httplib listens with 5, and a
// burst of new clients past that loses its SYNs and waits a second to retry.
constexpr int kListenBacklog = 1024;

std::string clientAddress(const httplib::Request& req, bool trustForwardedFor) {
    if (trustForwardedFor) {
        const std::string header = req.get_header_value("X-Forwarded-For");
        std::string_view forwarded = header;
        if (const std::size_t comma = forwarded.rfind(','); comma != std::string_view::npos) {
            forwarded.remove_prefix(comma + 1);
        }
        while (!forwarded.empty() && forwarded.front() == ' ') forwarded.remove_prefix(1);
        while (!forwarded.empty() && forwarded.back() == ' ') forwarded.remove_suffix(1);
        if (!forwarded.empty()) return std::string(forwarded);
    }
    return req.remote_addr;
}

bool isOtherMethod(const std::string& method) {
    static constexpr std::string_view kRouted[] = {"GET",    "HEAD",  "POST",   "PUT",
                                                   "DELETE", "PATCH", "OPTIONS"};
    if (method.empty() || method.size() > 20) return false;
    for (const char c : method) {
        if (c < 'A' || c > 'Z') return false;
    }
    for (const std::string_view routed : kRouted) {
        if (method == routed) return false;
    }
    return true;
}

void send(const ApiResponse& answer, httplib::Response& res) {
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    res.set_content(answer.body, kJson);
}

// The answer to what httplib refuses before a handler runs.
ApiResponse transportError(int status, const std::string& method) {
    switch (status) {
        case 413:
            return errorResponse(413, "too_large", "the body is over the limit");
        case 414:
            return errorResponse(414, "too_large", "the request line is over the limit");
        case 404:
            return errorResponse(404, "not_found", "no such path: see docs/ranking-server.md");
        default:
            break;
    }
    // A well-formed method httplib does not route (TRACE, CONNECT, an invented one)
    // is refused before any handler, as a bad request: it is a method not allowed.
    if (status == 400 && isOtherMethod(method)) {
        return errorResponse(405, "method_not_allowed", "the API answers GET and POST");
    }
    return errorResponse(status >= 400 && status < 600 ? status : 400, "bad_request",
                         "the request is not HTTP the service reads");
}

}  // namespace

HttpServer::HttpServer(Service& service, HttpOptions options)
    : service_(service), options_(options), server_(std::make_unique<httplib::Server>()) {
    install();
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::install() {
    httplib::Server& server = *server_;
    const int threads = options_.threads > 0 ? options_.threads : 1;
    server.new_task_queue = [threads] {
        return new httplib::ThreadPool(static_cast<std::size_t>(threads));
    };
    server.set_payload_max_length(options_.maxBodyBytes);
    // httplib writes an answer's head and body apart: with Nagle on, the body waits
    // for the client's delayed ACK, 40 ms on every answer.
    server.set_tcp_nodelay(true);
    // SO_REUSEADDR lets a restart bind past old connections in TIME_WAIT. httplib's own
    // default adds SO_REUSEPORT, with which a second service would share the port unnoticed.
    server.set_socket_options([this](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket_ = sock;
    });
    server.set_read_timeout(options_.readTimeout);
    server.set_write_timeout(options_.writeTimeout);
    server.set_keep_alive_timeout(options_.keepAliveTimeout.count());
    server.set_keep_alive_max_count(options_.keepAliveMaxCount);

    const auto toApi = [this](const httplib::Request& req) {
        ApiRequest request;
        request.method = req.method;
        request.path = req.path;
        request.query.insert(req.params.begin(), req.params.end());
        request.authorization = req.get_header_value("Authorization");
        request.clientAddress = clientAddress(req, options_.trustForwardedFor);
        return request;
    };
    const auto plain = [this, toApi](const httplib::Request& req, httplib::Response& res) {
        send(service_.handle(toApi(req)), res);
    };
    // Bodies are read here, not by httplib: its own limit does not hold for chunked
    // or compressed bodies, this one counts what they come to.
    const auto withBody = [this, toApi](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
        ApiRequest request = toApi(req);
        // Past the limit the rest is read and dropped, up to a point, so the answer
        // reaches a client still sending instead of being cut by a reset.
        std::size_t dropped = 0;
        bool tooLarge = false;
        const auto take = [&](const char* data, std::size_t length) {
            if (!tooLarge && request.body.size() + length <= options_.maxBodyBytes) {
                request.body.append(data, length);
                return true;
            }
            tooLarge = true;
            dropped += length;
            return dropped <= kMaxDroppedBytes;
        };
        if (req.is_multipart_form_data()) {
            // httplib splits forms itself: they are read only to be refused.
            reader([](const httplib::MultipartFormData&) { return true; },
                   [&](const char*, std::size_t length) {
                       dropped += length;
                       return dropped <= kMaxDroppedBytes;
                   });
            send(errorResponse(400, "bad_json", "the body must be JSON, not a form"), res);
            return;
        }
        const bool read = reader(take);
        if (tooLarge || res.status == 413) {
            send(transportError(413, req.method), res);
        } else if (!read) {
            send(transportError(400, req.method), res);
        } else {
            send(service_.handle(request), res);
        }
    };
    constexpr const char* kAnyPath = "/.*";
    server.Get(kAnyPath, plain);
    server.Options(kAnyPath, plain);
    server.Post(kAnyPath, withBody);
    server.Put(kAnyPath, withBody);
    server.Patch(kAnyPath, withBody);
    server.Delete(kAnyPath, withBody);

    // Also called for the handlers' own refusals, which already carry a body.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            send(transportError(res.status, req.method), res);
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
            std::string what = "an unknown exception";
            try {
                if (error) std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            logLine("error: " + what);
            send(errorResponse(500, "internal", "the service failed; try again later"), res);
        });
}

int HttpServer::bind(const std::string& host, int port) {
    const int bound = port == 0                           ? server_->bind_to_any_port(host)
                      : server_->bind_to_port(host, port) ? port
                                                          : -1;
    if (bound < 0) {
        logLine("cannot listen on " + host + ":" + std::to_string(port));
        return bound;
    }
    // Listening again on the bound socket only widens its queue.
    if (::listen(listenSocket_, kListenBacklog) != 0) logLine("could not widen the listen queue");
    return bound;
}

bool HttpServer::run() {
    running_ = true;
    const bool served = stopping_ || server_->listen_after_bind();
    running_ = false;
    return served;
}

void HttpServer::stop() {
    stopping_ = true;
    // httplib ignores a stop before its loop runs: wait for run() to get there.
    while (running_ && !server_->is_running()) std::this_thread::yield();
    server_->stop();
}

}  // namespace rankd
