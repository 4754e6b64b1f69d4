// The built bellory-rankd as its operators run it: the command line, the
// "listening on" line, the API over a real socket, and a clean stop on SIGTERM.
#include "TestDatabases.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; handing it to posix_spawn gives the child the
// test's environment.
extern char** environ;

namespace rankd::testing {
namespace {

using namespace std::chrono_literals;

// bellory-rankd with its stdout and stderr on pipes; killed if the test leaves it running.
class Rankd {
public:
    explicit Rankd(const std::vector<std::string>& args) {
        int out[2];
        int err[2];
        // Close-on-exec keeps the original pipe ends out of the child. The dup2 copies made below
        // do not inherit the flag, so the child keeps just its stdout and stderr.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<std::string> line = {BELLORY_RANKD};
        line.insert(line.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // These pointers lead into line's strings, so line must be complete before this loop and
        // live until the spawn.
        for (std::string& arg : line) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, BELLORY_RANKD, &actions, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << BELLORY_RANKD;
            // pid_ is unspecified after a failed spawn; -1 keeps the destructor from signalling
            // some other process.
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write ends, or reads in firstLine() and errors() would never
        // see end of file after the child exits.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Rankd() {
        // Still positive only when wait() has not collected the child. The waitpid after SIGKILL
        // leaves no zombie behind.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    Rankd(const Rankd&) = delete;
    Rankd& operator=(const Rankd&) = delete;

    // The first stdout line, or "" when none comes within the timeout.
    std::string firstLine(std::chrono::milliseconds timeout = 20s) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (text.find('\n') == std::string::npos) {
            // The time left is worked out anew each round, so output arriving in small pieces
            // cannot stretch the timeout.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
            char c[256];
            const ssize_t n = read(out_, c, sizeof c);
            // End of file: a child that exits without a line gives "" at once, not after the full
            // timeout. The test of wrong command lines depends on this.
            if (n <= 0) return "";
            text.append(c, static_cast<std::size_t>(n));
        }
        return text.substr(0, text.find('\n'));
    }

    // Waits for the exit (SIGKILL past the timeout): the exit code, -1 when killed.
    int wait(std::chrono::milliseconds timeout = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        // WNOHANG returns 0 while the child still runs, so this checks about every 10 ms until it
        // exits or the deadline passes.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "bellory-rankd did not exit";
                kill(pid_, SIGKILL);
                // Blocks until the killed child is collected; status then shows a signal, which
                // becomes -1 below.
                waitpid(pid_, &status, 0);
                break;
            }
            usleep(10'000);
        }
        // The pid is free for reuse once collected, so the destructor must not signal it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // All of stderr, once it exited.
    std::string errors() {
        std::string text;
        char c[4096];
        ssize_t n = 0;
        while ((n = read(err_, c, sizeof c)) > 0) text.append(c, static_cast<std::size_t>(n));
        return text;
    }

    // Call it before wait(): afterwards pid_ is -1, which kill() takes to mean every process it
    // may signal.
    void signal(int number) { kill(pid_, number); }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

int portOf(const std::string& listening) {
    const std::string prefix = "listening on 127.0.0.1:";
    if (listening.rfind(prefix, 0) != 0) return -1;
    return std::stoi(listening.substr(prefix.size()));
}

TEST(RankdExecutable, ServesOnTheAnnouncedPortAndStopsCleanlyOnSigterm) {
    // Made outside the loop so that both runs share one file: the first signs up and submits, the
    // second must find that score after the restart.
    const auto db = makeTestDatabase(Backend::Sqlite);
    std::string token;
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal == SIGTERM ? "SIGTERM" : "SIGINT");
        Rankd rankd({"--db", db->url(), "--listen", "127.0.0.1:0"});
        const std::string listening = rankd.firstLine();
        const int port = portOf(listening);
        ASSERT_GT(port, 0) << "first line: '" << listening << "'";

        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10);
        const auto health = client.Get("/healthz");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 200);
        // An empty token marks the first run. It is kept for the second, whose log is searched for
        // it as well.
        if (token.empty()) {
            const auto signUp =
                client.Post("/v1/players", R"({"name": "kuma"})", "application/json");
            ASSERT_TRUE(signUp);
            ASSERT_EQ(signUp->status, 201) << signUp->body;
            // 9 is the length of "token":" with its quotes, so the copy starts at the token's
            // first character and takes 64.
            token = signUp->body.substr(signUp->body.find("\"token\":\"") + 9, 64);
            const auto submitted =
                client.Post("/v1/boards/1/scores", {{"Authorization", "Bearer " + token}},
                            R"({"score": 4200, "id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8"})",
                            "application/json");
            ASSERT_TRUE(submitted);
            EXPECT_EQ(submitted->body, R"({"best":4200,"rank":1})");
        } else {
            // The second run is on the same file: the first run's score is there.
            const auto top = client.Get("/v1/boards/1/top");
            ASSERT_TRUE(top);
            EXPECT_EQ(top->body, R"([{"rank":1,"name":"kuma","score":4200}])");
        }

        rankd.signal(stopSignal);
        // 0 needs an orderly exit: a process that the signal itself ended would give -1.
        EXPECT_EQ(rankd.wait(), 0);
        const std::string errors = rankd.errors();
        EXPECT_NE(errors.find("started on 127.0.0.1:" + std::to_string(port)), std::string::npos)
            << errors;
        EXPECT_NE(errors.find("stopped"), std::string::npos) << errors;
        EXPECT_EQ(errors.find(token), std::string::npos) << "the token reached the log";
    }
}

// A port another socket holds, for as long as the object lives.
class TakenPort {
public:
    TakenPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // sin_port stays 0, so the kernel picks a free port at bind and getsockname writes it back
        // into address.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 1) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot hold a port";
        }
        port_ = ntohs(address.sin_port);
    }
    ~TakenPort() { close(fd_); }
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(RankdExecutable, AWrongCommandLineOrDatabaseSaysWhyAndExitsWithoutServing) {
    const auto db = makeTestDatabase(Backend::Sqlite);
    const TakenPort taken;
    const std::string takenAddress = "127.0.0.1:" + std::to_string(taken.port());
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    };
    // Exit code 2 stands for a wrong command line, 1 for a store or port that cannot be opened.
    // The option cases name a database path that cannot be opened either, so expecting 2 also
    // checks that options are judged before the store is touched.
    for (const Case& c : {
             Case{{}, 2, "--db URL is required"},
             Case{{"--db", "sqlite:/proc/no/such/x.sqlite", "--listen", "127.0.0.1"},
                  2,
                  "--listen wants"},
             Case{{"--db", "sqlite:/proc/no/such/x.sqlite", "--rate-per-token", "-3"},
                  2,
                  "wants a whole number"},
             Case{{"--db", "sqlite:/proc/no/such/x.sqlite", "--verbose"},
                  2,
                  "unknown option --verbose"},
             Case{{"--db", "mysql://root:hunter2@db/rank"}, 1, "cannot open the store"},
             Case{{"--db", "sqlite:/proc/no/such/folder/rank.sqlite"}, 1, "cannot open the store"},
             Case{{"--db", db->url(), "--listen", takenAddress},
                  1,
                  "cannot listen on " + takenAddress},
         }) {
        std::string line;
        for (const std::string& arg : c.args) line += arg + " ";
        SCOPED_TRACE(line);
        Rankd rankd(c.args);
        EXPECT_EQ(rankd.firstLine(), "") << "it announced a port";
        EXPECT_EQ(rankd.wait(), c.exitCode);
        // Read only after wait(), when the log is complete.
        const std::string errors = rankd.errors();
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        EXPECT_EQ(errors.find("hunter2"), std::string::npos) << "a password reached the log";
    }
}

}  // namespace
}  // namespace rankd::testing
