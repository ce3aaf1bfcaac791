// The item store and what else lies in its folders: names that something
// else holds, and files this program could not read for a while.
#include "data/ItemFiles.h"
#include "data/core/BasicDataCoreAccess.h"
#include "data/store/DataItems.h"
#include "data/store/DataUtils.h"
#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

    std::unique_ptr<DataModel> model;
    std::unique_ptr<TDataItems> items;
    QString local;
    QString shared;
};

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
            items->DeleteItem(item);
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
    items->DeleteItem(items->GetItem(QStringLiteral("S2")));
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
        items.DeleteItem(items.GetItem(QStringLiteral("S2")));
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

} // namespace
} // namespace qs
