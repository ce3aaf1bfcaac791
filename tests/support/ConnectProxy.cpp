/*
 * Runs a small HTTP proxy on loopback: one acceptor thread, one thread per client, and a pipe
 * whose read end every poll watches so that the destructor can stop them all. serve() reads a
 * request head, checks credentials, and then answers a plain GET itself or tunnels a CONNECT
 * through tunnel() and relay(). Settings from the test thread and the records it reads back are
 * shared under m_mutex. ProxyEnvironment saves the proxy variables, clears them, and puts the
 * saved values back when it ends.
 */
#include "support/ConnectProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qs::test {

namespace {

// 16 KiB; a longer head without its closing blank line gets no reply but 405.
constexpr int kHeadLimit = 16 * 1024;
// The longest a client may keep the proxy waiting for its request head or
// for room to send; a stopping proxy ends every wait at once.
constexpr int kWaitMs = 10000;

// send may write only part of the data, so it loops. MSG_NOSIGNAL turns a closed peer into an
// error, not SIGPIPE. A send timeout also ends in false.
bool sendAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool sendText(int fd, const QByteArray& text)
{
    return sendAll(fd, text.constData(), text.size());
}

int connectLocal(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A peer that stops reading then fails a send after 10 s instead of blocking a thread that the
// destructor must join.
void boundSends(int fd)
{
    const timeval limit{kWaitMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

} // namespace

// The port is left 0, so the kernel picks a free one and getsockname reads it back; on any failure
// m_listen stays -1, listening() is false and no thread starts.
ConnectProxy::ConnectProxy(const QString& hostName) : m_hostName(hostName)
{
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_listen = fd;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

ConnectProxy::~ConnectProxy()
{
    if (m_wake[1] >= 0) {
        const char stop = 's';
        // The byte is never read, so the pipe stays readable and every present and later poll in
        // every thread wakes on it.
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &stop, 1);
    }
    // The acceptor is joined first, so m_connections no longer grows while it is iterated.
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& t : m_connections)
        t.join();
    // Descriptors are closed only after every thread has ended, so no poll sees a closed one.
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

QString ConnectProxy::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void ConnectProxy::requireCredentials(const QByteArray& user, const QByteArray& password,
                                      int refusalStatus)
{
    std::lock_guard lock(m_mutex);
    m_credentials = "Basic " + (user + ':' + password).toBase64();
    m_refusalStatus = refusalStatus;
}

void ConnectProxy::closeAfterRefusal(bool close)
{
    std::lock_guard lock(m_mutex);
    m_closeAfterRefusal = close;
}

QStringList ConnectProxy::tunnelled() const
{
    std::lock_guard lock(m_mutex);
    return m_tunnelled;
}

QStringList ConnectProxy::answered() const
{
    std::lock_guard lock(m_mutex);
    return m_answered;
}

QList<QByteArray> ConnectProxy::authorizations() const
{
    std::lock_guard lock(m_mutex);
    return m_authorizations;
}

void ConnectProxy::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // An infinite wait, ended by a client or by the stop byte; a poll error also ends the
        // loop.
        if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0)
            return;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            m_connections.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
    }
}

QByteArray ConnectProxy::readHead(int fd)
{
    QByteArray head;
    // Stops at the blank line, at 16 KiB, after 10 s of silence, on the stop byte, or when the
    // peer closes.
    while (head.size() < kHeadLimit && !head.endsWith("\r\n\r\n")) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, kWaitMs) <= 0 || fds[1].revents != 0)
            return {};
        // A byte at a time: what follows the head belongs to the tunnel.
        char c = 0;
        if (::recv(fd, &c, 1, 0) != 1)
            return {};
        head.append(c);
    }
    return head.endsWith("\r\n\r\n") ? head : QByteArray();
}

void ConnectProxy::serve(int client)
{
    boundSends(client);
    // A refused CONNECT keeps the connection, as most proxies do, for the
    // next one with credentials.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // An empty head splits into one empty line, fails the three-word test and gets 405.
        const QByteArray head = readHead(client);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        const bool forward =
            request.size() == 3 && request[0] == "GET" && request[1].startsWith("http://");
        if (request.size() != 3 || (request[0] != "CONNECT" && !forward)) {
            sendText(client, "HTTP/1.1 405 Method Not Allowed\r\nConnection: close\r\n\r\n");
            return;
        }
        QByteArray credentials;
        bool carried = false;
        // The header name is matched without regard to case, and the last one wins; carried marks
        // an empty value apart from no header.
        for (const QByteArray& line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "proxy-authorization") {
                credentials = line.mid(colon + 1).trimmed();
                carried = true;
            }
        }
        bool allowed = false;
        int refusalStatus = 407;
        bool close = false;
        {
            // Settings are copied under the lock, so a test changing them meanwhile cannot mix old
            // and new.
            std::lock_guard lock(m_mutex);
            if (carried)
                m_authorizations.append(credentials);
            allowed = m_credentials.isEmpty() || credentials == m_credentials;
            refusalStatus = m_refusalStatus;
            close = m_closeAfterRefusal;
        }
        if (!allowed) {
            // 407 pairs with Proxy-Authenticate; any other status, such as 401, is sent with
            // "Unauthorized" and WWW-Authenticate.
            const QByteArray refusal =
                refusalStatus == 407
                    ? QByteArray("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 "Proxy-Authenticate: Basic realm=\"stand-in\"\r\n")
                    : "HTTP/1.1 " + QByteArray::number(refusalStatus) +
                          " Unauthorized\r\nWWW-Authenticate: Basic realm=\"stand-in\"\r\n";
            // Content-Length 0 marks the end of the reply so the client may reuse the connection.
            // After the third refusal the loop ends and the connection closes.
            if (!sendText(client, refusal + (close ? "Connection: close\r\n" : "") +
                                      "Content-Length: 0\r\n\r\n") ||
                close)
                return;
            continue;
        }
        if (forward)
            answer(client, request[1]);
        else
            tunnel(client, request[1]);
        return;
    }
}

void ConnectProxy::answer(int client, const QByteArray& url)
{
    {
        std::lock_guard lock(m_mutex);
        m_answered.append(QString::fromLatin1(url));
    }
    // The body "{}" is 2 bytes, matching its Content-Length.
    sendText(client, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                     "2\r\nConnection: close\r\n\r\n{}");
}

void ConnectProxy::tunnel(int client, const QByteArray& target)
{
    // The port is taken after the last colon: "h:8443" is host "h" and port 8443, and toUShort
    // rejects text or anything above 65535.
    const qsizetype colon = target.lastIndexOf(':');
    bool portOk = false;
    const quint16 port = colon > 0 ? target.mid(colon + 1).toUShort(&portOk) : 0;
    const int upstream =
        portOk && QString::fromLatin1(target.left(colon)) == m_hostName ? connectLocal(port) : -1;
    if (upstream < 0) {
        sendText(client, "HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\n\r\n");
        return;
    }
    boundSends(upstream);
    {
        std::lock_guard lock(m_mutex);
        // Recorded only once the upstream connection exists, so tunnelled() lists reachable
        // targets only.
        m_tunnelled.append(QString::fromLatin1(target));
    }
    // Bytes are relayed only after the 200 reached the client.
    if (sendText(client, "HTTP/1.1 200 Connection established\r\n\r\n"))
        relay(client, upstream);
    ::close(upstream);
}

void ConnectProxy::relay(int a, int b)
{
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        pollfd fds[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 || fds[2].revents != 0)
            return;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0)
                continue;
            // A read of 0 means a side closed; the relay ends and the caller closes both sockets.
            const ssize_t n = ::recv(fds[i].fd, buffer.data(), size_t(buffer.size()), 0);
            if (n <= 0 || !sendAll(fds[1 - i].fd, buffer.constData(), n))
                return;
        }
    }
}

namespace {

// Both cases are listed because environment names are case-sensitive here and tools read either
// form.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY",
                                       "ftp_proxy",  "FTP_PROXY"};

} // namespace

ProxyEnvironment::ProxyEnvironment()
{
    for (const char* name : kProxyVariables) {
        // The optional keeps an unset variable apart from one set to an empty value, so each is
        // restored as it was.
        m_saved.append({name, qEnvironmentVariableIsSet(name)
                                  ? std::optional<QByteArray>(qgetenv(name))
                                  : std::nullopt});
        qunsetenv(name);
    }
}

ProxyEnvironment::~ProxyEnvironment()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

void ProxyEnvironment::set(const char* name, const QString& value)
{
    // Only names in kProxyVariables are put back when the object goes.
    qputenv(name, value.toUtf8());
}

} // namespace qs::test
