#pragma once
// A stand-in HTTP proxy for one test, and the proxy variables of the
// environment set for one test.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qs::test {

// Listens on 127.0.0.1 on a free port and answers CONNECT, and a plain-http
// GET with "{}" of its own. It tunnels to 127.0.0.1 for the one host name
// it was given (itself, never a resolver), records every CONNECT's target,
// and refuses every other target (502). With credentials set, a request
// without them as Basic gets 407, or the status given (some proxies answer
// 401), and the connection is kept for the next request or, where asked,
// closed. Every tunnel closes when the proxy ends.
class ConnectProxy {
public:
    explicit ConnectProxy(const QString& hostName);
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    bool listening() const { return m_listen >= 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>".
    QString url() const;
    void requireCredentials(const QByteArray& user, const QByteArray& password,
                            int refusalStatus = 407);
    void closeAfterRefusal(bool close);
    // "host:port" of each CONNECT that was tunnelled.
    QStringList tunnelled() const;
    // The address of each plain-http GET it answered.
    QStringList answered() const;
    // The Proxy-Authorization value of each request that carried one, in
    // the order they came.
    QList<QByteArray> authorizations() const;

private:
    void acceptLoop();
    void serve(int client);
    void tunnel(int client, const QByteArray& target);
    void answer(int client, const QByteArray& url);
    // Reads one request head; empty when none came whole.
    QByteArray readHead(int fd);
    // Moves bytes both ways until a side closes or the proxy stops.
    void relay(int a, int b);

    QString m_hostName;
    int m_listen = -1;
    int m_wake[2] = {-1, -1}; // written once at the end: every wait sees it
    quint16 m_port = 0;
    QByteArray m_credentials; // "user:password", base64 as Basic sends it
    int m_refusalStatus = 407;
    bool m_closeAfterRefusal = false;
    mutable std::mutex m_mutex;
    QStringList m_tunnelled;
    QStringList m_answered;
    QList<QByteArray> m_authorizations;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections; // only the acceptor adds
};

// Clears every proxy variable of the environment, sets the ones given, and
// puts the old values back when it goes.
class ProxyEnvironment {
public:
    ProxyEnvironment();
    ~ProxyEnvironment();
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

    void set(const char* name, const QString& value);

private:
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace qs::test
