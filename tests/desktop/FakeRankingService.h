// FakeRankingService: the online ranking API served from memory on 127.0.0.1 (a free
// port), for the desktop client's tests. It keeps players, each player's best per
// board and the submission ids it has counted, and can be told to answer submits
// with an error status, to stall past the client's timeouts, or to forget every
// token (as a service on a new database would).
#pragma once

#include <httplib.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace desktop_test {

// Answers four HTTP routes from a server thread: sign-up, score submission, a board's top ten and
// one player's standing. A sign-up stores a name and hands out a token; a submission sends that
// token back in a Bearer header, which leads to the player whose best may rise. The two reading
// routes work out ranks from those bests on request. Handlers and the test's own calls share the
// same containers under mutex_, while the stall time is an atomic read outside the lock.
class FakeRankingService {
public:
    FakeRankingService() {
        server_.Post("/v1/players", [this](const httplib::Request& req, httplib::Response& res) {
            stallIfAsked();
            rapidjson::Document doc;
            doc.Parse(req.body.c_str());
            if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("name") ||
                !doc["name"].IsString() || doc["name"].GetStringLength() == 0) {
                error(res, 400, "bad_name");
                return;
            }
            // Taken only after the stall and the parsing, so a stalled request never blocks the
            // test's accessors. A refused name has already returned and leaves signUps_ unchanged.
            std::lock_guard lock(mutex_);
            ++signUps_;
            // Ids count up from 1 in step with names_, which never shrinks, so no id is reused.
            // Signing up twice with one name makes two players.
            const long long id = static_cast<long long>(names_.size()) + 1;
            names_.push_back(doc["name"].GetString());
            const std::string token = tokenFor(id);
            tokens_[token] = id;
            res.status = 201;
            res.set_content(
                "{\"player\": " + std::to_string(id) + ", \"token\": \"" + token + "\"}",
                "application/json");
        });
        server_.Post(R"(/v1/boards/(\d+)/scores)", [this](const httplib::Request& req,
                                                          httplib::Response& res) {
            stallIfAsked();
            std::lock_guard lock(mutex_);
            // The call and its header are recorded before anything can refuse the request, so a
            // test can also inspect failed attempts.
            ++submitCalls_;
            lastAuthorization_ = req.get_header_value("Authorization");
            rapidjson::Document doc;
            doc.Parse(req.body.c_str());
            const bool wellFormed = !doc.HasParseError() && doc.IsObject() &&
                                    doc.HasMember("score") && doc["score"].IsInt64() &&
                                    doc.HasMember("id") && doc["id"].IsString();
            // Only a body with an integer score and a string id adds its id here, and it does so
            // before the forced failure and the token check.
            if (wellFormed) ids_.push_back(doc["id"].GetString());
            // The forced status comes before the token, board and body checks, so it applies even
            // to a valid submission, and no best changes.
            if (failSubmitsWith_ != 0) {
                if (failSubmitsWith_ == 429) res.set_header("Retry-After", "7");
                error(res, failSubmitsWith_, failSubmitsWith_ == 400 ? "bad_score" : "nope");
                return;
            }
            // rfind with position 0 matches only at the start, so this is a prefix test; substr(7)
            // then drops the seven characters of "Bearer ". Without the prefix the lookup ends
            // like an unknown token, in 401.
            const bool bearer = lastAuthorization_.rfind("Bearer ", 0) == 0;
            const auto token = bearer ? tokens_.find(lastAuthorization_.substr(7)) : tokens_.end();
            if (token == tokens_.end()) {
                error(res, 401, "bad_token");
                return;
            }
            const int board = std::stoi(req.matches[1]);
            if (board != 0 && board != 1) {
                error(res, 404, "unknown_board");
                return;
            }
            if (!wellFormed) {
                error(res, 400, "bad_json");
                return;
            }
            long long& best = best_[{board, token->second}];
            // insert reports true only the first time an id is seen, so a resent submission
            // changes nothing and is answered with the current best. Ids are shared across all
            // players and boards. A new id with a lower score also leaves the best as it was.
            if (counted_.insert(doc["id"].GetString()).second) {
                best = std::max(best, static_cast<long long>(doc["score"].GetInt64()));
            }
            res.set_content("{\"best\": " + std::to_string(best) +
                                ", \"rank\": " + std::to_string(rankOf(board, best)) + "}",
                            "application/json");
        });
        server_.Get(R"(/v1/boards/(\d+)/top)", [this](const httplib::Request& req,
                                                      httplib::Response& res) {
            stallIfAsked();
            const int board = std::stoi(req.matches[1]);
            std::lock_guard lock(mutex_);
            std::vector<std::pair<long long, long long>> rows;  // score, player
            for (const auto& [key, score] : best_) {
                if (key.first == board) rows.emplace_back(score, key.second);
            }
            // best_ is walked in player order and the sort is stable, so equal scores stay in
            // order of sign-up.
            std::stable_sort(rows.begin(), rows.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            std::string body = "[";
            for (std::size_t i = 0; i < rows.size() && i < 10; ++i) {
                if (i > 0) body += ",";
                // The rank comes from rankOf, not from the position i, so tied rows show the same
                // rank.
                body += "{\"rank\": " + std::to_string(rankOf(board, rows[i].first)) +
                        ", \"name\": \"" + names_[static_cast<std::size_t>(rows[i].second - 1)] +
                        "\", \"score\": " + std::to_string(rows[i].first) + "}";
            }
            res.set_content(body + "]", "application/json");
        });
        server_.Get(R"(/v1/boards/(\d+)/players/(\d+))",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        stallIfAsked();
                        const int board = std::stoi(req.matches[1]);
                        const long long player = std::stoll(req.matches[2]);
                        std::lock_guard lock(mutex_);
                        const auto it = best_.find({board, player});
                        if (it == best_.end()) {
                            error(res, 404, "not_found");
                            return;
                        }
                        res.set_content("{\"rank\": " + std::to_string(rankOf(board, it->second)) +
                                            ", \"score\": " + std::to_string(it->second) + "}",
                                        "application/json");
                    });
        // Binding happens before the thread starts, so port_ is set by the time url() can be
        // called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits until the server is listening, but for no more than 500 naps of 2 ms, about one
        // second.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~FakeRankingService() {
        // Ends any stall in progress within about 10 ms, so the join below need not wait out a
        // long one.
        stallMs_ = 0;
        server_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    // A player with a score, as another computer would have sent.
    void addScore(const std::string& name, int board, long long score) {
        std::lock_guard lock(mutex_);
        // The name goes in first, so the new size is the new player's id: with two names stored,
        // this one becomes player 3. No token is issued and signUps_ does not move.
        names_.push_back(name);
        best_[{board, static_cast<long long>(names_.size())}] = score;
    }
    // 0: answer submits normally.
    void failSubmitsWith(int status) {
        std::lock_guard lock(mutex_);
        failSubmitsWith_ = status;
    }
    // Every handler sleeps this long before answering.
    void stall(int ms) { stallMs_ = ms; }
    // Names, bests and counted ids stay. An old token now gets 401, and signing up again creates a
    // new player id.
    void forgetTokens() {
        std::lock_guard lock(mutex_);
        tokens_.clear();
    }

    int signUps() {
        std::lock_guard lock(mutex_);
        return signUps_;
    }
    int submitCalls() {
        std::lock_guard lock(mutex_);
        return submitCalls_;
    }
    // Every submission id received, in order, repeats and refused ones included.
    std::vector<std::string> ids() {
        std::lock_guard lock(mutex_);
        return ids_;
    }
    std::string lastAuthorization() {
        std::lock_guard lock(mutex_);
        return lastAuthorization_;
    }
    // The player's best on the board, -1 when none.
    long long best(int board, long long player) {
        std::lock_guard lock(mutex_);
        // find rather than operator[], which would insert a zero score that then appears in the
        // rankings.
        const auto it = best_.find({board, player});
        return it == best_.end() ? -1 : it->second;
    }

private:
    static std::string tokenFor(long long id) {
        // The id's digits overwrite the end of 64 letters, so the length is constant and tokens
        // differ by id: player 12 gets 62 times 'a' followed by "12".
        std::string token(64, 'a');
        const std::string digits = std::to_string(id);
        std::copy(digits.begin(), digits.end(), token.end() - static_cast<long>(digits.size()));
        return token;
    }
    static void error(httplib::Response& res, int status, const std::string& code) {
        res.status = status;
        res.set_content("{\"error\": {\"code\": \"" + code + "\", \"message\": \"test\"}}",
                        "application/json");
    }
    // Callers hold mutex_.
    int rankOf(int board, long long score) const {
        int higher = 0;
        // Counts the strictly higher scores on the same board, so 300, 200, 200, 100 rank 1, 2, 2,
        // 4.
        for (const auto& [key, s] : best_) higher += key.first == board && s > score;
        return higher + 1;
    }
    void stallIfAsked() const {
        // Sleeps in 10 ms slices and rereads the limit each time, so a lowered value takes effect
        // midway. The wait rounds up: 25 becomes 30 ms.
        for (int waited = 0; waited < stallMs_.load(); waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<int> stallMs_{0};
    // Not recursive, so rankOf relies on its caller's lock instead of taking its own.
    std::mutex mutex_;
    std::vector<std::string> names_;  // player id - 1
    std::map<std::string, long long> tokens_;
    // Keyed by board, then player id.
    std::map<std::pair<int, long long>, long long> best_;
    std::set<std::string> counted_;
    std::vector<std::string> ids_;
    int failSubmitsWith_ = 0;
    int signUps_ = 0;
    int submitCalls_ = 0;
    std::string lastAuthorization_;
};

}  // namespace desktop_test
