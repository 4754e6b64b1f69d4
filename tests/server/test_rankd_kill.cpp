// The kill -9 check: bellory-rankd killed mid-load and started again on the same
// database keeps every score it acknowledged, and the acknowledged submission ids
// still count once. Over both stores, on 127.0.0.1.
#include "RankdProcess.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

using rankd::testing::Backend;
using rankd::testing::Player;
using rankd::testing::RankdProcess;
using rankd::testing::signUp;
using rankd::testing::uuid;

std::vector<std::string> serviceArgs(const std::string& url) {
    // No rate limits: the load is the point.
    return {"--db",
            url,
            "--listen",
            "127.0.0.1:0",
            "--rate-per-token",
            "0",
            "--rate-per-address",
            "0",
            "--signups-per-address",
            "0"};
}

// The player's best on board 0, or -1 when it has none (or the service did not answer).
std::int64_t bestOf(int port, std::int64_t player) {
    httplib::Client client("127.0.0.1", port);
    const auto answer = client.Get(("/v1/boards/0/players/" + std::to_string(player)).c_str());
    if (!answer || answer->status != 200) return -1;
    rapidjson::Document json;
    json.Parse(answer->body.c_str());
    return json.HasMember("score") ? json["score"].GetInt64() : -1;
}

struct Acked {
    std::int64_t player;
    std::int64_t score;
    std::string id;
};

class RankdKill : public ::testing::TestWithParam<Backend> {};

TEST_P(RankdKill, EveryAcknowledgedScoreSurvivesAKill9) {
    auto db = rankd::testing::makeTestDatabase(GetParam());
    if (!db) GTEST_SKIP() << rankd::testing::kPostgresSkipHint;
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("rankd-kill-" + std::to_string(::getpid()) + ".log"))
                                .string();

    constexpr int kClients = 6;
    std::vector<Player> players;
    std::vector<Acked> acked;
    std::map<std::int64_t, std::set<std::int64_t>> sent;  // every score sent, by player
    {
        RankdProcess service(BELLORY_RANKD, serviceArgs(db->url()), log);
        for (int i = 0; i < kClients; ++i)
            players.push_back(signUp(service.port(), "p" + std::to_string(i)));

        std::mutex mutex;
        std::atomic<bool> stop{false};
        std::atomic<int> ackCount{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            // Sent before each try, so a submission the kill cut short is still known.
            clients.emplace_back([&, c] {
                std::mt19937_64 random(static_cast<std::uint64_t>(c) + 1);
                httplib::Client client("127.0.0.1", service.port());
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                client.set_connection_timeout(2);
                client.set_read_timeout(5);
                const httplib::Headers auth = {{"Authorization", "Bearer " + players[c].token}};
                std::int64_t score = 0;
                while (!stop) {
                    // Each score beats the last, so the best after the restart is at
                    // least the last one acknowledged.
                    score += 1 + static_cast<std::int64_t>(random() % 1000);
                    const std::string id = uuid(random);
                    {
                        std::lock_guard lock(mutex);
                        sent[players[c].id].insert(score);
                    }
                    const auto answer = client.Post(
                        ("/v1/boards/0/scores"), auth,
                        "{\"score\": " + std::to_string(score) + ", \"id\": \"" + id + "\"}",
                        "application/json");
                    if (!answer) continue;  // the kill, or a refused connection after it
                    if (answer->status != 200) continue;
                    std::lock_guard lock(mutex);
                    acked.push_back({players[c].id, score, id});
                    ++ackCount;
                }
            });
        }
        // Mid-load: once a few hundred are acknowledged, or after 5 s whatever came.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ackCount < 300 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        service.kill9();
        stop = true;
        for (auto& thread : clients) thread.join();
    }
    ASSERT_GT(acked.size(), 20u) << "too little load before the kill to check anything";
    // The figure docs/benchmarks.md quotes.
    std::cout << rankd::testing::backendName(GetParam()) << ": killed after " << acked.size()
              << " acknowledged submits of " << kClients << " clients\n";

    RankdProcess service(BELLORY_RANKD, serviceArgs(db->url()), log);
    std::map<std::int64_t, std::int64_t> highestAcked;
    for (const Acked& a : acked) highestAcked[a.player] = std::max(highestAcked[a.player], a.score);
    for (const auto& [player, score] : highestAcked) {
        const std::int64_t best = bestOf(service.port(), player);
        EXPECT_GE(best, score) << "player " << player << ": an acknowledged score was lost";
        // A submission cut short may have landed too, but nothing that was never sent.
        EXPECT_TRUE(sent[player].count(best)) << "player " << player << " best " << best;
    }

    // Acknowledged ids sent again, with a score far above: each still counts once.
    httplib::Client client("127.0.0.1", service.port());
    std::map<std::int64_t, std::string> tokens;
    for (const Player& p : players) tokens[p.id] = p.token;
    std::map<std::int64_t, std::int64_t> before;
    for (const auto& [player, score] : highestAcked)
        before[player] = bestOf(service.port(), player);
    for (std::size_t i = 0; i < acked.size(); i += std::max<std::size_t>(1, acked.size() / 40)) {
        const Acked& a = acked[i];
        const auto answer =
            client.Post("/v1/boards/0/scores", {{"Authorization", "Bearer " + tokens[a.player]}},
                        "{\"score\": 99999999, \"id\": \"" + a.id + "\"}", "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200) << answer->body;
    }
    for (const auto& [player, best] : before) {
        EXPECT_EQ(bestOf(service.port(), player), best) << "a repeated id counted again";
    }
    std::filesystem::remove(log);
}

INSTANTIATE_TEST_SUITE_P(Backends, RankdKill, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return rankd::testing::backendName(info.param); });

}  // namespace
