// Plays another suite program working on the same folder of naming rules
// (local items of the data folder). Usage:
//   qs_peer_itemstore <log> <data root> add <count> <prefix> <go file>
//     loads the folder, logs "loaded", waits until the go file exists, then
//     adds <count> rules named <prefix>0, <prefix>1, ... through AddNewItem,
//     logging "added <name> <id>" or "failed <name> <kind>" for each (kind:
//     NameTaken when another program added the name first), and "waiting"
//     the first time it sleeps meanwhile; then "done".
//   qs_peer_itemstore <log> <data root> load <go file>
//     waits until the go file exists, loads the folder (which repairs
//     misnumbered files), logs "listed <count>", then "done".
//   qs_peer_itemstore <log> <data root> replace <old name> <new name>
//     loads the folder, deletes the rule <old name>, adds <new name>
//     (which takes the first free ID, maybe the one just freed), logs
//     "added <name> <id>" or "failed <name> <kind>", then "done".
//   qs_peer_itemstore <log> <data root> edit <name> <count> <tag> <go file>
//     loads the folder, logs "loaded", waits until the go file exists, then
//     saves the rule <name> <count> times, its Example <tag>0, <tag>1, ...;
//     a save another program's got ahead of is made again over the rule as
//     read again, as a window's next OK makes it. Logs "failed <n> <kind>"
//     for a save that ended otherwise, then "saved <count> changed <n>" and
//     "done".
//   qs_peer_itemstore <log> <data root> rename <name> <new name> <go file>
//     loads the folder, logs "loaded", waits until the go file exists, then
//     renames the rule <name> to <new name> and saves it, logging "waiting"
//     the first time it sleeps meanwhile, then "save <kind>" and "done".
//   qs_peer_itemstore <log> <data root> save <name> <go file>
//   qs_peer_itemstore <log> <data root> delete <name> <go file>
//     loads the folder, logs "loaded", waits until the go file exists, then
//     saves the rule <name> once (its Example "peer") or deletes it, logging
//     "waiting" the first time it sleeps meanwhile (for another program's
//     lock), then "save <kind>" (Saved, Changed, Deleted, Failed) or
//     "delete <outcome>" (Deleted, NotOurs, Failed), and "done".
#include "data/core/BasicDataCoreAccess.h"
#include "data/store/DataItems.h"
#include "data/store/SaveOutcome.h"
#include "platform/Clock.h"
#include "support/PeerLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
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

// Real time; the first sleep is logged: the moment this program waits for
// another one's lock.
class TellingClock : public qs::Clock {
public:
    TellingClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }
    void sleep(int ms) override
    {
        if (!m_told)
            logLine(QStringLiteral("waiting"));
        m_told = true;
        QThread::msleep(static_cast<unsigned long>(ms));
    }

private:
    QElapsedTimer m_timer;
    bool m_told = false;
};

const char* kindName(qs::SaveOutcome::Kind AKind)
{
    switch (AKind) {
    case qs::SaveOutcome::Kind::Saved:
        return "Saved";
    case qs::SaveOutcome::Kind::Changed:
        return "Changed";
    case qs::SaveOutcome::Kind::Deleted:
        return "Deleted";
    case qs::SaveOutcome::Kind::Unreadable:
        return "Unreadable";
    case qs::SaveOutcome::Kind::NameTaken:
        return "NameTaken";
    case qs::SaveOutcome::Kind::Failed:
        break;
    }
    return "Failed";
}

const char* outcomeName(qs::DeleteOutcome AOutcome)
{
    switch (AOutcome) {
    case qs::DeleteOutcome::Deleted:
        return "Deleted";
    case qs::DeleteOutcome::NotOurs:
        return "NotOurs";
    case qs::DeleteOutcome::Gone:
        return "Gone";
    case qs::DeleteOutcome::Failed:
        break;
    }
    return "Failed";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!((mode == QStringLiteral("add") && argc == 7) ||
          (mode == QStringLiteral("load") && argc == 5) ||
          (mode == QStringLiteral("replace") && argc == 6) ||
          (mode == QStringLiteral("edit") && argc == 8) ||
          (mode == QStringLiteral("rename") && argc == 7) ||
          ((mode == QStringLiteral("save") || mode == QStringLiteral("delete")) && argc == 6))) {
        std::fprintf(stderr,
                     "usage: qs_peer_itemstore <log> <data root> add <count> <prefix> <go file>\n"
                     "       qs_peer_itemstore <log> <data root> load <go file>\n"
                     "       qs_peer_itemstore <log> <data root> replace <old> <new>\n"
                     "       qs_peer_itemstore <log> <data root> edit <name> <count> <tag> "
                     "<go file>\n"
                     "       qs_peer_itemstore <log> <data root> rename <name> <new name> "
                     "<go file>\n"
                     "       qs_peer_itemstore <log> <data root> save|delete <name> <go file>\n");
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
        qs::SaveOutcome outcome;
        if (const qs::TDataItem* added = items.AddNewItem(std::move(item), false, true, &outcome))
            logLine(QStringLiteral("added %1 %2").arg(added->Name()).arg(added->ID()));
        else
            logLine(
                QStringLiteral("failed %1 %2").arg(AName, QLatin1String(kindName(outcome.kind))));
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
    if (mode == QStringLiteral("save") || mode == QStringLiteral("delete")) {
        load();
        logLine(QStringLiteral("loaded"));
        if (!waitForFile(QString::fromLocal8Bit(argv[5])))
            return 3;
        auto* rule = static_cast<TNamingItem*>(items.GetItem(QString::fromLocal8Bit(argv[4])));
        if (!rule) {
            logLine(QStringLiteral("failed no rule"));
            return 0;
        }
        TellingClock clock;
        qs::ScopedClock scoped(clock);
        if (mode == QStringLiteral("save")) {
            rule->Data().Example = QStringLiteral("peer");
            const qs::SaveOutcome outcome = items.AddUpdateItem(rule, false, true);
            logLine(QStringLiteral("save ") + QLatin1String(kindName(outcome.kind)));
        } else {
            logLine(QStringLiteral("delete ") + QLatin1String(outcomeName(items.DeleteItem(rule))));
        }
        logLine(QStringLiteral("done"));
        return 0;
    }
    if (mode == QStringLiteral("rename")) {
        load();
        logLine(QStringLiteral("loaded"));
        if (!waitForFile(QString::fromLocal8Bit(argv[6])))
            return 3;
        qs::TDataItem* rule = items.GetItem(QString::fromLocal8Bit(argv[4]));
        if (!rule) {
            logLine(QStringLiteral("failed no rule"));
            return 0;
        }
        TellingClock clock;
        qs::ScopedClock scoped(clock);
        rule->SetName(QString::fromLocal8Bit(argv[5]));
        const qs::SaveOutcome outcome = items.AddUpdateItem(rule, false, true);
        logLine(QStringLiteral("save ") + QLatin1String(kindName(outcome.kind)));
        logLine(QStringLiteral("done"));
        return 0;
    }
    if (mode == QStringLiteral("edit")) {
        load();
        logLine(QStringLiteral("loaded"));
        if (!waitForFile(QString::fromLocal8Bit(argv[7])))
            return 3;
        auto* rule = static_cast<TNamingItem*>(items.GetItem(QString::fromLocal8Bit(argv[4])));
        const int count = QString::fromLocal8Bit(argv[5]).toInt();
        const QString tag = QString::fromLocal8Bit(argv[6]);
        int saved = 0;
        int changed = 0;
        for (int i = 0; rule && i < count; ++i) {
            // Bounded: the others save as many times.
            for (int tries = 0; tries < 100000; ++tries) {
                rule->Data().Example = tag + QString::number(i);
                const qs::SaveOutcome outcome = items.AddUpdateItem(rule, false, true);
                if (outcome.kind == qs::SaveOutcome::Kind::Saved) {
                    ++saved;
                    break;
                }
                if (outcome.kind != qs::SaveOutcome::Kind::Changed) {
                    logLine(QStringLiteral("failed %1 %2").arg(i).arg(int(outcome.kind)));
                    break;
                }
                ++changed;
            }
        }
        logLine(QStringLiteral("saved %1 changed %2").arg(saved).arg(changed));
        logLine(QStringLiteral("done"));
        return 0;
    }
    load();
    logLine(QStringLiteral("loaded"));
    if (!waitForFile(QString::fromLocal8Bit(argv[6])))
        return 3;
    TellingClock clock;
    qs::ScopedClock scoped(clock);
    const int count = QString::fromLocal8Bit(argv[4]).toInt();
    const QString prefix = QString::fromLocal8Bit(argv[5]);
    for (int i = 0; i < count; ++i)
        add(prefix + QString::number(i));
    logLine(QStringLiteral("done"));
    return 0;
}
