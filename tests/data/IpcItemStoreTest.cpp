// Two programs adding and repairing items in one folder at the same moment:
// every item reported added, and every item of the folder, ends up in
// exactly one file, under a name that matches its ID.
#include "data/ItemFiles.h"
#include "data/store/DataItems.h"
#include "data/store/DataUtils.h"
#include "frame/MyUtilsFiles.h"
#include "platform/ConfinedFolder.h"
#include "support/PeerProcess.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace qs {
namespace {

using namespace itemfiles;

struct ItemFolder {
    explicit ItemFolder(const QString& ARoot = test::tempPath(QStringLiteral("data")))
    {
        model = test::DataModelBuilder().dataRoot(ARoot).groups({1}).build();
        items = std::make_unique<TDataItems>(*model, itNaming);
        dir = items->GetSettingsDir(false, false);
        QDir().mkpath(dir);
    }

    void load() { items->LoadItems(items->MakeLoader<TNamingItem>()); }

    // The peer on the same data folder.
    QStringList args(const QStringList& more) const
    {
        return QStringList{model->dataRoot()} + more;
    }

    std::unique_ptr<DataModel> model;
    std::unique_ptr<TDataItems> items;
    QString dir;
};

// What the folder holds: the files of each item name, and the files whose
// name is not their item's data file name.
struct Scan {
    int files = 0;
    QHash<QString, QStringList> byName;
    QHash<int, QString> nameOfID;
    QStringList misnamed;
};

Scan scanFolder(const QString& ADir)
{
    Scan s;
    for (const QString& name : QDir(ADir).entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        QString text;
        EXPECT_TRUE(TryLoadTextFile(ADir + u'/' + name, text)) << name.toStdString();
        TRecNaming rec;
        TDataUtils::TextToRecNaming(text, rec, true);
        ++s.files;
        s.byName[rec.Name] << name;
        s.nameOfID.insert(rec.ID, rec.Name);
        if (name != ItemFileName(itNaming, rec.ID) || rec.ID > kMaxItemID)
            s.misnamed << name;
    }
    return s;
}

// Each of the names in exactly one file.
void expectOnce(const Scan& AScan, const QString& APrefix, int ACount)
{
    int lost = 0;
    int twice = 0;
    for (int i = 0; i < ACount; ++i) {
        const qsizetype n = AScan.byName.value(APrefix + QString::number(i)).size();
        lost += n == 0;
        twice += n > 1;
    }
    EXPECT_EQ(lost, 0) << APrefix.toStdString() << ": items in no file";
    EXPECT_EQ(twice, 0) << APrefix.toStdString() << ": items in two files";
}

// The IDs the peer reported for the items it added; each file holds its item.
QList<int> reportedIDs(const test::PeerProcess& APeer, const Scan& AScan)
{
    QList<int> ids;
    for (const QString& line : APeer.lines()) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("failed "))) << line.toStdString();
        if (!line.startsWith(QStringLiteral("added ")))
            continue;
        const QStringList parts = line.split(u' ');
        const int id = parts.value(2).toInt();
        EXPECT_EQ(AScan.nameOfID.value(id), parts.value(1)) << line.toStdString();
        ids << id;
    }
    return ids;
}

bool finished(test::PeerProcess& APeer)
{
    return APeer.process().waitForFinished(test::processWaitMs()) &&
           APeer.process().exitStatus() == QProcess::NormalExit && APeer.process().exitCode() == 0;
}

void writeMisnumbered(const QString& ADir, int ACount)
{
    // IDs above 10000 are never kept: every one of these is renumbered.
    for (int i = 0; i < ACount; ++i)
        ASSERT_FALSE(writeItem(ADir, itNaming, 10001 + i,
                               itemText(itNaming, 10001 + i, QStringLiteral("R%1").arg(i)),
                               baseTime())
                         .isEmpty());
}

TEST(IpcItemStore, ItemsAddedDuringARepairAreKept)
{
    constexpr int kMisnumbered = 2000;
    constexpr int kAdded = 200;
    ItemFolder f;
    // The adder loaded the folder before the misnumbered files came, and
    // starts adding once the repair has written its first file.
    test::PeerProcess adder(QStringLiteral("itemstore"));
    ASSERT_TRUE(
        adder.start(f.args({QStringLiteral("add"), QString::number(kAdded), QStringLiteral("A"),
                            f.dir + QStringLiteral("/Naming-00001.ini")})));
    ASSERT_FALSE(adder.waitForLine(QStringLiteral("loaded")).isEmpty());
    writeMisnumbered(f.dir, kMisnumbered);

    f.load();
    ASSERT_TRUE(finished(adder));

    const Scan scan = scanFolder(f.dir);
    EXPECT_EQ(scan.files, kMisnumbered + kAdded);
    EXPECT_TRUE(scan.misnamed.isEmpty()) << scan.misnamed.join(u' ').toStdString();
    expectOnce(scan, QStringLiteral("R"), kMisnumbered);
    expectOnce(scan, QStringLiteral("A"), kAdded);
    const QList<int> added = reportedIDs(adder, scan);
    EXPECT_EQ(added.size(), kAdded);
    // The adds met the repair: IDs among those it handed out.
    const int during =
        int(std::count_if(added.begin(), added.end(), [](int id) { return id < kMisnumbered; }));
    EXPECT_GT(during, 0) << "the adds came after the repair";
    RecordProperty("added_during_repair", during);
    std::printf("repaired %d, added %d (%d during the repair), files %d\n", kMisnumbered,
                int(added.size()), during, scan.files);
}

TEST(IpcItemStore, TwoProgramsAddingAtOnceKeepEveryItem)
{
    constexpr int kEach = 300;
    ItemFolder f;
    f.load();
    const QString go = test::tempRoot() + QStringLiteral("/go");
    test::PeerProcess peer(QStringLiteral("itemstore"));
    ASSERT_TRUE(peer.start(
        f.args({QStringLiteral("add"), QString::number(kEach), QStringLiteral("P"), go})));
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("loaded")).isEmpty());
    ASSERT_TRUE(QFile(go).open(QIODevice::WriteOnly));

    QList<int> ours;
    for (int i = 0; i < kEach; ++i) {
        auto item = std::make_unique<TNamingItem>(f.items.get());
        item->Data().Name = QStringLiteral("T%1").arg(i);
        const TDataItem* added = f.items->AddNewItem(std::move(item), false, true);
        ASSERT_NE(added, nullptr) << i;
        ours << added->ID();
    }
    ASSERT_TRUE(finished(peer));

    const Scan scan = scanFolder(f.dir);
    EXPECT_EQ(scan.files, 2 * kEach);
    EXPECT_TRUE(scan.misnamed.isEmpty()) << scan.misnamed.join(u' ').toStdString();
    expectOnce(scan, QStringLiteral("T"), kEach);
    expectOnce(scan, QStringLiteral("P"), kEach);
    for (int i = 0; i < kEach; ++i)
        EXPECT_EQ(scan.nameOfID.value(ours[i]), QStringLiteral("T%1").arg(i));
    const QList<int> theirs = reportedIDs(peer, scan);
    EXPECT_EQ(theirs.size(), kEach);
    std::printf("added %d here and %d there, files %d\n", int(ours.size()), int(theirs.size()),
                scan.files);
}

// Both programs add items of the same names at once, from either end of
// the list, so that they meet in the middle: each name ends up in exactly
// one file, added by one of them; the other is told the name is taken.
TEST(IpcItemStore, TwoProgramsAddingOneNameAtOnceMakeItOnce)
{
    constexpr int kNames = 100;
    ItemFolder f;
    f.load();
    const QString go = test::tempRoot() + QStringLiteral("/go");
    test::PeerProcess peer(QStringLiteral("itemstore"));
    ASSERT_TRUE(peer.start(
        f.args({QStringLiteral("add"), QString::number(kNames), QStringLiteral("S"), go})));
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("loaded")).isEmpty());
    ASSERT_TRUE(QFile(go).open(QIODevice::WriteOnly));

    QSet<QString> ours;
    for (int i = kNames - 1; i >= 0; --i) {
        const QString name = QStringLiteral("S%1").arg(i);
        auto item = std::make_unique<TNamingItem>(f.items.get());
        item->Data().Name = name;
        SaveOutcome outcome;
        if (f.items->AddNewItem(std::move(item), false, true, &outcome))
            ours.insert(name);
        else
            EXPECT_EQ(outcome.kind, SaveOutcome::Kind::NameTaken) << name.toStdString();
    }
    ASSERT_TRUE(finished(peer));

    const Scan scan = scanFolder(f.dir);
    EXPECT_EQ(scan.files, kNames);
    EXPECT_TRUE(scan.misnamed.isEmpty()) << scan.misnamed.join(u' ').toStdString();
    expectOnce(scan, QStringLiteral("S"), kNames);
    int theirs = 0;
    for (const QString& line : peer.lines()) {
        const QStringList parts = line.split(u' ');
        if (parts.value(0) == QStringLiteral("added")) {
            ++theirs;
            EXPECT_FALSE(ours.contains(parts.value(1))) << "added by both: " << line.toStdString();
        } else if (parts.value(0) == QStringLiteral("failed")) {
            EXPECT_EQ(parts.value(2), QStringLiteral("NameTaken")) << line.toStdString();
            EXPECT_TRUE(ours.contains(parts.value(1)))
                << "added by neither: " << line.toStdString();
        }
    }
    EXPECT_EQ(int(ours.size()) + theirs, kNames);
    std::printf("added %d here and %d there\n", int(ours.size()), theirs);
}

// Both programs load the folder of misnumbered files at once: each item is
// renumbered by one of them, and none is left in two files.
TEST(IpcItemStore, TwoProgramsRepairingAtOnceKeepEachItemOnce)
{
    constexpr int kMisnumbered = 500;
    ItemFolder f;
    writeMisnumbered(f.dir, kMisnumbered);
    const QString go = test::tempRoot() + QStringLiteral("/go");
    test::PeerProcess peer(QStringLiteral("itemstore"));
    ASSERT_TRUE(peer.start(f.args({QStringLiteral("load"), go})));
    ASSERT_TRUE(QFile(go).open(QIODevice::WriteOnly));
    f.load();
    ASSERT_TRUE(finished(peer));

    const Scan scan = scanFolder(f.dir);
    EXPECT_EQ(scan.files, kMisnumbered);
    EXPECT_TRUE(scan.misnamed.isEmpty()) << scan.misnamed.join(u' ').toStdString();
    expectOnce(scan, QStringLiteral("R"), kMisnumbered);
    // The next load lists each item once, none waiting as a twin.
    f.load();
    EXPECT_EQ(f.items->Count(), kMisnumbered);
    EXPECT_EQ(f.items->TempItems.Count(), 0);
}

// The record in <dir>/Naming-NNNNN.ini.
TRecNaming recordIn(const QString& ADir, int AID)
{
    QString text;
    TRecNaming rec;
    if (TryLoadTextFile(ADir + u'/' + ItemFileName(itNaming, AID), text))
        TDataUtils::TextToRecNaming(text, rec, true);
    return rec;
}

// The other program deleted an item that this one has loaded, and a new
// item of its took the freed ID and file name. Saving or deleting the stale
// item here leaves the new item's file as it is: the save writes nothing
// and says the item is gone, naming what its file holds now; the item keeps
// its name and edit, for a save anew.
TEST(IpcItemStore, AStaleItemLeavesTheFileOfTheItemThatTookItsID)
{
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "delete");
        ItemFolder f(test::tempPath(save ? QStringLiteral("save") : QStringLiteral("delete")));
        for (const QString& name :
             {QStringLiteral("S-1"), QStringLiteral("S-2"), QStringLiteral("S-3")}) {
            auto item = std::make_unique<TNamingItem>(f.items.get());
            item->Data().Name = name;
            ASSERT_TRUE(f.items->AddNewItem(std::move(item), false, true));
        }
        auto* stale = static_cast<TNamingItem*>(f.items->GetItem(QStringLiteral("S-3")));
        ASSERT_EQ(stale->ID(), 3);
        // While the file is its own, a save replaces it, time after time.
        for (int i = 0; i < 2; ++i) {
            stale->Data().Example = QStringLiteral("before %1").arg(i);
            ASSERT_EQ(f.items->AddUpdateItem(stale, false, true).kind, SaveOutcome::Kind::Saved);
            ASSERT_EQ(recordIn(f.dir, 3).Example, stale->Data().Example);
        }
        test::PeerProcess peer(QStringLiteral("itemstore"));
        ASSERT_TRUE(peer.start(
            f.args({QStringLiteral("replace"), QStringLiteral("S-3"), QStringLiteral("NEW-B")})));
        ASSERT_TRUE(finished(peer));
        ASSERT_TRUE(peer.lines().contains(QStringLiteral("added NEW-B 3")))
            << peer.lines().join(u'|').toStdString();

        if (save) {
            stale->Data().Example = QStringLiteral("edited here");
            const SaveOutcome outcome = f.items->AddUpdateItem(stale, false, true);
            EXPECT_EQ(outcome.kind, SaveOutcome::Kind::Deleted);
            EXPECT_EQ(outcome.name, QStringLiteral("S-3"));
            EXPECT_EQ(outcome.other, QStringLiteral("NEW-B"));
            EXPECT_EQ(stale->ID(), 3);
            EXPECT_EQ(outcome.file, stale->GetDataFileName());
            EXPECT_EQ(stale->Name(), QStringLiteral("S-3"));
            EXPECT_EQ(stale->Data().Example, QStringLiteral("edited here")) << "not read again";
            EXPECT_TRUE(stale->Gone());
        } else {
            EXPECT_EQ(f.items->DeleteItem(stale), DeleteOutcome::NotOurs);
        }
        const Scan scan = scanFolder(f.dir);
        EXPECT_EQ(scan.nameOfID.value(3), QStringLiteral("NEW-B"));
        EXPECT_EQ(scan.files, 3);
        EXPECT_TRUE(scan.misnamed.isEmpty()) << scan.misnamed.join(u' ').toStdString();
        f.load();
        EXPECT_TRUE(f.items->GetItem(QStringLiteral("NEW-B")));
        EXPECT_FALSE(f.items->GetItem(QStringLiteral("S-3")));
        EXPECT_EQ(f.items->Count(), 3);
        EXPECT_EQ(f.items->TempItems.Count(), 0);
    }
}

// Two programs have the same rule loaded; one deletes it while the other
// saves an edit of it. The first is stopped between its look at the file
// and its act, and the other goes on meanwhile: it waits for the first
// (for the lock the first holds), then finds what the first left. So one
// of them is told the other came first: a save after the delete is told
// "deleted" and brings nothing back, a delete after the save is told the
// file is not the one it read and leaves the edit. No program is told it
// succeeded where a load shows otherwise.
TEST(IpcItemStore, ADeleteAndASaveOfOneItemLetOneBeToldTheOtherCameFirst)
{
    for (const bool deleteHere : {true, false}) {
        SCOPED_TRACE(deleteHere ? "deleted here, saved there" : "saved here, deleted there");
        ItemFolder f(test::tempPath(deleteHere ? QStringLiteral("del") : QStringLiteral("save")));
        for (const QString& name : {QStringLiteral("S-1"), QStringLiteral("S-3")}) {
            auto item = std::make_unique<TNamingItem>(f.items.get());
            item->Data().Name = name;
            ASSERT_TRUE(f.items->AddNewItem(std::move(item), false, true));
        }
        auto* rule = static_cast<TNamingItem*>(f.items->GetItem(QStringLiteral("S-3")));
        const int id = rule->ID();
        const QString file = rule->GetDataFileName();
        const QString go = f.model->dataRoot() + QStringLiteral("/go");
        test::PeerProcess peer(QStringLiteral("itemstore"));
        ASSERT_TRUE(
            peer.start(f.args({deleteHere ? QStringLiteral("save") : QStringLiteral("delete"),
                               QStringLiteral("S-3"), go})));
        ASSERT_FALSE(peer.waitForLine(QStringLiteral("loaded")).isEmpty());
        const QString told = deleteHere ? QStringLiteral("save ") : QStringLiteral("delete ");
        const auto peerTold = [&] {
            const QStringList lines = peer.lines();
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString& line) { return line.startsWith(told); });
        };
        // Stopped once, between its look at the rule's file and its act:
        // the other program goes now, until it is done or waits for us.
        int stops = 0;
        setCheckedActHookForTests([&](const QString& name) {
            if (name != QFileInfo(file).fileName() || stops++ > 0)
                return;
            QFile(go).open(QIODevice::WriteOnly);
            EXPECT_TRUE(test::waitUntil(
                [&] { return peerTold() || peer.lines().contains(QStringLiteral("waiting")); },
                peer.process()));
        });
        DeleteOutcome deleted = DeleteOutcome::Failed;
        SaveOutcome saved;
        if (deleteHere) {
            deleted = f.items->DeleteItem(rule);
        } else {
            rule->Data().Example = QStringLiteral("here");
            saved = f.items->AddUpdateItem(rule, false, true);
        }
        setCheckedActHookForTests({});
        ASSERT_EQ(stops, 1);
        ASSERT_TRUE(test::waitUntil(peerTold, peer.process()));
        ASSERT_TRUE(finished(peer));
        const QStringList lines = peer.lines();
        const QString peerOutcome =
            lines.filter(QRegularExpression(QStringLiteral("^") + told)).value(0).mid(told.size());

        f.load();
        if (deleteHere) {
            EXPECT_EQ(deleted, DeleteOutcome::Deleted);
            EXPECT_EQ(peerOutcome, QStringLiteral("Deleted")) << lines.join(u'|').toStdString();
            EXPECT_FALSE(QFileInfo::exists(file));
            EXPECT_EQ(f.items->GetItem(QStringLiteral("S-3")), nullptr);
        } else {
            EXPECT_EQ(saved.kind, SaveOutcome::Kind::Saved);
            EXPECT_EQ(peerOutcome, QStringLiteral("NotOurs")) << lines.join(u'|').toStdString();
            EXPECT_EQ(recordIn(f.dir, id).Example, QStringLiteral("here"));
            const auto* back = static_cast<TNamingItem*>(f.items->GetItem(QStringLiteral("S-3")));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->Data().Example, QStringLiteral("here"));
        }
        EXPECT_EQ(f.items->Count(), deleteHere ? 1 : 2);
        EXPECT_EQ(f.items->TempItems.Count(), 0);
    }
}

// This program renames a rule to a name while the other program renames
// another rule to it, or adds one of it. This one is stopped between its
// look at its rule's file and its act, and the other goes on meanwhile: it
// waits for this one's lock on the folder's names, then finds the name
// taken and is told so. One file holds the name; every load lists it once.
TEST(IpcItemStore, OfTwoProgramsGivingOneNameAtOnceOnlyTheFirstMakesIt)
{
    for (const bool peerRenames : {true, false}) {
        SCOPED_TRACE(peerRenames ? "renamed there" : "added there");
        ItemFolder f(test::tempPath(peerRenames ? QStringLiteral("ren") : QStringLiteral("add")));
        for (const QString& name : {QStringLiteral("R-1"), QStringLiteral("R-2")}) {
            auto item = std::make_unique<TNamingItem>(f.items.get());
            item->Data().Name = name;
            ASSERT_TRUE(f.items->AddNewItem(std::move(item), false, true));
        }
        TDataItem* rule = f.items->GetItem(QStringLiteral("R-1"));
        const QString file = rule->GetDataFileName();
        const QString go = f.model->dataRoot() + QStringLiteral("/go");
        test::PeerProcess peer(QStringLiteral("itemstore"));
        ASSERT_TRUE(peer.start(
            f.args(peerRenames ? QStringList{QStringLiteral("rename"), QStringLiteral("R-2"),
                                             QStringLiteral("X0"), go}
                               : QStringList{QStringLiteral("add"), QStringLiteral("1"),
                                             QStringLiteral("X"), go})));
        ASSERT_FALSE(peer.waitForLine(QStringLiteral("loaded")).isEmpty());
        const QString told = peerRenames ? QStringLiteral("save ") : QStringLiteral("failed X0 ");
        const auto peerTold = [&] {
            const QStringList lines = peer.lines();
            return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
                return line.startsWith(told) || line.startsWith(QStringLiteral("added "));
            });
        };
        int stops = 0;
        setCheckedActHookForTests([&](const QString& name) {
            if (name != QFileInfo(file).fileName() || stops++ > 0)
                return;
            QFile(go).open(QIODevice::WriteOnly);
            EXPECT_TRUE(test::waitUntil(
                [&] { return peerTold() || peer.lines().contains(QStringLiteral("waiting")); },
                peer.process()));
        });
        rule->SetName(QStringLiteral("X0"));
        const SaveOutcome saved = f.items->AddUpdateItem(rule, false, true);
        setCheckedActHookForTests({});
        ASSERT_EQ(stops, 1);
        ASSERT_TRUE(finished(peer));
        const QStringList lines = peer.lines();

        EXPECT_EQ(saved.kind, SaveOutcome::Kind::Saved);
        EXPECT_TRUE(lines.contains(peerRenames ? QStringLiteral("save NameTaken")
                                               : QStringLiteral("failed X0 NameTaken")))
            << lines.join(u'|').toStdString();
        const Scan scan = scanFolder(f.dir);
        EXPECT_EQ(scan.byName.value(QStringLiteral("X0")), QStringList{QFileInfo(file).fileName()});
        EXPECT_EQ(scan.byName.value(QStringLiteral("R-2")).size(), 1);
        EXPECT_EQ(scan.files, 2);
        f.load();
        EXPECT_EQ(f.items->Count(), 2);
        EXPECT_EQ(f.items->TempItems.Count(), 0);
    }
}

// Three programs have the same rule loaded and save an edit of it, again
// and again. A save another program got ahead of writes nothing and is
// made again over the rule as read again, as the window's next OK makes
// it: every edit is saved, and the rule stays in one file, listed once.
TEST(IpcItemStore, ThreeProgramsSavingOneItemKeepItInOneFile)
{
    constexpr int kEach = 300;
    ItemFolder f;
    for (const QString& name :
         {QStringLiteral("S-1"), QStringLiteral("S-2"), QStringLiteral("S-3")}) {
        auto item = std::make_unique<TNamingItem>(f.items.get());
        item->Data().Name = name;
        ASSERT_TRUE(f.items->AddNewItem(std::move(item), false, true));
    }
    const QString go = test::tempRoot() + QStringLiteral("/go");
    test::PeerProcess b(QStringLiteral("itemstore"));
    test::PeerProcess c(QStringLiteral("itemstore"));
    for (auto [peer, tag] : {std::pair{&b, "B"}, std::pair{&c, "C"}}) {
        ASSERT_TRUE(peer->start(f.args({QStringLiteral("edit"), QStringLiteral("S-3"),
                                        QString::number(kEach), QString::fromLatin1(tag), go})));
        ASSERT_FALSE(peer->waitForLine(QStringLiteral("loaded")).isEmpty());
    }
    ASSERT_TRUE(QFile(go).open(QIODevice::WriteOnly));

    auto* rule = static_cast<TNamingItem*>(f.items->GetItem(QStringLiteral("S-3")));
    int saved = 0;
    int changed = 0;
    for (int i = 0; i < kEach; ++i) {
        for (int tries = 0; tries < 100000; ++tries) {
            rule->Data().Example = QStringLiteral("A%1").arg(i);
            const SaveOutcome outcome = f.items->AddUpdateItem(rule, false, true);
            if (outcome.kind == SaveOutcome::Kind::Saved) {
                ++saved;
                break;
            }
            ASSERT_EQ(outcome.kind, SaveOutcome::Kind::Changed) << i;
            ++changed;
        }
    }
    ASSERT_TRUE(finished(b));
    ASSERT_TRUE(finished(c));
    EXPECT_EQ(saved, kEach);
    for (const test::PeerProcess* peer : {&b, &c}) {
        const QStringList lines = peer->lines();
        const QStringList told = lines.filter(QRegularExpression(QStringLiteral("^saved ")));
        ASSERT_EQ(told.size(), 1) << lines.join(u'|').toStdString();
        EXPECT_EQ(told.first().section(u' ', 1, 1), QString::number(kEach));
        changed += told.first().section(u' ', 3, 3).toInt();
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^failed "))).isEmpty())
            << lines.join(u'|').toStdString();
    }

    const Scan scan = scanFolder(f.dir);
    EXPECT_EQ(scan.files, 3);
    EXPECT_EQ(scan.byName.value(QStringLiteral("S-3")).size(), 1);
    EXPECT_TRUE(scan.misnamed.isEmpty()) << scan.misnamed.join(u' ').toStdString();
    const QString last = recordIn(f.dir, 3).Example;
    EXPECT_TRUE(last == QStringLiteral("A%1").arg(kEach - 1) ||
                last == QStringLiteral("B%1").arg(kEach - 1) ||
                last == QStringLiteral("C%1").arg(kEach - 1))
        << last.toStdString();
    f.load();
    EXPECT_EQ(f.items->Count(), 3);
    EXPECT_EQ(f.items->TempItems.Count(), 0);
    std::printf("saved %d times in each program, %d told another program got ahead\n", saved,
                changed);
}

} // namespace
} // namespace qs
