/*
 * Runs the service inside the test process on a loopback port and turns each reply into an Answer.
 * The constructor binds before it starts the serving thread, so the port is known by the time a
 * test can ask for it. Requests go out either through an httplib client or, for raw(), over a
 * plain socket whose reply is split by hand; both ways end in parseBody, so json is filled alike.
 * signUp and submit build on post. When no reply arrives, a test failure is recorded and an Answer
 * with status 0 comes back, so callers run on.
 */
#include "ServiceHarness.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace rankd::testing {

// Names are compared exactly, case included, because the multimap uses plain string order. A
// missing header and an empty one both give "".
std::string Answer::header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
}

// The code counts only when a string message stands beside it: {"error":{"code":"x"}} gives "", so
// isJsonError() checks the shape of the whole error.
std::string Answer::errorCode() const {
    // RapidJSON asserts on a missing member or a wrong type, so each level is tested before it is
    // read.
    if (!json.IsObject() || !json.HasMember("error") || !json["error"].IsObject()) return "";
    const rapidjson::Value& error = json["error"];
    if (!error.HasMember("code") || !error["code"].IsString() || !error.HasMember("message") ||
        !error["message"].IsString()) {
        return "";
    }
    return error["code"].GetString();
}

void parseBody(Answer& answer) {
    answer.json.Parse(answer.body.data(), answer.body.size());
    // Broken JSON and an empty body both end as null, so IsObject() is all a caller has to ask.
    if (answer.json.HasParseError()) answer.json.SetNull();
}

namespace {

Answer fromResult(const httplib::Result& result) {
    Answer answer;
    if (!result) {
        ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
        return answer;
    }
    answer.status = result->status;
    answer.body = result->body;
    for (const auto& [name, value] : result->headers) answer.headers.emplace(name, value);
    parseBody(answer);
    return answer;
}

}  // namespace

// service_ is declared before server_ and so is built first, which the server's constructor relies
// on.
LiveService::LiveService(Store& store, ServiceOptions options, HttpOptions http)
    : service_(store, std::move(options)), server_(service_, http) {
    // Port 0 lets the kernel pick a free one, so tests running side by side do not collide.
    port_ = server_.bind("127.0.0.1", 0);
    if (port_ <= 0) {
        ADD_FAILURE() << "the service could not bind 127.0.0.1";
        return;
    }
    // Started last, and only after a successful bind; otherwise thread_ stays unjoinable and the
    // destructor skips it.
    thread_ = std::thread([this] { server_.run(); });
}

LiveService::~LiveService() {
    // Stop comes before join: the thread ends only when run() returns, and destroying a joinable
    // std::thread would terminate the process.
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

Answer LiveService::get(const std::string& target) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10);
    return fromResult(client.Get(target.c_str()));
}

Answer LiveService::post(const std::string& target, const std::string& body,
                         const std::string& authorization) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10);
    httplib::Headers headers;
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    return fromResult(client.Post(target.c_str(), headers, body, "application/json"));
}

Answer LiveService::raw(const std::string& bytes) const {
    Answer answer;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        ADD_FAILURE() << "no socket";
        return answer;
    }
    // After 10 s of silence recv fails, the read loop ends and whatever arrived is parsed.
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // The service may answer and close before taking everything: that is fine.
        // No half-close after: httplib takes it for a client gone and answers nothing.
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return; SIGPIPE would kill the whole test process.
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        // Until the close or one whole answer: after a request it cannot read, the
        // service keeps the connection open for the next one.
        char buffer[4096];
        ssize_t n = 0;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
            const std::size_t end = received.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            const std::size_t at = received.find("Content-Length: ");
            // A match past the head lies in the body and does not count. Without the header,
            // reading goes on until the close or the timeout.
            if (at == std::string::npos || at > end) continue;
            // 16 is the length of "Content-Length: " and 4 that of the blank line's separator:
            // with end at 100 and a length of 25, the answer is whole at 129 bytes.
            if (received.size() >= end + 4 + std::strtoul(received.c_str() + at + 16, nullptr, 10))
                break;
        }
    } else {
        ADD_FAILURE() << "cannot connect to the service";
    }
    close(fd);

    // One answer: the status line, the headers, the body to Content-Length.
    const std::size_t headEnd = received.find("\r\n\r\n");
    int status = 0;
    // %*d reads the minor version without counting it, so one converted value means a status was
    // found.
    if (headEnd == std::string::npos ||
        std::sscanf(received.c_str(), "HTTP/1.%*d %d", &status) != 1) {
        ADD_FAILURE() << "no HTTP answer, got " << received.size() << " bytes: " << received;
        return answer;
    }
    answer.status = status;
    std::size_t lineStart = received.find("\r\n") + 2;
    while (lineStart < headEnd) {
        // Always found: the last header line ends at headEnd itself, after which lineStart is
        // headEnd + 2 and the loop stops.
        const std::size_t lineEnd = received.find("\r\n", lineStart);
        const std::string line = received.substr(lineStart, lineEnd - lineStart);
        if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
            std::size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
            answer.headers.emplace(line.substr(0, colon), line.substr(valueStart));
        }
        lineStart = lineEnd + 2;
    }
    // Without the header this is 0 and the body stays empty; bytes beyond the length are cut off.
    const std::size_t length = std::strtoul(answer.header("Content-Length").c_str(), nullptr, 10);
    answer.body = received.substr(headEnd + 4, length);
    parseBody(answer);
    return answer;
}

std::pair<std::int64_t, std::string> LiveService::signUp(const std::string& name) const {
    // Written through RapidJSON, so quotes and backslashes in a name are escaped.
    rapidjson::Document body;
    body.SetObject();
    body.AddMember("name", rapidjson::Value(name.c_str(), body.GetAllocator()),
                   body.GetAllocator());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    body.Accept(writer);
    const Answer answer = post("/v1/players", buffer.GetString());
    // EXPECT, since ASSERT can only be used in functions returning void; the check below then
    // returns id 0 and an empty token.
    EXPECT_EQ(answer.status, 201) << answer.body;
    if (answer.status != 201 || !answer.json.IsObject() || !answer.json.HasMember("player") ||
        !answer.json["player"].IsInt64() || !answer.json.HasMember("token") ||
        !answer.json["token"].IsString()) {
        return {0, ""};
    }
    return {answer.json["player"].GetInt64(), answer.json["token"].GetString()};
}

// id goes into the JSON as it is, so it must not need escaping.
Answer LiveService::submit(const std::string& token, int board, std::int64_t score,
                           const std::string& id) const {
    return post("/v1/boards/" + std::to_string(board) + "/scores",
                R"({"score": )" + std::to_string(score) + R"(, "id": ")" + id + R"("})",
                "Bearer " + token);
}

std::string nextSubmissionId() {
    // Atomic, so threads get different ids too. The count starts again in each process: the first
    // id ends in twelve zeros, the eleventh in 00000000000a.
    static std::atomic<unsigned> counter{0};
    char id[37];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012x", counter++);
    return id;
}

}  // namespace rankd::testing
