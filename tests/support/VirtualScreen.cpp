/*
 * Writes an offscreen-platform configuration file that describes one or more screens. It then runs
 * the current test again in a child process, with QT_QPA_PLATFORM pointing at that file and a
 * marker variable set, and expects the child to pass. onVirtualScreen checks the marker, so a test
 * can tell whether it is the parent or the child.
 */
#include "support/VirtualScreen.h"

#include "support/ChildTestRun.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QStringList>

namespace qs::test {

namespace {
const char kChildVariable[] = "QS_TEST_VIRTUAL_SCREEN";
} // namespace

bool onVirtualScreen()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

void runOnVirtualScreen(const VirtualScreen& AScreen)
{
    runOnVirtualScreens({AScreen});
}

void runOnVirtualScreens(std::initializer_list<VirtualScreen> AScreens, bool AFrames)
{
    // The file name encodes each screen's size and dpi, so different layouts write different
    // files; {1920, 1080, 144} gives "screen-1920x1080-144.json".
    QString name = QStringLiteral("screen");
    QStringList screens;
    int x = 0;
    for (const VirtualScreen& s : AScreens) {
        name += QStringLiteral("-%1x%2-%3").arg(s.width).arg(s.height).arg(s.dpi);
        // logicalBaseDpi 96 and dpr 1 are fixed, so the text scale comes only from logicalDpi.
        // screens.size() numbers the names screen0, screen1 and so on.
        screens << QStringLiteral(R"({"name": "screen%1", "x": %2, "y": 0, "width": %3,)"
                                  R"( "height": %4, "logicalDpi": %5, "logicalBaseDpi": 96,)"
                                  R"( "dpr": 1})")
                       .arg(screens.size())
                       .arg(x)
                       .arg(s.width)
                       .arg(s.height)
                       .arg(s.dpi);
        // Screens lie in a row at y 0, each starting where the previous one ends; widths 1280 and
        // 1920 give x 0 and 1280.
        x += s.width;
    }
    name += AFrames ? QStringLiteral(".json") : QStringLiteral("-frameless.json");
    const QString config = writeFile(name, QStringLiteral(R"({"windowFrameMargins": %1,)"
                                                          R"( "screens": [%2]})")
                                               .arg(AFrames ? "true" : "false")
                                               .arg(screens.join(QStringLiteral(", ")))
                                               .toUtf8());
    // Starts from this process's environment, so the child inherits the folders and settings the
    // parent set.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    expectChildPassed(runCurrentTestInChild(env), name.toStdString());
}

} // namespace qs::test
