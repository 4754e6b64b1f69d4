// StoreWatch: the settings store as a second connection reads it from the file after
// every write the game makes, that is, what the next launch would find if the game
// were killed at that moment. Tests of saves that belong together check that no such
// moment holds only part of them. Lives inside one test body, after the launch.
#pragma once

#include <engine/platform/UserDefault.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

namespace game_test {

class StoreWatch {
public:
    // keys: the integer (or bool) keys to watch.
    explicit StoreWatch(std::vector<std::string> keys)
        : keys_(std::move(keys)), store_(engine::UserDefault::getInstance()) {
        EXPECT_TRUE(store_.isPersistent());
        EXPECT_EQ(
            sqlite3_open_v2(store_.getFilePath().c_str(), &db_, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        store_.setWriteObserver([this](const std::string&) { seen_.push_back(now()); });
    }
    ~StoreWatch() {
        store_.setWriteObserver({});
        sqlite3_close(db_);
    }
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    // "key=value …" of the watched keys in the file now, "-" for a key it lacks.
    std::string now() const {
        std::string out;
        for (const std::string& key : keys_) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ?1", -1, &stmt,
                               nullptr);
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            const std::string value = sqlite3_step(stmt) == SQLITE_ROW
                                          ? std::to_string(sqlite3_column_int64(stmt, 0))
                                          : std::string("-");
            sqlite3_finalize(stmt);
            out += (out.empty() ? "" : " ") + key + "=" + value;
        }
        return out;
    }

    // The states the file held after a write that are neither before nor after: a
    // crash at such a moment keeps part of the saves.
    std::vector<std::string> partial(const std::string& before, const std::string& after) const {
        std::vector<std::string> out;
        for (const std::string& state : seen_)
            if (state != before && state != after) out.push_back(state);
        return out;
    }
    // Writes seen so far.
    std::size_t writes() const { return seen_.size(); }

private:
    std::vector<std::string> keys_;
    engine::UserDefault& store_;
    sqlite3* db_ = nullptr;
    std::vector<std::string> seen_;
};

}  // namespace game_test
