// The item store: incremental loads and reloads, group admission, repair of
// misnamed files, IDs and names, the view state, deleting and sharing.
#include "data/ItemFiles.h"
#include "data/core/BasicDataCoreAccess.h"
#include "data/core/ConfigFile.h"
#include "data/core/Users.h"
#include "data/store/DataItems.h"
#include "data/store/DataUtils.h"
#include "frame/AppCore.h"

#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace qs {
namespace {

using namespace itemfiles;

class ItemStore : public testing::Test {
protected:
    void SetUp() override { build(ProgramKind::Other); }

    void build(ProgramKind program)
    {
        items.reset();
        test::DataModelBuilder b;
        model = b.program(program).clock(fakeClock).sharedDir().groups({1}).build();
        core = b.core();
        items = std::make_unique<TDataItems>(*model, itNaming);
        local = items->GetSettingsDir(false, false);
        shared = items->GetSettingsDir(true, false);
    }

    void load() { items->LoadItems(items->MakeLoader<TNamingItem>()); }

    QString write(const QString& folder, int fileID, int id, const QString& name, int tagID = 0,
                  int second = 0)
    {
        return writeItem(folder, itNaming, fileID, itemText(itNaming, id, name, tagID),
                         baseTime().addSecs(second));
    }

    QStringList names(const TItemList& list) const
    {
        QStringList r;
        for (qsizetype i = 0; i < list.Count(); ++i)
            r << list.Name(i) + (list.Item(i)->Shared ? QStringLiteral("*") : QString());
        return r;
    }

    QString errorsLog() const
    {
        return GetLogFile().GetLogFileText(GetLogFile().GetFileName(lfConvertErrors));
    }

    ManualClock fakeClock;
    std::unique_ptr<DataModel> model;
    BasicDataCoreAccess* core = nullptr;
    std::unique_ptr<TDataItems> items;
    QString local;
    QString shared;
};

TEST_F(ItemStore, NamesFoldersAndFiles)
{
    EXPECT_EQ(ItemFileName(itCabinet, 7), QStringLiteral("Cabinet-00007.ini"));
    EXPECT_EQ(ItemTypeFolderName(itCustomList), QStringLiteral("CustomLists"));
    EXPECT_EQ(ItemTypeToDBTypeID(itADMData), 105);
    EXPECT_TRUE(local.endsWith(QStringLiteral("/data/Settings/Namings")));
    EXPECT_TRUE(shared.endsWith(QStringLiteral("/shared/Settings/Namings")));
    // A shared folder that is set but gone: the local copy, marked as cached.
    core->sharedDir = test::tempRoot() + QStringLiteral("/gone");
    EXPECT_TRUE(items->GetSettingsDir(true, false)
                    .endsWith(QStringLiteral("/data/Shared/Settings/Namings")));
    EXPECT_TRUE(core->isSharedCached);
    core->sharedDisabled = true;
    EXPECT_TRUE(items->GetSettingsDir(true, false).isEmpty());
}

TEST_F(ItemStore, LoadAndReload)
{
    write(local, 1, 1, QStringLiteral("A"));
    write(local, 2, 2, QStringLiteral("B"));
    write(local, 3, 3, QStringLiteral("C"));
    write(shared, 1, 1, QStringLiteral("S"));
    // Excluded for group 1, the only group of the user.
    write(shared, 2, 2, QStringLiteral("X"), 1);
    // Same name as a local item: the shared one loads first, the local one waits.
    write(shared, 3, 3, QStringLiteral("a"));
    load();
    EXPECT_EQ(names(items->Items), (QStringList{"a*", "B", "C", "S*"}));
    EXPECT_EQ(names(items->TempItems), (QStringList{"A"}));
    EXPECT_TRUE(items->HasUpdated);

    TDataItem* b = items->GetItem(QStringLiteral("B"));
    TDataItem* s = items->GetItem(QStringLiteral("S"));
    TDataItem* waiting = items->TempItems.Item(0);
    const QDateTime aTime = QFileInfo(local + QStringLiteral("/Naming-00001.ini")).lastModified();

    write(local, 2, 2, QStringLiteral("B2"), 0, 10);            // changed
    QFile::remove(local + QStringLiteral("/Naming-00003.ini")); // vanished
    write(local, 4, 4, QStringLiteral("D"));                    // new
    write(shared, 1, 1, QStringLiteral("S"), 1 | 4, 10);        // now excluded
    model->SetUserGroupIDs({1, 3});                             // X now admitted
    load();
    EXPECT_EQ(names(items->Items), (QStringList{"a*", "B2", "D", "X*"}));
    EXPECT_EQ(names(items->TempItems), (QStringList{"A"}));
    // Unchanged and changed items keep their objects.
    EXPECT_EQ(items->GetItem(QStringLiteral("B2")), b);
    EXPECT_EQ(items->TempItems.Item(0), waiting);
    EXPECT_EQ(items->GetItem(QStringLiteral("S")), nullptr);
    (void)s;
    // Nothing was written back and nobody was told.
    EXPECT_EQ(QFileInfo(local + QStringLiteral("/Naming-00001.ini")).lastModified(), aTime);
    EXPECT_EQ(core->noticesPosted, 0);

    // A reload reads no unchanged file: garbage in it, behind its old size
    // and time, goes unseen.
    ASSERT_TRUE(spoilInPlace(local + QStringLiteral("/Naming-00004.ini"), baseTime()));
    TDataItem* d = items->GetItem(QStringLiteral("D"));
    load();
    EXPECT_EQ(items->GetItem(QStringLiteral("D")), d);

    // Deleting the shared "a" lets the waiting local "A" move up into its line.
    items->DeleteItem(items->GetItem(QStringLiteral("a")));
    EXPECT_EQ(names(items->Items), (QStringList{"A", "B2", "D", "X*"}));
    EXPECT_EQ(items->TempItems.Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/Naming-00003.ini")));
    EXPECT_EQ(core->noticesPosted, 1);
}

TEST_F(ItemStore, RepairsMisnamedFilesAndSkipsHeaderlessOnes)
{
    const QString misnamed = write(local, 12, 7, QStringLiteral("Seven"));
    const QString unnamed = write(local, 2, 2, QString());
    const QString empty = writeItem(local, itNaming, 3, QString(), baseTime());
    const QString foreign =
        writeItem(local, itNaming, 4, QStringLiteral("[Cabinet]\r\nID=4\r\nName=Cab"), baseTime());
    load();
    ASSERT_EQ(items->Count(), 1);
    TDataItem* seven = items->GetItem(QStringLiteral("Seven"));
    ASSERT_NE(seven, nullptr);
    // The first free ID; the headerless files keep theirs.
    EXPECT_EQ(seven->ID(), 1);
    EXPECT_TRUE(QFileInfo::exists(local + QStringLiteral("/Naming-00001.ini")));
    EXPECT_FALSE(QFileInfo::exists(misnamed));
    EXPECT_FALSE(QFileInfo::exists(unnamed));
    EXPECT_TRUE(QFileInfo::exists(empty));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    const QString log = errorsLog();
    EXPECT_TRUE(log.contains(QStringLiteral("DELETE SETTTINGS B - ") + misnamed));
    EXPECT_TRUE(log.contains(QStringLiteral("DELETE SETTTINGS A - ") + unnamed));
    EXPECT_TRUE(log.contains(QStringLiteral("SKIPPED SETTINGS - ") + empty));

    TRecNaming rec;
    QString text;
    ASSERT_TRUE(TryLoadTextFile(local + QStringLiteral("/Naming-00001.ini"), text));
    TDataUtils::TextToRecNaming(text, rec, true);
    EXPECT_EQ(rec.ID, 1);
    EXPECT_EQ(rec.Name, QStringLiteral("Seven"));
}

// On this system "Naming-00007.ini" and "naming-00007.ini" are two files:
// each item keeps a file of its own, so deleting, reloading and saving one
// never touches the other's.
TEST_F(ItemStore, CaseTwinsAreTwoFiles)
{
    const QString upper = write(local, 7, 7, QStringLiteral("Upper"));
    const QString lower = local + QStringLiteral("/naming-00007.ini");
    ASSERT_TRUE(writeText(lower, itemText(itNaming, 7, QStringLiteral("Lower")), baseTime()));
    load();
    ASSERT_EQ(names(items->Items), (QStringList{"Lower", "Upper"}));
    TDataItem* u = items->GetItem(QStringLiteral("Upper"));
    TDataItem* l = items->GetItem(QStringLiteral("Lower"));
    EXPECT_EQ(u->GetDataFileName(), upper);
    // Not exactly its data file: renumbered like any misnamed file.
    EXPECT_EQ(l->ID(), 1);
    const QString lowerNow = l->GetDataFileName();
    EXPECT_NE(lowerNow, upper);
    EXPECT_FALSE(QFileInfo::exists(lower));
    EXPECT_TRUE(errorsLog().contains(QStringLiteral("DELETE SETTTINGS B - ") + lower));

    // Saving both writes two files.
    ASSERT_TRUE(u->SaveDataToFile(false));
    ASSERT_TRUE(l->SaveDataToFile(false));
    for (const auto& [file, name] : {std::pair{upper, QStringLiteral("Upper")},
                                     std::pair{lowerNow, QStringLiteral("Lower")}}) {
        QString text;
        ASSERT_TRUE(TryLoadTextFile(file, text)) << file.toStdString();
        TRecNaming rec;
        TDataUtils::TextToRecNaming(text, rec, true);
        EXPECT_EQ(rec.Name, name);
    }

    // Deleting one leaves the other's file; a reload lists the one left.
    items->DeleteItem(u);
    EXPECT_FALSE(QFileInfo::exists(upper));
    EXPECT_TRUE(QFileInfo::exists(lowerNow));
    load();
    EXPECT_EQ(names(items->Items), QStringList{"Lower"});
}

// A file without an item in it (no header, or a header and an ID but no
// Name line: cut short while written, or the older layout) is kept, and
// logged once per change of the file, not on every reload.
TEST_F(ItemStore, FilesWithoutAnItemAreKeptAndLoggedOncePerChange)
{
    const QString cut =
        writeItem(local, itNaming, 5, QStringLiteral("[Naming]\r\nID=5\r\nStatusID=0\r\nTagID=0"),
                  baseTime());
    const QString empty = writeItem(local, itNaming, 6, QString(), baseTime());
    const QByteArray cutBytes = test::readFile(cut);
    auto logged = [&](const QString& path) {
        return errorsLog().count(QStringLiteral("SKIPPED SETTINGS - ") + path);
    };
    load();
    load();
    load();
    EXPECT_EQ(items->Count(), 0);
    EXPECT_EQ(test::readFile(cut), cutBytes) << "kept as it was";
    EXPECT_TRUE(QFileInfo::exists(empty));
    EXPECT_EQ(logged(cut), 1);
    EXPECT_EQ(logged(empty), 1);
    EXPECT_FALSE(errorsLog().contains(QStringLiteral("DELETE SETTTINGS")));

    // Changed files are read again: the finished one loads, the other is
    // logged once more.
    write(local, 5, 5, QStringLiteral("Five"), 0, 20);
    ASSERT_TRUE(writeText(empty, QString(), baseTime().addSecs(20)));
    load();
    load();
    EXPECT_EQ(names(items->Items), QStringList{"Five"});
    EXPECT_EQ(logged(empty), 2);
}

// The older layout of templates and custom lists: a header and the tree or
// list text, no keys, even where a line reads like one. Such files are not
// items, and their text stays.
TEST_F(ItemStore, OlderLayoutTemplatesAndCustomListsKeepTheirText)
{
    struct Case {
        TItemType type;
        QString text;
    } cases[] = {
        {itTemplate, QStringLiteral("[Template]\r\nClients\r\n\tLetters\r\n\tInvoices\r\nStaff")},
        {itCustomList, QStringLiteral("[CustomList]\r\nAlpha\r\nBeta\r\nGamma")},
        {itTemplate, QStringLiteral("[Template]\r\nClients\r\nName=Smith\r\n\tLetters")},
        {itCustomList, QStringLiteral("[CustomList]\r\nAlpha\r\nName=Beta\r\nName=")},
    };
    int fileID = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TDataItems store(*model, c.type);
        const QString path =
            writeItem(store.GetSettingsDir(false, false), c.type, ++fileID, c.text, baseTime());
        ASSERT_FALSE(path.isEmpty());
        const QByteArray bytes = test::readFile(path);
        if (c.type == itTemplate)
            store.LoadItems(store.MakeLoader<TDataItemOf<TRecTemplate>>());
        else
            store.LoadItems(store.MakeLoader<TDataItemOf<TRecCustomList>>());
        EXPECT_EQ(store.Count(), 0);
        EXPECT_EQ(test::readFile(path), bytes);
        EXPECT_TRUE(errorsLog().contains(QStringLiteral("SKIPPED SETTINGS - ") + path));
    }
}

TEST_F(ItemStore, SharedRepairWithoutRightsKeepsTheItemStable)
{
    const QString misnamed = write(shared, 12, 7, QStringLiteral("Seven"));
    load();
    TDataItem* seven = items->GetItem(QStringLiteral("Seven"));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->ID(), 1);
    // Not an administrator: the shared file is neither rewritten nor deleted.
    EXPECT_TRUE(QFileInfo::exists(misnamed));
    EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/Naming-00001.ini")));
    load();
    EXPECT_EQ(items->GetItem(QStringLiteral("Seven")), seven);
    EXPECT_EQ(items->Count(), 1);
    EXPECT_EQ(items->TempItems.Count(), 0);
}

// One load renumbering several files: an ID whose file the repair deleted is
// free again for the next item.
TEST_F(ItemStore, RenumberingReusesTheIDsOfDeletedFiles)
{
    const QString a = write(local, 2, 9, QStringLiteral("A"));
    const QString b = write(local, 3, 0, QStringLiteral("B"));
    write(local, 5, 5, QStringLiteral("C"));
    load();
    ASSERT_EQ(names(items->Items), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(items->GetItemID(QStringLiteral("A")), 1);
    EXPECT_EQ(items->GetItemID(QStringLiteral("B")), 2);
    EXPECT_EQ(items->GetItemID(QStringLiteral("C")), 5);
    EXPECT_FALSE(QFileInfo::exists(local + QStringLiteral("/Naming-00003.ini")));
    for (const auto& [id, name] :
         {std::pair{1, QStringLiteral("A")}, std::pair{2, QStringLiteral("B")}}) {
        QString text;
        ASSERT_TRUE(TryLoadTextFile(local + u'/' + ItemFileName(itNaming, id), text));
        EXPECT_TRUE(text.contains(QStringLiteral("Name=") + name)) << id;
    }
    const QString log = errorsLog();
    EXPECT_TRUE(log.contains(QStringLiteral("DELETE SETTTINGS B - ") + a));
    EXPECT_TRUE(log.contains(QStringLiteral("DELETE SETTTINGS B - ") + b));
}

// A file name beyond ASCII is matched to its item on a reload like any
// other: the unchanged file is not read again.
TEST_F(ItemStore, ReloadMatchesNonAsciiFileNames)
{
    const QString path = shared + QStringLiteral("/Naming-\u00e9t\u00e9.ini");
    ASSERT_TRUE(writeText(path, itemText(itNaming, 7, QStringLiteral("Summer")), baseTime()));
    load();
    TDataItem* summer = items->GetItem(QStringLiteral("Summer"));
    ASSERT_NE(summer, nullptr);
    ASSERT_TRUE(QFileInfo::exists(path)) << "not an administrator: the file stays";
    ASSERT_TRUE(spoilInPlace(path, baseTime()));
    load();
    EXPECT_EQ(items->GetItem(QStringLiteral("Summer")), summer);
}

TEST_F(ItemStore, IDsAndNames)
{
    for (int id : {1, 2, 4})
        write(local, id, id, QStringLiteral("N%1").arg(id));
    write(shared, 3, 3, QStringLiteral("Shared3"));
    load();
    EXPECT_EQ(items->GetNextID(false, true), 3);
    EXPECT_EQ(items->GetNextID(false, false), 5);
    EXPECT_EQ(items->GetNextID(true, true), 1);
    EXPECT_EQ(items->GetItemFromID(10003, false)->Name(), QStringLiteral("Shared3"));
    EXPECT_EQ(items->GetItemNameFromID(4), QStringLiteral("N4"));
    EXPECT_TRUE(items->GetItemNameFromID(3).isEmpty());
    EXPECT_EQ(items->GetSharedItemNameFromID(3), QStringLiteral("Shared3"));
    EXPECT_EQ(items->GetItemFromID(0, false), nullptr);

    // A waiting item's ID is taken, and so is a file written since the load.
    auto waiting = std::make_unique<TNamingItem>(items.get());
    waiting->Data().ID = 3;
    waiting->Data().Name = QStringLiteral("n1");
    items->TempItems.Add(QStringLiteral("n1"), std::move(waiting));
    write(local, 5, 5, QStringLiteral("Late"));
    EXPECT_EQ(items->GetNextID(false, true), 6);
    EXPECT_EQ(items->GetNextID(false, false), 6);

    EXPECT_EQ(items->GetNextName(QStringLiteral("Fresh")), QStringLiteral("Fresh"));
    EXPECT_EQ(items->GetNextName(QStringLiteral("n1")), QStringLiteral("n1_1"));
    auto n11 = std::make_unique<TNamingItem>(items.get());
    n11->Data().Name = QStringLiteral("N1_1");
    items->Items.Add(QStringLiteral("N1_1"), std::move(n11));
    EXPECT_EQ(items->GetNextName(QStringLiteral("n1")), QStringLiteral("n1_2"));
}

TEST_F(ItemStore, NextIDNeverPassesTenThousand)
{
    for (int id = 1; id <= kMaxItemID; ++id) {
        auto item = std::make_unique<TNamingItem>(items.get());
        item->Data().ID = id;
        items->Items.Add(QString::number(id), std::move(item));
    }
    EXPECT_EQ(items->GetNextID(false, true), 0);
    EXPECT_EQ(items->GetNextID(false, false), 0);
    auto extra = std::make_unique<TNamingItem>(items.get());
    extra->Data().Name = QStringLiteral("extra");
    EXPECT_FALSE(extra->SaveDataToFile(false));
    EXPECT_EQ(extra->ID(), 0);
}

TEST_F(ItemStore, ViewStateOrderAndHiddenItems)
{
    build(ProgramKind::Main);
    for (int id : {1, 3, 4, 5})
        write(local, id, id, QStringLiteral("L%1").arg(id));
    write(shared, 2, 2, QStringLiteral("S2"));
    TRecDataItems view;
    view.SortOrderIDs = QStringLiteral("10002,1,99,3");
    view.HiddenIDs = QStringLiteral("4,x");
    writeText(items->GetItemsFileName(), TDataUtils::RecDataItemsToText(itNaming, view),
              baseTime());
    load();
    EXPECT_EQ(names(items->Items), (QStringList{"S2*", "L1", "L3", "L4", "L5"}));
    EXPECT_TRUE(items->GetItem(QStringLiteral("L4"))->Hidden);
    EXPECT_FALSE(items->GetItem(QStringLiteral("L5"))->Hidden);

    // Saving keeps other text files of the folder and records the order.
    const QString otherTxt = local + QStringLiteral("/Notes.txt");
    const QString itemTxt = local + QStringLiteral("/User-Naming-00001.txt");
    writeText(otherTxt, QStringLiteral("keep"), baseTime());
    writeText(itemTxt, QStringLiteral("stale"), baseTime());
    items->MoveEx(items->GetItem(QStringLiteral("L5")), items->GetItem(QStringLiteral("S2")));
    items->SaveUserSettings();
    EXPECT_TRUE(QFileInfo::exists(otherTxt));
    EXPECT_FALSE(QFileInfo::exists(itemTxt));
    TRecDataItems saved;
    QString text;
    ASSERT_TRUE(TryLoadTextFile(items->GetItemsFileName(), text));
    TDataUtils::TextToRecDataItems(itNaming, text, saved);
    EXPECT_EQ(saved.SortOrderIDs, QStringLiteral("5,10002,1,3,4"));
    EXPECT_EQ(saved.HiddenIDs, QStringLiteral("4"));
}

TEST_F(ItemStore, MissingViewStateKeepsASortedCollectionSorted)
{
    build(ProgramKind::Main);
    items->Data.Sorted = true;
    for (int id : {1, 2, 3})
        write(local, id, id, QStringLiteral("%1").arg(QChar(u'd' - id)));
    load();
    EXPECT_TRUE(items->Sorted());
    EXPECT_EQ(names(items->Items), (QStringList{"a", "b", "c"}));
}

TEST_F(ItemStore, SaveDeleteAndShare)
{
    auto item = std::make_unique<TNamingItem>(items.get());
    item->Data().Name = QStringLiteral("Report");
    item->Data().Example = QStringLiteral("line\r\nbreak");
    TDataItem* report = items->AddNewItem(std::move(item), false, false);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->ID(), 1);
    const QString file = local + QStringLiteral("/Naming-00001.ini");
    const QByteArray bytes = test::readFile(file);
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(report->LastDataFileDateTime, QFileInfo(file).lastModified());
    EXPECT_EQ(core->noticesPosted, 0);

    // A shared item of that name exists: the user is asked, No keeps both.
    write(shared, 1, 1, QStringLiteral("report"));
    items = std::make_unique<TDataItems>(*model, itNaming);
    load();
    ASSERT_EQ(names(items->TempItems), (QStringList{"Report"}));
    report = items->TempItems.Item(0);
    auto copy = [&] {
        auto c = std::make_unique<TNamingItem>(items.get());
        c->Data() = static_cast<TNamingItem*>(report)->Data();
        return c;
    };
    test::messages().expect(QStringLiteral("An Item with the name \"Report\" already exists."),
                            IDNO, QStringLiteral("Item Already Exists"));
    EXPECT_FALSE(items->ShareItem(report, copy()));
    EXPECT_EQ(names(items->Items), (QStringList{"report*"}));
    test::messages().expect(QStringLiteral("Do you want to replace it?"), IDYES);
    ASSERT_TRUE(items->ShareItem(report, copy()));
    EXPECT_EQ(names(items->Items), (QStringList{"Report*"}));
    EXPECT_EQ(names(items->TempItems), (QStringList{"Report"}));
    EXPECT_EQ(items->TempItems.Item(0), report);
    EXPECT_EQ(items->Items.Item(0)->IDEx(), 10001);
    EXPECT_EQ(static_cast<TNamingItem*>(items->Items.Item(0))->Data().Example,
              QStringLiteral("line break"));
    // The old shared file was replaced, the local one stays; deleting the old
    // one, saving the new one and the share itself each told the others.
    EXPECT_TRUE(QFileInfo::exists(shared + QStringLiteral("/Naming-00001.ini")));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(core->noticesPosted, 3);
    // A second share of a shared item is refused.
    EXPECT_FALSE(items->ShareItem(items->Items.Item(0), copy()));
}

TEST_F(ItemStore, GroupBitsAndAdmission)
{
    TNamingItem item(items.get());
    item.SetTagID(3, 1);
    item.SetTagID(32, 1);
    item.SetTagID(0, 1);
    item.SetTagID(-5, 1);
    item.SetTagID(33, 1);
    EXPECT_EQ(quint32(item.TagID()), 0x80000004u);
    EXPECT_TRUE(item.IsExcluded(3));
    EXPECT_FALSE(item.IsExcluded(1));
    item.SetTagID(32, 0);
    EXPECT_EQ(item.TagID(), 4);
    EXPECT_TRUE(item.CanShare({1, 3}));
    EXPECT_FALSE(item.CanShare({3}));
    EXPECT_FALSE(item.CanShare({}));

    // With no group list yet a shared item is refused.
    model->SetUserGroupIDs({});
    write(shared, 1, 1, QStringLiteral("Open"));
    load();
    EXPECT_EQ(items->Count(), 0);
}

} // namespace
} // namespace qs

namespace qs {
namespace {

using itemfiles::TCabinetItem;

TEST(ItemUserTexts, CabinetsKeepAViewPerUser)
{
    const DataServices s = test::DataModelBuilder().program(ProgramKind::Main).services();
    DataModel model(s);
    TDataItems cabinets(model, itCabinet);
    auto cab = std::make_unique<TCabinetItem>(&cabinets);
    cab->Data().Name = QStringLiteral("Clients");
    cab->Data().LastPath = QStringLiteral("/srv/clients/2026");
    cab->Data().SortColumn = 2;
    TDataItem* item = cabinets.AddNewItem(std::move(cab), false, false);
    ASSERT_NE(item, nullptr);
    // The view moves on after the cabinet file was written.
    static_cast<TCabinetItem*>(item)->Data().LastPath = QStringLiteral("/srv/clients/2027");
    cabinets.SaveUserSettings();
    const QString userFile = item->GetUserDataFileName();
    EXPECT_TRUE(userFile.endsWith(QStringLiteral("/Settings/Cabinets/User-Cabinet-00001.txt")));
    ASSERT_TRUE(QFileInfo::exists(userFile));

    // Another model reads the cabinet file, then the user's view over it.
    DataModel again(s);
    TDataItems reloaded(again, itCabinet);
    reloaded.LoadItems(reloaded.MakeLoader<TCabinetItem>());
    ASSERT_EQ(reloaded.Count(), 1);
    const auto* back = static_cast<TCabinetItem*>(reloaded.GetItem(0));
    EXPECT_EQ(back->Data().LastPath, QStringLiteral("/srv/clients/2027"));
    EXPECT_EQ(back->Data().SortColumn, 2);
}

// The views are rewritten before any old file goes: a save cut short at
// any write finds every earlier file still there. Files of items no longer
// listed go once every write succeeded, never after a failed one.
TEST(ItemUserTexts, ASaveCutShortLosesNoView)
{
    ManualClock clock; // a write that fails is tried again after pauses
    ScopedClock useClock(clock);
    const DataServices s = test::DataModelBuilder().program(ProgramKind::Main).services();
    DataModel model(s);
    TDataItems cabinets(model, itCabinet);
    QStringList files;
    for (const char* name : {"Clients", "Staff", "Suppliers"}) {
        auto cab = std::make_unique<TCabinetItem>(&cabinets);
        cab->Data().Name = QString::fromLatin1(name);
        cab->Data().LastPath = QStringLiteral("/srv/old");
        TDataItem* item = cabinets.AddNewItem(std::move(cab), false, false);
        ASSERT_NE(item, nullptr);
        files << item->GetUserDataFileName();
    }
    cabinets.SaveUserSettings();
    const QString dir = QFileInfo(files.first()).path();
    const QString stale = dir + QStringLiteral("/User-Cabinet-00009.txt");
    ASSERT_TRUE(TrySaveTextFile(stale, QStringLiteral("LastPath=/srv/gone")));
    const auto view = [](TDataItem* item) -> TRecCabinet& {
        return static_cast<TCabinetItem*>(item)->Data();
    };
    const auto text = [](const QString& file) {
        QString t;
        TryLoadTextFile(file, t);
        return t;
    };

    for (qsizetype i = 0; i < cabinets.Count(); ++i)
        view(cabinets.GetItem(i)).LastPath = QStringLiteral("/srv/new");
    int saves = 0;
    QStringList gone;
    setSaveHooksForTests(
        [&] {
            ++saves;
            for (const QString& f : files + QStringList{stale})
                if (!QFileInfo(f).isFile())
                    gone << QStringLiteral("save %1: %2").arg(saves).arg(f);
        },
        false);
    cabinets.SaveUserSettings();
    setSaveHooksForTests({}, false);
    EXPECT_GE(saves, 4) << "three views and the list";
    EXPECT_EQ(gone, QStringList());
    for (const QString& f : files)
        EXPECT_TRUE(text(f).contains(QStringLiteral("/srv/new"))) << f.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stale)) << "no item has it";

    // One view cannot be written: the others are, and nothing goes.
    ASSERT_TRUE(TrySaveTextFile(stale, QStringLiteral("LastPath=/srv/gone")));
    ASSERT_TRUE(QFile::remove(files[1]));
    ASSERT_TRUE(QDir().mkpath(files[1] + QStringLiteral("/in-the-way")));
    for (qsizetype i = 0; i < cabinets.Count(); ++i)
        view(cabinets.GetItem(i)).LastPath = QStringLiteral("/srv/newer");
    cabinets.SaveUserSettings();
    EXPECT_TRUE(text(files[0]).contains(QStringLiteral("/srv/newer")));
    EXPECT_TRUE(text(files[2]).contains(QStringLiteral("/srv/newer")));
    EXPECT_TRUE(QFileInfo(stale).isFile());
}

TEST(ProcessDataModel, OneModelWithItsMembers)
{
    test::DataModelBuilder b;
    DataModel& model = b.dpi(120).initialize();
    const DataServices& s = b.services();
    EXPECT_EQ(&GetDataModel(), &model);
    EXPECT_EQ(model.ScaleByDpi(96), 120);
    EXPECT_EQ(&GetUsers(), &model.Users());
    EXPECT_EQ(&GetGroups(), &model.Groups());
    EXPECT_TRUE(GetConfigFile().FileName().startsWith(s.dataRoot));
    FreeData();
    DataModel& fresh = GetDataModel();
    EXPECT_EQ(fresh.dpi(), ScreenPixelsPerInch);
}

} // namespace
} // namespace qs
