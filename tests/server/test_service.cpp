// The ranking API end to end: the service on 127.0.0.1 over a real SQLite store
// in a temporary folder, asked over HTTP.
#include "ServiceHarness.h"
#include "TestDatabases.h"

#include <rankd/Log.h>
#include <rankd/Store.h>
#include <rankd/Tokens.h>
#include <ranking/Rules.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rankd::testing {
namespace {

using namespace std::chrono_literals;

// Unlike a plain GET, a POST states its length even when the body is empty, so the "no body" case
// announces 0 bytes. Extra headers must each end in CRLF, as the blank line is added right after
// them.
std::string request(const std::string& method, const std::string& target, const std::string& body,
                    const std::string& headers = "") {
    std::string text =
        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers;
    if (!body.empty() || method == "POST")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// Every entry ends in a space, the last one too, so the expected strings do as well. An empty list
// gives an empty string, and an answer that is no list gives a text that matches no board but
// shows the body.
std::string topOf(const Answer& answer) {
    // rank:name:score, in order, to compare boards in one line.
    std::string text;
    if (!answer.json.IsArray()) return "not a list: " + answer.body;
    for (const auto& entry : answer.json.GetArray()) {
        text += std::to_string(entry["rank"].GetInt64()) + ":" + entry["name"].GetString() + ":" +
                std::to_string(entry["score"].GetInt64()) + " ";
    }
    return text;
}

// Runs against SQLite with the log caught in memory and a clock that tests can move by hand. Tests
// start their own LiveService, since the options differ between them.
class ServiceApi : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds a pointer to this fixture. The lock lets a line arrive from another
        // thread while a test reads the log.
        setLogSink([this](const std::string& line) {
            const std::lock_guard lock(logMutex_);
            log_.push_back(line);
        });
    }
    // Takes the sink out before the fixture it points to is destroyed.
    void TearDown() override { setLogSink(nullptr); }

    // Joins the lines under the lock, each followed by a newline, so a test can also check where a
    // logged line ends.
    std::string logText() {
        const std::lock_guard lock(logMutex_);
        std::string text;
        for (const std::string& line : log_) text += line + "\n";
        return text;
    }

    // Declared before the store because members are built in this order and destroyed in reverse:
    // the store is opened from the database and must be gone before it.
    std::unique_ptr<TestDatabase> db_ = makeTestDatabase(Backend::Sqlite);
    std::unique_ptr<Store> store_ = db_->open();
    ManualClock clock_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

// The API paths whose answers come from the store, over each back end (PostgreSQL
// when a test cluster is configured).
class ServiceOnEachStore : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        db_ = makeTestDatabase(GetParam());
        // A skip in SetUp also keeps the test body from running, so no test gets to use the empty
        // store_ pointer.
        if (!db_) GTEST_SKIP() << kPostgresSkipHint;
        store_ = db_->open();
    }

    // As above, the order makes the store go before the database it was opened from.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Store> store_;
};

TEST_P(ServiceOnEachStore, PlayersSignUpSubmitAndReadTheBoards) {
    LiveService service(*store_);
    const Answer health = service.get("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, R"({"ok":true})");
    EXPECT_EQ(health.header("Content-Type"), "application/json");

    const auto [kuma, kumaToken] = service.signUp("kuma");
    const auto [usagi, usagiToken] = service.signUp("usagi");
    EXPECT_NE(kuma, usagi);
    EXPECT_NE(kumaToken, usagiToken);
    EXPECT_TRUE(isWellFormedToken(kumaToken)) << kumaToken;

    struct Step {
        // A reference to one of the tokens bound above, which outlive the loop.
        const std::string& token;
        int board;
        std::int64_t score;
        const char* answer;
    };
    // The steps build on each other and cannot be reordered. The 300 finds kuma at 500 behind
    // usagi's 700, so it answers best 500 and rank 2; the 700 then draws level and both hold rank
    // 1. The last step goes to board 1 and leaves board 0 as it was.
    for (const Step& step : {
             Step{kumaToken, 0, 500, R"({"best":500,"rank":1})"},
             Step{usagiToken, 0, 700, R"({"best":700,"rank":1})"},
             Step{kumaToken, 0, 300, R"({"best":500,"rank":2})"},  // lower: the best stays
             Step{kumaToken, 0, 700, R"({"best":700,"rank":1})"},  // equal scores share a rank
             Step{usagiToken, 1, ranking::kMaxScore, R"({"best":99999999,"rank":1})"},
         }) {
        // A fresh id each time, as a repeated one would not be recorded.
        const Answer answer =
            service.submit(step.token, step.board, step.score, nextSubmissionId());
        EXPECT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.body, step.answer) << "score " << step.score << " on board " << step.board;
    }

    // Both share rank 1, and usagi, who reached 700 first, is listed first although kuma signed up
    // earlier.
    EXPECT_EQ(topOf(service.get("/v1/boards/0/top")), "1:usagi:700 1:kuma:700 ");
    // The limit counts entries and not ranks, so it cuts a tie in two.
    EXPECT_EQ(topOf(service.get("/v1/boards/0/top?limit=1")), "1:usagi:700 ");
    EXPECT_EQ(topOf(service.get("/v1/boards/1/top?limit=100")), "1:usagi:99999999 ");
    EXPECT_EQ(service.get("/v1/boards/0/players/" + std::to_string(kuma)).body,
              R"({"rank":1,"score":700})");
    // The player exists but has no score on board 1, which is answered like an unknown player.
    const Answer absent = service.get("/v1/boards/1/players/" + std::to_string(kuma));
    EXPECT_EQ(absent.status, 404);
    EXPECT_EQ(absent.errorCode(), "not_found");
}

TEST_P(ServiceOnEachStore, ARepeatedSubmissionIdCountsOnce) {
    LiveService service(*store_);
    const auto [kuma, kumaToken] = service.signUp("kuma");
    const auto [usagi, usagiToken] = service.signUp("usagi");
    const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";

    // Uses up the id. The 200 from usagi that follows pushes kuma to rank 2, so the retries below
    // can show that the rank is worked out anew and not replayed from the first answer.
    EXPECT_EQ(service.submit(kumaToken, 0, 100, id).body, R"({"best":100,"rank":1})");
    EXPECT_EQ(service.submit(usagiToken, 0, 200, nextSubmissionId()).body,
              R"({"best":200,"rank":1})");
    // The retry of a submission the client never heard back about, with another
    // score or the id in capitals: today's best and rank, nothing recorded.
    for (const std::string& retried : {id, std::string("0F8FAD5B-D9CB-469F-A165-70867728950E")}) {
        // The 900 would beat both scores if it counted; the best must stay at 100.
        const Answer answer = service.submit(kumaToken, 0, 900, retried);
        EXPECT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.body, R"({"best":100,"rank":2})") << retried;
    }
    EXPECT_EQ(topOf(service.get("/v1/boards/0/top")), "1:usagi:200 2:kuma:100 ");
    // The same 900 under a new id does count, so it was the id that held it back and not the
    // score.
    EXPECT_EQ(service.submit(kumaToken, 0, 900, nextSubmissionId()).body,
              R"({"best":900,"rank":1})");
}

TEST_P(ServiceOnEachStore, NamesAreStoredVerbatimOrRefusedByTheSharedRule) {
    LiveService service(*store_);
    std::string longest;
    // This letter takes three bytes in UTF-8. The name is accepted at three times kMaxNameLength
    // in bytes and refused with one more letter, so the limit counts characters.
    for (int i = 0; i < ranking::kMaxNameLength; ++i) longest += "あ";
    const std::vector<std::string> kept = {
        "Robert'); DROP TABLE players;--",
        "\xF0\x9F\x90\xBB\xE2\x80\x8D\xE2\x9D\x84\xEF\xB8\x8F \xE3\x81\x8F\xE3\x81\xBE",  // 🐻‍❄️
                                                                                          // くま
        R"(" OR 1=1 -- \ %s %n)",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",  // right to left
        longest,
    };
    // Goes up by one per name, so the newest player is alone at the top and limit=1 returns the
    // name just stored.
    std::int64_t score = 1;
    for (const std::string& name : kept) {
        const auto [player, token] = service.signUp(name);
        ASSERT_EQ(service.submit(token, 0, score, nextSubmissionId()).status, 200) << name;
        const Answer top = service.get("/v1/boards/0/top?limit=1");
        // Checked before json[0] is read, since indexing an empty list would assert.
        ASSERT_TRUE(top.json.IsArray() && top.json.Size() == 1) << top.body;
        EXPECT_EQ(top.json[0]["name"].GetString(), name) << "stored as given";
        ++score;
    }

    // In JSON text, as a client would write them.
    struct Refused {
        // Null means the body is built from the name, which works only for a name that needs no
        // JSON escapes.
        const char* body;
        // The name as it reads once the JSON is decoded, to be given to checkName directly. The
        // one with a NUL passes its length, 3 + 1 + 4 = 8, because the string would otherwise end
        // at the NUL.
        std::string name;
    };
    for (const Refused& c : {
             Refused{R"({"name": ""})", ""},
             Refused{R"({"name": "two\nlines"})", "two\nlines"},
             Refused{R"({"name": "nul\u0000byte"})", std::string("nul\0byte", 8)},
             Refused{R"({"name": "esc\u001b[31m"})", "esc\x1b[31m"},
             Refused{nullptr, longest + "x"},
         }) {
        const std::string body = c.body ? c.body : R"({"name": ")" + c.name + R"("})";
        const Answer answer = service.post("/v1/players", body);
        EXPECT_EQ(answer.status, 400) << body;
        EXPECT_EQ(answer.errorCode(), "bad_name") << body;
        // The service must refuse for the same reason as the shared rule, so the rule's own text
        // has to appear in the answer. The ASSERT comes first because an empty result cannot be
        // dereferenced.
        const auto why = ranking::checkName(c.name);
        ASSERT_TRUE(why.has_value()) << "the desktop board would take " << body;
        EXPECT_NE(answer.body.find(*why), std::string::npos) << answer.body;
    }
}

// Runs each test of the suite once per back end and puts the back end's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, ServiceOnEachStore,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return backendName(info.param); });

// Binary bytes with NULs in them, ending as a request head would.
constexpr char kTlsHello[] = "\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n";

TEST_F(ServiceApi, HostileRequestsGetAJsonErrorAndLeaveTheServiceHealthy) {
    LiveService service(*store_);
    const auto [kuma, token] = service.signUp("kuma");
    // Puts one known score on the board, against which the check at the end can see whether a
    // refused request changed anything.
    ASSERT_EQ(service.submit(token, 0, 42, nextSubmissionId()).status, 200);
    const std::string bearer = "Authorization: Bearer " + token + "\r\n";
    std::string upper = token;
    // The cast matters because toupper is undefined for negative values, which a plain char may
    // hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string scores = "/v1/boards/0/scores";
    // The score is pasted in as JSON text, so it can be a fraction, null or a quoted string. The
    // id is well formed, which leaves the score as the only fault in the body.
    const auto scoreBody = [](const std::string& score) {
        return R"({"score": )" + score + R"(, "id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8"})";
    };
    // Here the score is fine and the id is the JSON text under test, with its own quotes where it
    // is a string.
    const auto idBody = [](const std::string& id) { return R"({"score": 5, "id": )" + id + "}"; };
    std::string nested;
    // 2000 opening and 2000 closing brackets make 4000 bytes, just under the 4096 allowed. The
    // answer is therefore 400 for the JSON and not 413 for the size.
    for (int i = 0; i < 2000; ++i) nested = "[" + nested + "]";
    const std::string chunk(4000, ' ');
    char chunkSize[16];
    // The chunked format wants the size in hexadecimal: 4000 becomes "fa0". One chunk stays under
    // 4 KiB, but two together are 8000 bytes, so the limit has to hold for the sum, with no
    // Content-Length to warn of it.
    std::snprintf(chunkSize, sizeof chunkSize, "%zx", chunk.size());
    const std::string chunked = std::string(chunkSize) + "\r\n" + chunk + "\r\n";

    struct Case {
        const char* what;
        std::string bytes;
        int status;
        const char* code;
    };
    // Several numbers sit just past a type or a limit. 4294967296 is 2^32 and 18446744073709551616
    // is 2^64, and both would become 0, a valid board or score, if they were cut to a narrower
    // type. 1e3 is a whole number but is still refused for its form. The TLS bytes drop only the
    // closing NUL of the literal and keep those inside, which is why their length is passed.
    const Case cases[] = {
        // Bodies that are not the JSON asked for.
        {"cut JSON", request("POST", "/v1/players", R"({"name": "kuma")"), 400, "bad_json"},
        {"no body", request("POST", "/v1/players", ""), 400, "bad_json"},
        {"a list", request("POST", "/v1/players", R"(["kuma"])"), 400, "bad_json"},
        {"not UTF-8", request("POST", "/v1/players", "{\"name\": \"\xFF\xFE\"}"), 400, "bad_json"},
        {"a lone surrogate", request("POST", "/v1/players", R"({"name": "\ud800"})"), 400,
         "bad_json"},
        {"2000 nested lists", request("POST", "/v1/players", nested), 400, "bad_json"},
        {"a number for a name", request("POST", "/v1/players", R"({"name": 5})"), 400, "bad_name"},
        {"no name", request("POST", "/v1/players", R"({"nom": "kuma"})"), 400, "bad_name"},
        {"a form",
         request("POST", "/v1/players", "--x\r\n\r\n--x--",
                 "Content-Type: multipart/form-data; boundary=x\r\n"),
         400, "bad_json"},
        {"a body over 4 KiB",
         request("POST", "/v1/players", R"({"name": ")" + std::string(5000, 'a') + "\"}"), 413,
         "too_large"},
        {"a chunked body over 4 KiB",
         "POST /v1/players HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: "
         "chunked\r\n\r\n" +
             chunked + chunked + "0\r\n\r\n",
         413, "too_large"},
        {"a broken gzip body",
         request("POST", "/v1/players", "not gzip", "Content-Encoding: gzip\r\n"), 400,
         "bad_request"},
        // Tokens.
        {"no token", request("POST", scores, scoreBody("5")), 401, "bad_token"},
        {"an unknown token",
         request("POST", scores, scoreBody("5"),
                 "Authorization: Bearer " + std::string(64, '0') + "\r\n"),
         401, "bad_token"},
        {"a short token", request("POST", scores, scoreBody("5"), "Authorization: Bearer abc\r\n"),
         401, "bad_token"},
        {"the token in capitals",
         request("POST", scores, scoreBody("5"), "Authorization: Bearer " + upper + "\r\n"), 401,
         "bad_token"},
        {"another scheme",
         request("POST", scores, scoreBody("5"), "Authorization: Basic a3VtYTpwdw==\r\n"), 401,
         "bad_token"},
        {"SQL for a token",
         request("POST", scores, scoreBody("5"), "Authorization: Bearer ' OR '1'='1\r\n"), 401,
         "bad_token"},
        // Scores.
        {"a negative score", request("POST", scores, scoreBody("-1"), bearer), 400, "bad_score"},
        {"a score over the most", request("POST", scores, scoreBody("100000000"), bearer), 400,
         "bad_score"},
        {"a huge score", request("POST", scores, scoreBody("18446744073709551616"), bearer), 400,
         "bad_score"},
        {"a fraction", request("POST", scores, scoreBody("1.5"), bearer), 400, "bad_score"},
        {"an exponent", request("POST", scores, scoreBody("1e3"), bearer), 400, "bad_score"},
        {"a string score", request("POST", scores, scoreBody(R"("100")"), bearer), 400,
         "bad_score"},
        {"a null score", request("POST", scores, scoreBody("null"), bearer), 400, "bad_score"},
        {"no score",
         request("POST", scores, R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8"})", bearer), 400,
         "bad_score"},
        // Submission ids.
        {"no id", request("POST", scores, R"({"score": 5})", bearer), 400, "bad_id"},
        {"a number id", request("POST", scores, idBody("123"), bearer), 400, "bad_id"},
        {"an id without dashes",
         request("POST", scores, idBody(R"("6ba7b8109dad11d180b400c04fd430c8")"), bearer), 400,
         "bad_id"},
        {"an id with a letter past f",
         request("POST", scores, idBody(R"("6ba7b810-9dad-11d1-80b4-00c04fd430cg")"), bearer), 400,
         "bad_id"},
        {"an id one longer",
         request("POST", scores, idBody(R"("6ba7b810-9dad-11d1-80b4-00c04fd430c80")"), bearer), 400,
         "bad_id"},
        // Boards, players and paths.
        {"board 2", request("POST", "/v1/boards/2/scores", scoreBody("5"), bearer), 404,
         "unknown_board"},
        {"board -1", request("GET", "/v1/boards/-1/top", ""), 404, "unknown_board"},
        {"a board past int", request("GET", "/v1/boards/4294967296/top", ""), 404, "unknown_board"},
        {"a word board", request("GET", "/v1/boards/main/top", ""), 404, "unknown_board"},
        {"SQL for a board", request("GET", "/v1/boards/0%20OR%201=1/top", ""), 404,
         "unknown_board"},
        {"broken UTF-8 for a board", request("GET", "/v1/boards/%FF%FE/top", ""), 404,
         "unknown_board"},
        {"a word player", request("GET", "/v1/boards/0/players/kuma", ""), 404, "not_found"},
        {"a player past int64", request("GET", "/v1/boards/0/players/99999999999999999999", ""),
         404, "not_found"},
        {"an unknown path", request("GET", "/v1/nothing", ""), 404, "not_found"},
        {"the root", request("GET", "/", ""), 404, "not_found"},
        {"a trailing slash", request("GET", "/v1/boards/0/top/", ""), 404, "not_found"},
        {"a path of 9000 bytes", request("GET", "/" + std::string(9000, 'a'), ""), 414,
         "too_large"},
        // Limits.
        {"limit 0", request("GET", "/v1/boards/0/top?limit=0", ""), 400, "bad_limit"},
        {"limit 101", request("GET", "/v1/boards/0/top?limit=101", ""), 400, "bad_limit"},
        {"a huge limit", request("GET", "/v1/boards/0/top?limit=99999999999999999999", ""), 400,
         "bad_limit"},
        {"a negative limit", request("GET", "/v1/boards/0/top?limit=-5", ""), 400, "bad_limit"},
        {"a word limit", request("GET", "/v1/boards/0/top?limit=ten", ""), 400, "bad_limit"},
        {"an empty limit", request("GET", "/v1/boards/0/top?limit=", ""), 400, "bad_limit"},
        // Methods.
        {"GET sign-up", request("GET", "/v1/players", ""), 405, "method_not_allowed"},
        {"DELETE sign-up", request("DELETE", "/v1/players", ""), 405, "method_not_allowed"},
        {"PUT a score", request("PUT", scores, scoreBody("5"), bearer), 405, "method_not_allowed"},
        {"POST the top", request("POST", "/v1/boards/0/top", "{}"), 405, "method_not_allowed"},
        {"POST health", request("POST", "/healthz", "{}"), 405, "method_not_allowed"},
        {"TRACE", request("TRACE", "/healthz", ""), 405, "method_not_allowed"},
        {"an invented method", request("BREW", "/healthz", ""), 405, "method_not_allowed"},
        {"a lowercase method", request("get", "/healthz", ""), 400, "bad_request"},
        {"not HTTP (the start of a TLS hello)", std::string(kTlsHello, sizeof kTlsHello - 1), 400,
         "bad_request"},
    };
    // raw sends the bytes as they are, including those that no HTTP client would produce. The
    // content type is compared whole, so an added charset would fail too.
    for (const Case& c : cases) {
        const Answer answer = service.raw(c.bytes);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_EQ(answer.errorCode(), c.code) << c.what << ": " << answer.body;
        EXPECT_EQ(answer.header("Content-Type"), "application/json") << c.what;
    }

    EXPECT_EQ(service.get("/healthz").status, 200);
    // Had 1e3 or 100000000 been taken as a score, it would have replaced kuma's 42.
    EXPECT_EQ(topOf(service.get("/v1/boards/0/top")), "1:kuma:42 ") << "nothing reached the board";
    // One above the old best, so the answer can only say 43 if this submission was recorded.
    EXPECT_EQ(service.submit(token, 0, 43, nextSubmissionId()).body, R"({"best":43,"rank":1})");
}

TEST_F(ServiceApi, ARateLimitAnswers429WithRetryAfterAndRecovers) {
    ServiceOptions options;
    // Two submissions a minute per token and two sign-ups an hour per address. The general address
    // limit is off, since all requests here share one address and would run into it.
    options.ratePerToken = 2;
    options.ratePerAddress = 0;
    options.signupsPerAddress = 2;
    // Time moves only through advance, so the waits below are exact and the test does not sleep.
    options.clock = clock_.function();
    LiveService service(*store_, options);
    // These two sign-ups empty the address's bucket, which makes the third the first to be
    // refused.
    const auto [kuma, kumaToken] = service.signUp("kuma");
    const auto [usagi, usagiToken] = service.signUp("usagi");

    const Answer thirdSignUp = service.post("/v1/players", R"({"name": "tanuki"})");
    EXPECT_EQ(thirdSignUp.status, 429);
    EXPECT_EQ(thirdSignUp.errorCode(), "rate_limited");
    // An hour shared by two sign-ups is 3600 / 2 = 1800 s for each.
    EXPECT_EQ(thirdSignUp.header("Retry-After"), "1800") << "one sign-up back every 30 minutes";

    EXPECT_EQ(service.submit(kumaToken, 0, 1, nextSubmissionId()).status, 200);
    EXPECT_EQ(service.submit(kumaToken, 0, 2, nextSubmissionId()).status, 200);
    const Answer limited = service.submit(kumaToken, 0, 3, nextSubmissionId());
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.errorCode(), "rate_limited");
    // In the same way, 60 / 2 = 30 s for one submission.
    EXPECT_EQ(limited.header("Retry-After"), "30") << "one submission back every 30 s";
    EXPECT_EQ(service.submit(usagiToken, 0, 5, nextSubmissionId()).status, 200)
        << "another player has their own bucket";
    // kuma stands at 2, the last score accepted, and not at the refused 3.
    EXPECT_EQ(topOf(service.get("/v1/boards/0/top")), "1:usagi:5 2:kuma:2 ")
        << "the refused one did not count";

    clock_.advance(29s);
    // 29 of the 30 s have passed, so 1 is left. The refused tries take nothing from the bucket; if
    // they did, the one a second later would not get through.
    EXPECT_EQ(service.submit(kumaToken, 0, 3, nextSubmissionId()).header("Retry-After"), "1");
    clock_.advance(1s);
    // The retried 3 now counts, still behind usagi's 5.
    EXPECT_EQ(service.submit(kumaToken, 0, 3, nextSubmissionId()).body, R"({"best":3,"rank":2})");
    // With the 30 s already gone this is more than the 1800 s one sign-up needs.
    clock_.advance(30min);
    EXPECT_EQ(service.post("/v1/players", R"({"name": "tanuki"})").status, 201);
}

TEST_F(ServiceApi, ThePerAddressLimitCountsEachForwardedClientApart) {
    ServiceOptions options;
    // Three a minute, so one comes back every 60 / 3 = 20 s.
    options.ratePerAddress = 3;
    options.clock = clock_.function();
    HttpOptions http;
    // Takes the client's address from X-Forwarded-For. Every connection of this test comes from
    // the same machine, so otherwise all the requests would share one bucket.
    http.trustForwardedFor = true;
    LiveService service(*store_, options, http);
    // Poses as a proxy that forwards a request for the given address. Even /healthz counts against
    // the limit.
    const auto from = [&](const std::string& address) {
        return service.raw(request("GET", "/healthz", "", "X-Forwarded-For: " + address + "\r\n"));
    };
    // Spends the whole bucket of this address.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(from("203.0.113.7").status, 200) << i;
    const Answer limited = from("203.0.113.7");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.header("Retry-After"), "20");
    // The proxy appends the address it saw: only the last entry counts.
    EXPECT_EQ(from("203.0.113.7, 198.51.100.1").status, 200);
    // The spent address is now last in the list, so the fresh one before it does not help.
    EXPECT_EQ(from("198.51.100.1, 203.0.113.7").status, 429);
    // Just long enough for one request to come back.
    clock_.advance(20s);
    EXPECT_EQ(from("203.0.113.7").status, 200);
}

TEST_F(ServiceApi, TokensAreKeptOnlyAsTheirHashAndNeverLogged) {
    // Declared outside the block because it is searched for after the service is gone.
    std::string token;
    {
        // The block ends the service before the store it refers to is reset below.
        LiveService service(*store_);
        token = service.signUp("kuma").second;
        ASSERT_EQ(service.submit(token, 0, 10, nextSubmissionId()).status, 200);
        // A wrong token next to the real one: neither may reach the log.
        service.post("/v1/boards/0/scores", "{", "Bearer " + token);
        // Without its first character and with a 0 at the end, the token keeps its length but is
        // no longer the one that was issued.
        service.post("/v1/boards/7/scores", "{}", "Bearer " + token.substr(1) + "0");
    }
    // Closes the store before its files are read from disk.
    store_.reset();

    // Everything the store wrote: the database and any journal beside it.
    const std::filesystem::path file = db_->url().substr(std::string("sqlite:").size());
    std::string bytes;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Without any bytes the search for the token below would find nothing and pass for the wrong
    // reason.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(token), std::string::npos) << "the token is stored in the clear";
    // Finding the hash also shows that the search looks at the data really written for this
    // player.
    EXPECT_NE(bytes.find(sha256Hex(token)), std::string::npos) << "its hash is what is kept";
    // Searches for the first 16 characters only, so a token cut short in the log is caught as
    // well.
    EXPECT_EQ(logText().find(token.substr(0, 16)), std::string::npos) << logText();
}

// Throws as a database that went away does.
class UnreachableStore : public Store {
public:
    // Every method throws the same error, so whichever one a request calls first, the service
    // meets the failure there.
    std::int64_t addPlayer(const std::string&, const std::string&) override { throw gone(); }
    std::optional<std::int64_t> playerByTokenHash(const std::string&) override { throw gone(); }
    std::optional<std::string> playerName(std::int64_t) override { throw gone(); }
    SubmitOutcome submit(std::int64_t, int, std::int64_t, const std::string&) override {
        throw gone();
    }
    std::vector<TopEntry> top(int, int) override { throw gone(); }
    std::optional<Standing> standing(int, std::int64_t) override { throw gone(); }
    bool healthy() override { throw gone(); }

private:
    // The line break and tab are there on purpose: text from a database may span lines, and the
    // test below checks that the log does not.
    static StoreError gone() { return StoreError("the database closed the connection\n\tretry"); }
};

TEST_F(ServiceApi, AStoreThatDoesNotAnswerGives503AndALogLine) {
    UnreachableStore store;
    LiveService service(store);
    // The token has to be looked up in the store before it can be called unknown, so the answer is
    // 503 and not 401.
    const std::string bearer = "Bearer " + std::string(64, 'a');
    // All five requests are made while the list is built, before the first check runs. /healthz is
    // among them, so the service reports itself unhealthy when its store fails.
    for (const Answer& answer : {
             service.post("/v1/players", R"({"name": "kuma"})"),
             service.post("/v1/boards/0/scores",
                          R"({"score": 1, "id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8"})", bearer),
             service.get("/v1/boards/0/top"),
             service.get("/v1/boards/1/players/1"),
             service.get("/healthz"),
         }) {
        EXPECT_EQ(answer.status, 503) << answer.body;
        EXPECT_EQ(answer.errorCode(), "store_unavailable") << answer.body;
    }
    // The line break and the tab have become one space. The newline at the end is the one logText
    // adds after each line, so the match also shows that "retry" closes the same line.
    EXPECT_NE(logText().find("the database closed the connection retry\n"), std::string::npos)
        << "one line per error: " << logText();
}

}  // namespace
}  // namespace rankd::testing
