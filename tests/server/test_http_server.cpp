// The service's listening socket: a port in use stays the first service's, and a
// burst of new clients is queued by the kernel instead of dropped.
#include "TestDatabases.h"

#include <rankd/HttpServer.h>
#include <rankd/Service.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace rankd {
namespace {

class ListeningSocket : public ::testing::Test {
protected:
    std::unique_ptr<testing::TestDatabase> database_ =
        testing::makeTestDatabase(testing::Backend::Sqlite);
    std::unique_ptr<Store> store_ = database_->open();
    Service service_{*store_};
};

TEST_F(ListeningSocket, ASecondServiceCannotTakeAPortInUse) {
    HttpServer first(service_);
    const int port = first.bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    HttpServer second(service_);
    EXPECT_EQ(second.bind("127.0.0.1", port), -1)
        << "two services on one port would each get part of the clients, unnoticed";
}

// Connections a bound server that is not yet taking them lets complete their
// handshake: the kernel's queue for it.
int handshakesQueued(int port, int clients) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> polls;
    for (int i = 0; i < clients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        polls.push_back({fd, POLLOUT, 0});
    }
    // Loopback handshakes take microseconds; a dropped SYN is retried only after 1 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    int connected = 0;
    std::vector<bool> done(polls.size(), false);
    while (std::chrono::steady_clock::now() < deadline &&
           connected < static_cast<int>(polls.size())) {
        ::poll(polls.data(), polls.size(), 50);
        for (std::size_t i = 0; i < polls.size(); ++i) {
            if (done[i] || !(polls[i].revents & POLLOUT)) continue;
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(polls[i].fd, SOL_SOCKET, SO_ERROR, &error, &size);
            done[i] = true;
            polls[i].events = 0;
            if (error == 0) ++connected;
        }
    }
    for (const pollfd& p : polls) ::close(p.fd);
    return connected;
}

TEST_F(ListeningSocket, ABurstOfNewClientsIsQueuedWhileTheServiceIsBusy) {
    HttpServer server(service_);
    const int port = server.bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    // Not run: nothing takes the connections, as when every worker is busy.
    EXPECT_EQ(handshakesQueued(port, 64), 64);
}

}  // namespace
}  // namespace rankd
