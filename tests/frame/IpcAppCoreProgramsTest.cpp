#include "frame/AppCorePrograms.h"

#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace qs;
using qs::test::PeerProcess;

namespace {

// Starts a peer that registers one window per class given and waits until
// it serves them.
bool startPeer(PeerProcess& peer, const QStringList& classes)
{
    QStringList args;
    for (const QString& c : classes)
        args << QStringLiteral("window") << c;
    return peer.start(args) && !peer.waitForLine(QStringLiteral("ready")).isEmpty();
}

QStringList linesStarting(const PeerProcess& peer, const QString& prefix)
{
    return peer.lines().filter(
        QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
}

// Our application window stands in for the program entry's.
class IpcAppCorePrograms : public testing::Test {
protected:
    void SetUp() override { SetApplicationWindowHandle(m_app.handle()); }
    void TearDown() override { SetApplicationWindowHandle(0); }
    WindowEndpoint m_app{QStringLiteral("TApplication:TEST")};
};

} // namespace

TEST_F(IpcAppCorePrograms, DebugViewerReceivesTheExactText)
{
    PeerProcess viewer;
    ASSERT_TRUE(
        startPeer(viewer, {QStringLiteral("TfrmVellDebug"), QStringLiteral("TfrmQuillstack")}));
    ASSERT_NE(m_app.handle(), 0u);
    const QString prefix = QStringLiteral("copydata %1 0 ").arg(m_app.handle());

    // Unicode text goes in the ANSI code page, without a terminator.
    EXPECT_EQ(DebugTrace(QStringLiteral("DpiChanged: 144 \u00e4\u20ac")), 0);
    EXPECT_EQ(viewer.waitForLine(QStringLiteral("copydata")),
              prefix + QString::fromLatin1(QByteArray("DpiChanged: 144 \xe4\x80").toHex()));

    // 8-bit text is sent byte for byte, zero and line break included.
    static const char raw[] = "a\0b\r\n\xff";
    const QByteArray bytes(raw, sizeof raw - 1);
    EXPECT_EQ(DebugTrace(bytes), 0);
    ASSERT_TRUE(test::waitUntil(
        [&] { return linesStarting(viewer, QStringLiteral("copydata")).size() == 2; }));
    EXPECT_EQ(linesStarting(viewer, QStringLiteral("copydata")).last(),
              prefix + QString::fromLatin1(bytes.toHex()));
}

TEST_F(IpcAppCorePrograms, TextAndPostsReachEveryWindowOfTheClassOnly)
{
    PeerProcess two;
    PeerProcess one;
    ASSERT_TRUE(startPeer(two, {QStringLiteral("TfrmSAO"), QStringLiteral("TfrmSAO")}));
    ASSERT_TRUE(startPeer(one, {QStringLiteral("TfrmQuillstackSAO"), QStringLiteral("TfrmSAO")}));

    EXPECT_EQ(SendTextToProgramWindows(pwSAO, "reload"), 0);
    // Sending waits for each receiver, so every line is there on return.
    const QString line = QStringLiteral("copydata %1 0 %2")
                             .arg(m_app.handle())
                             .arg(QString::fromLatin1(QByteArray("reload").toHex()));
    EXPECT_EQ(linesStarting(two, QStringLiteral("copydata")), (QStringList{line, line}));
    EXPECT_EQ(linesStarting(one, QStringLiteral("copydata")), (QStringList{line}));

    EXPECT_TRUE(PostToProgramWindows(pwSAO, WM_USER + 31, 3, -4));
    EXPECT_FALSE(PostToProgramWindows(pwQuillstack, WM_USER + 31, 0, 0));
    ASSERT_TRUE(test::waitUntil([&] {
        return linesStarting(two, QStringLiteral("post")).size() == 2 &&
               linesStarting(one, QStringLiteral("post")).size() == 1;
    }));
    EXPECT_EQ(linesStarting(one, QStringLiteral("post")),
              QStringList{QStringLiteral("post 1055 3 -4")});
}

TEST_F(IpcAppCorePrograms, HungReceiverUsesUpTheTimeOutOfTheWholeCall)
{
    PeerProcess healthy;
    ASSERT_TRUE(startPeer(healthy, {QStringLiteral("TfrmVellDebug")}));
    // Registered later, so it is found (and sent to) first; then it stops
    // serving its messages.
    PeerProcess hung;
    ASSERT_TRUE(hung.start(
        {QStringLiteral("window"), QStringLiteral("TfrmVellDebug"), QStringLiteral("hang")}));
    ASSERT_FALSE(hung.waitForLine(QStringLiteral("hanging")).isEmpty());

    EXPECT_EQ(SendTextToProgramWindows(pwVellDebug, "trace", 300), 0);
    // The call returned although one receiver never answers; the time left
    // for the others was used up, so they were not sent to.
    EXPECT_TRUE(linesStarting(healthy, QStringLiteral("copydata")).isEmpty());
}
