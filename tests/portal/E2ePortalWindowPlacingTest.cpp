// Where the main window lies and how large it is once a window manager (or
// the user through it) has a say: maximising and restoring, and moving the
// window onto another screen; and what waits for its first paint.
#include "portal/ui/MainFrm.h"
#include "portal/ui/PortalFme.h"

#include "PortalFrameSupport.h"
#include "frame/AppCore.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "support/ManagedScreen.h"
#include "support/PeerProcess.h"
#include "support/TestEnv.h"
#include "support/VirtualScreen.h"

#include "ui_MainFrm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace qs {
namespace {

std::string text(const QRect& r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? "" : "+")
        .arg(r.x())
        .arg(r.y() < 0 ? "" : "+")
        .arg(r.y())
        .toStdString();
}

std::string text(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()).toStdString();
}

// Waits for what the window manager does in answer to a request; a child
// test has its share of the parent's budget.
bool settles(const std::function<bool()>& APred)
{
    return test::waitUntil(APred, test::processWaitMs() / 4);
}

// The same place and size; at a fractional scale the window manager's
// pixels round to ours either way.
bool samePlace(const QWidget& AWindow, const QRect& AWas)
{
    const QRect now = AWindow.geometry();
    const qreal ratio = AWindow.devicePixelRatioF();
    const int slack = ratio == std::floor(ratio) ? 0 : 1;
    return std::abs(now.left() - AWas.left()) <= slack &&
           std::abs(now.top() - AWas.top()) <= slack &&
           std::abs(now.width() - AWas.width()) <= slack &&
           std::abs(now.height() - AWas.height()) <= slack;
}

// The window as at a start: framed by the window manager, the local pane
// shown as on the Files tab.
void showFramed(TfrmQuillstackPortal& AWindow)
{
    AWindow.show();
    AWindow.fmePortal()->PortalStartupTimer();
    AWindow.folderModel();
    AWindow.ui().spnlShell->show();
    ASSERT_TRUE(settles([&] {
        return AWindow.windowHandle()->isExposed() && AWindow.frameGeometry() != AWindow.geometry();
    })) << "the window manager frames the window";
    QApplication::processEvents();
}

// The user makes the window as small as it goes, maximises it and restores
// it: it comes back at that size, and its smallest size has not moved.
TEST(E2ePortalMainWindowPlacing, MaximiseAndRestoreGiveBackTheSize)
{
    if (!test::onManagedScreen()) {
        test::runOnManagedScreen({1366, 768, 96});
        test::runOnManagedScreen({1280, 720, 144});
        return;
    }
    InitAppCoreGlobals(); // the program's own scaling, as at its start
    TfrmQuillstackPortal window;
    showFramed(window);
    const QSize smallest = window.minimumSize();
    window.resize(smallest);
    ASSERT_TRUE(settles([&] { return window.size() == smallest; })) << text(window.size());
    const QRect normal = window.geometry();

    window.showMaximized();
    ASSERT_TRUE(settles([&] { return window.isMaximized() && window.width() > smallest.width(); }))
        << text(window.frameGeometry());
    window.showNormal();
    ASSERT_TRUE(settles([&] { return !window.isMaximized(); }));
    EXPECT_TRUE(settles([&] { return samePlace(window, normal); }))
        << text(window.geometry()) << ", was " << text(normal);
    // Whatever the frame's change set off has run.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(samePlace(window, normal)) << text(window.geometry()) << ", was " << text(normal);
    EXPECT_EQ(window.minimumSize(), smallest) << text(window.minimumSize());
}

// The user sizes the window, maximises it and closes it: the next start is
// maximised again, and restoring gives back the user's size, also after a
// start that closed maximised without being restored.
TEST(E2ePortalMainWindowPlacing, ClosedMaximisedStartsMaximisedWithTheUsersSize)
{
    // Screens with room for the user's size, which is slightly larger than
    // the smallest.
    if (!test::onManagedScreen()) {
        test::runOnManagedScreen({1366, 768, 96});
        test::runOnManagedScreen({1920, 1080, 144});
        return;
    }
    InitAppCoreGlobals();
    const QString iniPath = GetDataRootPath() + QStringLiteral("/RaRavadu.ini");
    QSize users;
    const auto saved = [&](int AState) {
        QString ini;
        EXPECT_TRUE(TryLoadTextFile(iniPath, ini));
        for (const QString& line : {QStringLiteral("AppWidth=%1").arg(users.width()),
                                    QStringLiteral("AppHeight=%1").arg(users.height()),
                                    QStringLiteral("WindowState=%1").arg(AState)})
            EXPECT_TRUE(ini.contains(line + QStringLiteral("\r\n")))
                << line.toStdString() << " in " << ini.toStdString();
    };
    {
        TfrmQuillstackPortal window;
        showFramed(window);
        users = window.minimumSize() + QSize(40, 30);
        window.resize(users);
        ASSERT_TRUE(settles([&] { return window.size() == users; })) << text(window.size());
        window.showMaximized();
        ASSERT_TRUE(settles([&] { return window.isMaximized() && window.width() > users.width(); }))
            << text(window.frameGeometry());
        window.close();
    }
    saved(2);
    // Started again: maximised, and closed so.
    {
        TfrmQuillstackPortal window;
        showFramed(window);
        EXPECT_TRUE(settles([&] { return window.isMaximized() && window.width() > users.width(); }))
            << text(window.frameGeometry());
        window.close();
    }
    saved(2);
    // Once more, restored: the user's size, and the next start is normal.
    TfrmQuillstackPortal window;
    showFramed(window);
    ASSERT_TRUE(settles([&] { return window.isMaximized(); })) << text(window.frameGeometry());
    window.showNormal();
    EXPECT_TRUE(settles([&] { return !window.isMaximized() && window.size() == users; }))
        << text(window.size()) << ", was " << text(users);
    window.close();
    saved(0);
}

// Where no window frame is reported (a window manager that draws none), the
// first placing ends on its own: moved to another screen afterwards, the
// window stays where the user put it.
TEST(E2ePortalMainWindowPlacing, WithoutAFrameThePlacingEndsOnItsOwn)
{
    if (!test::onVirtualScreen()) {
        test::runOnVirtualScreens({{1366, 768, 96}, {1280, 720, 96}}, false);
        return;
    }
    InitAppCoreGlobals();
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    TfrmQuillstackPortal window;
    window.show();
    window.fmePortal()->PortalStartupTimer();
    ASSERT_TRUE(settles([&] { return window.windowHandle()->isExposed(); }));
    ASSERT_EQ(window.frameGeometry(), window.geometry()) << "no frame";
    QElapsedTimer waited;
    waited.start();
    test::waitUntil([&] { return waited.hasExpired(TfrmQuillstackPortal::kFrameWaitMs + 300); });

    // The window goes to the other screen (as when the user drags it most
    // of the way over) and stays where it is.
    const QPoint there = window.pos();
    window.windowHandle()->setScreen(screens[1]);
    ASSERT_TRUE(settles([&] { return window.screen() == screens[1]; })) << text(window.geometry());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(window.pos(), there) << text(window.geometry());
}

// The user drags the window from a large screen at 100 % text towards a
// smaller one at 150 %: once most of it is over there, the window is on
// that screen, and only its smallest size follows; the window stays where
// the user put it. Back on the first screen the smallest size is what it
// was, although the smaller screen squeezed the portal's panes meanwhile.
TEST(E2ePortalMainWindowPlacing, ScreenChangeRefitsOnlyTheSmallestSize)
{
    if (!test::onVirtualScreen()) {
        test::runOnVirtualScreens({{1366, 768, 96}, {1280, 720, 144}});
        return;
    }
    InitAppCoreGlobals();
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    TfrmQuillstackPortal window;
    showFramed(window);
    ASSERT_EQ(window.screen(), screens[0]);
    const QSize first = window.minimumSize();
    window.resize(first);
    ASSERT_TRUE(settles([&] { return window.size() == first; })) << text(window.size());
    // This platform moves a frame by a pixel as it goes between scales.
    const auto near = [](const QPoint& a, const QPoint& b) {
        return (a - b).manhattanLength() <= 2;
    };

    const QRect right = screens[1]->availableGeometry();
    // Three quarters over the edge, the top where it was.
    const QPoint over(right.left() - window.frameGeometry().width() / 4, window.pos().y());
    window.move(over);
    ASSERT_TRUE(settles([&] { return window.screen() == screens[1]; }))
        << text(window.frameGeometry());
    QApplication::processEvents();
    EXPECT_TRUE(near(window.pos(), over)) << text(window.frameGeometry());
    // The smaller screen's smallest size, frame and all.
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    const QSize room =
        right.size().shrunkBy({inner.left() - outer.left(), inner.top() - outer.top(),
                               outer.right() - inner.right(), outer.bottom() - inner.bottom()});
    EXPECT_LE(window.minimumWidth(), room.width()) << text(window.minimumSize());
    EXPECT_LE(window.minimumHeight(), room.height()) << text(window.minimumSize());

    window.move(QPoint(0, 0));
    ASSERT_TRUE(settles([&] { return window.screen() == screens[0]; }))
        << text(window.frameGeometry());
    QApplication::processEvents();
    EXPECT_TRUE(near(window.pos(), QPoint(0, 0))) << text(window.frameGeometry());
    EXPECT_EQ(window.minimumSize(), first) << text(window.minimumSize());
}

// Notes what the test asks at the watched widget's first paint.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* AWidget, std::function<void()> AAtPaint)
        : QObject(AWidget), m_atPaint(std::move(AAtPaint))
    {
        AWidget->installEventFilter(this);
    }
    bool painted() const { return m_painted; }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            m_atPaint();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_atPaint;
    bool m_painted = false;
};

// The window paints first and signs in afterwards, however long it took to
// build: fitting it to the screen reads the frame's sizes without
// finishing the frame's look, which the sign-in waits for. On the X
// platform, where the paint waits for the server's word.
TEST(E2ePortalMainWindowPlacing, FirstPaintComesBeforeTheSignIn)
{
    if (!test::onManagedScreen()) {
        test::runOnManagedScreen({1366, 768, 96});
        return;
    }
    test::PortalEmulator emu(test::PortalEmulator::demoSeed());
    test::PortalHostEnv env(emu.host(), emu.caFile());
    test::credentials().write(portalCredentialKey(QStringLiteral("demo")),
                              QStringLiteral("demo-portal-1"));
    TrySaveTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"),
                    QStringLiteral("[Settings]\r\nUserName=demo\r\n"));
    InitAppCoreGlobals();
    TfrmQuillstackPortal window;
    bool busy = true;
    size_t requests = 0;
    auto* paint = new FirstPaint(&window, [&] {
        busy = window.fmePortal()->IsBusy();
        requests = emu.requestLog().size();
    });
    window.show();
    ASSERT_TRUE(settles([&] { return paint->painted(); }));
    EXPECT_FALSE(busy) << "signing in at the first paint";
    EXPECT_EQ(requests, 0u) << "requests before the first paint";
    EXPECT_TRUE(settles([&] { return window.fmePortal()->Portal()->session().PortalInitialized; }))
        << "signed in after it";
}

} // namespace
} // namespace qs
