// The item store and what else lies in its folders: names that something
// else holds, files that are no item (planted, or swapped in while a load
// runs), and files this program could not read for a while.
#include "data/ItemFiles.h"
#include "data/core/BasicDataCoreAccess.h"
#include "data/store/DataItems.h"
#include "data/store/DataUtils.h"
#include "frame/MyFile.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/FolderLock.h"
#include "support/OtherUser.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qs {
namespace {

using namespace itemfiles;

class ItemStoreFiles : public testing::Test {
protected:
    void SetUp() override
    {
        test::DataModelBuilder b;
        model = b.sharedDir().groups({1}).build();
        items = std::make_unique<TDataItems>(*model, itNaming);
        local = items->GetSettingsDir(false, false);
        shared = items->GetSettingsDir(true, false);
        QDir().mkpath(local);
        QDir().mkpath(shared);
    }

    void load() { items->LoadItems(items->MakeLoader<TNamingItem>()); }

    TDataItem* add(const QString& AName, int AID = 0)
    {
        auto item = std::make_unique<TNamingItem>(items.get());
        item->Data().Name = AName;
        item->Data().ID = AID;
        return items->AddNewItem(std::move(item), false, true);
    }

    // The name of the item in <folder>/Naming-NNNNN.ini; empty when none.
    QString nameIn(const QString& AFolder, int AID) const
    {
        QString text;
        if (!TryLoadTextFile(AFolder + u'/' + ItemFileName(itNaming, AID), text))
            return QString();
        TRecNaming rec;
        TDataUtils::TextToRecNaming(text, rec, true);
        return rec.ID == AID ? rec.Name : QStringLiteral("<ID %1>").arg(rec.ID);
    }

    QString errorsLog() const
    {
        return GetLogFile().GetLogFileText(GetLogFile().GetFileName(lfConvertErrors));
    }

    std::unique_ptr<DataModel> model;
    std::unique_ptr<TDataItems> items;
    QString local;
    QString shared;
};

constexpr qint64 kTerabyte = qint64(1) << 40;

// Beside the namings, what another user may plant or a fault leave: a
// sparse file of a terabyte (no disk used), a FIFO, a link to /dev/zero, a
// link to an item file elsewhere. None is waited on, read without end or
// followed; those the listing takes for files are logged as holding no
// item, once, and the load lists the namings.
TEST_F(ItemStoreFiles, AnItemFolderListsItsItemsWhateverElseLiesThere)
{
    writeItem(local, itNaming, 1, itemText(itNaming, 1, QStringLiteral("One")), baseTime());
    writeItem(local, itNaming, 2, itemText(itNaming, 2, QStringLiteral("Two")), baseTime());
    const QString elsewhere = test::tempPath(QStringLiteral("home/ann")) + "/Naming-00003.ini";
    ASSERT_TRUE(writeText(elsewhere, itemText(itNaming, 3, QStringLiteral("Private")), baseTime()));
    const QString sparse = test::writeSparseFile(local + QStringLiteral("/a.ini"), kTerabyte);
    const QString link = local + QStringLiteral("/d.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(local + QStringLiteral("/b.ini")).constData(), 0666), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), local + QStringLiteral("/c.ini")));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    const auto listed = [this] {
        QStringList names;
        for (qsizetype i = 0; i < items->Count(); ++i)
            names << items->Items.Name(i);
        return names;
    };

    // In a child first: a load that hangs or aborts fails here instead of
    // taking the test run with it.
    ASSERT_EQ(test::runInChild([&] {
                  load();
                  return listed() == QStringList{"One", "Two"} && test::messages().shown().isEmpty()
                             ? 0
                             : 1;
              }),
              0);
    load();
    EXPECT_EQ(listed(), (QStringList{"One", "Two"}));
    const auto logged = [this](const QString& path) {
        return errorsLog().count(QStringLiteral("SKIPPED SETTINGS - ") + path);
    };
    const int sparseLogged = logged(sparse);
    const int linkLogged = logged(link);
    EXPECT_GE(sparseLogged, 1);
    EXPECT_GE(linkLogged, 1);
    load();
    EXPECT_EQ(logged(sparse), sparseLogged) << "logged once per change";
    EXPECT_EQ(logged(link), linkLogged);
    EXPECT_EQ(QFileInfo(sparse).size(), kTerabyte);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// The conversion-errors log may be anything another user left there too: a
// repair that writes its line to it neither aborts the load nor ends it
// with a box, the item is repaired, and the log is left as it is.
TEST_F(ItemStoreFiles, ARepairLogsPastAnyConversionErrorsLog)
{
    const QString misnumbered =
        writeItem(local, itNaming, 7, itemText(itNaming, 3, QStringLiteral("Seven")), baseTime());
    const QString log = test::writeSparseFile(GetLogFile().GetFileName(lfConvertErrors), kTerabyte);
    ASSERT_EQ(test::runInChild([&] {
                  load();
                  return items->GetItem(QStringLiteral("Seven")) &&
                                 test::messages().shown().isEmpty()
                             ? 0
                             : 1;
              }),
              0);
    load();
    const TDataItem* seven = items->GetItem(QStringLiteral("Seven"));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->GetDataFileName(), local + QStringLiteral("/Naming-00001.ini"));
    EXPECT_FALSE(QFileInfo::exists(misnumbered));
    EXPECT_EQ(QFileInfo(log).size(), kTerabyte);
}

// Another program swaps a FIFO, or a link to /dev/zero, in for an item file
// while loads run (the listing saw a regular file): no load waits on the
// FIFO or reads the device without end, and each lists the other items.
TEST_F(ItemStoreFiles, FilesSwappedForAFifoOrADeviceWhileLoadsRunHoldNoLoadUp)
{
    writeItem(local, itNaming, 1, itemText(itNaming, 1, QStringLiteral("One")), baseTime());
    const QString two =
        writeItem(local, itNaming, 2, itemText(itNaming, 2, QStringLiteral("Two")), baseTime());
    const QString three =
        writeItem(local, itNaming, 3, itemText(itNaming, 3, QStringLiteral("Three")), baseTime());
    // The stand-ins wait beside, under names no load lists.
    const QString fifo = local + QStringLiteral("/.fifo");
    const QString zero = local + QStringLiteral("/.zero");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QByteArray swaps[][2] = {{QFile::encodeName(two), QFile::encodeName(fifo)},
                                   {QFile::encodeName(three), QFile::encodeName(zero)}};

    ASSERT_EQ(test::runInChild([&] {
                  std::atomic<bool> stop{false};
                  std::atomic<int> exchanged{0};
                  // Each pair changes places twice per round: between rounds
                  // every name holds what it held at the start.
                  std::thread swapper([&] {
                      while (!stop) {
                          for (const auto& s : swaps) {
                              for (int i = 0; i < 2; ++i)
                                  if (::renameat2(AT_FDCWD, s[0].constData(), AT_FDCWD,
                                                  s[1].constData(), RENAME_EXCHANGE) == 0)
                                      ++exchanged;
                          }
                      }
                  });
                  bool listedOne = true;
                  for (int i = 0; i < 300 && listedOne; ++i) {
                      TDataItems fresh(*model, itNaming);
                      fresh.LoadItems(fresh.MakeLoader<TNamingItem>());
                      listedOne = fresh.GetItem(QStringLiteral("One")) != nullptr;
                  }
                  stop = true;
                  swapper.join();
                  return listedOne && exchanged > 0 && test::messages().shown().isEmpty() ? 0 : 1;
              }),
              0);
    load();
    EXPECT_EQ(items->Count(), 3);
}

// Names that are no item file (a folder, a link to nothing, a FIFO) are not
// counted as taken IDs, just as a file another program creates after the
// listing is not: a new or renumbered item's file never replaces such a
// name. It takes the next free ID; an ID the caller gave is not moved.
TEST_F(ItemStoreFiles, NewItemFilesNeverReplaceAName)
{
    for (const QString& folder : {local, shared})
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Naming-00001.ini")));
    const QString link = local + QStringLiteral("/Naming-00002.ini");
    ASSERT_EQ(::symlink("elsewhere.txt", QFile::encodeName(link).constData()), 0);
    const QString fifo = local + QStringLiteral("/Naming-00003.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto untouched = [&] {
        EXPECT_TRUE(QFileInfo(local + QStringLiteral("/Naming-00001.ini")).isDir());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), local + QStringLiteral("/elsewhere.txt"));
        struct stat st {};
        EXPECT_TRUE(::lstat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    };

    TDataItem* a = add(QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ID(), 4);
    EXPECT_EQ(nameIn(local, 4), QStringLiteral("A"));
    // A slot the caller chose is not moved: nothing is added.
    EXPECT_EQ(add(QStringLiteral("Slot"), 1), nullptr);
    EXPECT_EQ(items->GetItem(QStringLiteral("Slot")), nullptr);

    // The first free shared ID is taken the same way.
    auto copy = std::make_unique<TNamingItem>(items.get());
    copy->Data() = static_cast<TNamingItem*>(a)->Data();
    ASSERT_TRUE(items->ShareItem(a, std::move(copy)));
    EXPECT_EQ(nameIn(shared, 2), QStringLiteral("A"));

    // A repair too: its new file takes the next free name, and the
    // misnumbered file goes only then.
    const QString misnumbered = writeItem(
        local, itNaming, 10007, itemText(itNaming, 10007, QStringLiteral("R")), baseTime());
    load();
    EXPECT_EQ(nameIn(local, 5), QStringLiteral("R"));
    EXPECT_FALSE(QFileInfo::exists(misnumbered));
    untouched();
    EXPECT_TRUE(QFileInfo(shared + QStringLiteral("/Naming-00001.ini")).isDir());
}

// Two programs have the same item loaded; the other changes, renames or
// deletes it (a new item may then take its ID, before this save or after),
// then this one saves an edit. That save writes nothing and says what the
// other did; the item holds its file as read again when that still holds
// it, or is noted gone, naming the item the file holds now. The next save
// goes over the file as now read, or makes the item anew under its own name
// and a free ID, leaving the other item as it is. No item ever moves to
// another name, so every load lists the item once, with the edit saved
// last, beside the other program's.
TEST_F(ItemStoreFiles, AStaleSaveWritesNothingAndTheNextGoesOverTheFileAsReadAgain)
{
    enum class Other { Changed, Renamed, Deleted, DeletedThenIDTaken, IDTakenBefore };
    struct Case {
        const char* what;
        Other other;
        SaveOutcome::Kind first;
        QString otherName; // the item the file holds by the first save
        int idAfter;       // the file holding the edit at the end
        QString theirs;    // the other program's item beside ours at the end
    };
    const QList<Case> cases = {
        {"changed", Other::Changed, SaveOutcome::Kind::Changed, "", 3, ""},
        {"renamed", Other::Renamed, SaveOutcome::Kind::Deleted, "S-9", 4, "S-9"},
        {"deleted", Other::Deleted, SaveOutcome::Kind::Deleted, "", 3, ""},
        {"deleted, its ID taken after", Other::DeletedThenIDTaken, SaveOutcome::Kind::Deleted, "",
         4, "NEW"},
        {"deleted, its ID taken before", Other::IDTakenBefore, SaveOutcome::Kind::Deleted, "NEW", 4,
         "NEW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        items = std::make_unique<TDataItems>(*model, itNaming);
        for (const QString& name : QDir(local).entryList(QDir::Files))
            QFile::remove(local + u'/' + name);
        for (const QString& name :
             {QStringLiteral("S-1"), QStringLiteral("S-2"), QStringLiteral("S-3")})
            ASSERT_NE(add(name), nullptr);
        TDataItems other(*model, itNaming);
        other.LoadItems(other.MakeLoader<TNamingItem>());
        auto* theirs = static_cast<TNamingItem*>(other.GetItem(QStringLiteral("S-3")));
        ASSERT_NE(theirs, nullptr);
        const auto takeID = [&] {
            auto taker = std::make_unique<TNamingItem>(&other);
            taker->Data().Name = QStringLiteral("NEW");
            ASSERT_NE(other.AddNewItem(std::move(taker), false, true), nullptr);
            ASSERT_EQ(nameIn(local, 3), QStringLiteral("NEW"));
        };
        if (c.other == Other::Changed || c.other == Other::Renamed) {
            // As long as "ours": the files differ in their bytes only.
            theirs->Data().Example = QStringLiteral("them");
            if (c.other == Other::Renamed)
                theirs->Data().Name = QStringLiteral("S-9");
            ASSERT_EQ(other.AddUpdateItem(theirs, false, true).kind, SaveOutcome::Kind::Saved);
        } else {
            ASSERT_EQ(other.DeleteItem(theirs), DeleteOutcome::Deleted);
            if (c.other == Other::IDTakenBefore) {
                takeID();
                if (HasFatalFailure())
                    return;
            }
        }
        const QString file = local + QStringLiteral("/Naming-00003.ini");
        const QByteArray before = test::readFile(file);

        auto* ours = static_cast<TNamingItem*>(items->GetItem(QStringLiteral("S-3")));
        ASSERT_NE(ours, nullptr);
        const auto edit = [&] {
            ours->Data().Name = QStringLiteral("S-3");
            ours->Data().Example = QStringLiteral("ours");
            return items->AddUpdateItem(ours, false, true);
        };
        const SaveOutcome first = edit();
        EXPECT_EQ(first.kind, c.first);
        EXPECT_EQ(first.name, QStringLiteral("S-3"));
        EXPECT_EQ(first.other, c.otherName);
        EXPECT_EQ(first.file, file);
        EXPECT_EQ(test::readFile(file), before) << "nothing written";
        const bool fileGone = c.first == SaveOutcome::Kind::Deleted && c.otherName.isEmpty();
        EXPECT_EQ(QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files).size(),
                  fileGone ? 2 : 3);
        EXPECT_EQ(items->GetItem(QStringLiteral("S-3")), ours) << "its line keeps its name";
        EXPECT_EQ(ours->Data().Example, c.first == SaveOutcome::Kind::Changed
                                            ? QStringLiteral("them")
                                            : QStringLiteral("ours"))
            << "read again only while the file holds the item";
        if (c.other == Other::DeletedThenIDTaken) {
            takeID();
            if (HasFatalFailure())
                return;
        }

        const SaveOutcome second = edit();
        EXPECT_EQ(second.kind, SaveOutcome::Kind::Saved);
        EXPECT_EQ(ours->ID(), c.idAfter);
        EXPECT_EQ(nameIn(local, c.idAfter), QStringLiteral("S-3"));
        if (!c.theirs.isEmpty()) {
            EXPECT_EQ(nameIn(local, 3), c.theirs) << "the other item stays";
        }
        if (c.first == SaveOutcome::Kind::Changed) {
            // The other program saved last what it lists; our file now has
            // its size and its time to the nanosecond (both saves in one
            // moment): another file all the same, which its reload reads.
            ASSERT_TRUE(setModifiedNs(file, theirs->SourceStamp().mtimeNs));
            ASSERT_EQ(QFileInfo(file).size(), theirs->SourceStamp().size);
        }

        TDataItems fresh(*model, itNaming);
        for (TDataItems* list : {items.get(), &other, &fresh}) {
            list->LoadItems(list->MakeLoader<TNamingItem>());
            EXPECT_EQ(list->Count(), c.theirs.isEmpty() ? 3 : 4);
            EXPECT_EQ(list->TempItems.Count(), 0);
            const auto* item = static_cast<const TNamingItem*>(list->GetItem("S-3"));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->Data().Example, QStringLiteral("ours"));
            if (!c.theirs.isEmpty()) {
                EXPECT_NE(list->GetItem(c.theirs), nullptr);
            }
            EXPECT_EQ(list->GetItem(QStringLiteral("S-3_1")), nullptr);
        }
    }
}

// Two programs save an item anew after a third deleted it: the first makes
// it, the second is told the name is taken and writes nothing. The folder
// holds one item of the name, never two (two cabinets would share an index
// folder).
TEST_F(ItemStoreFiles, OfTwoProgramsSavingAGoneItemAnewOnlyTheFirstMakesIt)
{
    ASSERT_NE(add(QStringLiteral("S-1")), nullptr);
    TDataItems second(*model, itNaming);
    TDataItems third(*model, itNaming);
    second.LoadItems(second.MakeLoader<TNamingItem>());
    third.LoadItems(third.MakeLoader<TNamingItem>());
    ASSERT_EQ(third.DeleteItem(third.GetItem(QStringLiteral("S-1"))), DeleteOutcome::Deleted);

    TDataItem* ours = items->GetItem(QStringLiteral("S-1"));
    TDataItem* theirs = second.GetItem(QStringLiteral("S-1"));
    ASSERT_TRUE(ours && theirs);
    EXPECT_EQ(items->AddUpdateItem(ours, false, true).kind, SaveOutcome::Kind::Deleted);
    EXPECT_EQ(second.AddUpdateItem(theirs, false, true).kind, SaveOutcome::Kind::Deleted);
    EXPECT_EQ(items->AddUpdateItem(ours, false, true).kind, SaveOutcome::Kind::Saved);
    const QStringList files = QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files);
    const SaveOutcome refused = second.AddUpdateItem(theirs, false, true);
    EXPECT_EQ(refused.kind, SaveOutcome::Kind::NameTaken);
    EXPECT_EQ(refused.name, QStringLiteral("S-1"));
    EXPECT_EQ(QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files), files)
        << "nothing written";
    EXPECT_TRUE(theirs->Gone()) << "the next save tries anew";

    TDataItems fresh(*model, itNaming);
    fresh.LoadItems(fresh.MakeLoader<TNamingItem>());
    EXPECT_EQ(fresh.Count(), 1);
    EXPECT_EQ(fresh.TempItems.Count(), 0);
}

// Two programs add an item of one name, the second from a list read before
// the first added it: the first makes it, the second is told the name is
// taken and writes nothing. Its next add, once the name is free, makes it.
TEST_F(ItemStoreFiles, OfTwoProgramsAddingOneNameOnlyTheFirstMakesIt)
{
    // No lock here is held by anyone else: no add waits for one.
    ManualClock manual(QDateTime::currentDateTime());
    const ScopedClock useManual(manual);
    TDataItems second(*model, itNaming);
    second.LoadItems(second.MakeLoader<TNamingItem>());
    ASSERT_NE(add(QStringLiteral("S-9")), nullptr);
    const QStringList files = QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files);

    auto theirs = std::make_unique<TNamingItem>(&second);
    theirs->Data().Name = QStringLiteral("s-9");
    SaveOutcome refused;
    EXPECT_EQ(second.AddNewItem(std::move(theirs), false, true, &refused), nullptr);
    EXPECT_EQ(refused.kind, SaveOutcome::Kind::NameTaken);
    EXPECT_EQ(refused.name, QStringLiteral("s-9"));
    EXPECT_EQ(QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files), files)
        << "nothing written";
    EXPECT_EQ(second.Count(), 0) << "not listed";

    TDataItems fresh(*model, itNaming);
    fresh.LoadItems(fresh.MakeLoader<TNamingItem>());
    EXPECT_EQ(fresh.Count(), 1);
    EXPECT_EQ(fresh.TempItems.Count(), 0);

    ASSERT_EQ(fresh.DeleteItem(fresh.GetItem(QStringLiteral("S-9"))), DeleteOutcome::Deleted);
    auto again = std::make_unique<TNamingItem>(&second);
    again->Data().Name = QStringLiteral("s-9");
    EXPECT_NE(second.AddNewItem(std::move(again), false, true), nullptr);
    fresh.LoadItems(fresh.MakeLoader<TNamingItem>());
    ASSERT_NE(fresh.GetItem(QStringLiteral("S-9")), nullptr);
    EXPECT_EQ(fresh.GetItem(QStringLiteral("S-9"))->Name(), QStringLiteral("s-9"));
    EXPECT_TRUE(manual.sleeps().isEmpty()) << manual.sleeps().size() << " waits";
}

// A file read again that holds another listed item's name (a program that
// renamed an item to it without looking, such as an older one, or a copied
// file) waits, as a loaded one does: a name names one listed item. It moves
// up once the name is free.
TEST_F(ItemStoreFiles, AnItemReadAgainUnderAListedNameWaits)
{
    ASSERT_NE(add(QStringLiteral("I1")), nullptr);
    ASSERT_NE(add(QStringLiteral("I2")), nullptr);
    TDataItems other(*model, itNaming);
    other.LoadItems(other.MakeLoader<TNamingItem>());
    ASSERT_FALSE(writeItem(local, itNaming, 1, itemText(itNaming, 1, QStringLiteral("I2")),
                           baseTime().addSecs(5))
                     .isEmpty());

    load();
    EXPECT_EQ(items->Count(), 1);
    EXPECT_EQ(items->TempItems.Count(), 1);
    EXPECT_EQ(items->GetItem(QStringLiteral("I2"))->ID(), 2) << "the listed one stays";

    TDataItem* first = other.GetItemFromID(2, false);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(other.DeleteItem(first), DeleteOutcome::Deleted);
    load();
    EXPECT_EQ(items->Count(), 1);
    EXPECT_EQ(items->TempItems.Count(), 0);
    EXPECT_EQ(items->GetItem(QStringLiteral("I2"))->ID(), 1);
}

// A name is taken by a listed item, and by an item file another program
// wrote since the last load; not by the item being edited (its own file
// included), by a file that holds no item, or by a shared item that every
// group of the user excludes (never listed, it hides nothing).
TEST_F(ItemStoreFiles, ANameIsTakenByTheListAndByTheFilesNotYetLoaded)
{
    TDataItem* memo = add(QStringLiteral("Memo"));
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(items->NameTaken(QStringLiteral("memo")));
    EXPECT_FALSE(items->NameTaken(QStringLiteral("Memo"), memo));
    EXPECT_FALSE(items->NameTaken(QStringLiteral("Fresh")));

    TDataItems other(*model, itNaming);
    other.LoadItems(other.MakeLoader<TNamingItem>());
    for (const QString& name : {QStringLiteral("Fresh"), QStringLiteral("Renamed")}) {
        auto item = std::make_unique<TNamingItem>(&other);
        item->Data().Name = name;
        ASSERT_NE(other.AddNewItem(std::move(item), false, true), nullptr);
    }
    EXPECT_TRUE(items->NameTaken(QStringLiteral("FRESH")));
    // The other program renames the item this one edits: its own file.
    other.GetItem(QStringLiteral("Memo"))->SetName(QStringLiteral("Letters"));
    ASSERT_TRUE(other.AddUpdateItem(other.GetItem(QStringLiteral("Memo")), false, true));
    EXPECT_FALSE(items->NameTaken(QStringLiteral("Letters"), memo));
    EXPECT_TRUE(items->NameTaken(QStringLiteral("Letters")));

    ASSERT_TRUE(
        writeText(local + QStringLiteral("/cut.ini"), QStringLiteral("[Naming]\r\n"), baseTime()));
    ASSERT_FALSE(writeItem(shared, itNaming, 1,
                           itemText(itNaming, 1, QStringLiteral("Excluded"), 1), baseTime())
                     .isEmpty());
    EXPECT_FALSE(items->NameTaken(QStringLiteral("Excluded")));
    ASSERT_FALSE(
        writeItem(shared, itNaming, 2, itemText(itNaming, 2, QStringLiteral("Offered")), baseTime())
            .isEmpty());
    EXPECT_TRUE(items->NameTaken(QStringLiteral("Offered")));
}

// An item's file is rewritten under its lock, as the suite's other
// programs write it: while another program holds the lock, the save waits.
TEST_F(ItemStoreFiles, AnItemsSaveWaitsForTheLockOfItsFile)
{
    TDataItem* a = add(QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    const QString file = local + u'/' + ItemFileName(itNaming, a->ID());
    const QString lock = TMyFile::LockFileName(file);
    QFile guard(lock);
    ASSERT_TRUE(guard.open(QIODevice::WriteOnly));
    guard.write(TMyFile::LockFileContent());
    guard.close();

    struct WaitingClock : ManualClock {
        std::function<void()> onSleep;
        void sleep(int ms) override
        {
            ManualClock::sleep(ms);
            onSleep();
        }
    } clk;
    ScopedClock scoped(clk);
    QStringList seenWhileHeld;
    clk.onSleep = [&] {
        if (QFileInfo::exists(lock)) {
            seenWhileHeld << nameIn(local, a->ID());
            QFile::remove(lock);
        }
    };
    static_cast<TNamingItem*>(a)->Data().Name = QStringLiteral("B");
    ASSERT_TRUE(items->AddUpdateItem(a, false, true));
    EXPECT_EQ(seenWhileHeld, QStringList{QStringLiteral("A")});
    EXPECT_EQ(nameIn(local, a->ID()), QStringLiteral("B"));
    EXPECT_FALSE(QFileInfo::exists(lock));
}

// A repair stopped between writing an item's new file and deleting its old
// one leaves the item in both. The next load removes the old file only,
// whether it sorts after the new one (the item waits behind it) or before
// (the new one waits), and the item, once deleted, stays deleted. An old
// file whose record differs is another item: it stays, waiting.
TEST_F(ItemStoreFiles, ARepairsLeftoverTwinGoesAtTheNextLoad)
{
    struct Case {
        const char* name;
        int idInText;
        QStringList more;
        QStringList filesAfterLoad;
    };
    const QStringList one{QStringLiteral("Naming-00001.ini")};
    const QStringList both{QStringLiteral("Naming-00001.ini"), QStringLiteral("Naming-10001.ini")};
    const Case cases[] = {
        {"Naming-10001.ini", 10001, {}, one},
        {"Naming-00001 (2).ini", 1, {}, one},
        {"Naming-10001.ini", 10001, {QStringLiteral("Example=other")}, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ' ' << c.more.join(u' ').toStdString());
        ASSERT_FALSE(
            writeItem(local, itNaming, 1, itemText(itNaming, 1, QStringLiteral("R")), baseTime())
                .isEmpty());
        const QString old = local + u'/' + QString::fromLatin1(c.name);
        ASSERT_TRUE(writeText(old, itemText(itNaming, c.idInText, QStringLiteral("R"), 0, c.more),
                              baseTime().addSecs(1)));
        load();
        EXPECT_EQ(QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files), c.filesAfterLoad);
        EXPECT_EQ(items->Count() + items->TempItems.Count(), c.filesAfterLoad.size());
        while (TDataItem* item = items->GetItem(QStringLiteral("R")))
            ASSERT_EQ(items->DeleteItem(item), DeleteOutcome::Deleted);
        load();
        EXPECT_EQ(items->Count(), 0);
        EXPECT_EQ(QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files), QStringList());
        for (const QString& name : QDir(local).entryList(QDir::Files))
            QFile::remove(local + u'/' + name);
    }
}

// A shared item folder, or the folder above it, swapped by another user
// for a link to this user's own folders: a new shared item is made inside
// the shared folder or not at all, never where the link leads.
TEST_F(ItemStoreFiles, NewSharedItemsStayInTheSharedFolder)
{
    const QString settings = QFileInfo(shared).path();
    const QString home = test::tempPath(QStringLiteral("home/ann"));
    // As the data core registers it when it names the shared folder.
    addSharedFolder(QFileInfo(settings).path());
    const struct {
        const char* what;
        QString replaced; // swapped for a link to a folder of the same name in home
    } cases[] = {{"item folder", shared}, {"folder above", settings}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = home + u'/' + QFileInfo(c.replaced).fileName();
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_TRUE(QDir(c.replaced).removeRecursively());
        ASSERT_TRUE(QFile::link(target, c.replaced));

        auto item = std::make_unique<TNamingItem>(items.get());
        item->Data().Name = QStringLiteral("Planted");
        item->Shared = true;
        EXPECT_EQ(items->AddNewItem(std::move(item), false, true), nullptr);
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());

        ASSERT_TRUE(QFile::remove(c.replaced));
        ASSERT_TRUE(QDir().mkpath(shared));
    }
}

// The shared item folder swapped for a link to a folder of this user's
// after the store loaded it. That folder holds the very files under the
// same names (hard links), so only where the folder lies tells them apart:
// saving and deleting the loaded items, and a load's repair of a twin,
// change nothing there.
TEST_F(ItemStoreFiles, ItemsLoadedBeforeTheirSharedFolderWasSwappedActOnNothingElsewhere)
{
    addSharedFolder(QFileInfo(QFileInfo(shared).path()).path());
    static_cast<BasicDataCoreAccess&>(model->dataCore()).admin = true;
    for (int id : {1, 2, 3})
        ASSERT_FALSE(writeItem(shared, itNaming, id,
                               itemText(itNaming, id, QStringLiteral("S%1").arg(id)), baseTime())
                         .isEmpty());
    load();
    ASSERT_EQ(items->Count(), 3);
    const QString home = test::tempPath(QStringLiteral("home/ann/Namings"));
    ASSERT_TRUE(QDir().mkpath(home));
    for (const char* name : {"Naming-00001.ini", "Naming-00002.ini", "Naming-00003.ini"})
        ASSERT_EQ(::link(QFile::encodeName(shared + u'/' + QLatin1String(name)).constData(),
                         QFile::encodeName(home + u'/' + QLatin1String(name)).constData()),
                  0);
    ASSERT_TRUE(QDir(shared).removeRecursively());
    ASSERT_TRUE(QFile::link(home, shared));
    const auto homeFiles = [&] {
        QStringList out;
        for (const QString& name : QDir(home).entryList(QDir::Files | QDir::Hidden)) {
            struct stat st {};
            ::lstat(QFile::encodeName(home + u'/' + name).constData(), &st);
            out << name + u' ' + QString::number(st.st_ino);
        }
        return out;
    };
    const QStringList before = homeFiles();

    auto* s1 = static_cast<TNamingItem*>(items->GetItem(QStringLiteral("S1")));
    s1->Data().Example = QStringLiteral("edited");
    EXPECT_FALSE(items->AddUpdateItem(s1, false, true));
    EXPECT_EQ(items->DeleteItem(items->GetItem(QStringLiteral("S2"))), DeleteOutcome::Failed);
    EXPECT_EQ(homeFiles(), before);
    EXPECT_EQ(nameIn(home, 1), QStringLiteral("S1"));

    // A repair's leftover twin of S3, there too.
    const QString twin = home + QStringLiteral("/Naming-10003.ini");
    ASSERT_TRUE(writeText(twin, itemText(itNaming, 10003, QStringLiteral("S3")), baseTime()));
    const QStringList withTwin = homeFiles();
    load();
    EXPECT_EQ(homeFiles(), withTwin);
}

// The registered shared folder itself, or the folder above it, swapped for
// a link after the store loaded its items. The link leads to a folder of
// this user's that holds the very files under the same names (hard links):
// saving, deleting and adding shared items changes nothing there.
TEST(ItemStoreSharedFolder, ASwappedSharedFolderMovesNoSaveElsewhere)
{
    const struct {
        const char* what;
        const char* net;
        bool swapAbove; // else the shared folder itself
    } cases[] = {{"the shared folder", "net1", false}, {"the folder above", "net2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString net = test::tempPath(QString::fromLatin1(c.net));
        const QString sharedRoot =
            test::tempPath(QString::fromLatin1(c.net) + QStringLiteral("/shared"));
        auto model = test::DataModelBuilder().sharedDir(sharedRoot).groups({1}).build();
        static_cast<BasicDataCoreAccess&>(model->dataCore()).admin = true;
        TDataItems items(*model, itNaming);
        const QString shared = items.GetSettingsDir(true, false);
        ASSERT_TRUE(shared.startsWith(sharedRoot + u'/'));
        for (int id : {1, 2})
            ASSERT_FALSE(writeItem(shared, itNaming, id,
                                   itemText(itNaming, id, QStringLiteral("S%1").arg(id)),
                                   baseTime())
                             .isEmpty());
        // As the data core registers it when it names the shared folder.
        addSharedFolder(sharedRoot);
        items.LoadItems(items.MakeLoader<TNamingItem>());
        ASSERT_EQ(items.Count(), 2);

        const QString victim = test::tempPath(QStringLiteral("home/ann/") + QLatin1String(c.net));
        const QString swapped = c.swapAbove ? net : sharedRoot;
        const QString victimItems =
            victim + shared.mid(swapped.size()); // the item folder's place there
        ASSERT_TRUE(QDir().mkpath(victimItems));
        for (const char* name : {"Naming-00001.ini", "Naming-00002.ini"})
            ASSERT_EQ(
                ::link(QFile::encodeName(shared + u'/' + QLatin1String(name)).constData(),
                       QFile::encodeName(victimItems + u'/' + QLatin1String(name)).constData()),
                0);
        ASSERT_TRUE(QDir().rename(swapped, swapped + QStringLiteral(".old")));
        ASSERT_TRUE(QFile::link(victim, swapped));
        const auto victimFiles = [&] {
            QStringList out;
            for (const QString& name :
                 QDir(victimItems)
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
                struct stat st {};
                ::lstat(QFile::encodeName(victimItems + u'/' + name).constData(), &st);
                out << name + u' ' + QString::number(st.st_ino);
            }
            return out;
        };
        const QStringList before = victimFiles();

        auto* s1 = static_cast<TNamingItem*>(items.GetItem(QStringLiteral("S1")));
        ASSERT_TRUE(s1);
        s1->Data().Example = QStringLiteral("edited");
        EXPECT_FALSE(items.AddUpdateItem(s1, false, true));
        EXPECT_NE(items.DeleteItem(items.GetItem(QStringLiteral("S2"))), DeleteOutcome::Deleted);
        auto added = std::make_unique<TNamingItem>(&items);
        added->Data().Name = QStringLiteral("New");
        added->Shared = true;
        EXPECT_EQ(items.AddNewItem(std::move(added), false, true), nullptr);
        EXPECT_EQ(victimFiles(), before);
        QString text;
        ASSERT_TRUE(TryLoadTextFile(victimItems + QStringLiteral("/Naming-00001.ini"), text));
        EXPECT_FALSE(text.contains(QStringLiteral("edited")));
    }
}

// A misnumbered file whose item waits behind another of its name is
// renumbered once its item moves up: at the next load, though that load
// finds no file new or changed.
TEST_F(ItemStoreFiles, AWaitingMisnumberedItemIsRepairedOnceItMovesUp)
{
    ASSERT_FALSE(
        writeItem(local, itNaming, 1, itemText(itNaming, 1, QStringLiteral("A")), baseTime())
            .isEmpty());
    ASSERT_FALSE(
        writeItem(local, itNaming, 5,
                  itemText(itNaming, 7, QStringLiteral("A"), 0, {QStringLiteral("Example=second")}),
                  baseTime().addSecs(1))
            .isEmpty());
    load();
    ASSERT_EQ(items->TempItems.Count(), 1);
    ASSERT_EQ(items->DeleteItem(items->GetItem(QStringLiteral("A"))), DeleteOutcome::Deleted);
    ASSERT_EQ(QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files),
              QStringList{QStringLiteral("Naming-00005.ini")});
    load();
    EXPECT_EQ(QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files),
              QStringList{QStringLiteral("Naming-00001.ini")});
    EXPECT_EQ(nameIn(local, 1), QStringLiteral("A"));
    EXPECT_EQ(items->GetItemID(QStringLiteral("A")), 1);
}

// Puts at path a new file (a new inode number) holding bytes, with the
// modification time of the file there: as cp -p and mv over the name would.
void putAnewKeepingTime(const QString& path, const QByteArray& bytes)
{
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    const QString copy = test::writeFile(path + QStringLiteral(".copy"), bytes);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()),
              0);
}

// Some file systems give an unchanged file a new inode number (FUSE mounts
// without use_ino, some network mounts). Under the item's name, a file with
// a new number but the size, time and bytes that the item read or last
// wrote is the item's own: a save replaces it, a delete removes it. One of
// other bytes (another item's), though of the same size and time, is another
// program's: it stays, and the save and the delete say so.
TEST_F(ItemStoreFiles, AFileNumberedAnewIsTheItemsOwnOnlyWithItsBytes)
{
    const QString file = local + QStringLiteral("/Naming-00003.ini");
    const auto utf16 = [](const char16_t* s, int n) {
        return QByteArray(reinterpret_cast<const char*>(s), n * 2);
    };
    for (const bool loaded : {true, false}) {
        for (const bool sameBytes : {true, false}) {
            for (const bool save : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << (loaded ? "read from the folder" : "written here") << ", "
                             << (sameBytes ? "same bytes" : "other bytes") << ", "
                             << (save ? "save" : "delete"));
                items = std::make_unique<TDataItems>(*model, itNaming);
                for (const QString& name : QDir(local).entryList(QDir::Files))
                    QFile::remove(local + u'/' + name);
                TDataItem* item = nullptr;
                if (loaded) {
                    ASSERT_FALSE(writeItem(local, itNaming, 3,
                                           itemText(itNaming, 3, QStringLiteral("S-3")), baseTime())
                                     .isEmpty());
                    load();
                    item = items->GetItem(QStringLiteral("S-3"));
                } else {
                    item = add(QStringLiteral("S-3"), 3);
                }
                ASSERT_NE(item, nullptr);
                QByteArray bytes = test::readFile(file);
                if (!sameBytes) {
                    const qsizetype size = bytes.size();
                    bytes.replace(utf16(u"Name=S-3", 8), utf16(u"Name=S-4", 8));
                    ASSERT_EQ(bytes.size(), size);
                    ASSERT_NE(bytes, test::readFile(file));
                }
                putAnewKeepingTime(file, bytes);

                const QStringList own{QStringLiteral("Naming-00003.ini")};
                if (save) {
                    static_cast<TNamingItem*>(item)->Data().Example = QStringLiteral("edited");
                    EXPECT_EQ(items->AddUpdateItem(item, false, true).kind,
                              sameBytes ? SaveOutcome::Kind::Saved : SaveOutcome::Kind::Deleted);
                    EXPECT_EQ(QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files), own);
                    EXPECT_EQ(nameIn(local, 3),
                              sameBytes ? QStringLiteral("S-3") : QStringLiteral("S-4"));
                    // Deleted: the file holds another item, and the item is
                    // kept for a save anew.
                    EXPECT_EQ(item->Name(), QStringLiteral("S-3"));
                    EXPECT_EQ(item->Gone(), !sameBytes);
                    QString text;
                    EXPECT_TRUE(TryLoadTextFile(file, text));
                    EXPECT_EQ(text.contains(QStringLiteral("Example=edited")), sameBytes);
                } else {
                    EXPECT_EQ(items->DeleteItem(item),
                              sameBytes ? DeleteOutcome::Deleted : DeleteOutcome::NotOurs);
                    EXPECT_EQ(QFileInfo::exists(file), !sameBytes);
                    // What stays is listed, as its file will be at every load.
                    EXPECT_EQ(items->GetItem(QStringLiteral("S-3")) != nullptr, !sameBytes);
                }
            }
        }
    }
}

// Another program's file put under an item's name, or its edit of the file
// in place, of the size and in the millisecond of what this list last saw:
// a reload reads it, whether the file's number or the time below the
// millisecond tells it apart, and so does the check an edit makes first
// (HasChanged); a file skipped for holding no item is read once it holds
// one. A file numbered anew with the very bytes is still the item's for an
// edit (its save would go over it), and a reload reads it again.
TEST_F(ItemStoreFiles, AFileOfTheSameSizeAndMillisecondIsReadAgain)
{
    enum class Way { AnewSameTime, InPlaceOtherNanosecond, AnewSameBytes };
    const QString file = local + QStringLiteral("/Naming-00003.ini");
    // Milliseconds and nanoseconds below a whole second.
    const qint64 seen = baseTime().toSecsSinceEpoch() * 1000000000 + 123456789;
    const auto text = [](const char* key, const char* example) {
        return itemText(itNaming, 3, QString(), 0, {QStringLiteral("Example=") + example})
            .replace(QStringLiteral("Name="), QString::fromLatin1(key) + QStringLiteral("S-3"));
    };
    for (const Way way : {Way::AnewSameTime, Way::InPlaceOtherNanosecond, Way::AnewSameBytes}) {
        for (const bool skipped : {false, true}) {
            if (way == Way::AnewSameBytes && skipped)
                continue;
            SCOPED_TRACE(testing::Message()
                         << (way == Way::AnewSameTime             ? "a new file, the same time"
                             : way == Way::InPlaceOtherNanosecond ? "in place, 1 ns later"
                                                                  : "a new file, the same bytes")
                         << (skipped ? ", held no item" : ""));
            items = std::make_unique<TDataItems>(*model, itNaming);
            for (const QString& name : QDir(local).entryList(QDir::Files))
                QFile::remove(local + u'/' + name);
            // "Nome=": the header without a "Name" key, as a file cut short.
            ASSERT_TRUE(writeText(file, text(skipped ? "Nome=" : "Name=", "aaaa"), baseTime()));
            ASSERT_TRUE(setModifiedNs(file, seen));
            load();
            TDataItem* item = items->GetItem(QStringLiteral("S-3"));
            ASSERT_EQ(item != nullptr, !skipped);
            if (item) {
                EXPECT_FALSE(item->HasChanged());
            }

            QByteArray bytes = test::readFile(file);
            const QByteArray was = bytes;
            if (way != Way::AnewSameBytes) {
                bytes = text::encode(text("Name=", skipped ? "aaaa" : "bbbb") + "\r\n",
                                     text::Encoding::Utf16LE);
                ASSERT_EQ(bytes.size(), was.size());
                ASSERT_NE(bytes, was);
            }
            if (way == Way::InPlaceOtherNanosecond) {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_EQ(f.write(bytes), bytes.size());
                f.close();
                ASSERT_TRUE(setModifiedNs(file, seen + 1));
            } else {
                putAnewKeepingTime(file, bytes);
            }
            const FileStamp now = itemio::stampOf(file);
            ASSERT_EQ(now.size, qint64(was.size()));
            ASSERT_EQ(now.mtimeNs / 1000000, seen / 1000000);
            if (item) {
                EXPECT_EQ(item->HasChanged(), way != Way::AnewSameBytes);
            }

            load();
            const auto* listed = static_cast<const TNamingItem*>(items->GetItem("S-3"));
            if (!listed) {
                ADD_FAILURE() << "a file that holds an item now is read";
                continue;
            }
            EXPECT_EQ(listed->Data().Example, way == Way::AnewSameBytes || skipped
                                                  ? QStringLiteral("aaaa")
                                                  : QStringLiteral("bbbb"));
            EXPECT_EQ(listed->SourceStamp(), now) << "read again";
            EXPECT_FALSE(listed->HasChanged());
        }
    }
}

// The user agrees to replace a shared item of the name being shared, but
// another program saved that shared item since it was read: its file is
// not this program's to delete. It stays, nothing is shared, and a box
// says why.
TEST_F(ItemStoreFiles, ASharedItemAnotherProgramChangedIsNotReplacedBySharing)
{
    const QString theirs =
        writeItem(shared, itNaming, 1, itemText(itNaming, 1, QStringLiteral("Report")), baseTime());
    ASSERT_FALSE(
        writeItem(local, itNaming, 1, itemText(itNaming, 1, QStringLiteral("Report")), baseTime())
            .isEmpty());
    load();
    ASSERT_EQ(items->TempItems.Count(), 1);
    auto* mine = static_cast<TNamingItem*>(items->TempItems.Item(0));
    ASSERT_FALSE(mine->Shared);
    ASSERT_TRUE(writeText(
        theirs,
        itemText(itNaming, 1, QStringLiteral("Report"), 0, {QStringLiteral("Example=theirs")}),
        baseTime().addSecs(5)));

    auto copy = std::make_unique<TNamingItem>(items.get());
    copy->Data() = mine->Data();
    test::messages().expect(QStringLiteral("Do you want to replace it?"), IDYES,
                            QStringLiteral("Item Already Exists"));
    test::messages().expect(QStringLiteral("The Item \"Report\" was not replaced: another program "
                                           "changed its file \"") +
                                theirs,
                            IDOK, QStringLiteral("Item Not Replaced"));
    EXPECT_FALSE(items->ShareItem(mine, std::move(copy)));
    EXPECT_EQ(QDir(shared).entryList(QDir::Files), QStringList{QStringLiteral("Naming-00001.ini")});
    QString text;
    ASSERT_TRUE(TryLoadTextFile(theirs, text));
    EXPECT_TRUE(text.contains(QStringLiteral("Example=theirs")));
    EXPECT_EQ(items->TempItems.Item(0), mine);
}

// Another program shared a rule of the name since this list was read: not
// listed here, it is found in the shared folder all the same, and sharing
// ours asks first. No leaves theirs and shares nothing; Yes replaces it.
// Either way the shared folder holds the name once, and a load lists it.
TEST_F(ItemStoreFiles, SharingANameAnotherProgramSharedSinceTheLoadAsksFirst)
{
    auto* mine = static_cast<TNamingItem*>(add(QStringLiteral("Report")));
    ASSERT_NE(mine, nullptr);
    mine->Data().Example = QStringLiteral("ours");
    // Another computer: a data folder of its own, the same shared folder.
    std::unique_ptr<DataModel> elsewhere = test::DataModelBuilder()
                                               .dataRoot(test::tempPath(QStringLiteral("there")))
                                               .sharedDir()
                                               .groups({1})
                                               .build();
    TDataItems other(*elsewhere, itNaming);
    auto theirs = std::make_unique<TNamingItem>(&other);
    theirs->Data().Name = QStringLiteral("report");
    theirs->Data().Example = QStringLiteral("theirs");
    theirs->Shared = true;
    ASSERT_NE(other.AddNewItem(std::move(theirs), false, true), nullptr);
    const auto sharedExamples = [this] {
        QStringList examples;
        for (const QString& name : QDir(shared).entryList({QStringLiteral("*.ini")}, QDir::Files)) {
            QString text;
            TRecNaming rec;
            if (TryLoadTextFile(shared + u'/' + name, text))
                TDataUtils::TextToRecNaming(text, rec, true);
            if (rec.Name.compare(QStringLiteral("Report"), Qt::CaseInsensitive) == 0)
                examples << rec.Example;
        }
        return examples;
    };
    const auto copy = [&] {
        auto c = std::make_unique<TNamingItem>(items.get());
        c->Data() = mine->Data();
        return c;
    };

    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "replaced" : "kept");
        test::messages().expect(QStringLiteral("An Item with the name \"Report\" already exists."),
                                answer, QStringLiteral("Item Already Exists"));
        EXPECT_EQ(items->ShareItem(mine, copy()), answer == IDYES);
        test::messages().verifyAndReset();
        EXPECT_EQ(sharedExamples(),
                  QStringList{answer == IDYES ? QStringLiteral("ours") : QStringLiteral("theirs")});
    }
    TDataItems fresh(*model, itNaming);
    fresh.LoadItems(fresh.MakeLoader<TNamingItem>());
    const auto* listed = static_cast<TNamingItem*>(fresh.GetItem(QStringLiteral("Report")));
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->Shared);
    EXPECT_EQ(listed->Data().Example, QStringLiteral("ours"));
}

// The lock on a folder's names lives in the folder itself and is never
// skipped: where something that is no regular file stands under its name
// (a link to a file elsewhere, a FIFO, a folder), an add and a rename write
// nothing and fail, and what stands there stays as it was.
TEST_F(ItemStoreFiles, AFolderThatTakesNoLockTakesNoNewName)
{
    TDataItem* kept = add(QStringLiteral("Kept"));
    ASSERT_NE(kept, nullptr);
    const QString lock = local + u'/' + FolderLock::fileName();
    const QString elsewhere = test::writeFile(QStringLiteral("elsewhere/file"), "mine");
    const QList<std::pair<const char*, std::function<bool()>>> planted = {
        {"link", [&] { return QFile::link(elsewhere, lock); }},
        {"fifo", [&] { return ::mkfifo(QFile::encodeName(lock).constData(), 0666) == 0; }},
        {"folder", [&] { return QDir().mkdir(lock); }},
    };
    for (const auto& [what, plant] : planted) {
        SCOPED_TRACE(what);
        QFile::remove(lock);
        QDir().rmdir(lock);
        ASSERT_TRUE(plant());
        const QStringList files = QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files);
        auto item = std::make_unique<TNamingItem>(items.get());
        item->Data().Name = QStringLiteral("New");
        SaveOutcome added;
        EXPECT_EQ(items->AddNewItem(std::move(item), false, true, &added), nullptr);
        EXPECT_EQ(added.kind, SaveOutcome::Kind::Failed);
        kept->SetName(QStringLiteral("Renamed"));
        EXPECT_EQ(items->AddUpdateItem(kept, false, true).kind, SaveOutcome::Kind::Failed);
        kept->SetName(QStringLiteral("Kept"));
        EXPECT_EQ(QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files), files);
        EXPECT_EQ(nameIn(local, kept->ID()), QStringLiteral("Kept"));
        EXPECT_EQ(test::readFile(elsewhere), QByteArray("mine"));
    }
}

// In a shared folder that its group writes (setgid and sticky), another
// user's program was killed while it held the lock on the folder's names.
// The lock went with it: the next add waits for nothing. The lock file
// stays, the other user's, and gives the folder's group the rights the
// folder gives it whatever that user's umask.
TEST_F(ItemStoreFiles, ALockOfAKilledProgramHoldsNoAddUp)
{
    // The office's group: not the other user's own group.
    constexpr unsigned kOffice = 100;
    const QString settings = QFileInfo(shared).path();
    for (const QString& dir : {settings, shared}) {
        ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), 0, kOffice), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 03770), 0);
    }
    test::letOtherUserReach(shared);
    EXPECT_EQ(test::runAsUser(test::kOtherUserId, kOffice,
                              [&] {
                                  ::umask(077);
                                  // Killed once the new item is written, before it has a name.
                                  setFileWriteHooksForTests([] { ::_exit(0); }, false);
                                  auto item = std::make_unique<TNamingItem>(items.get());
                                  item->Data().Name = QStringLiteral("Theirs");
                                  item->Shared = true;
                                  items->AddNewItem(std::move(item), false, true);
                                  return 1;
                              }),
              0);

    ManualClock manual(QDateTime::currentDateTime());
    const ScopedClock useManual(manual);
    auto item = std::make_unique<TNamingItem>(items.get());
    item->Data().Name = QStringLiteral("Ours");
    item->Shared = true;
    EXPECT_NE(items->AddNewItem(std::move(item), false, true), nullptr);
    EXPECT_TRUE(manual.sleeps().isEmpty()) << manual.sleeps().size() << " waits";
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(shared + u'/' + FolderLock::fileName()).constData(), &st),
              0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, test::kOtherUserId) << "kept, its maker's";
    EXPECT_EQ(st.st_gid, kOffice);
    EXPECT_EQ(st.st_mode & 0070, 0060u) << "the folder's group reads and writes it";
}

// Lowers the rights to read other users' files that root has, so that a
// file of mode 000 cannot be read, as for any other user. Only the effective
// set of this thread changes, and it is restored.
class NoReadOverride {
public:
    NoReadOverride()
    {
        m_ok = syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_ok)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_ok = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~NoReadOverride()
    {
        if (m_ok)
            syscall(SYS_capset, &m_header, m_saved);
    }
    NoReadOverride(const NoReadOverride&) = delete;
    NoReadOverride& operator=(const NoReadOverride&) = delete;
    bool ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};

// A file that could not be read at one load (mode 000 here; a passing error
// on a file share alike) is read at the next one, although making it
// readable changed neither its time nor its size.
TEST_F(ItemStoreFiles, AFileThatCouldNotBeReadIsReadAtTheNextLoad)
{
    const QString path =
        writeItem(local, itNaming, 1, itemText(itNaming, 1, QStringLiteral("One")), baseTime());
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    {
        NoReadOverride lowered;
        ASSERT_TRUE(lowered.ok());
        QFile probe(path);
        ASSERT_FALSE(probe.open(QIODevice::ReadOnly)) << "the file is still readable";
        load();
    }
    EXPECT_EQ(items->Count(), 0);
    const QDateTime time = QFileInfo(path).lastModified();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(QFileInfo(path).lastModified(), time);

    load();
    EXPECT_NE(items->GetItem(QStringLiteral("One")), nullptr);
}

// Another program put something under the item's file name that cannot be
// read as an item. A save writes nothing and says so, naming the file; the
// next save replaces it with the item. A file there that could not be read
// at all (no right to read it) is not judged: the save fails, naming it,
// and nothing goes over it. No save is refused for ever while promising the
// next one goes through.
TEST_F(ItemStoreFiles, AFileThatHoldsNoItemIsReplacedByTheNextSave)
{
    enum class Plant { Empty, NotAnItem, TooLarge, Fifo, NoRight };
    const struct {
        const char* what;
        Plant plant;
        SaveOutcome::Kind first;
    } cases[] = {
        {"empty", Plant::Empty, SaveOutcome::Kind::Unreadable},
        {"not an item", Plant::NotAnItem, SaveOutcome::Kind::Unreadable},
        {"too large", Plant::TooLarge, SaveOutcome::Kind::Unreadable},
        {"a FIFO", Plant::Fifo, SaveOutcome::Kind::Unreadable},
        {"no right to read it", Plant::NoRight, SaveOutcome::Kind::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        items = std::make_unique<TDataItems>(*model, itNaming);
        for (const QString& name : QDir(local).entryList(QDir::Files | QDir::System))
            QFile::remove(local + u'/' + name);
        auto* ours = static_cast<TNamingItem*>(add(QStringLiteral("S-1")));
        ASSERT_NE(ours, nullptr);
        const QString file = ours->SourceFileName();
        // Another file under the name, as a save would put it there.
        const QString beside = file + QStringLiteral(".new");
        const auto put = [](const QString& APath, const QByteArray& ABytes) {
            QFile f(APath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(ABytes), ABytes.size());
        };
        switch (c.plant) {
        case Plant::Empty:
        case Plant::NoRight:
            put(beside, QByteArray());
            break;
        case Plant::NotAnItem:
            put(beside, "[Other]\r\nName=S-1\r\n");
            break;
        case Plant::TooLarge:
            put(beside, QByteArray());
            ASSERT_TRUE(QFile::resize(beside, kItemFileMax + 1));
            break;
        case Plant::Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(beside).constData(), 0600), 0);
            break;
        }
        ASSERT_EQ(
            ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(file).constData()),
            0);
        if (c.plant == Plant::NoRight) {
            ASSERT_TRUE(QFile::setPermissions(file, {}));
        }
        const FileStamp planted = itemio::stampOf(file);

        const auto edit = [&] {
            ours->Data().Example = QStringLiteral("ours");
            NoReadOverride lowered;
            EXPECT_TRUE(lowered.ok());
            return items->AddUpdateItem(ours, false, true);
        };
        const SaveOutcome first = edit();
        EXPECT_EQ(first.kind, c.first);
        EXPECT_EQ(first.file, file);
        EXPECT_TRUE(itemio::stampOf(file) == planted) << "nothing written";
        const SaveOutcome second = edit();
        if (c.first == SaveOutcome::Kind::Failed) {
            EXPECT_EQ(second.kind, SaveOutcome::Kind::Failed);
            EXPECT_TRUE(itemio::stampOf(file) == planted) << "never written over";
            continue;
        }
        EXPECT_EQ(second.kind, SaveOutcome::Kind::Saved);
        EXPECT_EQ(ours->SourceFileName(), file);
        EXPECT_EQ(nameIn(local, 1), QStringLiteral("S-1"));
        TDataItems fresh(*model, itNaming);
        fresh.LoadItems(fresh.MakeLoader<TNamingItem>());
        const auto* saved = static_cast<const TNamingItem*>(fresh.GetItem(QStringLiteral("S-1")));
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->Data().Example, QStringLiteral("ours"));
    }
}

// A load that did not read its folder whole (a file it could not read, an
// error that ended it early) lists fewer items than there are. Saving the
// view after it keeps what the view holds of the others: their hidden
// marks, their places in the order and their own view files.
TEST(ItemUserTexts, AViewSavedAfterAPartialLoadKeepsTheItemsItDidNotSee)
{
    const auto idSet = [](const QString& list) {
        QSet<int> ids;
        for (const QString& entry : list.split(u',', Qt::SkipEmptyParts))
            ids.insert(entry.toInt());
        return ids;
    };
    const struct {
        const char* what;
        std::function<void(TDataItems&, const TOnLoadItems&)> load;
    } partialLoads[] = {
        {"a file it could not read",
         [](TDataItems& cabinets, const TOnLoadItems& loader) {
             const QString staff =
                 cabinets.GetSettingsDir(false, false) + QStringLiteral("/Cabinet-00002.ini");
             ASSERT_TRUE(QFile::setPermissions(staff, {}));
             {
                 NoReadOverride lowered;
                 ASSERT_TRUE(lowered.ok());
                 cabinets.LoadItems(loader);
             }
             ASSERT_TRUE(QFile::setPermissions(staff, QFile::ReadOwner | QFile::WriteOwner));
         }},
        {"an error that ended it",
         [](TDataItems& cabinets, const TOnLoadItems& loader) {
             test::messages().expect(QStringLiteral("Error in LoadItemsCore [Cabinet] at Line F"),
                                     IDOK);
             cabinets.LoadItems([&](const void* data, bool shared) {
                 if (static_cast<const TRecCabinet*>(data)->Name == u"Staff")
                     throw std::runtime_error("cut short");
                 return loader(data, shared);
             });
         }},
    };
    int row = 0;
    for (const auto& partial : partialLoads) {
        SCOPED_TRACE(partial.what);
        const DataServices s = test::DataModelBuilder()
                                   .program(ProgramKind::Main)
                                   .dataRoot(test::tempPath(QStringLiteral("data%1").arg(++row)))
                                   .services();
        QStringList views;
        {
            DataModel model(s);
            TDataItems cabinets(model, itCabinet);
            for (const char* name : {"Clients", "Staff", "Suppliers"}) {
                auto cab = std::make_unique<TCabinetItem>(&cabinets);
                cab->Data().Name = QString::fromLatin1(name);
                cab->Data().LastPath = QStringLiteral("/srv/") + cab->Data().Name;
                TDataItem* item = cabinets.AddNewItem(std::move(cab), false, false);
                ASSERT_NE(item, nullptr);
                item->Hidden = item->ID() != 1;
                views << item->GetUserDataFileName();
            }
            cabinets.MoveEx(cabinets.GetItem(QStringLiteral("Suppliers")),
                            cabinets.GetItem(QStringLiteral("Clients")));
            cabinets.SaveUserSettings();
        }

        DataModel model(s);
        TDataItems cabinets(model, itCabinet);
        partial.load(cabinets, cabinets.MakeLoader<TCabinetItem>());
        test::messages().verifyAndReset();
        ASSERT_LT(cabinets.Count(), 3);
        cabinets.SaveUserSettings();
        QString text;
        ASSERT_TRUE(TryLoadTextFile(cabinets.GetItemsFileName(), text));
        TRecDataItems saved;
        TDataUtils::TextToRecDataItems(itCabinet, text, saved);
        EXPECT_EQ(idSet(saved.HiddenIDs), (QSet<int>{2, 3}));
        EXPECT_EQ(idSet(saved.SortOrderIDs), (QSet<int>{1, 2, 3}));
        for (const QString& view : views)
            EXPECT_TRUE(QFileInfo::exists(view)) << view.toStdString();
    }
}

} // namespace
} // namespace qs
