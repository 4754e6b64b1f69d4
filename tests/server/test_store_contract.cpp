// The contract every rankd::Store back end keeps, run over SQLite and PostgreSQL,
// each case on a fresh database.
#include "TestDatabases.h"

#include <rankd/Store.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <thread>

namespace {

using rankd::Standing;
using rankd::Store;
using rankd::StoreError;
using rankd::TopEntry;
using rankd::testing::Backend;

std::string hashFor(const std::string& name) { return "hash-of-" + name; }

class StoreContract : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        db_ = rankd::testing::makeTestDatabase(GetParam());
        if (!db_) GTEST_SKIP() << rankd::testing::kPostgresSkipHint;
        store_ = db_->open();
    }

    std::int64_t player(const std::string& name) { return store_->addPlayer(name, hashFor(name)); }
    // A submission with an id of its own.
    rankd::SubmitOutcome submit(std::int64_t who, int board, std::int64_t score) {
        return store_->submit(who, board, score, "id-" + std::to_string(++ids_));
    }
    std::vector<std::pair<std::string, std::int64_t>> ranked(int board, int limit = 100) {
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const TopEntry& e : store_->top(board, limit)) out.emplace_back(e.name, e.rank);
        return out;
    }

    std::unique_ptr<rankd::testing::TestDatabase> db_;
    std::unique_ptr<Store> store_;
    int ids_ = 0;
};

using Ranked = std::vector<std::pair<std::string, std::int64_t>>;

TEST_P(StoreContract, PlayersAreFoundByTokenHashAndIdAndTheHashIsUnique) {
    const auto ann = player("ann");
    const auto bob = player("bob");
    EXPECT_NE(ann, bob);
    EXPECT_EQ(store_->playerByTokenHash(hashFor("ann")), ann);
    EXPECT_EQ(store_->playerByTokenHash(hashFor("bob")), bob);
    EXPECT_EQ(store_->playerByTokenHash("hash-of-nobody"), std::nullopt);
    EXPECT_EQ(store_->playerName(bob), "bob");
    EXPECT_EQ(store_->playerName(bob + 1000), std::nullopt);
    // Two players never share a token: the second sign-up is refused, the first kept.
    EXPECT_THROW(store_->addPlayer("eve", hashFor("ann")), StoreError);
    EXPECT_EQ(store_->playerByTokenHash(hashFor("ann")), ann);
    EXPECT_TRUE(store_->healthy());
}

TEST_P(StoreContract, TheBestIsKeptPerPlayerAndBoard) {
    const auto ann = player("ann");
    EXPECT_EQ(submit(ann, 0, 100), (rankd::SubmitOutcome{100, 1, false}));
    EXPECT_EQ(submit(ann, 0, 50), (rankd::SubmitOutcome{100, 1, false}));
    EXPECT_EQ(submit(ann, 0, 120), (rankd::SubmitOutcome{120, 1, false}));
    EXPECT_EQ(submit(ann, 0, 0), (rankd::SubmitOutcome{120, 1, false}));
    EXPECT_EQ(store_->standing(0, ann), (Standing{1, 120}));
    ASSERT_EQ(store_->top(0, 10).size(), 1u) << "one row per player and board";
}

TEST_P(StoreContract, EqualScoresShareARankAndListByWhoReachedThemFirst) {
    const auto ann = player("ann");
    const auto bob = player("bob");
    const auto cid = player("cid");
    const auto dee = player("dee");
    const auto eve = player("eve");
    submit(ann, 0, 500);
    submit(bob, 0, 700);
    submit(cid, 0, 500);
    submit(dee, 0, 300);
    // Eve reaches 500 last, by improving.
    submit(eve, 0, 400);
    EXPECT_EQ(submit(eve, 0, 500).rank, 2);
    // Ann scoring her best again is no new best: she keeps her place.
    submit(ann, 0, 500);
    EXPECT_EQ(ranked(0), (Ranked{{"bob", 1}, {"ann", 2}, {"cid", 2}, {"eve", 2}, {"dee", 5}}));
    EXPECT_EQ(store_->standing(0, cid), (Standing{2, 500}));
    EXPECT_EQ(store_->standing(0, dee), (Standing{5, 300}));
}

TEST_P(StoreContract, RanksFollowAnImprovement) {
    const auto ann = player("ann");
    const auto bob = player("bob");
    const auto cid = player("cid");
    submit(ann, 0, 300);
    submit(bob, 0, 200);
    EXPECT_EQ(submit(cid, 0, 100).rank, 3);
    EXPECT_EQ(submit(cid, 0, 250), (rankd::SubmitOutcome{250, 2, false}));
    EXPECT_EQ(store_->standing(0, bob), (Standing{3, 200}));
    EXPECT_EQ(submit(cid, 0, 300).rank, 1) << "level with ann";
    EXPECT_EQ(ranked(0), (Ranked{{"ann", 1}, {"cid", 1}, {"bob", 3}}));
    EXPECT_EQ(submit(cid, 0, 301).rank, 1);
    EXPECT_EQ(store_->standing(0, ann), (Standing{2, 300}));
}

TEST_P(StoreContract, BoardsAreIndependent) {
    const auto ann = player("ann");
    const auto bob = player("bob");
    submit(ann, 0, 900);
    submit(bob, 0, 100);
    submit(bob, 1, 50);
    EXPECT_EQ(store_->standing(1, bob), (Standing{1, 50}));
    EXPECT_EQ(store_->standing(1, ann), std::nullopt);
    EXPECT_EQ(store_->standing(0, bob), (Standing{2, 100}));
    EXPECT_EQ(ranked(1), (Ranked{{"bob", 1}}));
    EXPECT_TRUE(store_->top(7, 10).empty());
}

TEST_P(StoreContract, ARepeatedSubmissionIdCountsOnce) {
    const auto ann = player("ann");
    const auto bob = player("bob");
    EXPECT_EQ(store_->submit(ann, 0, 100, "run-1"), (rankd::SubmitOutcome{100, 1, false}));
    EXPECT_EQ(store_->submit(ann, 0, 100, "run-1"), (rankd::SubmitOutcome{100, 1, true}));
    // The same id with another score (a client bug or a replay) still counts once.
    EXPECT_EQ(store_->submit(ann, 0, 5000, "run-1"), (rankd::SubmitOutcome{100, 1, true}));
    // A repeat reports today's standing, which other submissions may have changed.
    store_->submit(bob, 0, 200, "b-1");
    EXPECT_EQ(store_->submit(ann, 0, 100, "run-1"), (rankd::SubmitOutcome{100, 2, true}));
    // Ids belong to their player: bob may use ann's.
    EXPECT_EQ(store_->submit(bob, 0, 300, "run-1"), (rankd::SubmitOutcome{300, 1, false}));
    // An id once used counts once on every board.
    EXPECT_TRUE(store_->submit(ann, 1, 70, "run-1").repeated);
    EXPECT_EQ(store_->standing(1, ann), std::nullopt);
    EXPECT_EQ(store_->standing(0, ann), (Standing{2, 100}));
}

TEST_P(StoreContract, APlayerWithoutAScoreHasNoStanding) {
    const auto ann = player("ann");
    EXPECT_EQ(store_->standing(0, ann), std::nullopt);
    EXPECT_EQ(store_->standing(0, ann + 1000), std::nullopt) << "unknown player";
    submit(ann, 1, 10);
    EXPECT_EQ(store_->standing(0, ann), std::nullopt) << "a score on the other board only";
}

TEST_P(StoreContract, TopListsAtMostTheLimit) {
    for (int i = 0; i < 5; ++i) submit(player("p" + std::to_string(i)), 0, 10 * i);
    const auto three = store_->top(0, 3);
    EXPECT_EQ(three, (std::vector<TopEntry>{{1, "p4", 40}, {2, "p3", 30}, {3, "p2", 20}}));
    EXPECT_EQ(store_->top(0, 100).size(), 5u);
    EXPECT_EQ(store_->top(0, 1).size(), 1u);
    EXPECT_TRUE(store_->top(0, 0).empty());
    EXPECT_TRUE(store_->top(1, 10).empty());
}

TEST_P(StoreContract, ManyThreadsSubmittingAtOnceKeepExactlyTheBests) {
    constexpr int kThreads = 8;
    constexpr int kSubmitsEach = 200;
    constexpr int kPlayers = 12;
    std::vector<std::int64_t> players;
    for (int i = 0; i < kPlayers; ++i) players.push_back(player("p" + std::to_string(i)));

    // Each thread's submissions are drawn up front, so the expected bests are known.
    struct Submission {
        std::int64_t player;
        int board;
        std::int64_t score;
        std::string id;
    };
    std::vector<std::vector<Submission>> plans(kThreads);
    std::map<std::pair<int, std::int64_t>, std::int64_t> expected;
    std::mt19937 random(7);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kSubmitsEach; ++i) {
            Submission s{players[random() % kPlayers], static_cast<int>(random() % 2),
                         static_cast<std::int64_t>(random() % 100000),
                         "t" + std::to_string(t) + "-" + std::to_string(i)};
            // Some retries of an earlier id, with a higher score that must not count.
            if (i > 0 && random() % 10 == 0) {
                s = plans[t][random() % plans[t].size()];
                s.score += 1'000'000;
            } else {
                auto& best = expected[{s.board, s.player}];
                best = std::max(best, s.score);
            }
            plans[t].push_back(s);
        }
    }

    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            try {
                for (const Submission& s : plans[t]) {
                    const auto out = store_->submit(s.player, s.board, s.score, s.id);
                    if (!out.repeated && out.best < s.score) {
                        failures[t] = "an outcome below its own score";
                    }
                    store_->standing(s.board, s.player);
                }
            } catch (const std::exception& e) {
                failures[t] = e.what();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& failure : failures) EXPECT_EQ(failure, "");

    for (const auto& [key, best] : expected) {
        const auto standing = store_->standing(key.first, key.second);
        ASSERT_TRUE(standing) << "board " << key.first << " player " << key.second;
        EXPECT_EQ(standing->score, best) << "board " << key.first << " player " << key.second;
    }
    for (int board = 0; board < 2; ++board) {
        const auto top = store_->top(board, 100);
        ASSERT_TRUE(std::is_sorted(top.begin(), top.end(),
                                   [](const auto& a, const auto& b) { return a.score > b.score; }));
        for (const TopEntry& e : top) {
            const auto id = std::find(players.begin(), players.end(),
                                      store_->playerByTokenHash(hashFor(e.name)).value_or(-1));
            ASSERT_NE(id, players.end());
            EXPECT_EQ(store_->standing(board, *id)->rank, e.rank);
        }
    }
}

TEST_P(StoreContract, NamesAreStoredVerbatim) {
    const std::vector<std::string> names = {
        "\xF0\x9F\x8E\xAE Ren \xE2\x9C\xA8",  // emoji
        "O'Brien \"the\" `ace`",
        "'); DROP TABLE players; --",
        "Robert\\'; DELETE FROM scores WHERE 1=1 OR ''='",
        "%s %n $1 ? :name",
        "\xE3\x83\xAC\xE3\x83\xB3",  // kana
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto id = store_->addPlayer(names[i], "h" + std::to_string(i));
        submit(id, 0, static_cast<std::int64_t>(100 - i));
        EXPECT_EQ(store_->playerName(id), names[i]);
    }
    const auto top = store_->top(0, 10);
    ASSERT_EQ(top.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(top[i].name, names[i]);
}

TEST_P(StoreContract, ReopeningKeepsEverything) {
    const auto ann = player("ann");
    const auto bob = player("bob");
    store_->submit(ann, 0, 400, "a-1");
    store_->submit(bob, 1, 90, "b-1");
    store_.reset();

    store_ = db_->open();
    EXPECT_EQ(store_->playerByTokenHash(hashFor("ann")), ann);
    EXPECT_EQ(store_->playerName(bob), "bob");
    EXPECT_EQ(store_->standing(0, ann), (Standing{1, 400}));
    EXPECT_EQ(store_->standing(1, bob), (Standing{1, 90}));
    EXPECT_TRUE(store_->submit(ann, 0, 999, "a-1").repeated);
    // Who came first survives too: a later equal score still lists after.
    store_->submit(bob, 0, 400, "b-2");
    EXPECT_EQ(ranked(0), (Ranked{{"ann", 1}, {"bob", 1}}));
    EXPECT_NE(player("cid"), ann) << "ids are not reused";
}

TEST_P(StoreContract, SeveralOpenAtOnceOnAFreshDatabase) {
    store_.reset();
    // Service instances starting together: one makes the schema, the others wait and use it.
    constexpr int kOpeners = 4;
    std::vector<std::unique_ptr<Store>> stores(kOpeners);
    std::vector<std::string> failures(kOpeners);
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < kOpeners; ++i) {
            threads.emplace_back([&, i] {
                try {
                    stores[i] = db_->open();
                } catch (const std::exception& e) {
                    failures[i] = e.what();
                }
            });
        }
        for (auto& thread : threads) thread.join();
    }
    for (int i = 0; i < kOpeners; ++i) {
        ASSERT_EQ(failures[i], "");
        stores[i]->submit(stores[i]->addPlayer("p", "h" + std::to_string(i)), 0, 10 * i, "x");
    }
    EXPECT_EQ(stores[0]->top(0, 10).size(), static_cast<std::size_t>(kOpeners));
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreContract,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return rankd::testing::backendName(info.param); });

TEST(PostgresStore, AnUnreachableDatabaseIsAStoreErrorWithoutThePassword) {
    // Port 1 on loopback: nothing listens there, so the connection is refused at once.
    std::string error;
    try {
        rankd::openPostgresStore("postgresql://rank:hunter2@127.0.0.1:1/rank");
    } catch (const StoreError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------
// SQLite only: files that are not a ranking board are refused and left as they are.

namespace fs = std::filesystem;

class SqliteFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rankd-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The StoreError opening the file gives, and checks the file was not touched.
    std::string refusal(const fs::path& path) {
        const std::string before = contents(path);
        std::string error;
        try {
            rankd::openSqliteStore(path.string());
        } catch (const StoreError& e) {
            error = e.what();
        }
        EXPECT_TRUE(contents(path) == before) << "the refused file was changed";
        return error;
    }

    fs::path dir_;
};

TEST_F(SqliteFiles, AFileThatIsNotOursIsRefusedAndLeftAlone) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const std::string header = "SQLite format 3";
    for (const Case& c : {
             Case{"text", "name,score\nann,100\n", "is damaged or is not a database"},
             Case{"a broken header", header + std::string(2000, '\x7f'),
                  "is damaged or is not a database"},
         }) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir_ / "file.db";
        std::ofstream(path, std::ios::binary) << c.bytes;
        const std::string error = refusal(path);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("left untouched"), std::string::npos) << error;
    }
}

TEST_F(SqliteFiles, AnotherProgramsDatabaseIsRefused) {
    const fs::path path = dir_ / "other.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE scores (name TEXT, score INTEGER)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string error = refusal(path);
    EXPECT_NE(error.find("holds other tables"), std::string::npos) << error;
}

TEST_F(SqliteFiles, ADamagedBoardIsRefused) {
    const fs::path path = dir_ / "board.db";
    {
        auto store = rankd::openSqliteStore(path.string());
        for (int i = 0; i < 200; ++i) {
            store->submit(store->addPlayer("p", "h" + std::to_string(i)), 0, i, "x");
        }
    }
    // Scribble over every page after the first (the schema's root and the tables).
    std::string bytes = contents(path);
    ASSERT_GT(bytes.size(), 8192u);
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::string error;
    try {
        auto store = rankd::openSqliteStore(path.string());
        store->top(0, 100);
    } catch (const StoreError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

}  // namespace
