// The hostile-input run against the real bellory-rankd on 127.0.0.1, over both
// stores: what no honest client sends gets a clean JSON error with the right
// status, names made of SQL, quotes and emoji come back verbatim, slow and half
// requests are survived, and the service answers /healthz after it all.
#include "RankdProcess.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using rankd::testing::Backend;
using rankd::testing::RankdProcess;

// Opens a blocking TCP connection to the service on the loopback address and hands the descriptor
// to the caller, who must close it. A refused connection gives -1, with the descriptor already
// closed here.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // recv gives up after 10 s of silence. That outlasts the 5 s the service waits for a missing
    // body, so its late 413 still arrives, while a service that hangs cannot hang the test.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; without it SIGPIPE would end the whole test process.
void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the service may answer and close before it has read it all
        sent += static_cast<std::size_t>(n);
    }
}

// What ask could read from one answer. The status stays 0 when there was no connection or no
// HTTP/1.1 status line, so a missing answer fails the status check of the calling test.
struct Answer {
    int status = 0;
    std::string contentType;
    std::string code;  // the error code, "" when the body is not a JSON error
    std::string body;
};

// Sends bytes on a connection of their own and reads the one answer.
Answer ask(int port, const std::string& bytes) {
    Answer answer;
    const int fd = connectTo(port);
    if (fd < 0) return answer;
    sendAll(fd, bytes);
    std::string all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A close, an error and the 10 s timeout all end the reading here, and whatever came
        // before is still parsed below.
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
        // Answers here are small: stop once the head and a Content-Length body are in.
        const auto headEnd = all.find("\r\n\r\n");
        const auto length = all.find("Content-Length: ");
        // The header has to lie before the blank line, which rules out a match in the body and
        // means its digits are complete. With the blank line at offset 100 and a length of 11,
        // reading stops once 100 + 4 + 11 = 115 bytes are in; 16 is the length of "Content-Length:
        // ".
        if (headEnd != std::string::npos && length != std::string::npos && length < headEnd &&
            all.size() >= headEnd + 4 + std::stoul(all.substr(length + 16))) {
            break;
        }
    }
    ::close(fd);
    // The status code follows the 9 characters of "HTTP/1.1 ", and atoi stops at the space after
    // it.
    if (all.rfind("HTTP/1.1 ", 0) != 0) return answer;
    answer.status = std::atoi(all.c_str() + 9);
    const auto headEnd = all.find("\r\n\r\n");
    const auto type = all.find("Content-Type: ");
    if (type != std::string::npos && type < headEnd) {
        // Takes the text between the 14 characters of "Content-Type: " and the end of that header
        // line.
        answer.contentType = all.substr(type + 14, all.find("\r\n", type) - type - 14);
    }
    answer.body = headEnd == std::string::npos ? "" : all.substr(headEnd + 4);
    rapidjson::Document json;
    json.Parse(answer.body.c_str());
    // The order matters: each member is known to exist before it is indexed, since RapidJSON
    // asserts on a missing one. The code is only filled in when the error has a message string as
    // well, so comparing codes checks the whole shape.
    if (!json.HasParseError() && json.IsObject() && json.HasMember("error") &&
        json["error"].IsObject() && json["error"].HasMember("code") &&
        json["error"]["code"].IsString() && json["error"].HasMember("message") &&
        json["error"]["message"].IsString()) {
        answer.code = json["error"]["code"].GetString();
    }
    return answer;
}

// Builds a complete request with a Content-Length that matches the body. Extra headers must each
// end in CRLF, because they are pasted in between the fixed ones. "Connection: close" asks for the
// connection to end after the answer, which also ends the loop in ask.
std::string request(const std::string& method, const std::string& target, const std::string& body,
                    const std::string& headers = "") {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           headers +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Escapes only quotes and backslashes and passes other bytes through, UTF-8 included. A control
// character would make the JSON invalid, so the names used here must have none.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

class RankdHostile : public ::testing::TestWithParam<Backend> {};

TEST_P(RankdHostile, EveryAnswerIsACleanJsonErrorAndTheServiceStaysHealthy) {
    auto db = rankd::testing::makeTestDatabase(GetParam());
    if (!db) GTEST_SKIP() << rankd::testing::kPostgresSkipHint;
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("rankd-hostile-" + std::to_string(::getpid()) + ".log"))
                                .string();
    // Port 0 lets the system choose a free one, read back with port(). The two address limits are
    // switched off because every request here comes from the same address and would soon be
    // refused with 429.
    RankdProcess service(BELLORY_RANKD,
                         {"--db", db->url(), "--listen", "127.0.0.1:0", "--signups-per-address",
                          "0", "--rate-per-address", "0"},
                         log);
    const int port = service.port();

    const Answer signUp = ask(port, request("POST", "/v1/players", R"({"name": "kuma"})"));
    // Must hold before going on: the token read from this body is what gets the bad scores past
    // the 401 check.
    ASSERT_EQ(signUp.status, 201) << signUp.body;
    rapidjson::Document player;
    player.Parse(signUp.body.c_str());
    const std::string bearer =
        std::string("Authorization: Bearer ") + player["token"].GetString() + "\r\n";
    const std::string scores = "/v1/boards/0/scores";
    // The score is pasted in as raw JSON text, so a case can send a number too long for an integer
    // or, by bringing its own quotes, a string.
    const auto submitBody = [](const std::string& score) {
        return R"({"score": )" + score + R"(, "id": "0f8fad5b-d9cb-469f-a165-70867728950e"})";
    };

    struct Case {
        const char* what;
        std::string bytes;
        int status;
        const char* code;
    };
    // Each entry is broken in one way, so the expected code shows which check caught it. The byte
    // C3 opens a two-byte character that 28 cannot finish, and C0 AF spells the slash 2F in two
    // bytes, which UTF-8 forbids. The 1 MB of braces is not JSON either, yet the size has to be
    // refused first, hence 413 and not 400.
    const Case cases[] = {
        {"malformed JSON", request("POST", "/v1/players", R"({"name": "kuma",)"), 400, "bad_json"},
        {"JSON of the wrong shape", request("POST", "/v1/players", R"({"name": ["kuma"]})"), 400,
         "bad_name"},
        {"broken UTF-8 in a name", request("POST", "/v1/players", "{\"name\": \"k\xC3\x28\"}"), 400,
         "bad_json"},
        {"an overlong UTF-8 slash", request("POST", "/v1/players", "{\"name\": \"\xC0\xAF\"}"), 400,
         "bad_json"},
        {"a 1 MB body", request("POST", "/v1/players", std::string(1 << 20, '{')), 413,
         "too_large"},
        // Answered once the service stops waiting for the rest (its 5 s read timeout).
        {"100 MB announced, 1 KiB sent",
         "POST /v1/players HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
         "application/json\r\nContent-Length: 104857600\r\n\r\n" +
             std::string(1024, ' '),
         413, "too_large"},
        {"no token", request("POST", scores, submitBody("5")), 401, "bad_token"},
        {"a made-up token",
         request("POST", scores, submitBody("5"),
                 "Authorization: Bearer " + std::string(64, 'a') + "\r\n"),
         401, "bad_token"},
        {"SQL for a token",
         request("POST", scores, submitBody("5"), "Authorization: Bearer x' OR 1=1; --\r\n"), 401,
         "bad_token"},
        {"a negative score", request("POST", scores, submitBody("-5"), bearer), 400, "bad_score"},
        {"a huge score", request("POST", scores, submitBody("99999999999999999999999999"), bearer),
         400, "bad_score"},
        {"a score past the most", request("POST", scores, submitBody("100000000"), bearer), 400,
         "bad_score"},
        {"SQL for a score", request("POST", scores, submitBody("\"1; DROP TABLE scores\""), bearer),
         400, "bad_score"},
        {"an unknown board", request("POST", "/v1/boards/9/scores", submitBody("5"), bearer), 404,
         "unknown_board"},
        {"SQL for a board", request("GET", "/v1/boards/0;DROP%20TABLE%20scores/top", ""), 404,
         "unknown_board"},
        {"SQL for a player", request("GET", "/v1/boards/0/players/1%20OR%201=1", ""), 404,
         "not_found"},
    };
    // Every case gets its own connection, so one the service closes does not disturb the next, and
    // EXPECT lets the rest run after a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = ask(port, c.bytes);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_EQ(answer.code, c.code) << answer.body;
        EXPECT_EQ(answer.contentType, "application/json");
    }

    // Names that break careless SQL or JSON come back as they went in.
    const std::vector<std::string> names = {
        "Robert'); DROP TABLE players; --",
        "\xF0\x9F\x90\xBB \"kuma\" \xE2\x9C\xA8",
        "\\\"},{\"name\":\"fake\"",
        "' UNION SELECT token_hash FROM players --",
    };
    // The scores fall from 100 to 97, so the board lists the players in the order of the names.
    // The index also supplies the last digit of the submission id, which keeps the ids distinct
    // and well formed for up to ten names.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Answer made =
            ask(port, request("POST", "/v1/players", "{\"name\": " + jsonString(names[i]) + "}"));
        ASSERT_EQ(made.status, 201) << names[i] << ": " << made.body;
        rapidjson::Document json;
        json.Parse(made.body.c_str());
        const std::string auth =
            std::string("Authorization: Bearer ") + json["token"].GetString() + "\r\n";
        const Answer scored =
            ask(port, request("POST", "/v1/boards/1/scores",
                              R"({"score": )" + std::to_string(100 - i) +
                                  R"(, "id": "9b2e1c7a-0000-4000-8000-00000000000)" +
                                  std::to_string(i) + "\"}",
                              auth));
        ASSERT_EQ(scored.status, 200) << scored.body;
    }
    const Answer top = ask(port, request("GET", "/v1/boards/1/top?limit=10", ""));
    ASSERT_EQ(top.status, 200) << top.body;
    rapidjson::Document listed;
    listed.Parse(top.body.c_str());
    // Checked before the loop indexes the list; board 1 has no other scores, so exactly the four
    // names must be there.
    ASSERT_TRUE(listed.IsArray() && listed.Size() == names.size()) << top.body;
    for (rapidjson::SizeType i = 0; i < listed.Size(); ++i) {
        EXPECT_EQ(std::string(listed[i]["name"].GetString()), names[i]);
    }

    // Slow and half requests: connections that stall mid-request, and more than the
    // service has threads. They hold its workers for a while; once they go, it answers.
    std::vector<int> stalled;
    // Even connections stop inside a header, odd ones after 4 of the 50 body bytes they announce.
    for (int i = 0; i < 24; ++i) {
        const int fd = connectTo(port);
        if (fd < 0) continue;
        sendAll(fd, i % 2
                        ? "POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\n{\"na"
                        : "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        stalled.push_back(fd);
    }
    for (int beat = 0; beat < 4; ++beat) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        // Steps over the unfinished GETs, whose header grows by one byte per beat and never ends.
        // Had a connection failed, the pairing would shift, but a POST given all four bytes would
        // still have only 8 of its 50.
        for (std::size_t i = 0; i < stalled.size(); i += 2) sendAll(stalled[i], "z");
    }
    for (int fd : stalled) ::close(fd);

    httplib::Client client("127.0.0.1", port);
    // Leaves the workers time to give up the closed connections before this request gets its turn.
    client.set_read_timeout(10);
    const auto health = client.Get("/healthz");
    ASSERT_TRUE(health) << "no answer after the slow requests";
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, R"({"ok":true})");
    EXPECT_EQ(ask(port, request("POST", scores, submitBody("77"), bearer)).status, 200)
        << "a real submission after it all";
    // Reached only if no ASSERT failed, so after such a failure the log stays behind to be read.
    std::filesystem::remove(log);
}

INSTANTIATE_TEST_SUITE_P(Backends, RankdHostile,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return rankd::testing::backendName(info.param); });

}  // namespace
