// Plays another suite program on the progress and notification channels:
//   qs_peer_channels <log file> <command> [args] ...
// Commands run in order, each result one line in the log file; then the
// peer serves its event loop and runs the commands of its standard input
// until "exit".
#include "frame/ProgressCore.h"
#include "frame/TalkCore.h"
#include "platform/WindowDirectory.h"
#include "support/PeerLoop.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <csignal>
#include <sys/prctl.h>

using namespace qs;
using qs::test::peer::logLine;

namespace {

struct Held {
    std::unique_ptr<TProgress> progress;
    std::map<QString, std::unique_ptr<TTalkMap>> talkMaps;
    std::vector<std::unique_ptr<WindowEndpoint>> windows;
    std::vector<std::unique_ptr<QTimer>> timers;
};

TTalkApp appByCode(const QString& code)
{
    for (int i = 0; i < kTalkAppCount; ++i)
        if (TalkAppCode(TTalkApp(i)) == code)
            return TTalkApp(i);
    return taTalker;
}

// Takes what arrived whenever the block's event is set.
void listen(TTalkMap* map, const QString& code, Held& held)
{
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [map, code] {
        auto* e = map->EventHandle();
        if (!e || !e->isSet())
            return;
        e->reset();
        const TRecTalk r = map->GetDataAndClear();
        if (r.Messages != 0)
            logLine(QStringLiteral("talk %1 %2 %3 %4")
                        .arg(code)
                        .arg(r.Messages)
                        .arg(r.ProcessIndex)
                        .arg(r.Text.text()));
    });
    timer->start(10);
    held.timers.push_back(std::move(timer));
}

int runCommand(const QStringList& args, int i, Held& held)
{
    const QString cmd = args.value(i);
    auto arg = [&](int k) { return args.value(i + k); };
    if (cmd == u"progress-writer") { // base slot
        held.progress = std::make_unique<TProgress>(arg(1), arg(2).toInt());
        logLine(QStringLiteral("progress-writer %1").arg(held.progress->Map()->Mapped() ? 1 : 0));
        return 3;
    }
    if (cmd == u"progress-until-cancel") { // message: rewrites it until a Cancel arrives
        auto timer = std::make_unique<QTimer>();
        QTimer* t = timer.get();
        const QString msg = arg(1);
        QObject::connect(t, &QTimer::timeout, [t, msg, &held] {
            bool cancel = false;
            held.progress->Default(msg, 40, true, cancel);
            if (cancel) {
                t->stop();
                logLine(QStringLiteral("cancelled"));
            }
        });
        t->start(20);
        held.timers.push_back(std::move(timer));
        logLine(QStringLiteral("writing"));
        return 2;
    }
    if (cmd == u"progress-ex") { // message
        held.progress->SimpleEx(arg(1), true);
        logLine(QStringLiteral("progress-ex"));
        return 2;
    }
    if (cmd == u"talk-listen") { // code index
        auto map = std::make_unique<TTalkMap>(appByCode(arg(1)), arg(2).toInt(), true, true);
        listen(map.get(), arg(1), held);
        logLine(QStringLiteral("talk-listen %1 %2").arg(arg(1)).arg(map->Mapped() ? 1 : 0));
        held.talkMaps[arg(1)] = std::move(map);
        return 3;
    }
    if (cmd == u"talk-hold") { // code index: the block exists, nobody listens
        auto map = std::make_unique<TTalkMap>(appByCode(arg(1)), arg(2).toInt(), false, true);
        logLine(QStringLiteral("talk-hold %1 %2").arg(arg(1)).arg(map->Mapped() ? 1 : 0));
        held.talkMaps[arg(1)] = std::move(map);
        return 3;
    }
    if (cmd == u"window") { // class
        auto w = std::make_unique<WindowEndpoint>(arg(1));
        w->setState(true, false);
        const QString cls = arg(1);
        QObject::connect(w.get(), &WindowEndpoint::messageReceived,
                         [cls](quint32 msg, quintptr, qintptr) {
                             logLine(QStringLiteral("post %1 %2").arg(cls).arg(msg));
                         });
        logLine(QStringLiteral("window %1").arg(cls));
        held.windows.push_back(std::move(w));
        return 2;
    }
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
    return test::peer::runPeer("qs_peer_channels", &runCommand);
}
