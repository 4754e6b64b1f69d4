#include "test_platform_support.h"

#include <engine/platform/FileUtils.h>
#include <engine/platform/UserDefault.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using engine::FileUtils;
using engine::UserDefault;
using platform_test::LogCapture;
using platform_test::TempDir;

namespace fs = std::filesystem;

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override { FileUtils::getInstance().setWritablePath(tmp_.path()); }
    void TearDown() override {
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
    }

    std::string storePath() const { return tmp_ / "settings.sqlite"; }
    UserDefault& store() { return UserDefault::getInstance(); }
    void reopen() { UserDefault::destroyInstance(); }

    TempDir tmp_;
};

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void rawExec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Files in dir whose names start with prefix.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// --- Round trips --------------------------------------------------------------------------

TEST_F(UserDefaultTest, EveryTypedSlotRoundTripsAndSurvivesReopening) {
    const std::string withNul("a\0b", 3);
    auto writeAll = [&](UserDefault& s) {
        s.setBoolForKey("bgmVolumeFlag", false);
        s.setBoolForKey("appFirst", true);
        s.setIntegerForKey("zero", 0);
        s.setIntegerForKey("negative", -1);
        s.setIntegerForKey("max", INT_MAX);
        s.setIntegerForKey("min", INT_MIN);
        s.setFloatForKey("float", 0.1f);
        s.setFloatForKey("floatInf", INFINITY);
        s.setDoubleForKey("double", 0.1);
        s.setDoubleForKey("huge", 1e300);
        s.setDoubleForKey("nan", NAN);
        s.setStringForKey("rankingName", "まんた");
        s.setStringForKey("empty", "");
        s.setStringForKey("lines", "one\ntwo");
        s.setStringForKey("nul", withNul);
    };
    auto checkAll = [&](UserDefault& s) {
        EXPECT_FALSE(s.getBoolForKey("bgmVolumeFlag", true));
        EXPECT_TRUE(s.getBoolForKey("appFirst", false));
        EXPECT_EQ(s.getIntegerForKey("zero", 7), 0);
        EXPECT_EQ(s.getIntegerForKey("negative"), -1);
        EXPECT_EQ(s.getIntegerForKey("max"), INT_MAX);
        EXPECT_EQ(s.getIntegerForKey("min"), INT_MIN);
        EXPECT_EQ(s.getFloatForKey("float"), 0.1f);
        EXPECT_EQ(s.getFloatForKey("floatInf"), INFINITY);
        EXPECT_EQ(s.getDoubleForKey("double"), 0.1);
        EXPECT_EQ(s.getDoubleForKey("huge"), 1e300);
        EXPECT_TRUE(std::isnan(s.getDoubleForKey("nan")));
        EXPECT_EQ(s.getStringForKey("rankingName", "x"), "まんた");
        EXPECT_EQ(s.getStringForKey("empty", "x"), "");
        EXPECT_EQ(s.getStringForKey("lines"), "one\ntwo");
        EXPECT_EQ(s.getStringForKey("nul"), withNul);
    };

    writeAll(store());
    {
        SCOPED_TRACE("same session");
        checkAll(store());
    }
    {
        SCOPED_TRACE("a second store open on the same file at the same time");
        UserDefault second(storePath());
        checkAll(second);
    }
    reopen();
    {
        SCOPED_TRACE("after reopening");
        EXPECT_TRUE(store().isPersistent());
        checkAll(store());
    }
}

TEST_F(UserDefaultTest, KeysNeverWrittenReadAsTheDefault) {
    store().setIntegerForKey("other", 5);
    EXPECT_TRUE(store().getBoolForKey("seVolumeFlag", true));
    EXPECT_FALSE(store().getBoolForKey("reviewClick"));
    EXPECT_EQ(store().getIntegerForKey("all_okiami"), 0);
    EXPECT_EQ(store().getIntegerForKey("playCnt", 3), 3);
    EXPECT_EQ(store().getFloatForKey("f", 2.5f), 2.5f);
    EXPECT_EQ(store().getDoubleForKey("d", -1.0), -1.0);
    EXPECT_EQ(store().getStringForKey("rankingName"), "");
    EXPECT_EQ(store().getStringForKey("rankingName", "guest"), "guest");
}

TEST_F(UserDefaultTest, NumericSlotsConvertAndTextDoesNotMixWithNumbers) {
    UserDefault& s = store();
    s.setIntegerForKey("int5", 5);
    s.setIntegerForKey("int0", 0);
    s.setBoolForKey("boolTrue", true);
    s.setDoubleForKey("d2.9", 2.9);
    s.setDoubleForKey("d-2.9", -2.9);
    s.setDoubleForKey("d1e20", 1e20);
    s.setFloatForKey("f0.5", 0.5f);
    s.setStringForKey("text12", "12");

    EXPECT_TRUE(s.getBoolForKey("int5"));
    EXPECT_FALSE(s.getBoolForKey("int0", true));
    EXPECT_EQ(s.getIntegerForKey("boolTrue"), 1);
    EXPECT_EQ(s.getIntegerForKey("d2.9"), 2);
    EXPECT_EQ(s.getIntegerForKey("d-2.9"), -2);
    EXPECT_EQ(s.getIntegerForKey("d1e20"), INT_MAX);
    EXPECT_EQ(s.getDoubleForKey("int5"), 5.0);
    EXPECT_EQ(s.getDoubleForKey("f0.5"), 0.5);
    EXPECT_TRUE(s.getBoolForKey("f0.5"));

    LogCapture logs;
    EXPECT_EQ(s.getIntegerForKey("text12", -7), -7);
    EXPECT_EQ(s.getStringForKey("int5", "dflt"), "dflt");
    EXPECT_EQ(logs.count({"text12"}), 1u) << logs.joined();
    EXPECT_EQ(logs.count({"int5"}), 1u) << logs.joined();

    // A later write under another type takes over the key.
    s.setStringForKey("int5", "now text");
    EXPECT_EQ(s.getStringForKey("int5"), "now text");
}

TEST_F(UserDefaultTest, KeysWithQuotesAndSqlAreStoredLiterally) {
    const std::vector<std::string> keys = {
        "'; DROP TABLE settings; --", "a\"b", "%s_hiscore", "?1", "key with spaces", "",
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        store().setIntegerForKey(keys[i], static_cast<int>(i) + 100);
    }
    reopen();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store().getIntegerForKey(keys[i]), static_cast<int>(i) + 100) << keys[i];
    }
    EXPECT_EQ(store().getIntegerForKey("a"), 0);  // no prefix or pattern matching
}

// --- Crash safety -------------------------------------------------------------------------

TEST_F(UserDefaultTest, ASecondConnectionSeesEachWriteAtOnce) {
    store().setIntegerForKey("playCnt", 3);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(storePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);

    auto readRaw = [&] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'playCnt'", -1, &stmt,
                           nullptr);
        const int value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return value;
    };
    EXPECT_EQ(readRaw(), 3);
    store().setIntegerForKey("playCnt", 4);  // no flush: the write itself commits
    EXPECT_EQ(readRaw(), 4);
    sqlite3_close(db);
}

TEST_F(UserDefaultTest, AProcessKilledRightAfterItsWritesLosesNone) {
    constexpr int kWrites = 40;
    const std::string path = storePath();
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        UserDefault s(path);
        for (int i = 0; i < kWrites; ++i) s.setIntegerForKey("count" + std::to_string(i), i * 3);
        s.setStringForKey("rankingName", "last write");
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(store().getIntegerForKey("count" + std::to_string(i), -1), i * 3) << i;
    }
    EXPECT_EQ(store().getStringForKey("rankingName"), "last write");
}

// --- Transactions -------------------------------------------------------------------------

// The integer keys as a second connection (the next launch after a crash) reads them
// from the file: "a=1 b=- c=3", "-" for a key it does not hold.
class FileView {
public:
    explicit FileView(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    ~FileView() { sqlite3_close(db_); }
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    std::string operator()(std::initializer_list<const char*> keys) const {
        std::string out;
        for (const char* key : keys) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ?1", -1, &stmt,
                               nullptr);
            sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
            const std::string value = sqlite3_step(stmt) == SQLITE_ROW
                                          ? std::to_string(sqlite3_column_int(stmt, 0))
                                          : std::string("-");
            sqlite3_finalize(stmt);
            out += (out.empty() ? "" : " ") + std::string(key) + "=" + value;
        }
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

TEST_F(UserDefaultTest, ATransactionsWritesReachTheFileTogetherAtTheCommit) {
    store().setIntegerForKey("playCnt", 4);
    const FileView file(storePath());
    {
        UserDefault::Transaction together(store());
        EXPECT_EQ(store().transactionDepth(), 1);
        store().setIntegerForKey("manta_hiscore", 120);
        store().setIntegerForKey("playCnt", store().getIntegerForKey("playCnt") + 1);
        store().setIntegerForKey("all_okiami", 120);
        // This store reads what it wrote; the file does not hold it yet.
        EXPECT_EQ(store().getIntegerForKey("playCnt"), 5);
        EXPECT_EQ(store().getIntegerForKey("all_okiami"), 120);
        EXPECT_EQ(file({"manta_hiscore", "playCnt", "all_okiami"}),
                  "manta_hiscore=- playCnt=4 all_okiami=-");
        EXPECT_TRUE(together.commit());
        EXPECT_EQ(file({"manta_hiscore", "playCnt", "all_okiami"}),
                  "manta_hiscore=120 playCnt=5 all_okiami=120");
        EXPECT_FALSE(together.commit()) << "a second commit has nothing to commit";
    }
    EXPECT_EQ(store().transactionDepth(), 0);
    store().setIntegerForKey("playCnt", 6);  // on its own again: committed at once
    EXPECT_EQ(file({"playCnt"}), "playCnt=6");
}

TEST_F(UserDefaultTest, ATransactionWithoutACommitKeepsNoneOfItsWrites) {
    store().setIntegerForKey("all_okiami", 50);
    LogCapture logs;
    {
        UserDefault::Transaction together(store());
        store().setIntegerForKey("all_okiami", 170);
        store().setIntegerForKey("playCnt", 1);
    }
    EXPECT_EQ(store().getIntegerForKey("all_okiami"), 50);
    EXPECT_EQ(store().getIntegerForKey("playCnt", -1), -1);
    EXPECT_EQ(logs.count({"transaction of 2 write(s)", "without a commit", "rolled back"}), 1u)
        << logs.joined();
    reopen();
    EXPECT_EQ(store().getIntegerForKey("all_okiami"), 50);
}

TEST_F(UserDefaultTest, AProcessKilledInsideATransactionKeepsAllOfItOrNone) {
    struct Case {
        const char* what;
        bool commitFirst;
        const char* expected;
    };
    const Case cases[] = {
        {"killed before the commit", false, "manta_hiscore=10 playCnt=1 all_okiami=10"},
        {"killed right after the commit", true, "manta_hiscore=99 playCnt=2 all_okiami=109"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "settings.sqlite";
        {
            UserDefault s(path);
            s.setIntegerForKey("manta_hiscore", 10);
            s.setIntegerForKey("playCnt", 1);
            s.setIntegerForKey("all_okiami", 10);
        }
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            UserDefault s(path);
            UserDefault::Transaction together(s);
            s.setIntegerForKey("manta_hiscore", 99);
            s.setIntegerForKey("playCnt", 2);
            s.setIntegerForKey("all_okiami", 109);
            if (c.commitFirst) together.commit();
            ::kill(::getpid(), SIGKILL);
            ::_exit(1);  // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        EXPECT_EQ(FileView(path)({"manta_hiscore", "playCnt", "all_okiami"}), c.expected);
    }
}

TEST_F(UserDefaultTest, NestedTransactionsCommitWithTheOutermostAndRollBackAlone) {
    ASSERT_TRUE(store().isPersistent());  // the file exists from here on
    const FileView file(storePath());
    {
        UserDefault::Transaction outer(store());
        store().setIntegerForKey("a", 1);
        {
            UserDefault::Transaction inner(store());
            EXPECT_EQ(store().transactionDepth(), 2);
            store().setIntegerForKey("b", 2);
            EXPECT_TRUE(inner.commit());
        }
        {
            UserDefault::Transaction dropped(store());
            store().setIntegerForKey("a", 100);
            store().setIntegerForKey("c", 3);
        }
        EXPECT_EQ(store().getIntegerForKey("a"), 1) << "the dropped one undid only its own";
        EXPECT_EQ(store().getIntegerForKey("c", -1), -1);
        EXPECT_EQ(file({"a", "b", "c"}), "a=- b=- c=-") << "an inner commit is not the commit";
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(file({"a", "b", "c"}), "a=1 b=2 c=-");
}

TEST_F(UserDefaultTest, AFailedWriteTakesItsWholeTransactionWithIt) {
    store().setIntegerForKey("playCnt", 7);
    // The file refuses one key, as a full disk refuses a write: the statement fails.
    rawExec(storePath(),
            "CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'all_okiami' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    LogCapture logs;
    {
        UserDefault::Transaction outer(store());
        store().setIntegerForKey("playCnt", 8);
        {
            UserDefault::Transaction inner(store());
            store().setIntegerForKey("all_okiami", 120);
            EXPECT_FALSE(inner.commit());
        }
        store().setIntegerForKey("manta_hiscore", 120);
        EXPECT_FALSE(outer.commit());
    }
    EXPECT_EQ(logs.count({"writing 'all_okiami' failed", "refused"}), 1u) << logs.joined();
    EXPECT_EQ(logs.count({"'manta_hiscore' not written", "has failed"}), 1u) << logs.joined();
    EXPECT_EQ(logs.count({"transaction of 1 write(s)", "none of it was kept"}), 1u)
        << logs.joined();
    EXPECT_EQ(FileView(storePath())({"playCnt", "all_okiami", "manta_hiscore"}),
              "playCnt=7 all_okiami=- manta_hiscore=-");
    EXPECT_EQ(store().getIntegerForKey("playCnt"), 7);

    // The store goes on: the next transaction starts clean.
    rawExec(storePath(), "DROP TRIGGER refuse;");
    UserDefault::Transaction again(store());
    store().setIntegerForKey("all_okiami", 5);
    EXPECT_TRUE(again.commit());
    EXPECT_EQ(FileView(storePath())({"all_okiami"}), "all_okiami=5");
}

// --- Recovery -----------------------------------------------------------------------------

TEST_F(UserDefaultTest, AnUnusableStoreIsMovedAsideAndAFreshOneStarted) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> damage;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const std::string& path) {
             writeBytes(path, std::string(3000, '\xA5') + "not a database");
             writeBytes(path + "-wal", "stale wal bytes");
         }},
        {"a database without a settings table",
         [](const std::string& path) { rawExec(path, "CREATE TABLE scores(name, score);"); }},
        {"a settings table of another layout",
         [](const std::string& path) { rawExec(path, "CREATE TABLE settings(k, v);"); }},
        {"a damaged page",
         [](const std::string& path) {
             {
                 UserDefault s(path);
                 for (int i = 0; i < 400; ++i) {
                     s.setStringForKey("key" + std::to_string(i), std::string(200, 'x'));
                 }
             }
             std::string bytes = readBytes(path);
             ASSERT_GT(bytes.size(), 5u * 4096);
             std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 4 * 4096, '\x5A');
             writeBytes(path, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "settings.sqlite";
        c.damage(path);
        const std::string original = readBytes(path);

        LogCapture logs;
        {
            UserDefault s(path);
            EXPECT_TRUE(s.isPersistent());
            EXPECT_EQ(s.getIntegerForKey("key1", 9), 9);
            EXPECT_TRUE(s.getBoolForKey("bgmVolumeFlag", true));
            s.setIntegerForKey("all_okiami", 250);
        }
        ASSERT_EQ(logs.count({"moved it to", path + ".corrupt-"}), 1u) << logs.joined();

        const auto aside = filesStartingWith(dir.path(), "settings.sqlite.corrupt-");
        ASSERT_FALSE(aside.empty());
        EXPECT_TRUE(readBytes(dir / aside.front()) == original) << "the old store is kept as is";
        if (std::string(c.what) == "garbage bytes") {
            // Its WAL goes with it, under the same stem, and is not replayed into the new store.
            EXPECT_EQ(readBytes(dir / (aside.front() + "-wal")), "stale wal bytes");
            EXPECT_NE(readBytes(path + "-wal"), "stale wal bytes");
        }

        UserDefault reopened(path);
        EXPECT_EQ(reopened.getIntegerForKey("all_okiami"), 250);
        EXPECT_EQ(logs.lines().size(), 1u) << "the fresh store opens quietly\n" << logs.joined();
    }
}

TEST_F(UserDefaultTest, AnUnopenableLocationFallsBackToMemory) {
    // Root can write anywhere, so use a path below a regular file.
    writeBytes(tmp_ / "plain-file", "x");
    FileUtils::getInstance().setWritablePath(tmp_ / "plain-file/data");

    LogCapture logs;
    UserDefault& s = store();
    EXPECT_FALSE(s.isPersistent());
    EXPECT_EQ(logs.count({"settings are kept in memory"}), 1u) << logs.joined();

    EXPECT_TRUE(s.getBoolForKey("seVolumeFlag", true));
    s.setIntegerForKey("playCnt", 2);
    EXPECT_EQ(s.getIntegerForKey("playCnt"), 2);
    EXPECT_EQ(readBytes(tmp_ / "plain-file"), "x");
}

}  // namespace
