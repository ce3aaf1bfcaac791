// The emulator closes an idle kept connection as real services do: with a
// TLS close_notify, which a client takes for a clean end rather than a cut.
#include "support/PortalEmulator.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace qs::test {
namespace {

TEST(E2eEmulatorIdle, AnIdleConnectionEndsWithCloseNotify)
{
    PortalEmulator emu({}, 1);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const std::unique_ptr<int, void (*)(int*)> closeFd(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    // Bounds every read below, should the emulator never close.
    const timeval bound{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(emu.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    const std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> ctx(SSL_CTX_new(TLS_client_method()),
                                                           SSL_CTX_free);
    ASSERT_EQ(SSL_CTX_load_verify_locations(ctx.get(), emu.caFile().toStdString().c_str(), nullptr),
              1);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    const std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(ctx.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    ASSERT_EQ(SSL_connect(ssl.get()), 1);

    // One request with its whole reply; the connection stays open after it.
    const std::string request = "GET /v2/accounts HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()));
    std::string reply;
    char buffer[4096];
    std::size_t end = std::string::npos;
    std::size_t length = 0;
    while (end == std::string::npos || reply.size() < end + 4 + length) {
        const int n = SSL_read(ssl.get(), buffer, sizeof buffer);
        ASSERT_GT(n, 0) << "the reply broke off: " << reply;
        reply.append(buffer, static_cast<std::size_t>(n));
        end = reply.find("\r\n\r\n");
        const std::size_t field = reply.find("Content-Length: ");
        if (end != std::string::npos && field < end)
            length = std::stoul(reply.substr(field + 16));
    }
    EXPECT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u) << reply;

    // Then nothing until the idle second has passed, and the end is clean.
    const int last = SSL_read(ssl.get(), buffer, sizeof buffer);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(SSL_get_error(ssl.get(), last), SSL_ERROR_ZERO_RETURN) << "no close_notify";
}

} // namespace
} // namespace qs::test
