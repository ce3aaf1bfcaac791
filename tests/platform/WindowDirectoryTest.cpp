/*
 * Checks the window directory, whose entries hold a handle, a class name, an owning process and a
 * socket path. Each WindowEndpoint registers an entry and gets a nonzero handle, and the win::
 * lookups find windows newest first. Entries of dead owners are dropped, and messages to a
 * process's own windows arrive through the Qt event loop. Connections are limited to the same
 * user, and frames are parsed from a byte stream.
 */
#include "platform/WindowDirectory.h"
#include "platform/WindowDirectoryPrivate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <unistd.h>

using namespace qs;

// findWindow returns the newest window with an exactly matching class name, and findWindowEx
// continues after a given handle. Destroying an endpoint removes its window, and a new endpoint
// then gets a fresh handle, not the one just freed.
TEST(WindowDirectory, RegistersFindsAndForgetsWindows)
{
    auto a = std::make_unique<WindowEndpoint>(QStringLiteral("TfrmA"));
    auto b = std::make_unique<WindowEndpoint>(QStringLiteral("TfrmB"));
    auto a2 = std::make_unique<WindowEndpoint>(QStringLiteral("TfrmA"));
    // Zero means no window, so every endpoint must get a nonzero handle.
    for (HWND h : {a->handle(), b->handle(), a2->handle()})
        ASSERT_NE(h, 0u);
    EXPECT_NE(a->handle(), a2->handle());

    // Newest first, like the z-order of new windows; other classes skipped.
    EXPECT_EQ(win::findWindow(QStringLiteral("TfrmA")), a2->handle());
    EXPECT_EQ(win::findWindowEx(a2->handle(), QStringLiteral("TfrmA")), a->handle());
    // a is the oldest TfrmA, so nothing follows it.
    EXPECT_EQ(win::findWindowEx(a->handle(), QStringLiteral("TfrmA")), 0u);
    EXPECT_EQ(win::findWindow(QStringLiteral("tfrma")), 0u); // class names match exactly
    EXPECT_EQ(win::windowClassName(b->handle()), QStringLiteral("TfrmB"));

    EXPECT_FALSE(win::isWindowVisible(a->handle()));
    // With both flags set, a reads as visible and iconic, while a2 keeps its own state.
    a->setState(true, true);
    EXPECT_TRUE(win::isWindowVisible(a->handle()));
    EXPECT_TRUE(win::isIconic(a->handle()));
    EXPECT_FALSE(win::isIconic(a2->handle()));

    const HWND gone = a2->handle();
    a2.reset();
    EXPECT_FALSE(win::isWindow(gone));
    EXPECT_EQ(win::findWindow(QStringLiteral("TfrmA")), a->handle());
    // Handle 0 never names a window.
    EXPECT_FALSE(win::isWindow(0));

    // Handles are not handed out again soon after a window went away.
    WindowEndpoint next(QStringLiteral("TfrmA"));
    EXPECT_NE(next.handle(), gone);
    EXPECT_NE(next.handle(), 0u);
}

// An entry whose owner is not running is treated as absent, whether the pid does not exist or now
// belongs to a later process. Lookups and posts fail, and the entry file is removed.
TEST(WindowDirectory, EntriesOfDeadOwnersAreIgnoredAndRemoved)
{
    const proc::ProcessId me = proc::self();
    struct Case {
        const char* what;
        proc::ProcessId owner;
    } cases[] = {
        // Our pid, but started at another time: a reused pid, not the owner.
        {"reused pid", {me.pid, me.startTicks + 1}},
        {"no such process", {0x3ffffff0, 1}},
    };
    // Handles for the written entries count up from here, one per case.
    HWND handle = 0x7000;
    for (const Case& c : cases) {
        win::WindowInfo w;
        w.handle = ++handle;
        w.className = QStringLiteral("TfrmStale");
        w.owner = c.owner;
        w.visible = true;
        w.order = 1;
        w.socketPath = QStringLiteral("/nonexistent");
        // writeEntry stores the entry directly, with no endpoint behind it.
        ASSERT_TRUE(win::detail::writeEntry(w)) << c.what;
        EXPECT_FALSE(win::isWindow(handle)) << c.what;
        EXPECT_FALSE(win::postMessage(handle, WM_USER, 0, 0)) << c.what;
        // Checking the entry removed its stale file, which matches w*, from the directory.
        EXPECT_TRUE(QDir(win::directoryPath()).entryList({QStringLiteral("w*")}).isEmpty())
            << c.what;
    }
    EXPECT_EQ(win::findWindow(QStringLiteral("TfrmStale")), 0u);
}

// Posted messages, show requests and foreground requests are queued and delivered as signals when
// the event loop runs; copy data is sent and handled at once.
TEST(WindowDirectory, OwnWindowsGetMessagesThroughTheEventLoop)
{
    WindowEndpoint target(QStringLiteral("TfrmSelf"));
    QList<QString> got;
    QObject::connect(&target, &WindowEndpoint::messageReceived,
                     [&](quint32 m, quintptr w, qintptr l) {
                         got << QStringLiteral("post %1 %2 %3").arg(m).arg(w).arg(l);
                     });
    QObject::connect(&target, &WindowEndpoint::copyDataReceived,
                     [&](quintptr w, quintptr d, const QByteArray& b) {
                         got << QStringLiteral("copy %1 %2 ").arg(w).arg(d) +
                                    QString::fromLatin1(b);
                     });
    QObject::connect(&target, &WindowEndpoint::showWindowRequested,
                     [&](int c) { got << QStringLiteral("show %1").arg(c); });
    QObject::connect(&target, &WindowEndpoint::foregroundRequested,
                     [&] { got << QStringLiteral("front"); });

    // WM_USER + 30 arrives as 1054, since WM_USER is 1024.
    EXPECT_TRUE(win::postMessage(target.handle(), WM_USER + 30, 1, -2));
    EXPECT_TRUE(win::showWindow(target.handle(), SW_RESTORE));
    EXPECT_TRUE(win::setForegroundWindow(target.handle()));
    EXPECT_TRUE(got.isEmpty()); // posted, not yet handled
    // Sent messages are handled at once, ahead of the posted ones.
    EXPECT_TRUE(win::sendCopyData(target.handle(), 5, 6, "text"));
    // Delivers the queued posts in the order they were made.
    QCoreApplication::sendPostedEvents();
    // SW_RESTORE arrives as show 9.
    EXPECT_EQ(got,
              (QList<QString>{QStringLiteral("copy 5 6 text"), QStringLiteral("post 1054 1 -2"),
                              QStringLiteral("show 9"), QStringLiteral("front")}));
    // Posting to a handle that names no window fails.
    EXPECT_FALSE(win::postMessage(target.handle() + 1000, WM_USER, 0, 0));
}

// peerUidAllowed accepts only the effective uid. socketPeerAllowed checks the peer of a connected
// socket, which for a socketpair is this process, and refuses an invalid descriptor.
TEST(WindowDirectory, OnlyOurOwnUserMayConnect)
{
    EXPECT_TRUE(win::peerUidAllowed(::geteuid()));
    EXPECT_FALSE(win::peerUidAllowed(::geteuid() + 1));
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_TRUE(win::socketPeerAllowed(fds[0]));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(win::socketPeerAllowed(-1));
}

// takeFrame consumes one whole frame from the front of a buffer. With too few bytes it returns
// false and leaves bad unset. After a whole frame it removes that frame from the buffer. For the
// four bytes below it returns false and sets bad.
TEST(WindowDirectory, MalformedFramesAreRejected)
{
    win::detail::Frame f;
    f.type = win::detail::FrameCopyData;
    f.handle = 42;
    f.wParam = 7;
    // Data with an embedded NUL must come back whole, so the NUL must not end it.
    f.data = QByteArray("a\0b", 3);
    QByteArray two = win::detail::encodeFrame(f) + win::detail::encodeFrame(f);
    win::detail::Frame out;
    bool bad = false;
    // The first 10 bytes are less than one frame, so nothing is taken and nothing counts as wrong.
    QByteArray partial = two.left(10);
    EXPECT_FALSE(win::detail::takeFrame(partial, &out, &bad));
    EXPECT_FALSE(bad);
    ASSERT_TRUE(win::detail::takeFrame(two, &out, &bad));
    EXPECT_EQ(out.data, f.data);
    EXPECT_EQ(out.wParam, 7u);
    // The second frame empties the buffer, so both frames were consumed in full.
    ASSERT_TRUE(win::detail::takeFrame(two, &out, &bad));
    EXPECT_TRUE(two.isEmpty());

    // These four bytes must be rejected as malformed, not kept waiting for more data.
    QByteArray huge("\xff\xff\xff\x7f", 4);
    EXPECT_FALSE(win::detail::takeFrame(huge, &out, &bad));
    EXPECT_TRUE(bad);
}
