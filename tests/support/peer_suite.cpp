// Plays another suite program in two-process tests. Usage:
//   qs_peer_suite <log file> <command> [args] [<command> [args]] ...
// Commands run in order; every result and every message received is one
// line in the log file. After the last command the peer serves its event
// loop and runs the commands of its standard input until "exit".
#include "frame/InstanceControl.h"
#include "platform/KernelObjects.h"
#include "platform/WindowDirectory.h"
#include "support/PeerLoop.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <csignal>
#include <sys/prctl.h>

using namespace qs;
using qs::test::peer::logLine;

namespace {

struct Held {
    std::vector<std::unique_ptr<kobj::SharedMemory>> memory;
    std::vector<std::unique_ptr<kobj::NamedMutex>> mutexes;
    std::vector<std::unique_ptr<kobj::NamedEvent>> events;
    std::vector<std::unique_ptr<WindowEndpoint>> windows;
    std::unique_ptr<TInstanceControl> guard;
};

// A window that records what it receives and does what it is told.
WindowEndpoint* registerWindow(const QString& className, Held& held)
{
    auto w = std::make_unique<WindowEndpoint>(className);
    WindowEndpoint* p = w.get();
    p->setState(true, false);
    QObject::connect(p, &WindowEndpoint::messageReceived, [](quint32 msg, quintptr wp, qintptr lp) {
        logLine(QStringLiteral("post %1 %2 %3").arg(msg).arg(wp).arg(lp));
    });
    QObject::connect(p, &WindowEndpoint::copyDataReceived,
                     [](quintptr wp, quintptr dwData, const QByteArray& d) {
                         logLine(QStringLiteral("copydata %1 %2 %3")
                                     .arg(wp)
                                     .arg(dwData)
                                     .arg(QString::fromLatin1(d.toHex())));
                     });
    QObject::connect(p, &WindowEndpoint::showWindowRequested, [p](int cmd) {
        if (cmd == SW_RESTORE)
            p->setState(true, false);
        else if (cmd == SW_MINIMIZE)
            p->setState(p->isVisible(), true);
        logLine(QStringLiteral("show %1").arg(cmd));
    });
    QObject::connect(p, &WindowEndpoint::foregroundRequested,
                     [] { logLine(QStringLiteral("foreground")); });
    logLine(QStringLiteral("window %1 %2").arg(className).arg(p->handle()));
    held.windows.push_back(std::move(w));
    return p;
}

// Runs one command starting at args[i] (see PeerLoop.h).
int runCommand(const QStringList& args, int i, Held& held)
{
    const QString cmd = args.value(i);
    auto arg = [&](int k) { return args.value(i + k); };
    if (cmd == u"shm-write") { // name size offset text
        auto m = kobj::SharedMemory::open(arg(1), arg(2).toInt());
        if (!m) {
            logLine(QStringLiteral("shm-write failed"));
            return 5;
        }
        const QByteArray text = arg(4).toUtf8();
        std::memcpy(static_cast<char*>(m->data()) + arg(3).toInt(), text.constData(),
                    size_t(text.size()));
        logLine(QStringLiteral("shm-write %1").arg(m->alreadyExisted() ? u"existed" : u"created"));
        held.memory.push_back(std::move(m));
        return 5;
    }
    if (cmd == u"shm-read") { // name size offset length
        auto m = kobj::SharedMemory::open(arg(1), arg(2).toInt(), kobj::OpenMode::OpenExisting);
        if (!m) {
            logLine(QStringLiteral("shm-read failed"));
            return 5;
        }
        const QByteArray text(static_cast<const char*>(m->data()) + arg(3).toInt(), arg(4).toInt());
        logLine(QStringLiteral("shm-read ") + QString::fromUtf8(text));
        return 5;
    }
    if (cmd == u"mutex-lock") { // name
        auto m = kobj::NamedMutex::open(arg(1));
        const auto r = m ? m->lock(10000) : kobj::NamedMutex::LockResult::Failed;
        logLine(QStringLiteral("mutex-lock %1").arg(int(r)));
        if (m)
            held.mutexes.push_back(std::move(m));
        return 2;
    }
    if (cmd == u"event-set") { // name
        auto e = kobj::NamedEvent::open(arg(1));
        if (e)
            e->set();
        logLine(QStringLiteral("event-set %1").arg(e ? u"ok" : u"failed"));
        if (e)
            held.events.push_back(std::move(e));
        return 2;
    }
    if (cmd == u"event-wait") { // name timeoutMs
        auto e = kobj::NamedEvent::open(arg(1));
        logLine(QStringLiteral("event-waiting"));
        const bool set = e && e->wait(arg(2).toInt());
        logLine(QStringLiteral("event-wait %1").arg(set ? 1 : 0));
        return 3;
    }
    if (cmd == u"window") { // class
        registerWindow(arg(1), held);
        return 2;
    }
    if (cmd == u"guard") { // program file: start as that program would
        held.guard = std::make_unique<TInstanceControl>(arg(1));
        WindowEndpoint* app = registerWindow(held.guard->AppWindowClass(), held);
        const bool running = held.guard->IsAppRunning(app->handle(), false);
        logLine(QStringLiteral("guard %1 %2").arg(running ? 1 : 0).arg(app->handle()));
        return 2;
    }
    if (cmd == u"post") { // class msg wParam lParam: to every window of the class
        bool any = false;
        bool ok = true;
        for (HWND h = win::findWindow(arg(1)); h; h = win::findWindowEx(h, arg(1))) {
            any = true;
            ok = win::postMessage(h, arg(2).toUInt(), arg(3).toULongLong(), arg(4).toLongLong()) &&
                 ok;
        }
        logLine(QStringLiteral("post-result %1").arg(any && ok ? 1 : 0));
        return 5;
    }
    if (cmd == u"send") { // class text
        const HWND h = win::findWindow(arg(1));
        logLine(QStringLiteral("send-result %1")
                    .arg(win::sendCopyData(h, 0, 0, arg(2).toUtf8()) ? 1 : 0));
        return 3;
    }
    if (cmd == u"hang") // stops serving events: a hung program
        return test::peer::hangUntilExit();
    if (cmd == u"exit") {
        logLine(QStringLiteral("exit"));
        return test::peer::kExit;
    }
    return test::peer::kUnknown;
}

} // namespace

int main(int argc, char** argv)
{
    // Never outlive the test that started us, even when it crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QApplication app(argc, argv);
    return test::peer::runPeer("qs_peer_suite", &runCommand);
}
