// bellory-rankd: the online ranking service. See docs/ranking-server.md.
//
// Opens the store, binds, prints "listening on ADDRESS:PORT" on stdout (tests and
// the bench wait for it), serves until SIGTERM or SIGINT, then finishes the
// requests in flight and exits 0.
#include <rankd/HttpServer.h>
#include <rankd/Log.h>
#include <rankd/Options.h>
#include <rankd/Service.h>
#include <rankd/Store.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    std::string error;
    const auto line =
        rankd::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!line) {
        std::fprintf(stderr, "bellory-rankd: %s\n%s", error.c_str(), rankd::kUsage);
        return 2;
    }
    if (line->help) {
        std::fputs(rankd::kUsage, stdout);
        return 0;
    }

    // Blocked here, before any thread starts, so only the waiter below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client gone mid-answer must not end the process.
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<rankd::Store> store;
    try {
        store = rankd::openStore(line->db);
    } catch (const std::exception& e) {
        rankd::logLine(std::string("cannot open the store: ") + e.what());
        return 1;
    }

    rankd::Service service(*store, line->service);
    rankd::HttpServer server(service, line->http);
    const int port = server.bind(line->host, line->port);
    if (port < 0) return 1;
    const std::string where =
        (line->host.find(':') != std::string::npos ? "[" + line->host + "]" : line->host) + ":" +
        std::to_string(port);
    std::printf("listening on %s\n", where.c_str());
    std::fflush(stdout);
    rankd::logLine("started on " + where);

    std::thread waiter([&] {
        int signalNumber = 0;
        sigwait(&stopSignals, &signalNumber);
        rankd::logLine(std::string("stopping on ") +
                       (signalNumber == SIGINT ? "SIGINT" : "SIGTERM"));
        server.stop();
    });
    const bool served = server.run();
    // run() may end without a signal: wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    rankd::logLine(served ? "stopped" : "stopped: the listening socket failed");
    return served ? 0 : 1;
}
