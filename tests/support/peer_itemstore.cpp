// Plays another suite program working on the same folder of naming rules
// (local items of the data folder). Usage:
//   qs_peer_itemstore <log> <data root> add <count> <prefix> <go file>
//     loads the folder, logs "loaded", waits until the go file exists, then
//     adds <count> rules named <prefix>0, <prefix>1, ... through AddNewItem,
//     logging "added <name> <id>" or "failed <name>" for each; then "done".
//   qs_peer_itemstore <log> <data root> load <go file>
//     waits until the go file exists, loads the folder (which repairs
//     misnumbered files), logs "listed <count>", then "done".
//   qs_peer_itemstore <log> <data root> replace <old name> <new name>
//     loads the folder, deletes the rule <old name>, adds <new name>
//     (which takes the first free ID, maybe the one just freed), logs
//     "added <name> <id>" or "failed <name>", then "done".
#include "data/core/BasicDataCoreAccess.h"
#include "data/store/DataItems.h"
#include "support/PeerLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {

using qs::test::peer::logLine;
using qs::test::peer::waitForFile;

class TNamingItem : public qs::TDataItemOf<qs::TRecNaming> {
public:
    using TDataItemOf::TDataItemOf;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!((mode == QStringLiteral("add") && argc == 7) ||
          (mode == QStringLiteral("load") && argc == 5) ||
          (mode == QStringLiteral("replace") && argc == 6))) {
        std::fprintf(stderr,
                     "usage: qs_peer_itemstore <log> <data root> add <count> <prefix> <go file>\n"
                     "       qs_peer_itemstore <log> <data root> load <go file>\n"
                     "       qs_peer_itemstore <log> <data root> replace <old> <new>\n");
        return 2;
    }
    qs::test::peer::logPath() = QString::fromLocal8Bit(argv[1]);
    qs::DataServices s;
    s.dataRoot = QString::fromLocal8Bit(argv[2]);
    s.program = qs::ProgramKind::Other;
    s.programSet = true;
    qs::DataModel model(s);
    model.setDataCore(std::make_unique<qs::BasicDataCoreAccess>());
    model.SetUserGroupIDs({1});
    qs::TDataItems items(model, qs::itNaming);
    const auto load = [&] { items.LoadItems(items.MakeLoader<TNamingItem>()); };
    const auto add = [&](const QString& AName) {
        auto item = std::make_unique<TNamingItem>(&items);
        item->Data().Name = AName;
        if (const qs::TDataItem* added = items.AddNewItem(std::move(item), false, true))
            logLine(QStringLiteral("added %1 %2").arg(added->Name()).arg(added->ID()));
        else
            logLine(QStringLiteral("failed ") + AName);
    };

    if (mode == QStringLiteral("load")) {
        if (!waitForFile(QString::fromLocal8Bit(argv[4])))
            return 3;
        load();
        logLine(QStringLiteral("listed %1").arg(items.Count()));
        logLine(QStringLiteral("done"));
        return 0;
    }
    if (mode == QStringLiteral("replace")) {
        load();
        if (qs::TDataItem* old = items.GetItem(QString::fromLocal8Bit(argv[4])))
            items.DeleteItem(old);
        add(QString::fromLocal8Bit(argv[5]));
        logLine(QStringLiteral("done"));
        return 0;
    }
    load();
    logLine(QStringLiteral("loaded"));
    if (!waitForFile(QString::fromLocal8Bit(argv[6])))
        return 3;
    const int count = QString::fromLocal8Bit(argv[4]).toInt();
    const QString prefix = QString::fromLocal8Bit(argv[5]);
    for (int i = 0; i < count; ++i)
        add(prefix + QString::number(i));
    logLine(QStringLiteral("done"));
    return 0;
}
