// The online ranking end to end: the real bellory-rankd on 127.0.0.1 over a SQLite
// database in a temporary folder, and two installs (two data folders) playing
// through the host's ranking methods. Each sees the other's score and its own
// online rank; with the service stopped a score waits in the outbox and the board
// says offline; with the service back on the same database and port the score
// arrives, once.
#include "GameSettings.h"
#include "HostActivity.h"
#include "RankingClient.h"
#include "RankingOverlay.h"

#include <engine/core/Director.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Label.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using desktop::HostActivity;
using desktop::RankingClient;
using engine::testing::Harness;

// bellory-rankd as a child process, stopped when this goes.
class RankingService {
public:
    // listen: "127.0.0.1:0" for a free port, or a port it had before.
    RankingService(const std::string& dbPath, const std::string& listen) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string db = "sqlite:" + dbPath;
        std::vector<std::string> args = {BELLORY_RANKD, "--db", db, "--listen", listen};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, BELLORY_RANKD, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            pid_ = 0;
            close(out[0]);
            return;
        }
        out_ = out[0];
        readAddress();
    }
    ~RankingService() { stop(); }
    RankingService(const RankingService&) = delete;
    RankingService& operator=(const RankingService&) = delete;

    // "127.0.0.1:PORT" from its "listening on" line; "" when it never said.
    const std::string& address() const { return address_; }
    std::string url() const { return "http://" + address_; }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
            pid_ = 0;
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
    }

private:
    // Reads its output for up to 10 s until the line that says it accepts connections.
    void readAddress() {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) return;  // it exited
            text.append(buffer, static_cast<std::size_t>(n));
            const std::size_t at = text.find("listening on ");
            const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
            if (end != std::string::npos) {
                address_ = text.substr(at + 13, end - at - 13);
                return;
            }
        }
    }

    pid_t pid_ = 0;
    int out_ = -1;
    std::string address_;
};

class OnlineRankingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bellory-e2e-rank-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern + "/";
        for (const char* sub : {"kuma/", "ika/"}) fs::create_directory(root_ + sub);
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        h_.step(1);
    }
    void TearDown() override {
        host_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // One install's session: its own data folder, the host's methods, the service.
    void play(const std::string& install, const std::string& url) {
        host_.reset();
        engine::FileUtils::getInstance().setWritablePath(root_ + install + "/");
        HostActivity::Settings settings;
        settings.classPath = BELLORY_HOST_ACTIVITY_CLASS;
        settings.rankingServer = url;
        settings.rankingTimeouts = {1.0, 2.0, 2.0};
        host_ = std::make_unique<HostActivity>(std::move(settings));
        ASSERT_NE(host_->onlineRanking(), nullptr);
        settle();
    }
    void settle() {
        for (int i = 0; i < 2000; ++i) {
            host_->update(Harness::kFrameSec);
            h_.step(1);
            if (!host_->onlineRanking()->busy()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the online ranking's worker did not finish";
    }
    std::string text(const std::string& label) const {
        auto* l = dynamic_cast<engine::Label*>(h_.find("rankingOverlay/" + label));
        return l ? l->getString() : "<no " + label + ">";
    }
    // The service's board 0, read as another program would.
    static std::vector<RankingClient::Entry> serviceTop(const std::string& url) {
        RankingClient client(*RankingClient::parseUrl(url));
        std::vector<RankingClient::Entry> top;
        EXPECT_EQ(client.top(0, 10, top).outcome, RankingClient::Outcome::Ok);
        return top;
    }

    Harness h_;
    std::string root_;
    std::unique_ptr<HostActivity> host_;
};

TEST_F(OnlineRankingEndToEnd, TwoPlayersShareTheBoardAndAScoreSentOfflineArrivesOnce) {
    const std::string db = root_ + "rank.sqlite";
    auto service = std::make_unique<RankingService>(db, "127.0.0.1:0");
    ASSERT_FALSE(service->address().empty()) << "bellory-rankd did not say where it listens";
    const std::string url = service->url();

    play("kuma", url);
    host_->signupAndSendRanking("kuma", 500, 0);
    settle();
    EXPECT_EQ(text("lbRankingSource"), "Online ranking: every player");
    EXPECT_EQ(text("lbName1"), "kuma");
    EXPECT_EQ(text("lbRankingYou"), "Your rank: 1");

    play("ika", url);
    host_->signupAndSendRanking("ika", 700, 0);
    settle();
    EXPECT_EQ(text("lbName1"), "ika");
    EXPECT_EQ(text("lbScore1"), "700");
    EXPECT_EQ(text("lbName2"), "kuma") << "the other install's score";
    EXPECT_EQ(text("lbScore2"), "500");
    EXPECT_EQ(text("lbRankingYou"), "Your rank: 1");

    play("kuma", url);
    host_->presentRanking();
    settle();
    EXPECT_EQ(text("lbName1"), "ika");
    EXPECT_EQ(text("lbRankingYou"), "Your rank: 2");

    // The service goes away: the score waits, the board is this computer's.
    service->stop();
    host_->sendRanking(900, 0);
    host_->presentRanking();
    settle();
    EXPECT_EQ(host_->onlineRanking()->waiting(), 1);
    EXPECT_EQ(text("lbRankingSource"), "Offline \u2014 showing this computer's scores");
    EXPECT_EQ(text("lbName1"), "kuma");
    EXPECT_EQ(text("lbScore1"), "900");

    // Back on the same database and port: the next retry delivers it.
    service = std::make_unique<RankingService>(db, service->address());
    ASSERT_FALSE(service->address().empty()) << "bellory-rankd did not come back";
    host_->update(host_->onlineRanking()->nextFlushInSec() + 0.01f);
    settle();
    EXPECT_EQ(host_->onlineRanking()->waiting(), 0);
    EXPECT_TRUE(host_->onlineRanking()->reachable());

    // A later launch finds nothing more to send, and the board holds each player once.
    play("kuma", url);
    host_->presentRanking();
    settle();
    EXPECT_EQ(text("lbName1"), "kuma");
    EXPECT_EQ(text("lbScore1"), "900");
    EXPECT_EQ(text("lbRankingYou"), "Your rank: 1");
    const std::vector<RankingClient::Entry> top = serviceTop(url);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "kuma");
    EXPECT_EQ(top[0].score, 900);
    EXPECT_EQ(top[1].name, "ika");
    EXPECT_EQ(top[1].score, 700);
}

}  // namespace
