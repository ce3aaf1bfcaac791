// The message transport of the window directory: one local socket per
// process, a connection per peer process kept open so that posted messages
// arrive in the order they were posted.
#include "platform/CacheReset.h"
#include "platform/WindowDirectory.h"
#include "platform/WindowDirectoryPrivate.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QScopeGuard>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace qs::win {

// Accepts a peer only when its user id equals this process's effective user id.
bool peerUidAllowed(uid_t peerUid)
{
    return peerUid == ::geteuid();
}

bool socketPeerAllowed(int socketFd)
{
    // A failed getsockopt, or a length other than a whole ucred, rejects the peer rather than
    // reading a partly filled struct.
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return peerUidAllowed(cred.uid);
}

namespace detail {

namespace {

// Largest body length a frame may declare; takeFrame marks a longer one bad, and serve() then
// aborts the connection instead of buffering toward it.
constexpr quint32 kMaxFrame = 16 * 1024 * 1024;
// Also bounds the wait for written bytes in transmit().
constexpr int kConnectTimeoutMs = 1000;

} // namespace

// Wire format: a 4-byte little-endian body length, then every Frame field in order, little-endian,
// with data as its own length-prefixed byte array. A frame with empty data has a 4+4+4+8+8+8+4 =
// 40-byte body, so 44 bytes in all.
QByteArray encodeFrame(const Frame& f)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << f.type << f.handle << f.msg << f.wParam << f.lParam << f.dwData << f.data;
    QByteArray frame;
    QDataStream head(&frame, QIODevice::WriteOnly);
    head.setByteOrder(QDataStream::LittleEndian);
    // The length is written separately because it is known only once the body is built.
    head << quint32(body.size());
    return frame + body;
}

// Returns true only after a whole frame is decoded and its 4+len bytes removed. With a 44-byte
// frame and 50 buffered bytes it returns true and leaves 6 bytes for the next call; with 30 bytes
// it returns false and leaves the buffer alone.
bool takeFrame(QByteArray& buffer, Frame* f, bool* bad)
{
    *bad = false;
    if (buffer.size() < 4)
        return false;
    QDataStream head(buffer.left(4));
    head.setByteOrder(QDataStream::LittleEndian);
    quint32 len = 0;
    head >> len;
    if (len > kMaxFrame) {
        *bad = true;
        return false;
    }
    if (quint64(buffer.size()) < 4 + quint64(len))
        return false;
    QDataStream in(buffer.mid(4, len));
    in.setByteOrder(QDataStream::LittleEndian);
    in >> f->type >> f->handle >> f->msg >> f->wParam >> f->lParam >> f->dwData >> f->data;
    // The bytes are removed even when decoding fails, so a broken frame is reported as bad and is
    // not parsed again.
    buffer.remove(0, 4 + len);
    if (in.status() != QDataStream::Ok)
        *bad = true;
    return !*bad;
}

namespace {

// This process's registered windows and the socket they listen on.
class Host : public QObject {
public:
    // Only the keys are used: the endpoints registered in this process. The value is ignored.
    QHash<WindowEndpoint*, bool> endpoints;
    // Null until start() succeeds, and again after stop().
    std::unique_ptr<QLocalServer> server;
    // Named after pid and start ticks, so a later process that reuses the pid listens on a
    // different path.
    QString path;

    // Calling it again while the server is up does nothing. Several endpoints share one server.
    bool start()
    {
        if (server)
            return true;
        const proc::ProcessId me = proc::self();
        path = directoryPath() + QStringLiteral("/p%1-%2.sock").arg(me.pid).arg(me.startTicks);
        // Clears a leftover socket file at this path so listen() does not fail on it.
        QLocalServer::removeServer(path);
        server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(path)) {
            server.reset();
            return false;
        }
        QObject::connect(server.get(), &QLocalServer::newConnection, this, [this] { acceptAll(); });
        return true;
    }

    void stop()
    {
        if (!server)
            return;
        server->close();
        // A handler may close the last window while its socket is serving.
        if (serving > 0)
            server.release()->deleteLater();
        else
            server.reset();
        // Removes the socket file so nothing stays behind at the path.
        QFile::remove(path);
    }

    // Each connection must pass the peer-user check before any of its bytes are read. Each also
    // gets its own buffer, shared with its readyRead handler, so a frame split across reads is put
    // back together.
    void acceptAll()
    {
        while (server && server->hasPendingConnections()) {
            QLocalSocket* s = server->nextPendingConnection();
            if (!socketPeerAllowed(int(s->socketDescriptor()))) {
                s->abort();
                s->deleteLater();
                continue;
            }
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, buffer] { serve(s, *buffer); });
            // Data that arrived before the handler was connected is served now rather than waiting
            // for the next readyRead.
            if (s->bytesAvailable() > 0)
                serve(s, *buffer);
        }
    }

    // Shared by all connections. stop() and detachEndpoint() defer deleting the server and the
    // Host while any serve() is still on the stack.
    static inline int serving = 0; // depth of serve() calls on the stack

    static void serve(QLocalSocket* s, QByteArray& buffer)
    {
        ++serving;
        // The guard lowers the depth on every way out of the function.
        const auto done = qScopeGuard([] { --serving; });
        buffer += s->readAll();
        Frame f;
        bool bad = false;
        while (takeFrame(buffer, &f, &bad))
            deliver(s, f);
        // After a malformed frame the stream cannot be resynchronised, so the connection is
        // dropped.
        if (bad)
            s->abort();
    }

    // Copy-data is handled at once and answered with lParam 1 when the window exists, 0 otherwise.
    // Every other type is queued to the endpoint. s is used only for that reply; transmit passes
    // nullptr for local frames, and those never carry copy-data.
    static void deliver(QLocalSocket* s, const Frame& f)
    {
        QPointer<WindowEndpoint> target = localEndpoint(f.handle);
        if (f.type == FrameCopyData) {
            // Handled before the reply goes back: the sender waits for it.
            if (target)
                Q_EMIT target->copyDataReceived(quintptr(f.wParam), quintptr(f.dwData), f.data);
            Frame reply;
            reply.type = FrameCopyData;
            reply.handle = f.handle;
            reply.lParam = target ? 1 : 0;
            // The handler may have closed the connection while it ran.
            if (s->state() == QLocalSocket::ConnectedState)
                s->write(encodeFrame(reply));
            return;
        }
        if (!target)
            return;
        // Posted: handled from the event loop, after whatever runs now.
        QMetaObject::invokeMethod(
            target.data(),
            [target, f] {
                // The endpoint may be destroyed between queuing and running; the QPointer then
                // reads null.
                if (!target)
                    return;
                if (f.type == FramePost)
                    Q_EMIT target->messageReceived(f.msg, quintptr(f.wParam), qintptr(f.lParam));
                else if (f.type == FrameShow)
                    Q_EMIT target->showWindowRequested(int(f.msg));
                else if (f.type == FrameForeground)
                    Q_EMIT target->foregroundRequested();
            },
            Qt::QueuedConnection);
    }
};

// Created by attachEndpoint on first use and set back to null by detachEndpoint when the last
// endpoint goes.
Host*& hostPtr()
{
    static Host* host = nullptr;
    return host;
}

// Connections to other processes' sockets, by path.
QHash<QString, QLocalSocket*>& connections()
{
    // Owns its sockets; dropConnection and dropAllConnections are the only places that delete
    // them.
    static QHash<QString, QLocalSocket*> c;
    return c;
}

// take() removes the entry and returns it, or null when the path is absent; deleting null does
// nothing.
void dropConnection(const QString& path)
{
    delete connections().take(path);
}

void dropAllConnections()
{
    qDeleteAll(connections());
    connections().clear();
}

QS_REGISTER_CACHE_RESET(&dropAllConnections);

// Reuses a kept socket only while it is still connected, and replaces it otherwise. On a failed or
// rejected connect, the unique_ptr deletes the new socket and nothing is cached.
QLocalSocket* connectTo(const QString& path)
{
    if (QLocalSocket* s = connections().value(path)) {
        if (s->state() == QLocalSocket::ConnectedState)
            return s;
        dropConnection(path);
    }
    auto s = std::make_unique<QLocalSocket>();
    s->connectToServer(path);
    // A socket of another user must never receive what we send.
    if (!s->waitForConnected(kConnectTimeoutMs) || !socketPeerAllowed(int(s->socketDescriptor())))
        return nullptr;
    connections().insert(path, s.get());
    return s.release();
}

// Writes a frame to the window's owner; with reply, waits for its answer.
bool transmit(HWND handle, Frame f, bool reply, int timeoutMs, qint64* answer = nullptr)
{
    // Resolves the handle through the directory first, so a handle without an entry fails before
    // any socket is opened. The entry gives the owner and its socket path.
    WindowInfo w;
    if (!windowInfo(handle, &w))
        return false;
    f.handle = handle;
    // For our own window, copy-data is emitted synchronously with answer 1. Other frames go
    // through deliver() so they are queued just as remote posts are.
    if (w.owner == proc::self()) {
        // Our own window: no socket, straight into our event loop.
        WindowEndpoint* target = localEndpoint(handle);
        if (!target)
            return false;
        if (reply) {
            Q_EMIT target->copyDataReceived(quintptr(f.wParam), quintptr(f.dwData), f.data);
            if (answer)
                *answer = 1;
            return true;
        }
        Host::deliver(nullptr, f);
        return true;
    }
    const QByteArray bytes = encodeFrame(f);
    // A kept connection may have been closed by the peer: one fresh try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QLocalSocket* s = connectTo(w.socketPath);
        if (!s)
            return false;
        // A failed or unfinished write drops the connection, and the second pass connects afresh.
        // Two failures end at the final return false.
        if (s->write(bytes) != bytes.size() || !s->waitForBytesWritten(kConnectTimeoutMs)) {
            dropConnection(w.socketPath);
            continue;
        }
        // A post counts as done once its bytes are written; it does not wait for the window to
        // handle it.
        if (!reply)
            return true;
        QByteArray buffer;
        Frame r;
        bool bad = false;
        const QDeadlineTimer deadline(timeoutMs);
        while (!takeFrame(buffer, &r, &bad)) {
            if (bad || deadline.hasExpired() ||
                !s->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                // A late answer must not be read as the answer to a later send.
                dropConnection(w.socketPath);
                return false;
            }
            buffer += s->readAll();
        }
        if (answer)
            *answer = r.lParam;
        // Success means the owner answered that the window still exists.
        return r.lParam != 0;
    }
    return false;
}

} // namespace

// If the server cannot listen, an empty path is returned and the Host is kept for a later attempt.
QString attachEndpoint(WindowEndpoint* endpoint)
{
    Host*& host = hostPtr();
    if (!host)
        host = new Host;
    if (!host->start())
        return {};
    host->endpoints.insert(endpoint, true);
    return host->path;
}

// Removing the last endpoint stops the server and frees the Host. hostPtr is reset at once, so the
// next attach builds a fresh Host even if the old one is only deleted later.
void detachEndpoint(WindowEndpoint* endpoint)
{
    Host*& host = hostPtr();
    if (!host)
        return;
    host->endpoints.remove(endpoint);
    if (host->endpoints.isEmpty()) {
        host->stop();
        if (Host::serving > 0)
            host->deleteLater();
        else
            delete host;
        host = nullptr;
    }
}

WindowEndpoint* localEndpoint(HWND handle)
{
    Host* host = hostPtr();
    // Handle 0 is rejected first, so an endpoint whose registration failed, with handle 0, is
    // never matched.
    if (!host || handle == 0)
        return nullptr;
    for (auto it = host->endpoints.cbegin(); it != host->endpoints.cend(); ++it)
        if (it.key()->handle() == handle)
            return it.key();
    return nullptr;
}

} // namespace detail

void closeConnections()
{
    detail::dropAllConnections();
}

bool postMessage(HWND handle, quint32 msg, quintptr wParam, qintptr lParam)
{
    detail::Frame f;
    f.type = detail::FramePost;
    f.msg = msg;
    f.wParam = wParam;
    f.lParam = lParam;
    // wParam and lParam are widened to 64 bits on the wire and narrowed back by the receiver.
    return detail::transmit(handle, f, false, 0);
}

bool sendCopyData(HWND handle, quintptr wParam, quintptr dwData, const QByteArray& data,
                  int timeoutMs)
{
    detail::Frame f;
    f.type = detail::FrameCopyData;
    f.wParam = wParam;
    f.dwData = dwData;
    f.data = data;
    // Blocks the calling thread until the answer arrives or timeoutMs passes.
    return detail::transmit(handle, f, true, timeoutMs);
}

bool showWindow(HWND handle, int command)
{
    detail::Frame f;
    f.type = detail::FrameShow;
    // The command travels in the msg field; deliver() turns it back into an int.
    f.msg = quint32(command);
    return detail::transmit(handle, f, false, 0);
}

bool setForegroundWindow(HWND handle)
{
    detail::Frame f;
    f.type = detail::FrameForeground;
    return detail::transmit(handle, f, false, 0);
}

} // namespace qs::win
