// qs_bench_startup: how long the program takes from its start to the first
// paint of its main window, against a bare Qt window in the same situation.
//
//   qs_bench_startup [--rounds N (11)] [--platform NAME (offscreen)]
//
// Each round starts three fresh processes one after the other, in an order
// that rotates from round to round: this program in its child mode, which
// runs the program's own start-up (the same entry and main window as
// QuillstackPortal), qs_bench_startup_bare, which links Qt Widgets alone and
// shows a plain QWidget, and the same bare window with one line of text
// (--text), which has to read the installed fonts and draw glyphs as every
// window with a caption does. Each says "painted" on stdout once its
// window's first paint is done (from the event loop, right after the paint)
// and quits. The time counted runs from starting the process to that line,
// so loading the libraries counts too; what a program does after its first
// paint does not. Prints the median of each and the median of the per-round
// ratios (ours / bare, and ours / the window with text); then the same for
// the CPU time each child had used by its first paint (steadier than wall
// time on a busy machine) and, for reference, for the whole process, start
// to exit.
//
// The program's folders, registry and kernel-object names point into a
// temporary folder, so no user data is read or written and no running copy
// of the program is found.
#include "PaintReport.h"
#include "frame/ui/ProgramEntry.h"
#include "portal/ui/MainFrm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Ours against a bare Qt window, start to first paint, under Xvfb.
constexpr double kGoalOursBare = 1.40;

// Reports the first paint of the watched window and quits.
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // After this paint has run, not inside it. The window gets the
            // first paint event of the pass, so this is the first timer of
            // those the paint starts.
            reportFirstPaintAndQuit();
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool m_seen = false;
};

int runOurs(int argc, char** argv)
{
    return qs::ProgramEntry(argc, argv, [] {
        auto w = std::make_unique<qs::TfrmQuillstackPortal>();
        w->installEventFilter(new FirstPaint(w.get()));
        return w;
    });
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const char* const kFolderVars[][2] = {
    {"QS_COMMON_APPDATA", "common"},
    {"QS_USER_APPDATA", "user/appdata"},
    {"QS_DOCUMENTS", "user/documents"},
    {"QS_TEMP", "user/temp"},
    {"QS_CONFIG_HOME", "user/config"},
    {"QS_RUNTIME_DIR", "user/run"},
    {"QS_PROGRAM_DIR", "program"},
    {"QS_SYSTEM_DRIVE", "sysdrive"},
    {"QS_REGISTRY_USER_DIR", "registry/user"},
    {"QS_REGISTRY_MACHINE_DIR", "registry/machine"},
    {"XDG_RUNTIME_DIR", "xdg-run"},
    {"XDG_CONFIG_HOME", "xdg-config"},
    {"XDG_DATA_HOME", "xdg-data"},
    {"XDG_CACHE_HOME", "xdg-cache"},
};

struct ChildTimes {
    double toPaint = 0;    // ms, start to the "painted" line
    double cpuToPaint = 0; // ms of CPU the child had used by then
    double toExit = 0;     // ms, start to exit
};

// Wall times of one child process.
ChildTimes timeChild(const QString& kind, const QProcessEnvironment& env, int round)
{
    QProcess p;
    QProcessEnvironment e = env;
    // A fresh name space per process: no copy finds another's guard.
    e.insert(QStringLiteral("QS_KOBJ_PREFIX"), QStringLiteral("qsb%1_%2_%3_")
                                                   .arg(QCoreApplication::applicationPid())
                                                   .arg(round)
                                                   .arg(kind));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto fail = [&] {
        p.kill();
        p.waitForFinished(5000);
        std::fprintf(stderr, "qs_bench_startup: the %s child failed\n", qPrintable(kind));
        std::exit(1);
    };
    QElapsedTimer t;
    t.start();
    if (kind == QLatin1String("ours"))
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    else if (kind == QLatin1String("text"))
        p.start(QStringLiteral(QS_BARE_PATH), {QStringLiteral("--text")});
    else
        p.start(QStringLiteral(QS_BARE_PATH), {});
    ChildTimes times;
    while (times.toPaint == 0) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            if (line.startsWith("painted ")) {
                times.toPaint = static_cast<double>(t.nsecsElapsed()) / 1e6;
                times.cpuToPaint = line.mid(8).toDouble();
                break;
            }
        }
        if (times.toPaint == 0 && !p.waitForReadyRead(60000))
            fail();
    }
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail();
    times.toExit = static_cast<double>(t.nsecsElapsed()) / 1e6;
    return times;
}

int runParent(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 11;
    QString platform = QStringLiteral("offscreen");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--platform"))
            platform = args[i + 1];
    }
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qs-bench-startup-XXXXXX"));
    if (!root.isValid())
        return 1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& v : kFolderVars) {
        const QString p = root.path() + u'/' + QLatin1String(v[1]);
        QDir().mkpath(p);
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(v[0]), p);
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Nothing may reach a real service should a request start.
    env.insert(QStringLiteral("QS_PORTAL_HOST"), QStringLiteral("127.0.0.1:9"));

    // One unmeasured set, so all find the libraries in the page cache.
    const QString kinds[] = {QStringLiteral("ours"), QStringLiteral("bare"),
                             QStringLiteral("text")};
    for (const QString& kind : kinds)
        timeChild(kind, env, -1);
    struct Series {
        std::vector<double> toPaint, cpuToPaint, toExit;
    };
    Series series[3];
    std::vector<double> ratio, ratioText, ratioCpu, ratioCpuText, ratioExit;
    for (int r = 0; r < rounds; ++r) {
        ChildTimes t[3];
        for (int i = 0; i < 3; ++i) {
            const int k = (r + i) % 3;
            t[k] = timeChild(kinds[k], env, r);
        }
        for (int k = 0; k < 3; ++k) {
            series[k].toPaint.push_back(t[k].toPaint);
            series[k].cpuToPaint.push_back(t[k].cpuToPaint);
            series[k].toExit.push_back(t[k].toExit);
        }
        ratio.push_back(t[0].toPaint / t[1].toPaint);
        ratioText.push_back(t[0].toPaint / t[2].toPaint);
        ratioCpu.push_back(t[0].cpuToPaint / t[1].cpuToPaint);
        ratioCpuText.push_back(t[0].cpuToPaint / t[2].cpuToPaint);
        ratioExit.push_back(t[0].toExit / t[1].toExit);
    }
    const Series &ours = series[0], &bare = series[1], &text = series[2];
    std::printf("start to first paint, platform %s, %d rounds (medians)\n", qPrintable(platform),
                rounds);
    const double oursBare = median(ratio);
    std::printf("ours %.1f ms, bare Qt window %.1f ms, ratio ours/bare %.2f (goal 1.40 or less "
                "under Xvfb: %s)\n",
                median(ours.toPaint), median(bare.toPaint), oursBare,
                oursBare <= kGoalOursBare ? "met" : "MISSED");
    std::printf("bare window with one line of text %.1f ms, ratio ours/that %.2f\n",
                median(text.toPaint), median(ratioText));
    std::printf("CPU time to first paint: ours %.1f ms, bare %.1f ms, ratio %.2f; with text %.1f "
                "ms, ratio %.2f\n",
                median(ours.cpuToPaint), median(bare.cpuToPaint), median(ratioCpu),
                median(text.cpuToPaint), median(ratioCpuText));
    std::printf("for reference, start to exit: ours %.1f ms, bare %.1f ms, ratio %.2f\n",
                median(ours.toExit), median(bare.toExit), median(ratioExit));
    return oursBare <= kGoalOursBare ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
        return runOurs(argc, argv);
    return runParent(argc, argv);
}
