#pragma once
// Helpers of the frame and main-window tests: the portal host in the
// environment, and waiting for the local file list's background loading.

#include "support/PortalEmulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTextDocumentFragment>

#include <functional>

namespace qs::test {

// Points every client made while it lives at host (with the emulator's CA).
class PortalHostEnv {
public:
    PortalHostEnv(const QString& host, const QString& caFile)
    {
        qputenv("QS_PORTAL_HOST", host.toUtf8());
        qputenv("QS_PORTAL_CA_FILE", caFile.toUtf8());
    }
    ~PortalHostEnv()
    {
        qunsetenv("QS_PORTAL_HOST");
        qunsetenv("QS_PORTAL_CA_FILE");
    }
    PortalHostEnv(const PortalHostEnv&) = delete;
    PortalHostEnv& operator=(const PortalHostEnv&) = delete;
};

// A local port where nobody listens.
inline quint16 closedLocalPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 1;
    return probe.serverPort();
}

// Runs events until done() holds (the file system model fills its lists on
// a thread of its own); false when it never did.
inline bool processEventsUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// What a user reads of a label's or tooltip's text: Qt shows text that
// looks like markup as rich text unless told it is plain.
inline QString shownText(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    return QTextDocumentFragment::fromHtml(text).toPlainText();
}

} // namespace qs::test
