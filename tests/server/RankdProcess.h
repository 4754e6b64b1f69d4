// bellory-rankd as a child process on 127.0.0.1, for the checks that need the real
// executable: the kill -9 check and the load bench, with the client calls both make.
// Header-only, so the bench can use it too.
#pragma once

#include <httplib.h>
#include <rapidjson/document.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rankd::testing {

class RankdProcess {
public:
    // Starts binary with args (add "--listen 127.0.0.1:0" yourself) and waits for
    // its "listening on ADDRESS:PORT" line; its stderr goes to logPath. Throws
    // std::runtime_error with the end of the log when it does not come up.
    RankdProcess(const std::string& binary, const std::vector<std::string>& args,
                 std::string logPath)
        : logPath_(std::move(logPath)) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> argvStrings{binary};
        argvStrings.insert(argvStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argvStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int log = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            if (log >= 0) ::dup2(log, STDERR_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        if (log >= 0) ::close(log);
        ::close(out[1]);
        if (pid_ < 0) {
            ::close(out[0]);
            throw std::runtime_error("fork failed");
        }
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        const auto colon = line.rfind(':');
        if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
            kill9();
            throw std::runtime_error("bellory-rankd did not start (stdout: \"" + line +
                                     "\"); its log:\n" + logTail());
        }
        port_ = std::stoi(line.substr(colon + 1));
    }

    ~RankdProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // Up to 10 s to finish the requests in flight, then no more waiting.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            ::usleep(100'000);
        }
        kill9();
    }
    RankdProcess(const RankdProcess&) = delete;
    RankdProcess& operator=(const RankdProcess&) = delete;

    int port() const { return port_; }

    // SIGKILL, nothing finished or flushed: what a crash or the OOM killer does.
    void kill9() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    std::string logTail() const {
        std::ifstream in(logPath_);
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
    }

private:
    std::string logPath_;
    pid_t pid_ = -1;
    int port_ = -1;
};

// A random id in the canonical 8-4-4-4-12 form.
inline std::string uuid(std::mt19937_64& random) {
    char text[37];
    const std::uint64_t a = random();
    const std::uint64_t b = random();
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xffff),
                  static_cast<unsigned>(b >> 48),
                  static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return text;
}

struct Player {
    std::int64_t id = 0;
    std::string token;
};

// A new player on the service at port; throws std::runtime_error when refused.
inline Player signUp(int port, const std::string& name) {
    httplib::Client client("127.0.0.1", port);
    const auto answer =
        client.Post("/v1/players", "{\"name\": \"" + name + "\"}", "application/json");
    if (!answer || answer->status != 201) {
        throw std::runtime_error("sign-up failed: " + (answer ? answer->body : "no answer"));
    }
    rapidjson::Document json;
    json.Parse(answer->body.c_str());
    return {json["player"].GetInt64(), json["token"].GetString()};
}

}  // namespace rankd::testing
