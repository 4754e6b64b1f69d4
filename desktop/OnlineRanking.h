// OnlineRanking: the desktop's side of the online ranking service. It owns the
// outbox, the account and one network worker thread; the main thread only writes
// scores to the outbox and hands the worker jobs, and gets the answers back in
// update(), which the host calls once per frame. Nothing here blocks a frame on
// the network.
//
//   queue(board, score, name)   the score is committed to the outbox (with its UUID),
//                               then a flush is asked for
//   flush (worker)              every waiting entry, oldest first: signs up first when
//                               this service has no account; 200 takes the entry out,
//                               400/404 drops it with a log line, 401 makes the
//                               account again and sends once more, no answer / 429 /
//                               5xx keeps it and ends the flush
//   fetchBoard(board, done)     the top ten and the player's rank, or offline
//
// Flushes run at start, after each queue, every flushEverySec while the service
// answers, and after a failed one with a backoff that doubles from firstRetrySec up
// to maxRetrySec (or what a 429 asked for). Time comes in through update(dtSec).
#pragma once

#include "RankingAccounts.h"
#include "RankingBoard.h"
#include "RankingClient.h"
#include "RankingOutbox.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace desktop {

class OnlineRanking {
public:
    struct Settings {
        RankingServerUrl server;
        // The writable path, ending in '/': the outbox and the accounts file go there.
        std::string dataDir;
        RankingClient::Timeouts timeouts;
        // Seconds between flushes while the service answers.
        float flushEverySec = 60.0f;
        // Seconds before the first retry after a failed flush; doubled each time after.
        float firstRetrySec = 2.0f;
        float maxRetrySec = 120.0f;
    };

    // What fetchBoard found.
    struct Board {
        // False when the service could not be reached (or answered nonsense).
        bool online = false;
        std::vector<RankingEntry> top;
        // The account's name, "" without an account.
        std::string playerName;
        // The player's rank on the board (total unknown: 0), when they have a score there.
        std::optional<RankingStanding> player;
    };

    // Starts the worker; the outbox's waiting entries are flushed at once.
    explicit OnlineRanking(Settings settings);
    // Stops the worker, breaking off a request in progress. Entries stay in the outbox.
    ~OnlineRanking();
    OnlineRanking(const OnlineRanking&) = delete;
    OnlineRanking& operator=(const OnlineRanking&) = delete;

    // The base URL the outbox and the account are kept under.
    const std::string& service() const { return service_; }

    // Writes the score to the outbox, then asks for a flush. False when it could not
    // be written (logged).
    bool queue(int board, long long score, const std::string& name);
    // A flush, unless one is already waiting to start.
    void flush();
    // Calls done on the main thread (in update) with the board; runs after any flush
    // asked for before it, so a score just queued is on it.
    void fetchBoard(int board, std::function<void(const Board&)> done);

    // Main thread, once per frame: hands over what the worker finished, runs the timers.
    void update(float dtSec);
    // Work waiting, running or not yet handed over (tests wait on it).
    bool busy() const;
    // Entries of this service still in the outbox.
    int waiting() { return outbox_.count(service_); }
    // Whether the last request the worker made got an answer from the service.
    bool reachable() const { return reachable_; }
    // Seconds until the next flush.
    float nextFlushInSec() const { return untilFlushSec_; }

private:
    using Done = std::function<void()>;
    using Job = std::function<Done()>;

    struct FlushResult {
        // Whether any request was made (false: the outbox was empty).
        bool asked = false;
        bool reached = true;
        int sent = 0;
        int dropped = 0;
        int remaining = 0;
        int retryAfterSec = 0;
        std::string problem;
    };

    void post(Job job);
    void workerLoop();
    // Worker: the flush itself, and the account it needs (signing up with name).
    FlushResult sendWaiting();
    std::optional<RankingAccounts::Account> account(const std::string& name,
                                                    RankingClient::Reply& reply);
    Board readBoard(int board);
    // Main thread: a flush's answer.
    void flushed(const FlushResult& result);

    Settings settings_;
    std::string service_;
    RankingOutbox outbox_;
    RankingAccounts accounts_;  // worker only
    RankingClient client_;      // worker only (stop() excepted)

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Done> done_;
    int running_ = 0;
    bool stopping_ = false;

    // A flush is queued and has not started reading the outbox yet.
    std::atomic<bool> flushWaiting_{false};
    // Main thread.
    int flushesInFlight_ = 0;
    bool reachable_ = true;
    float untilFlushSec_ = 0.0f;
    float retrySec_ = 0.0f;
    std::thread worker_;
};

}  // namespace desktop
