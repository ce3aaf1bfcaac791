/*
 * Checks window messaging between processes. The win:: functions find a peer's window by class
 * name, post messages to it, send it copy-data, and show, restore or raise it. A WindowEndpoint
 * registered under a class name receives messages from a peer through its signals. The peer
 * process prints one line per event it sees, and the tests compare those lines with what they
 * sent. The last test expects sends to a hung window to fail after a timeout, and calls to a
 * killed peer's window to fail at once.
 */
#include "platform/WindowDirectory.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace qs;
using qs::test::PeerProcess;
using qs::test::waitUntil;

namespace {

// Starts a peer with one window of the class; returns its handle.
HWND startPeerWindow(PeerProcess& peer, const QString& className, const QStringList& more = {})
{
    // A failed start gives 0 as the handle. Otherwise the handle is the third space-separated
    // field of the "window " line. A missing field also parses to 0.
    if (!peer.start(QStringList{QStringLiteral("window"), className} + more))
        return 0;
    const QString line = peer.waitForLine(QStringLiteral("window "));
    return line.section(u' ', 2, 2).toUInt();
}

} // namespace

TEST(IpcWindowDirectory, PostedMessagesArriveInOrderAndCopyDataExactly)
{
    PeerProcess peer;
    const HWND h = startPeerWindow(peer, QStringLiteral("TfrmVellDebug"));
    ASSERT_NE(h, 0u);
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("ready")).isEmpty());
    EXPECT_EQ(win::findWindow(QStringLiteral("TfrmVellDebug")), h);
    EXPECT_TRUE(win::isWindowVisible(h));

    // WM_USER is 1024, so these arrive as 1054 and 1049. WM_ENDSESSION arrives as 22.
    EXPECT_TRUE(win::postMessage(h, WM_USER + 30, 0, 0));
    EXPECT_TRUE(win::postMessage(h, WM_USER + 25, 7, -3));
    EXPECT_TRUE(win::postMessage(h, WM_ENDSESSION, 1, 0));
    // 8-bit text with bytes that are not UTF-8, a zero and a line break.
    static const char raw[] = "trace \xe4\xf6\xfc \0 line\r\nend";
    // sizeof raw - 1 drops only the closing zero. Building the array from raw alone would stop at
    // the embedded zero.
    const QByteArray text(raw, sizeof raw - 1);
    EXPECT_TRUE(win::sendCopyData(h, 99, 0, text));
    // The peer prints copy-data as hex, so non-UTF-8 bytes, the zero and the line break compare
    // exactly.
    EXPECT_EQ(peer.waitForLine(QStringLiteral("copydata")),
              QStringLiteral("copydata 99 0 ") + QString::fromLatin1(text.toHex()));
    // Sent messages may overtake posted ones (as they do on Windows); posted
    // ones keep their order.
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("post 22")).isEmpty());
    // Only lines starting with "post " are compared, so the copy-data line may appear anywhere
    // among them.
    EXPECT_EQ(peer.lines().filter(QRegularExpression(QStringLiteral("^post "))),
              (QStringList{QStringLiteral("post 1054 0 0"), QStringLiteral("post 1049 7 -3"),
                           QStringLiteral("post 22 1 0")}));
}

TEST(IpcWindowDirectory, PeerRestoresAndRaisesWhenAsked)
{
    PeerProcess peer;
    const HWND h = startPeerWindow(peer, QStringLiteral("TfrmQuillstack"));
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(win::showWindow(h, SW_MINIMIZE));
    // Polls until the window reports minimized, instead of checking once.
    ASSERT_TRUE(waitUntil([&] { return win::isIconic(h); }));
    EXPECT_TRUE(win::showWindow(h, SW_RESTORE));
    EXPECT_TRUE(win::setForegroundWindow(h));
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("foreground")).isEmpty());
    EXPECT_FALSE(win::isIconic(h));
    EXPECT_TRUE(win::isWindowVisible(h));
    // SW_RESTORE is 9, so the peer must have seen the restore request.
    EXPECT_TRUE(peer.lines().contains(QStringLiteral("show 9")));
}

TEST(IpcWindowDirectory, PeerReachesOurWindowAndMissingClassesFail)
{
    // Registers our window under TfrmSAO so the peer can find it by class.
    WindowEndpoint ours(QStringLiteral("TfrmSAO"));
    QList<quint32> posted;
    QByteArray copied;
    QObject::connect(&ours, &WindowEndpoint::messageReceived,
                     [&](quint32 m, quintptr, qintptr) { posted << m; });
    QObject::connect(&ours, &WindowEndpoint::copyDataReceived,
                     [&](quintptr, quintptr, const QByteArray& d) { copied = d; });

    PeerProcess peer;
    // The peer posts 1055 (WM_USER + 31) to us, posts to a class that has no window, and sends
    // "hello" as copy-data.
    ASSERT_TRUE(
        peer.start({QStringLiteral("post"), QStringLiteral("TfrmSAO"), QStringLiteral("1055"),
                    QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("post"),
                    QStringLiteral("TfrmNobody"), QStringLiteral("1055"), QStringLiteral("0"),
                    QStringLiteral("0"), QStringLiteral("send"), QStringLiteral("TfrmSAO"),
                    QStringLiteral("hello")}));
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("ready")).isEmpty());
    // Posting to the missing class must fail with 0, while both calls to our window succeed.
    EXPECT_EQ(peer.lines().mid(0, 3),
              (QStringList{QStringLiteral("post-result 1"), QStringLiteral("post-result 0"),
                           QStringLiteral("send-result 1")}));
    // Posted messages reach our signal only later, so the test polls.
    ASSERT_TRUE(waitUntil([&] { return !posted.isEmpty(); }));
    EXPECT_EQ(posted, QList<quint32>{WM_USER + 31});
    EXPECT_EQ(copied, "hello");
}

TEST(IpcWindowDirectory, HungOrKilledPeersNeverBlockUs)
{
    PeerProcess hung;
    // With "hang", the peer stops handling messages once it prints "hanging".
    const HWND h = startPeerWindow(hung, QStringLiteral("TfrmHung"), {QStringLiteral("hang")});
    ASSERT_NE(h, 0u);
    ASSERT_FALSE(hung.waitForLine(QStringLiteral("hanging")).isEmpty());
    // A send waits for the receiver, so the 200 ms bound makes it fail instead of blocking the
    // test.
    EXPECT_FALSE(win::sendCopyData(h, 0, 0, "stuck", 200));
    EXPECT_TRUE(win::postMessage(h, WM_USER, 0, 0)); // queued for later, as ever

    hung.kill();
    // Once the peer is killed, its handle is invalid, posting fails, and its class is no longer
    // found.
    EXPECT_FALSE(win::isWindow(h));
    EXPECT_FALSE(win::postMessage(h, WM_USER, 0, 0));
    EXPECT_EQ(win::findWindow(QStringLiteral("TfrmHung")), 0u);
}
