#include "frame/ui/ProgramEntry.h"

#include "frame/AppCore.h"
#include "frame/AppCorePrograms.h"
#include "frame/InstanceControl.h"
#include "frame/ProgressCore.h"
#include "frame/TalkCore.h"
#include "platform/WindowDirectory.h"
#include "platform/ui/QtMessageService.h"
#include "platform/ui/QtShell.h"
#include "platform/ui/WidgetWindowLink.h"

#include <QApplication>
#include <QMainWindow>

#include <memory>

namespace qs {

namespace {

const QString kMainWindowClass = ProgramWindowClass(pwQuillstackPortal);

} // namespace

int ProgramEntry(int argc, char** argv)
{
    QApplication app(argc, argv);
    installQtMessageServices();
    installQtShell();

    // Modules that later join the start-up order set themselves up here.
    // The guard comes last; it is freed first.
    auto guard = std::make_unique<TInstanceControl>();

    // The application's own top-level window exists before the main window.
    auto appWindow = std::make_unique<WindowEndpoint>(guard->AppWindowClass());
    if (guard->IsAppRunning(appWindow->handle(), false)) {
        PostToProgramWindows(pwQuillstackPortal, WM_USER + 30, 0, 0);
        appWindow.reset();
        guard.reset();
        win::closeConnections();
        return 0;
    }

    QApplication::setApplicationDisplayName(QStringLiteral("Quillstack Portal"));
    SetApplicationWindowHandle(appWindow->handle());
    setDpiChangeTrace([](const QString& line) { DebugTrace(line); });
    int result = 0;
    {
        QMainWindow window;
        window.setObjectName(QStringLiteral("frmQuillstackPortal"));
        window.setWindowTitle(QStringLiteral("Quillstack Portal"));
        window.resize(900, 600);
        WindowEndpoint mainEndpoint(kMainWindowClass);
        new WidgetWindowLink(&mainEndpoint, &window);
        new WidgetWindowLink(appWindow.get(), &window);
        // A second start asks us to process its parameters; this program has
        // nothing to do with them.
        QObject::connect(&mainEndpoint, &WindowEndpoint::messageReceived, &window,
                         [](quint32, quintptr, qintptr) {});
        window.show();
        result = app.exec();
    }
    setDpiChangeTrace({});
    SetApplicationWindowHandle(0);
    guard.reset();
    // Clean-up in reverse start-up order, while the application still exists.
    FreeTalkCore();
    FreeProgress();
    appWindow.reset();
    win::closeConnections();
    return result;
}

} // namespace qs
