/*
 * Runs network work for the ranking on one worker thread and carries the answers back to the main
 * thread. A job goes through post() into jobs_; workerLoop() runs it unlocked and puts the closure
 * it returns into done_, and update() calls that closure. mutex_ guards jobs_, done_, running_ and
 * stopping_, while the timer, the backoff and reachable_ are touched only by main-thread code and
 * need no lock. Jobs run one at a time in the order posted, so a board fetched after a flush is
 * read once that flush has ended.
 */
#include "OnlineRanking.h"

#include <engine/base/Log.h>

#include <algorithm>
#include <utility>

namespace desktop {

namespace {

constexpr int kTopRows = 10;

// Words for the sign-up log line in account(). Unavailable leaves the switch by break, so the last
// return also serves a value that matches no case.
const char* outcomeName(RankingClient::Outcome outcome) {
    switch (outcome) {
        case RankingClient::Outcome::Ok:
            return "accepted";
        case RankingClient::Outcome::Refused:
            return "refused";
        case RankingClient::Outcome::Unauthorized:
            return "not authorised";
        case RankingClient::Outcome::Unavailable:
            break;
    }
    return "no answer";
}

}  // namespace

// Members are built in the order the header declares them, and service_, outbox_, accounts_ and
// client_ all read settings_, so settings_ must stay declared first.
OnlineRanking::OnlineRanking(Settings settings)
    : settings_(std::move(settings)),
      service_(settings_.server.base()),
      outbox_(settings_.dataDir + RankingOutbox::kFileName),
      accounts_(settings_.dataDir + RankingAccounts::kFileName),
      client_(settings_.server, settings_.timeouts) {
    // Started in the body, when every member the loop uses has been built; worker_ is also the
    // last member declared.
    worker_ = std::thread([this] { workerLoop(); });
    engine::log("Ranking: online board at %s (%d scores waiting to be sent)", service_.c_str(),
                outbox_.count(service_));
    flush();
}

OnlineRanking::~OnlineRanking() {
    {
        // Set under the mutex, so the worker cannot test its wait condition, miss the change and
        // then sleep through the notify.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // Must come before join(), which would otherwise wait for a request in progress to end by
    // itself. Answers left in done_ are dropped uncalled.
    client_.stop();
    worker_.join();
}

// ---- Main thread --------------------------------------------------------------------------

bool OnlineRanking::queue(int board, long long score, const std::string& name) {
    // The entry has to be in the outbox before flush() is called: a flush already waiting to start
    // makes that call return at once, and it picks the entry up only if it is there.
    if (!outbox_.add(service_, board, score, name)) return false;
    flush();
    return true;
}

void OnlineRanking::flush() {
    // A flush not yet started reads the outbox when it starts, so it sends this entry too;
    // one already running may have read it before, so another is queued behind it.
    if (flushWaiting_.exchange(true)) return;
    // Counted up here and down in the answer, both on the main thread. It can reach 2: one flush
    // running and one waiting behind it.
    ++flushesInFlight_;
    post([this] {
        // Cleared before the outbox is read. Cleared after, a score added between the read and the
        // clearing would find the flag still set, get no flush of its own and wait for the timer.
        flushWaiting_ = false;
        FlushResult result = sendWaiting();
        return Done([this, result] {
            --flushesInFlight_;
            flushed(result);
        });
    });
}

void OnlineRanking::fetchBoard(int board, std::function<void(const Board&)> done) {
    post([this, board, done = std::move(done)] {
        Board found = readBoard(board);
        return Done([this, done, found = std::move(found)] {
            // Only reachable_ follows from a fetch; the flush timer and the backoff stay as the
            // last flush left them.
            reachable_ = found.online;
            if (done) done(found);
        });
    });
}

void OnlineRanking::update(float dtSec) {
    std::vector<Done> finished;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that the answers run without the mutex: one that calls queue() or
        // fetchBoard() ends in post(), which locks the same non-recursive mutex.
        finished.swap(done_);
    }
    for (Done& d : finished) d();

    // The timer stands still while a flush is queued or running; flushed() sets it anew. The
    // answers above run first, so a flush that has just ended has already set its wait before the
    // check below.
    if (flushesInFlight_ > 0) return;
    untilFlushSec_ -= dtSec;
    if (untilFlushSec_ <= 0.0f) flush();
}

bool OnlineRanking::busy() const {
    std::lock_guard lock(mutex_);
    // running_ covers the gap in which a job has left jobs_ and its answer is not yet in done_.
    return !jobs_.empty() || running_ > 0 || !done_.empty();
}

// Sets the wait until the next flush from how this one ended, and logs a change of reachability
// once rather than at each retry.
void OnlineRanking::flushed(const FlushResult& result) {
    if (!result.asked) {
        // Nothing was waiting, so nothing was learnt about the service.
        untilFlushSec_ = settings_.flushEverySec;
        return;
    }
    if (result.sent > 0 || result.dropped > 0) {
        engine::log("Ranking: %s took %d waiting scores (%d dropped, %d still waiting)",
                    service_.c_str(), result.sent, result.dropped, result.remaining);
    }
    if (result.reached) {
        if (!reachable_) engine::log("Ranking: %s answers again", service_.c_str());
        reachable_ = true;
        retrySec_ = 0.0f;
        // Entries left behind a 401 that a new account did not cure wait for the next turn.
        untilFlushSec_ = settings_.flushEverySec;
        return;
    }
    // With the default settings the waits run 2, 4, 8, 16, 32, 64 and then 120 s, as 128 is over
    // the cap. A successful contact sets retrySec_ back to 0, so the next failure starts at 2
    // again.
    retrySec_ = retrySec_ <= 0.0f ? settings_.firstRetrySec
                                  : std::min(retrySec_ * 2.0f, settings_.maxRetrySec);
    // The service's own wait is applied after the cap and is not kept in retrySec_: with retrySec_
    // at 2 and a requested 300 the wait is 300 s, and the next failure goes on from 4.
    untilFlushSec_ = std::max(retrySec_, static_cast<float>(result.retryAfterSec));
    if (reachable_) {
        engine::log("Ranking: %s cannot take scores now (%s); %d waiting, retrying in %.0f s",
                    service_.c_str(), result.problem.c_str(), result.remaining, untilFlushSec_);
    }
    reachable_ = false;
}

// ---- Worker -------------------------------------------------------------------------------

void OnlineRanking::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// Holds the mutex except while a job runs, so the main thread can post and collect during a slow
// request.
void OnlineRanking::workerLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        lock.unlock();
        Done answer;
        std::vector<std::string> lines;
        {
            // The log's sinks are the main thread's: the job's lines go over with its answer.
            engine::HeldLogLines held;
            answer = job();
            lines = held.take();
        }
        lock.lock();
        --running_;
        // Nobody will call update() any more, so the answer is dropped; the wait then passes at
        // once because stopping_ is set, and the loop returns.
        if (stopping_) continue;
        done_.push_back([held = std::move(lines), answer = std::move(answer)] {
            engine::logHeld(held);
            if (answer) answer();
        });
    }
}

// Gives the stored account or signs up for a new one. On nullopt, reply holds the failed sign-up's
// outcome, which sendWaiting() then judges just like a failed submit.
std::optional<RankingAccounts::Account> OnlineRanking::account(const std::string& name,
                                                               RankingClient::Reply& reply) {
    reply = RankingClient::Reply{RankingClient::Outcome::Ok, 0, {}, 0};
    if (auto known = accounts_.find(service_)) return known;
    RankingClient::Account made;
    reply = client_.signUp(name, made);
    if (reply.outcome != RankingClient::Outcome::Ok) {
        engine::log("Ranking: sign-up at %s %s (%s)", service_.c_str(), outcomeName(reply.outcome),
                    reply.error.c_str());
        return std::nullopt;
    }
    RankingAccounts::Account saved{made.player, made.token, name};
    accounts_.save(service_, saved);
    engine::log("Ranking: signed up at %s as player %lld", service_.c_str(), made.player);
    return saved;
}

OnlineRanking::FlushResult OnlineRanking::sendWaiting() {
    FlushResult result;
    // A copy taken at the start: scores queued during the loop are left to the flush that queue()
    // asked for.
    const std::vector<RankingOutbox::Entry> entries = outbox_.pending(service_);
    result.asked = !entries.empty();
    for (const RankingOutbox::Entry& entry : entries) {
        {
            // Looked at between entries, so shutdown does not go through the whole backlog; what
            // was not sent stays in the outbox.
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        RankingClient::Reply reply;
        std::optional<RankingAccounts::Account> acct = account(entry.name, reply);
        RankingClient::Submitted submitted;
        if (acct) {
            reply = client_.submit(acct->token, entry.board, entry.score, entry.id, submitted);
            if (reply.outcome == RankingClient::Outcome::Unauthorized) {
                // The service no longer knows the token (a new database, say): a new account.
                engine::log("Ranking: %s no longer knows this account; signing up again",
                            service_.c_str());
                // Without this, account() would find the rejected token again instead of signing
                // up. There is one second try per entry; if that is unauthorised too, the last
                // branch below keeps the entry and ends the flush.
                accounts_.forget(service_);
                acct = account(entry.name, reply);
                if (acct) {
                    reply =
                        client_.submit(acct->token, entry.board, entry.score, entry.id, submitted);
                }
            }
        }
        // reply now comes from whichever request went last: the sign-up, the first submit or the
        // second.
        if (reply.outcome == RankingClient::Outcome::Ok) {
            outbox_.remove(entry.id);
            ++result.sent;
        } else if (reply.outcome == RankingClient::Outcome::Refused) {
            // Sent again it would be refused again: a sign-up or a score the service cannot take.
            engine::log("Ranking: %s refused score %lld for board %d (%s); dropped it",
                        service_.c_str(), entry.score, entry.board, reply.error.c_str());
            outbox_.remove(entry.id);
            ++result.dropped;
        } else {
            // A service that answered but did not take the entry counts as reached, so flushed()
            // waits the normal interval instead of backing off.
            result.reached = reply.outcome != RankingClient::Outcome::Unavailable;
            result.retryAfterSec = reply.retryAfterSec;
            result.problem = reply.error;
            break;
        }
    }
    result.remaining = outbox_.count(service_);
    return result;
}

// Makes up to two requests. If the first fails, the default Board with online false goes back; if
// only the standing fails, the board is still online and player stays empty.
OnlineRanking::Board OnlineRanking::readBoard(int board) {
    Board result;
    std::vector<RankingClient::Entry> top;
    const RankingClient::Reply reply = client_.top(board, kTopRows, top);
    if (reply.outcome != RankingClient::Outcome::Ok) {
        engine::log("Ranking: cannot read board %d from %s (%s)", board, service_.c_str(),
                    reply.error.c_str());
        return result;
    }
    result.online = true;
    for (const RankingClient::Entry& e : top) {
        result.top.push_back(RankingEntry{e.rank, e.name, static_cast<int>(e.score)});
    }
    // Looks the account up directly rather than through account(), so viewing a board never signs
    // anyone up.
    if (const auto acct = accounts_.find(service_)) {
        result.playerName = acct->name;
        RankingClient::Standing standing;
        if (client_.standing(board, acct->player, standing).outcome == RankingClient::Outcome::Ok) {
            result.player = RankingStanding{standing.rank, 0, static_cast<int>(standing.score)};
        }
    }
    return result;
}

}  // namespace desktop
