// Items another program deleted or renamed, or whose file holds no item:
// they own nothing on disk but what their next save makes, so a delete or a
// load leaves their file's name, their ID's side files and a cabinet's
// index as they are.
#include "data/CabinetFixture.h"
#include "data/ItemFiles.h"
#include "data/jobs/ConvertJobHistory.h"
#include "data/jobs/ConvertJobs.h"
#include "data/store/DataItems.h"
#include "frame/MyUtilsFiles.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qs {
namespace {

using namespace itemfiles;

class GoneItems : public testing::Test {
protected:
    void SetUp() override
    {
        model = test::DataModelBuilder().sharedDir().groups({1}).build();
        items = std::make_unique<TDataItems>(*model, itNaming);
        local = items->GetSettingsDir(false, false);
        QDir().mkpath(local);
    }

    void load() { items->LoadItems(items->MakeLoader<TNamingItem>()); }

    TDataItem* add(const QString& AName)
    {
        auto item = std::make_unique<TNamingItem>(items.get());
        item->Data().Name = AName;
        return items->AddNewItem(std::move(item), false, true);
    }

    std::unique_ptr<DataModel> model;
    std::unique_ptr<TDataItems> items;
    QString local;
};

const QString kNoItem = QStringLiteral("[Other]\r\nName=S-1\r\n");

// Another program put something that is no item under the item's file
// name, and a save said so; the user left it so. The next load drops the
// item, as it drops one whose file went, and leaves the file as it is.
TEST_F(GoneItems, AnItemWhoseFileHoldsNoItemLeavesTheNextLoad)
{
    TDataItem* ours = add(QStringLiteral("S-1"));
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(add(QStringLiteral("S-2")), nullptr);
    const QString file = ours->SourceFileName();
    ASSERT_TRUE(TrySaveTextFile(file, kNoItem));
    const QByteArray planted = test::readFile(file);
    ASSERT_EQ(items->AddUpdateItem(ours, false, true).kind, SaveOutcome::Kind::Unreadable);

    load();
    EXPECT_EQ(items->GetItem(QStringLiteral("S-1")), nullptr);
    EXPECT_NE(items->GetItem(QStringLiteral("S-2")), nullptr);
    EXPECT_EQ(test::readFile(file), planted);
}

// Its file renamed to another item by another program, holding no item, or
// deleted by another program first: the item leaves the list, and neither
// that file, nor what goes with the item (the delete's own step), nor its
// user text is touched.
TEST_F(GoneItems, AGoneItemsDeleteOnlyTakesItOffTheList)
{
    enum class How { Renamed, HoldsNoItem, DeletedFirst };
    const struct {
        const char* what;
        How how;
    } cases[] = {
        {"renamed by another program", How::Renamed},
        {"its file holds no item", How::HoldsNoItem},
        {"deleted by another program first", How::DeletedFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        items = std::make_unique<TDataItems>(*model, itNaming);
        for (const QString& name : QDir(local).entryList(QDir::Files))
            QFile::remove(local + u'/' + name);
        TDataItem* ours = add(QStringLiteral("S-1"));
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(add(QStringLiteral("S-2")), nullptr);
        const QString file = ours->SourceFileName();
        const QString userText = ours->GetUserDataFileName();
        ASSERT_TRUE(TrySaveTextFile(userText, QStringLiteral("view")));
        switch (c.how) {
        case How::Renamed: {
            TDataItems other(*model, itNaming);
            other.LoadItems(other.MakeLoader<TNamingItem>());
            TDataItem* theirs = other.GetItem(QStringLiteral("S-1"));
            ASSERT_NE(theirs, nullptr);
            theirs->SetName(QStringLiteral("S-9"));
            ASSERT_TRUE(other.AddUpdateItem(theirs, false, true).stored());
            ASSERT_EQ(items->AddUpdateItem(ours, false, true).kind, SaveOutcome::Kind::Deleted);
            break;
        }
        case How::HoldsNoItem:
            ASSERT_TRUE(TrySaveTextFile(file, kNoItem));
            ASSERT_EQ(items->AddUpdateItem(ours, false, true).kind, SaveOutcome::Kind::Unreadable);
            break;
        case How::DeletedFirst:
            ASSERT_TRUE(QFile::remove(file));
            break;
        }
        const bool there = QFileInfo::exists(file);
        const QByteArray left = test::readFile(file);

        int withItem = 0;
        EXPECT_EQ(items->DeleteItem(ours, [&withItem](TDataItem*) { ++withItem; }),
                  DeleteOutcome::Gone);
        EXPECT_EQ(withItem, 0) << "nothing that goes with the item";
        EXPECT_EQ(items->GetItem(QStringLiteral("S-1")), nullptr);
        EXPECT_EQ(items->Count(), 1);
        EXPECT_EQ(QFileInfo::exists(file), there);
        EXPECT_EQ(test::readFile(file), left);
        EXPECT_TRUE(QFileInfo::exists(userText));
    }
}

class GoneCabinets : public CabinetTest {};

// Another program renamed "Docs" to "Files": the same file, ID and index.
// This program's "Docs", found gone by its save, owns none of them: marking
// its index, deleting every index, or deleting the cabinet leaves the
// renamed cabinet's index and file as they are.
TEST_F(GoneCabinets, ARenamedCabinetsIndexStaysWithIt)
{
    TCabinet* docs = cabs().AddCabinet(QStringLiteral("Docs"), folder(QStringLiteral("cabs/Docs")),
                                       ctStandard, false);
    ASSERT_NE(docs, nullptr);
    writeUtf8(docs->IndexLogFilePath(), "Indexing completed");
    const QString index = docs->IndexPath();
    const QString file = docs->SourceFileName();
    auto b = test::DataModelBuilder()
                 .program(ProgramKind::Other)
                 .clock(fakeClock)
                 .shell(test::shell())
                 .registry(registry)
                 .sharedDir()
                 .groups({1})
                 .build();
    b->Settings().COMData = model->Settings().COMData;
    b->Cabinets().LoadCabinets();
    TCabinet* theirs = b->Cabinets().Get_Item(QStringLiteral("Docs"));
    ASSERT_NE(theirs, nullptr);
    theirs->Data().Name = QStringLiteral("Files");
    ASSERT_TRUE(b->Cabinets().AddUpdateCabinet(theirs).stored());
    ASSERT_EQ(cabs().AddUpdateCabinet(docs).kind, SaveOutcome::Kind::Deleted);
    const QByteArray stored = test::readFile(file);

    EXPECT_FALSE(docs->UpdateIndexInfoFile(false));
    EXPECT_FALSE(QFileInfo::exists(docs->IndexInfoFilePath()));
    cabs().DeleteAllIndexDirs();
    EXPECT_TRUE(FolderExists(index));
    EXPECT_EQ(cabs().DeleteCabinet(docs), DeleteOutcome::Gone);
    EXPECT_EQ(cabs().IndexOf(QStringLiteral("Docs")), -1);
    EXPECT_TRUE(FolderExists(index));
    EXPECT_EQ(test::readFile(file), stored);
    const TCabinet* files = reload().Get_Item(QStringLiteral("Files"));
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->HasIndex());
}

// Another program renamed a conversion job, keeping its file and JobID. This
// program's job, found gone by its save, owns nothing its JobID names: its
// delete leaves the queue, skip list and history of the renamed job.
TEST(GoneJobs, ARenamedJobsFilesStayWithIt)
{
    const auto build = [] {
        return test::DataModelBuilder().program(ProgramKind::Main).sharedDir().groups({1}).build();
    };
    std::unique_ptr<DataModel> a = build();
    std::unique_ptr<DataModel> b = build();
    TRecConvertJob rec;
    InitRecConvertJob(rec);
    rec.Name = QStringLiteral("Scans");
    rec.JobID = 71;
    rec.SourceDir = test::tempPath(QStringLiteral("in"));
    TConvertJob* ours = a->ConvertJobs().AddJob(rec);
    ASSERT_NE(ours, nullptr);
    b->ConvertJobs().LoadConvertJobs(false);
    auto* theirs = static_cast<TConvertJob*>(b->ConvertJobs().GetItem(QStringLiteral("Scans")));
    ASSERT_NE(theirs, nullptr);
    theirs->Data().Name = QStringLiteral("Invoices");
    ASSERT_TRUE(b->ConvertJobs().AddUpdateItem(theirs, false, true).stored());
    const QStringList files = {ours->GetPathQueueList(), ours->GetPathSkipList(),
                               ours->History().RootDir() + QStringLiteral("/History.txt")};
    for (const QString& path : files) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(TrySaveTextFile(path, QStringLiteral("Invoices")));
    }
    ASSERT_EQ(a->ConvertJobs().AddUpdateItem(ours, false, true).kind, SaveOutcome::Kind::Deleted);

    EXPECT_EQ(a->ConvertJobs().DeleteJob(a->ConvertJobs().IndexOf(QStringLiteral("Scans"))),
              DeleteOutcome::Gone);
    EXPECT_EQ(a->ConvertJobs().IndexOf(QStringLiteral("Scans")), -1);
    for (const QString& path : files)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

} // namespace
} // namespace qs
