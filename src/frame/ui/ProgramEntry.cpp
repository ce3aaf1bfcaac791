#include "frame/ui/ProgramEntry.h"

#include "frame/AppCore.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/AppCorePrograms.h"
#include "frame/InstalledComponents.h"
#include "frame/InstanceControl.h"
#include "frame/MyFile.h"
#include "frame/MyLogFile.h"
#include "frame/ProgressCore.h"
#include "frame/TalkCore.h"
#include "frame/ui/IconCache.h"
#include "frame/ui/MyShellUtils.h"
#include "platform/WindowDirectory.h"
#include "platform/ui/QtMessageService.h"
#include "platform/ui/QtShell.h"
#include "platform/ui/WidgetWindowLink.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <iterator>
#include <memory>

namespace qs {

namespace {

const QString kMainWindowClass = ProgramWindowClass(pwQuillstackPortal);

void startAppCore()
{
    InitAppCoreGlobals(ReadCustomSettings().FontName);
}

void cleanAppCore()
{
    FreeProgress();
    FreeLogFile();
    FreeMyFile();
    ClearAppCoreEnvironmentCaches();
    ClearInstalledComponentCaches();
}

// The hooks of the running program block.
ProgramHooks& programHooks()
{
    static ProgramHooks hooks;
    return hooks;
}

void cleanDataModel()
{
    if (programHooks().dataModelCleanUp)
        programHooks().dataModelCleanUp();
}

// Queues work for the event loop once the window has painted for the first
// time; a window that never paints (started minimised) gets it after a while.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> work)
        : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    static constexpr int kLatestMs = 3000;
    void fire()
    {
        if (!m_work)
            return;
        auto work = std::move(m_work);
        m_work = nullptr;
        work();
    }
    std::function<void()> m_work;
};

void runAfterFirstPaint(QWidget* window)
{
    if (programHooks().afterMainWindowShown)
        new AfterFirstPaint(window, programHooks().afterMainWindowShown);
}

// The program's own modules in start-up order; clean-up runs in reverse,
// while the application object still exists. The single-instance guard is
// not in the table: it is always set up last and freed first.
struct Module {
    void (*startUp)();
    void (*cleanUp)();
};
const Module kModules[] = {
    {&startAppCore, &cleanAppCore},     // AppCore
    {nullptr, &ReleaseSystemImageList}, // MyShellUtils
    {nullptr, &FreeTalkCore},           // TalkCore
    {nullptr, &cleanDataModel},         // data-model modules
    {nullptr, &ClearExtIconCache},      // icon cache
};

void startModules()
{
    for (const Module& m : kModules)
        if (m.startUp)
            m.startUp();
}

void cleanUpModules()
{
    for (auto it = std::rbegin(kModules); it != std::rend(kModules); ++it)
        if (it->cleanUp)
            it->cleanUp();
}

} // namespace

int ProgramEntry(int argc, char** argv, const MainWindowFactory& makeMainWindow,
                 const ProgramHooks& hooks)
{
    programHooks() = hooks;
    QApplication app(argc, argv);
    installQtMessageServices();
    installQtShell();

    startModules();
    auto guard = std::make_unique<TInstanceControl>();

    // The application's own top-level window exists before the main window.
    auto appWindow = std::make_unique<WindowEndpoint>(guard->AppWindowClass());
    if (guard->IsAppRunning(appWindow->handle(), false)) {
        PostToProgramWindows(pwQuillstackPortal, WM_USER + 30, 0, 0);
        appWindow.reset();
        guard.reset();
        cleanUpModules();
        win::closeConnections();
        return 0;
    }

    QApplication::setApplicationDisplayName(QStringLiteral("Quillstack Portal"));
    SetApplicationWindowHandle(appWindow->handle());
    setDpiChangeTrace([](const QString& line) { DebugTrace(line); });
    int result = 0;
    if (makeMainWindow) {
        std::unique_ptr<QWidget> window = makeMainWindow();
        new WidgetWindowLink(appWindow.get(), window.get());
        window->show();
        runAfterFirstPaint(window.get());
        result = app.exec();
    } else {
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
        runAfterFirstPaint(&window);
        result = app.exec();
    }
    setDpiChangeTrace({});
    SetApplicationWindowHandle(0);
    guard.reset();
    cleanUpModules();
    appWindow.reset();
    win::closeConnections();
    programHooks() = {};
    return result;
}

} // namespace qs
