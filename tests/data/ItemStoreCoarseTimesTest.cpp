// The item store on a mount that keeps whole seconds and sets no modes, as
// network and FUSE mounts do: an edit that another program makes in place
// within the second of our look, keeping the size, leaves device, number,
// size and time as they were, and is seen all the same (so is a job saved
// into a folder whose time was looked at); an edit of an item stores where
// the old file's mode cannot be set again.
#include "data/ItemFiles.h"
#include "data/core/DataModel.h"
#include "data/jobs/ConvertJobs.h"
#include "data/store/DataItems.h"
#include "platform/TextCodec.h"
#include "support/CoarseTimesMount.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

using namespace itemfiles;

class ItemStoreCoarseTimes : public testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = test::CoarseTimesMount::unavailable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        model = test::DataModelBuilder().build();
        local = TDataItems(*model, itNaming).GetSettingsDir(false, false);
        backing = test::tempPath(QStringLiteral("coarse"));
    }

    void mount(test::CoarseTimesMount::Options options, const QString& at = {})
    {
        fs = std::make_unique<test::CoarseTimesMount>(backing, at.isEmpty() ? local : at, options);
        ASSERT_TRUE(fs->mounted()) << fs->error().toStdString();
    }

    std::unique_ptr<TDataItems> loaded() const
    {
        auto items = std::make_unique<TDataItems>(*model, itNaming);
        items->LoadItems(items->MakeLoader<TNamingItem>());
        return items;
    }

    static QString example(const TDataItem* AItem)
    {
        return AItem ? static_cast<const TNamingItem*>(AItem)->Data().Example : QString();
    }

    // Another program's edit in place: the bytes of from, as every item
    // file holds them, become those of to, of the same length.
    static bool editInPlace(const QString& path, const QString& from, const QString& to)
    {
        const QByteArray was = text::encode(from, text::Encoding::Utf16LE).mid(2);
        const QByteArray now = text::encode(to, text::Encoding::Utf16LE).mid(2);
        const qsizetype at = test::readFile(path).indexOf(was);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        const bool done = at >= 0 && was.size() == now.size() && fd >= 0 &&
                          ::pwrite(fd, now.constData(), size_t(now.size()), at) == now.size();
        if (fd >= 0)
            ::close(fd);
        return done;
    }

    static qint64 mtimeNs(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0
                   ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
                   : -1;
    }

    static mode_t modeOf(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    std::unique_ptr<DataModel> model;
    QString local;
    QString backing;
    std::unique_ptr<test::CoarseTimesMount> fs;
};

// Another program writes a naming, this one loads it, and the other edits it
// in place within the same second, keeping the size. The next load shows the
// edit; an OK without it writes nothing over the edit and says the item
// changed meanwhile, holding the edit then.
TEST_F(ItemStoreCoarseTimes, AnEditInPlaceWithinTheSecondOfTheLookIsSeen)
{
    mount({});
    const QString file = local + QStringLiteral("/Naming-00001.ini");
    const QString text = itemText(itNaming, 1, QStringLiteral("S-1"), 0, {"Example=aaaa"});
    for (const bool reload : {true, false}) {
        SCOPED_TRACE(reload ? "reloaded" : "saved over");
        std::unique_ptr<TDataItems> items;
        // The second may turn between the write and the edit: then the time
        // tells, which is not the case here, and the round is made again.
        for (int round = 0; round < 5; ++round) {
            QFile::remove(file);
            ASSERT_EQ(writeItem(local, itNaming, 1, text, QDateTime::currentDateTime()), file);
            items = loaded();
            ASSERT_EQ(example(items->GetItem(QStringLiteral("S-1"))), QStringLiteral("aaaa"));
            const qint64 before = mtimeNs(file);
            ASSERT_EQ(before % 1000000000, 0) << "the mount keeps whole seconds";
            ASSERT_TRUE(editInPlace(file, QStringLiteral("aaaa"), QStringLiteral("bbbb")));
            if (mtimeNs(file) == before)
                break;
        }
        TDataItem* item = items->GetItem(QStringLiteral("S-1"));
        ASSERT_EQ(item->SourceStamp().mtimeNs, mtimeNs(file));
        ASSERT_EQ(item->SourceStamp().size, QFileInfo(file).size());
        const QByteArray theirs = test::readFile(file);
        if (reload) {
            items->LoadItems(items->MakeLoader<TNamingItem>());
            EXPECT_EQ(example(items->GetItem(QStringLiteral("S-1"))), QStringLiteral("bbbb"));
            continue;
        }
        static_cast<TNamingItem*>(item)->Data().Example = QStringLiteral("cccc");
        EXPECT_EQ(items->AddUpdateItem(item, false, true).kind, SaveOutcome::Kind::Changed);
        EXPECT_EQ(test::readFile(file), theirs) << "nothing written over the edit";
        EXPECT_EQ(example(items->GetItem(QStringLiteral("S-1"))), QStringLiteral("bbbb"));
    }
}

// Conversion jobs loaded "changed only" look at their folder's time first:
// a job another program saves into the folder within the second of that
// look leaves that time as it was, and is loaded all the same.
TEST_F(ItemStoreCoarseTimes, AJobSavedWithinTheSecondOfTheFoldersLookIsLoaded)
{
    TConvertJobs& jobs = model->ConvertJobs();
    const QString folder = jobs.GetSettingsDir(false, false);
    mount({}, folder);
    const QString file = folder + QStringLiteral("/ConvertJob-00001.ini");
    for (int round = 0; round < 5; ++round) {
        QFile::remove(file);
        jobs.LoadConvertJobs(true);
        ASSERT_EQ(jobs.Count(), 0);
        const qint64 before = mtimeNs(folder);
        ASSERT_EQ(writeItem(folder, itConvertJob, 1,
                            itemText(itConvertJob, 1, QStringLiteral("J-1")),
                            QDateTime::currentDateTime()),
                  file);
        if (mtimeNs(folder) == before)
            break;
    }
    ASSERT_EQ(jobs.LastTimeStamp.toMSecsSinceEpoch() * 1000000, mtimeNs(folder));
    jobs.LoadConvertJobs(true);
    EXPECT_NE(jobs.GetItem(QStringLiteral("J-1")), nullptr);
}

// Where no mode can be set, an edit of an existing item stores whenever the
// new file gives no one more than the old one did; a private file is never
// saved over by one that others may read.
TEST_F(ItemStoreCoarseTimes, AnEditStoresWhereModesCannotBeSet)
{
    mount({.refuseModes = true});
    const QString file = local + QStringLiteral("/Naming-00001.ini");
    const struct {
        const char* what;
        mode_t mode; // of the old file; 0: as made here
        SaveOutcome::Kind saved;
    } cases[] = {
        {"the mode a new file gets", 0, SaveOutcome::Kind::Saved},
        {"a private file", 0600, SaveOutcome::Kind::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        ASSERT_EQ(
            writeItem(local, itNaming, 1, itemText(itNaming, 1, QStringLiteral("S-1")), baseTime()),
            file);
        if (c.mode != 0) {
            // Behind the mount, which refuses it.
            ASSERT_EQ(
                ::chmod(
                    QFile::encodeName(backing + QStringLiteral("/Naming-00001.ini")).constData(),
                    c.mode),
                0);
        }
        const QByteArray before = test::readFile(file);
        const mode_t mode = modeOf(file);
        std::unique_ptr<TDataItems> items = loaded();
        auto* item = static_cast<TNamingItem*>(items->GetItem(QStringLiteral("S-1")));
        ASSERT_NE(item, nullptr);
        item->Data().Example = QStringLiteral("edited");
        EXPECT_EQ(items->AddUpdateItem(item, false, true).kind, c.saved);
        EXPECT_EQ(example(loaded()->GetItem(QStringLiteral("S-1"))),
                  c.saved == SaveOutcome::Kind::Saved ? QStringLiteral("edited") : QString());
        if (c.saved != SaveOutcome::Kind::Saved) {
            EXPECT_EQ(test::readFile(file), before);
        }
        EXPECT_EQ(modeOf(file), mode);
    }
}

} // namespace
} // namespace qs
