// The desktop's online ranking client against a small service that speaks the API:
// the outbox keeps every score until the service takes it (across failures and
// restarts, each sent under one id), answers are sorted into what to do next, a
// service that does not answer in time is offline, a 401 makes the account again,
// and the account's token stays in a file only the user can read.
#include "FakeRankingService.h"
#include "OnlineRanking.h"
#include "RankingAccounts.h"
#include "RankingClient.h"
#include "RankingOutbox.h"

#include <engine/base/Log.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using desktop::OnlineRanking;
using desktop::RankingAccounts;
using desktop::RankingClient;
using desktop::RankingOutbox;
using desktop_test::FakeRankingService;
using Outcome = desktop::RankingClient::Outcome;

// Fixture that gives a test its own temporary data folder and a copy of the log lines written
// while it runs. The sending tests build an OnlineRanking on that folder, queue scores, call
// settle() and then compare both sides: what the client still holds and what the fake service
// received. Building a second OnlineRanking on the same folder plays the part of a later launch.
class OnlineRankingClient : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the six X's, so this has to be a mutable string, and
        // afterwards it holds the path of the new folder.
        std::string pattern = (fs::temp_directory_path() / "bellory-online-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The trailing slash matters: the tests append file names straight to dir_.
        dir_ = pattern + "/";
        // The sink captures this and writes into log_, so TearDown has to remove it before the
        // fixture is destroyed.
        sink_ = engine::addLogSink([this](std::string_view line) { log_.emplace_back(line); });
        engine::setLogToStderr(false);
    }
    void TearDown() override {
        engine::removeLogSink(sink_);
        engine::setLogToStderr(true);
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool logged(const std::string& text) const {
        for (const std::string& line : log_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string allLog() const {
        std::string all;
        for (const std::string& line : log_) all += line + "\n";
        return all;
    }

    // The parsed address is dereferenced unchecked, so url must be one that parseUrl accepts. The
    // short timeouts let a stalled request fail quickly, well inside the time settle() allows.
    OnlineRanking::Settings settingsFor(const std::string& url) {
        OnlineRanking::Settings settings;
        settings.server = *RankingClient::parseUrl(url);
        settings.dataDir = dir_;
        settings.timeouts = {0.5, 0.5, 0.5};
        return settings;
    }
    // Runs frames of 1/60 s until the worker has nothing left (at most 10 s of waiting).
    static void settle(OnlineRanking& online) {
        // 2000 turns with a 5 ms sleep make the 10 s. The loop stops as soon as the worker is
        // idle, even with scores still waiting, so it does not sit out a retry delay. Tests skip
        // such a delay by passing it to update() as one long frame.
        for (int i = 0; i < 2000; ++i) {
            online.update(1.0f / 60.0f);
            if (!online.busy()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // This marks the test as failed without ending it, so the checks after settle() still run
        // and show what was left.
        ADD_FAILURE() << "the online ranking's worker did not finish";
    }
    // A port nothing listens on: one a service had a moment ago.
    static std::string closedUrl() {
        // The returned string is made before gone is destroyed, so the caller gets the address of
        // a service that has already stopped.
        FakeRankingService gone;
        return gone.url();
    }

    std::string dir_;
    int sink_ = 0;
    std::vector<std::string> log_;
};

// ---- Addresses and answers ----------------------------------------------------------------

TEST(RankingServerUrl, TakesHttpAndHttpsBaseAddressesOnly) {
    struct Case {
        const char* url;
        const char* base;  // nullptr: refused
    };
    // An accepted address comes back normalised: scheme and host in lower case, no trailing slash
    // and the port written out, 80 for http and 443 for https when none was given. Ports 0 and
    // 65536 lie just outside the valid range at either end.
    const Case cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"HTTP://Ranking.Example:8080/", "http://ranking.example:8080"},
        {"http://ranking.example", "http://ranking.example:80"},
        {"https://ranking.example", "https://ranking.example:443"},
        {"ftp://ranking.example:21", nullptr},
        {"http://", nullptr},
        {"http://:8080", nullptr},
        {"http://host:0", nullptr},
        {"http://host:65536", nullptr},
        {"http://host:80x", nullptr},
        {"http://host:8080/v1", nullptr},
        {"http://us er@host:1", nullptr},
        {"ranking.example:8080", nullptr},
    };
    for (const Case& c : cases) {
        const auto parsed = RankingClient::parseUrl(c.url);
        if (c.base) {
            // Fatal on purpose, as the next check dereferences parsed.
            ASSERT_TRUE(parsed) << c.url;
            EXPECT_EQ(parsed->base(), c.base);
        } else {
            // The message is built only when the check fails, and then parsed holds a value, so
            // calling base() here is valid.
            EXPECT_FALSE(parsed) << c.url << " was taken as " << parsed->base();
        }
    }
}

TEST_F(OnlineRankingClient, SortsTheServicesAnswersIntoWhatToDoNext) {
    FakeRankingService service;
    RankingClient client(*RankingClient::parseUrl(service.url()), {0.5, 0.5, 0.5});
    RankingClient::Account account;
    ASSERT_EQ(client.signUp("kuma", account).outcome, Outcome::Ok);
    EXPECT_EQ(account.player, 1);
    EXPECT_EQ(account.token.size(), 64u);

    RankingClient::Submitted submitted;
    // One id serves all the submits in this test. The later ones are refused or fail, which is why
    // the standing at the end still shows 120.
    const std::string id = RankingOutbox::newId();
    EXPECT_EQ(client.submit(account.token, 0, 120, id, submitted).outcome, Outcome::Ok);
    EXPECT_EQ(submitted.best, 120);
    EXPECT_EQ(submitted.rank, 1);
    EXPECT_EQ(service.lastAuthorization(), "Bearer " + account.token);

    // This token has the right length but was not issued by the service, so the answer turns on
    // the token being unknown and not on its shape.
    RankingClient::Reply reply = client.submit(std::string(64, 'f'), 0, 1, id, submitted);
    EXPECT_EQ(reply.outcome, Outcome::Unauthorized);
    EXPECT_EQ(reply.error, "bad_token");
    reply = client.submit(account.token, 7, 1, id, submitted);
    EXPECT_EQ(reply.outcome, Outcome::Refused);
    EXPECT_EQ(reply.error, "unknown_board");

    service.failSubmitsWith(400);
    EXPECT_EQ(client.submit(account.token, 0, 1, id, submitted).outcome, Outcome::Refused);
    service.failSubmitsWith(503);
    EXPECT_EQ(client.submit(account.token, 0, 1, id, submitted).outcome, Outcome::Unavailable);
    // A 429 is a 4xx like the refused 400 above, but it means "later", so it has to sort as
    // Unavailable or the score would be dropped. The wait the service names comes through in
    // retryAfterSec.
    service.failSubmitsWith(429);
    reply = client.submit(account.token, 0, 1, id, submitted);
    EXPECT_EQ(reply.outcome, Outcome::Unavailable);
    EXPECT_EQ(reply.retryAfterSec, 7);
    service.failSubmitsWith(0);

    // 300 beats the 120 submitted above, so the account made here moves from rank 1 to rank 2 in
    // both the top list and its own standing.
    service.addScore("ika", 0, 300);
    std::vector<RankingClient::Entry> top;
    ASSERT_EQ(client.top(0, 10, top).outcome, Outcome::Ok);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "ika");
    EXPECT_EQ(top[1].rank, 2);
    RankingClient::Standing standing;
    ASSERT_EQ(client.standing(0, account.player, standing).outcome, Outcome::Ok);
    EXPECT_EQ(standing.rank, 2);
    EXPECT_EQ(standing.score, 120);
    EXPECT_EQ(client.standing(1, account.player, standing).outcome, Outcome::Refused)
        << "no score on board 1: 404";
}

TEST_F(OnlineRankingClient, AServiceThatDoesNotAnswerInTimeOrAtAllIsUnavailable) {
    FakeRankingService slow;
    slow.stall(2000);
    RankingClient late(*RankingClient::parseUrl(slow.url()), {0.5, 0.3, 0.3});
    std::vector<RankingClient::Entry> top;
    RankingClient::Reply reply = late.top(0, 10, top);
    EXPECT_EQ(reply.outcome, Outcome::Unavailable);
    // Status 0 means that no HTTP answer came at all, which tells a timeout or a refused
    // connection from a 503, also Unavailable.
    EXPECT_EQ(reply.status, 0);
    EXPECT_FALSE(reply.error.empty());
    slow.stall(0);

    RankingClient nobody(*RankingClient::parseUrl(closedUrl()), {0.5, 0.3, 0.3});
    reply = nobody.top(0, 10, top);
    EXPECT_EQ(reply.outcome, Outcome::Unavailable);
    EXPECT_EQ(reply.status, 0);
}

// ---- The outbox ---------------------------------------------------------------------------

TEST_F(OnlineRankingClient, TheOutboxKeepsEntriesPerServiceOldestFirstAcrossAReopen) {
    std::vector<std::string> ids;
    {
        RankingOutbox outbox(dir_ + RankingOutbox::kFileName);
        ASSERT_TRUE(outbox.isPersistent());
        // The scores are deliberately out of order. Kept by age they read 30, 10, 20; sorted by
        // score, the last would be 30 or 10, so the check for 20 at index 2 catches either
        // sorting.
        for (int score : {30, 10, 20}) ids.push_back(*outbox.add("http://a:1", 0, score, "kuma"));
        outbox.add("http://b:1", 1, 99, "ika");
    }
    RankingOutbox reopened(dir_ + RankingOutbox::kFileName);
    const auto waiting = reopened.pending("http://a:1");
    ASSERT_EQ(waiting.size(), 3u);
    EXPECT_EQ(waiting[0], (RankingOutbox::Entry{ids[0], 0, 30, "kuma"}));
    EXPECT_EQ(waiting[2].score, 20);
    EXPECT_EQ(reopened.count("http://b:1"), 1);

    // An id alone names the entry, without its service. Taking out the middle one leaves 30 and
    // 20, so ids[2] moves up to index 1.
    reopened.remove(ids[1]);
    EXPECT_EQ(reopened.count("http://a:1"), 2);
    EXPECT_EQ(reopened.pending("http://a:1")[1].id, ids[2]);

    // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    const std::regex canonical(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = RankingOutbox::newId();
        EXPECT_TRUE(std::regex_match(id, canonical)) << id;
        seen.insert(id);
    }
    // A set drops duplicates, so 200 distinct entries prove that no id came twice.
    EXPECT_EQ(seen.size(), 200u);
}

TEST_F(OnlineRankingClient, ACorruptOutboxIsMovedAsideAndAFreshOneStarts) {
    const std::string path = dir_ + RankingOutbox::kFileName;
    {
        // The inner scope closes the stream, so the junk is on disk before the outbox opens the
        // file.
        std::ofstream junk(path, std::ios::binary);
        junk << std::string(4096, '\x5a');
    }
    RankingOutbox outbox(path);
    EXPECT_TRUE(outbox.isPersistent());
    EXPECT_TRUE(logged("outbox '" + path + "' was unusable")) << allLog();
    bool kept = false;
    for (const auto& f : fs::directory_iterator(dir_)) {
        // rfind with position 0 matches only at the start of the name, which leaves the ending
        // after "corrupt-" open.
        kept = kept || f.path().filename().string().rfind("ranking-outbox.sqlite.corrupt-", 0) == 0;
    }
    EXPECT_TRUE(kept) << "the damaged file must be kept for recovery";
    EXPECT_TRUE(outbox.add("http://a:1", 0, 5, "kuma"));
    EXPECT_EQ(outbox.count("http://a:1"), 1);
}

// ---- Sending ------------------------------------------------------------------------------

TEST_F(OnlineRankingClient, AScoreIsWrittenDownBeforeSendingAndKeptWhileTheServiceFails) {
    FakeRankingService service;
    service.failSubmitsWith(503);
    OnlineRanking online(settingsFor(service.url()));
    // No update() has run yet, so the entry that the next check finds through a second outbox on
    // the same file was written by queue() itself.
    ASSERT_TRUE(online.queue(0, 500, "kuma"));
    // Before the worker can have sent anything, the score is already on disk.
    EXPECT_EQ(RankingOutbox(dir_ + RankingOutbox::kFileName).count(online.service()), 1);

    settle(online);
    EXPECT_EQ(online.waiting(), 1) << "a 503 must not lose the score";
    EXPECT_FALSE(online.reachable());
    EXPECT_GE(service.submitCalls(), 1);
    // Kept to compare with the wait after the second failure, which has to be longer.
    const float firstWait = online.nextFlushInSec();
    EXPECT_GT(firstWait, 0.0f);

    // The retry comes by itself once its time has passed, and backs off further.
    online.update(firstWait + 0.01f);
    settle(online);
    EXPECT_GT(online.nextFlushInSec(), firstWait);

    service.failSubmitsWith(0);
    // Passing the whole remaining wait as one frame makes the retry due at once, without real
    // waiting.
    online.update(online.nextFlushInSec() + 0.01f);
    settle(online);
    EXPECT_EQ(online.waiting(), 0);
    EXPECT_TRUE(online.reachable());
    EXPECT_EQ(service.best(0, 1), 500);
    const std::vector<std::string> ids = service.ids();
    // At least three submits reached the service: the first try, the retry that failed again and
    // the one that was accepted.
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u)
        << "every retry carries the same id";
}

TEST_F(OnlineRankingClient, AnAnswerThatCanNeverSucceedDropsTheScoreWithALogLine) {
    FakeRankingService service;
    OnlineRanking online(settingsFor(service.url()));
    service.failSubmitsWith(400);
    online.queue(0, 500, "kuma");
    settle(online);
    EXPECT_EQ(online.waiting(), 0);
    EXPECT_TRUE(logged("refused score 500 for board 0 (bad_score); dropped it")) << allLog();
    // A refusal is still an answer, so the service counts as reachable and no offline state
    // follows.
    EXPECT_TRUE(online.reachable());

    service.failSubmitsWith(0);
    // Both scores are queued before settle(), with the refused one ahead, so the score for board 1
    // arrives only if the sender carries on past the refusal.
    online.queue(9, 10, "kuma");  // no such board online: 404
    online.queue(1, 20, "kuma");
    settle(online);
    EXPECT_EQ(online.waiting(), 0);
    EXPECT_TRUE(logged("unknown_board")) << allLog();
    EXPECT_EQ(service.best(1, 1), 20) << "a dropped entry must not hold back the next";
}

TEST_F(OnlineRankingClient, AScoreQueuedOfflineIsSentOnceAtTheNextLaunch) {
    FakeRankingService service;
    const std::string url = service.url();
    service.stall(1500);  // the first launch's requests all time out
    {
        OnlineRanking online(settingsFor(url));
        online.queue(0, 777, "kuma");
        settle(online);
        EXPECT_EQ(online.waiting(), 1);
        EXPECT_FALSE(online.reachable());
    }
    service.stall(0);
    {
        OnlineRanking online(settingsFor(url));  // flushes at start
        settle(online);
        EXPECT_EQ(online.waiting(), 0);
    }
    {
        // A third launch over the outbox that the second one emptied. If it sent the score again
        // under a fresh id, the id check at the end would see two.
        OnlineRanking online(settingsFor(url));
        settle(online);
    }
    long long found = -1;
    // The player number is not fixed here: a stalled sign-up may have reached the service although
    // its answer came too late, and the next launch then signs up again. So the best score is
    // looked for under each account made, counting from 1.
    for (long long player = 1; player <= service.signUps(); ++player) {
        found = std::max(found, service.best(0, player));
    }
    EXPECT_EQ(found, 777);
    const std::vector<std::string> ids = service.ids();
    // The ids of timed-out attempts may be in this list too, so the check is for one distinct id
    // and not for one request.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u);
}

TEST_F(OnlineRankingClient, A401MakesTheAccountAgainAndTheScoreStillArrives) {
    FakeRankingService service;
    OnlineRanking online(settingsFor(service.url()));
    online.queue(0, 100, "kuma");
    settle(online);
    ASSERT_EQ(service.signUps(), 1);

    service.forgetTokens();  // the service's database was replaced
    online.queue(0, 200, "kuma");
    settle(online);
    EXPECT_EQ(online.waiting(), 0);
    EXPECT_EQ(service.signUps(), 2);
    // Accounts are numbered in order of sign-up, so player 2 is the one made after the 401.
    EXPECT_EQ(service.best(0, 2), 200) << "sent again under the new account";
    EXPECT_TRUE(logged("signing up again")) << allLog();
    // Read back from disk, this shows that the new account has taken the old one's place for this
    // service and will be used at the next launch.
    EXPECT_EQ(RankingAccounts(dir_ + RankingAccounts::kFileName).find(online.service())->player, 2);
}

TEST_F(OnlineRankingClient, TheTokenIsKeptOnlyInAFileTheUserAloneCanReadAndNeverLogged) {
    FakeRankingService service;
    {
        OnlineRanking online(settingsFor(service.url()));
        online.queue(0, 100, "kuma");
        settle(online);
    }
    const std::string path = dir_ + RankingAccounts::kFileName;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask strips the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Accounts are looked up by the normalised base address, so the url goes through parseUrl
    // first.
    const auto account = RankingAccounts(path).find(RankingClient::parseUrl(service.url())->base());
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, "kuma");
    EXPECT_EQ(service.lastAuthorization(), "Bearer " + account->token);
    EXPECT_EQ(allLog().find(account->token), std::string::npos) << "the token reached the log";

    // A file someone widened is narrowed again; one that is not accounts is no account.
    ::chmod(path.c_str(), 0644);
    // Opening the accounts is enough to narrow the file again; the mode is checked before any
    // lookup.
    RankingAccounts narrowed(path);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Truncating keeps the file and its mode, and the stream closes on return. The narrowed object
    // was built earlier, so the checks below also rely on find() reading the file afresh.
    const auto overwrite = [&path](const std::string& text) {
        std::ofstream out(path, std::ios::trunc);
        out << text;
    };
    overwrite("{not json");
    EXPECT_FALSE(narrowed.find("http://127.0.0.1:1"));
    EXPECT_TRUE(logged("does not hold accounts"));
    // An edited token that would add a header line is no account either.
    overwrite(R"({"http://127.0.0.1:1": {"player": 3, "token": "ab\r\nX-Extra: 1", "name": "k"}})");
    // This text is valid JSON, unlike the one before. The raw literal leaves \r\n as JSON escapes,
    // which parsing turns into real line breaks. Since the token is sent in the Authorization
    // header, it has to be rejected when it is loaded.
    EXPECT_FALSE(narrowed.find("http://127.0.0.1:1"));
    EXPECT_TRUE(logged("has a damaged token")) << allLog();
}

}  // namespace
