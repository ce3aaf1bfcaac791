// Naming rules and custom lists on the item store, the older naming files
// and the plain-text export.
#include "NamingFixture.h"

#include "data/core/DataCore.h"
#include "data/naming/CustomLists.h"
#include "data/naming/NamingLoads.h"
#include "frame/IniFileEx.h"
#include "frame/MyUtilsFiles.h"
#include "support/FakeShell.h"
#include "support/TestDataModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace qs {
namespace {

using test::tempPath;
using test::writeFile;

// Fixture giving every test a fresh naming model; tests read and write real files under the
// model's data root, so a second DataModel built on the same root shows what was persisted.
class NamingCollections : public testing::Test {
protected:
    // Collects item names in collection order, so one comparison checks both the membership and
    // the sort of a collection.
    QStringList names(const TDataItems& items) const
    {
        QStringList r;
        for (qsizetype i = 0; i < items.Count(); ++i)
            r << items.Items.Name(i);
        return r;
    }

    test::NamingModel m;
};

TEST_F(NamingCollections, RulesAddDefaultLoadEvaluateAndDelete)
{
    TNamings& namings = m.model->Namings();
    namings.AddDefault();
    namings.AddDefault(); // only into an empty collection
    ASSERT_EQ(namings.Count(), 1);
    EXPECT_EQ(namings.GetName(0), QStringLiteral("«ORIGINAL Name» "));
    // The default rule's increment "01, 02" yields IncrementID 2, one per digit of "01"; the
    // older-file test below gets 3 from "001, 002".
    EXPECT_EQ(namings.Naming(0)->IncrementID(), 2);
    EXPECT_EQ(namings.Naming(0)->Example(), QStringLiteral("Document 01"));
    EXPECT_TRUE(QFileInfo(namings.Naming(0)->GetDataFileName()).isFile());

    TRecNaming folder;
    folder.Name = QStringLiteral("«FOLDER Parent 1» «DATE yyyy»");
    folder.ContextID = ncFolder;
    namings.AddNamingEx(folder, false);
    TRecNaming device;
    device.Name = QStringLiteral("«BARCODE» «ORIGINAL Name»");
    namings.AddNamingEx(device, false);

    // A fresh model reads the files back.
    DataModel fresh(test::DataModelBuilder()
                        .dataRoot(m.model->dataRoot())
                        .user(QStringLiteral("alice"))
                        .clock(m.clock)
                        .services());
    // Only rules written to disk by AddDefault and the two AddNamingEx calls can appear here, so a
    // count of 3 shows each add saved its own file.
    LoadNamingRules(fresh);
    TNamings& loaded = fresh.Namings();
    ASSERT_EQ(loaded.Count(), 3);
    // Lookup by name ignores case in both the words and the date pattern, so this differently
    // cased text still finds the folder rule at index 1.
    EXPECT_EQ(loaded.IndexOf(QStringLiteral("«folder parent 1» «date YYYY»")), 1);
    EXPECT_EQ(loaded.GetNamingOption(QStringLiteral("nothing")), nullptr);
    // Indices outside 0..Count()-1 give nullptr or an empty name rather than failing.
    EXPECT_EQ(loaded.Naming(-1), nullptr);
    EXPECT_EQ(loaded.Naming(3), nullptr);
    EXPECT_EQ(loaded.GetName(3), QString());

    const QString dir = tempPath(QStringLiteral("w/Client A"));
    TNamingRows rows;
    // In file context only the default rule qualifies: row 0 has no naming, row 1 comes from the
    // default, and the folder rule and the barcode rule are both left out.
    loaded.EvaluateNamings(&rows, QStringLiteral("Scan"), QStringLiteral("pdf"), dir, dir, {}, {},
                           ncFile, false, false);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Naming, nullptr);
    EXPECT_EQ(rows[1].Text, QStringLiteral("Scan 01"));
    EXPECT_EQ(rows[1].Naming, loaded.Naming(0));
    // In folder context the folder rule gives "Client A", the last part of dir, and the year from
    // the model's clock, producing "Client A 2026".
    loaded.EvaluateNamings(&rows, QStringLiteral("Scan"), {}, dir, dir, {}, {}, ncFolder, false,
                           false);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].Text, QStringLiteral("Client A 2026"));
    // With the last flag set the barcode rule is included, and its unresolved placeholder is shown
    // as "[BARCODE]" before the original name.
    loaded.EvaluateNamings(&rows, QStringLiteral("Scan"), {}, dir, dir, {}, {}, ncFile, false,
                           true);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].Text, QStringLiteral("[BARCODE] Scan"));
    // With the global set, row text shows the rule expression with the increment as «INC 2»
    // instead of the evaluated name.
    NamingShowExpressions = true;
    loaded.EvaluateNamings(&rows, QStringLiteral("Scan"), {}, dir, dir, {}, {}, ncFile, false,
                           false);
    EXPECT_EQ(rows[1].Text, QStringLiteral("«ORIGINAL Name» «INC 2»"));

    // The file name is read before deletion, because the naming object cannot be used afterwards.
    const QString file = loaded.Naming(1)->GetDataFileName();
    loaded.DeleteNaming(loaded.GetNamingOption(QStringLiteral("«FOLDER PARENT 1» «DATE yyyy»")));
    // A name that is not found gives nullptr, and deleting that leaves the collection unchanged.
    loaded.DeleteNaming(loaded.GetNamingOption(QStringLiteral("not there")));
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_FALSE(QFileInfo(file).exists());

    // CreateTemp returns a naming owned by the collection but not added to it, so Count stays 2.
    TNaming* scratch = loaded.CreateTemp();
    EXPECT_EQ(scratch->Owner, &loaded);
    EXPECT_EQ(loaded.Count(), 2);
}

TEST_F(NamingCollections, SharingCopiesIntoTheSharedFolder)
{
    TNamings& namings = m.model->Namings();
    TRecNaming rec;
    rec.Name = QStringLiteral("Shared «ORIGINAL Name»");
    TNaming* local = namings.AddNamingEx(rec, false);
    // ShareNaming succeeds for a local rule; afterwards lookup by the same name returns a naming
    // flagged Shared whose file lies under the data core's shared directory.
    ASSERT_TRUE(namings.ShareNaming(local));
    TNaming* shared = namings.GetNamingOption(rec.Name);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->Shared);
    EXPECT_TRUE(shared->GetDataFileName().startsWith(m.dataCore->sharedDir));
    EXPECT_TRUE(QFileInfo(shared->GetDataFileName()).isFile());
}

TEST_F(NamingCollections, CustomListsSortedAndFoundWithoutCase)
{
    TCustomLists& lists = m.model->CustomLists();
    // Lists are added in the order zebra, Apple, mango but kept sorted by name without case.
    lists.AddCustomList(QStringLiteral("zebra"), QStringLiteral("z1\r\nz2"), false);
    lists.AddCustomList(QStringLiteral("Apple"), QStringLiteral("a1"), false);
    // The file begins with a UTF-8 byte order mark; the expected ListText below has no mark and
    // keeps the umlaut and the CRLF endings.
    const QString file = writeFile(QStringLiteral("values.txt"), "\xEF\xBB\xBFMüller\r\nSmith\r\n");
    ASSERT_NE(lists.AddCustomListFromFile(QStringLiteral("mango"), file, false), nullptr);
    // A file that does not exist yields nullptr and adds no list.
    EXPECT_EQ(lists.AddCustomListFromFile(
                  QStringLiteral("none"),
                  tempPath(QStringLiteral("x")) + QStringLiteral("/missing.txt"), false),
              nullptr);
    EXPECT_EQ(names(lists), (QStringList{QStringLiteral("Apple"), QStringLiteral("mango"),
                                         QStringLiteral("zebra")}));
    EXPECT_EQ(lists.GetCustomList(QStringLiteral("MANGO"))->ListText(),
              QStringLiteral("Müller\r\nSmith\r\n"));
    EXPECT_EQ(lists.GetCustomListIndex(QStringLiteral("ZEBRA")), 2);
    EXPECT_EQ(lists.GetCustomListIndex(QStringLiteral("kiwi")), -1);
    EXPECT_EQ(lists.GetCustomListName(-1), QString());
    EXPECT_EQ(lists.GetCustomListName(3), QString());
    EXPECT_TRUE(lists.NameExists(QStringLiteral("apple")));
    // A list that has just been added starts with LastIndex -1.
    EXPECT_EQ(lists.CustomList(0)->LastIndex, -1);

    // A second list of a taken name is refused, and nothing is saved.
    const QStringList files = QDir(lists.GetSettingsDir(false, false)).entryList(QDir::Files);
    SaveOutcome refused;
    // "apple" matches the existing "Apple" without case, so the add is refused with NameTaken and
    // the set of files in the settings directory stays as it was.
    EXPECT_EQ(lists.AddCustomList(QStringLiteral("apple"), QStringLiteral("b"), false, &refused),
              nullptr);
    EXPECT_EQ(refused.kind, SaveOutcome::Kind::NameTaken);
    EXPECT_EQ(QDir(lists.GetSettingsDir(false, false)).entryList(QDir::Files), files);

    TCustomList* zebra = lists.GetCustomList(QStringLiteral("zebra"));
    zebra->Data().ListText = QStringLiteral("z3");
    // Editing Data() changes only memory; AddUpdateCustomList saves it, and the fresh model below
    // reads "z3" back.
    lists.AddUpdateCustomList(zebra);
    lists.DeleteCustomList(lists.GetCustomList(QStringLiteral("MANGO")));

    DataModel fresh(test::DataModelBuilder().dataRoot(m.model->dataRoot()).services());
    fresh.CustomLists().LoadCustomLists();
    EXPECT_EQ(names(fresh.CustomLists()),
              (QStringList{QStringLiteral("Apple"), QStringLiteral("zebra")}));
    EXPECT_EQ(fresh.CustomLists().GetCustomList(QStringLiteral("Zebra"))->ListText(),
              QStringLiteral("z3"));
}

TEST_F(NamingCollections, OlderNamingFileConvertsAndKeepsItsOrder)
{
    const QString root = m.model->dataRoot();
    // One line has too few values and fails alone.
    writeFile(QStringLiteral("data/NamingOptions.ini"),
              "[General]\r\nVersion=3\r\n"
              "[Most Recently Used Dates]\r\n1=yyyy-mm-dd\r\n2=dd.mm.yy\r\n"
              "[Naming Options]\r\n"
              "1=\"Invoice «DATE yyyy»\"|\"001, 002\"|\"Invoice 2026 001\"|0\r\n"
              "2=Broken|None\r\n"
              "3=\"«ORIGINAL Name» \"|\"01, 02\"|\"Document 01\"|x\r\n"
              "4=Archive|None|Archive|1\r\n");
    writeFile(QStringLiteral("data/SortOrder.ini"),
              "[NamingOptions.ini]\r\nSorted=0\r\n0=\"Archive\"\r\n1=\"«ORIGINAL Name» \"\r\n");

    TNamings& namings = m.model->Namings();
    namings.ConvertToDB(false);
    // Options named in SortOrder.ini come first in that order (Archive, then «ORIGINAL Name»);
    // Invoice, which is not listed, follows them.
    EXPECT_EQ(names(namings),
              (QStringList{QStringLiteral("Archive"), QStringLiteral("«ORIGINAL Name» "),
                           QStringLiteral("Invoice «DATE yyyy»")}));
    // Most-recently-used dates are read in key order.
    EXPECT_EQ(namings.MRUDatesList,
              (QStringList{QStringLiteral("yyyy-mm-dd"), QStringLiteral("dd.mm.yy")}));
    const TNaming* invoice = namings.GetNamingOption(QStringLiteral("Invoice «DATE yyyy»"));
    ASSERT_NE(invoice, nullptr);
    EXPECT_EQ(invoice->IncrementID(), 3);
    // The last field 0 gives ncFile, while "x" on the third line gives ncBoth.
    EXPECT_EQ(invoice->ContextID(), ncFile);
    EXPECT_EQ(namings.GetNamingOption(QStringLiteral("«ORIGINAL Name» "))->ContextID(), ncBoth);
    EXPECT_TRUE(QFileInfo(invoice->GetDataFileName()).isFile());

    // The order goes back into SortOrder.ini with quotes that keep blanks.
    namings.Items.Exchange(0, 2);
    namings.SaveOldSortOrder();
    TIniFileEx ini(root + QStringLiteral("/SortOrder.ini"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("NamingOptions.ini"), QStringLiteral("1"), {}),
              QStringLiteral("«ORIGINAL Name» "));
    // After this second exchange the order is «ORIGINAL Name», Invoice, Archive; applying the
    // saved sort order restores Invoice, «ORIGINAL Name», Archive.
    namings.Items.Exchange(0, 1);
    namings.ApplyOldSortOrder();
    EXPECT_EQ(names(namings),
              (QStringList{QStringLiteral("Invoice «DATE yyyy»"),
                           QStringLiteral("«ORIGINAL Name» "), QStringLiteral("Archive")}));

    // Shared conversion: nothing without the older group folder.
    namings.ConvertToDB(true);
    EXPECT_EQ(namings.Count(), 3);
}

// The data core's start-up converts the older file once, loads the rules
// and the lists, and adds the default rule to an empty collection.
TEST(NamingStartUp, ConvertsOnceLoadsAndAddsTheDefault)
{
    ManualClock clock;
    // Every start builds a new model on the same clock and runs the full initialization, so each
    // block sees only what earlier blocks left on disk.
    const auto start = [&] {
        auto model = test::DataModelBuilder().clock(clock).build();
        model->DataCore().InitializeDataCore();
        return model;
    };
    {
        // With an empty data root there is nothing to convert, so only the default rule appears.
        auto model = start();
        ASSERT_EQ(model->Namings().Count(), 1);
        EXPECT_EQ(model->Namings().GetName(0), QStringLiteral("«ORIGINAL Name» "));
    }
    // An older file beside existing rule files is not converted again.
    writeFile(QStringLiteral("data/NamingOptions.ini"), "[Naming Options]\r\n1=Old|None|Old|0\r\n");
    writeFile(QStringLiteral("data/Settings/CustomLists/CustomList-00001.ini"),
              "[CustomList]\r\nID=1\r\nName=Kinds\r\n\r\n[ListText]\r\nInvoice\r\n");
    {
        // The default rule file from the first start counts as existing rules, so "Old" is not
        // converted; the custom list file written beside it is loaded and found without case.
        auto model = start();
        EXPECT_EQ(model->Namings().Count(), 1);
        EXPECT_NE(model->CustomLists().GetCustomList(QStringLiteral("kinds")), nullptr);
    }
    // Without rule files it converts, and no default is added beside the rules.
    ASSERT_TRUE(QDir(tempPath(QStringLiteral("data/Settings/Namings"))).removeRecursively());
    {
        // Once the rule folder is removed the older file is converted, and because the collection
        // is no longer empty no default rule is added.
        auto model = start();
        ASSERT_EQ(model->Namings().Count(), 1);
        EXPECT_EQ(model->Namings().GetName(0), QStringLiteral("Old"));
    }
}

TEST_F(NamingCollections, PlainTextExport)
{
    TNamings& namings = m.model->Namings();
    namings.AddDefault();
    TRecNaming rec;
    rec.Name = QStringLiteral("Plain");
    namings.AddNamingEx(rec, false);
    // Passing true gives expressions with the increment as «INC 2»; the text file written below
    // holds the plain names instead.
    EXPECT_EQ(namings.GetNamingsAsText(true),
              QStringLiteral("«ORIGINAL Name» «INC 2»\r\nPlain\r\n"));
    // Writes NamingsAsText.txt under the data root and asks the shell to open it; the fake shell
    // records the path it was given.
    namings.OpenNamingsAsTextFile();
    const QString path = namings.GetPathNamingsAsTextFile();
    EXPECT_EQ(path, m.model->dataRoot() + QStringLiteral("/NamingsAsText.txt"));
    QString text;
    ASSERT_TRUE(TryLoadTextFile(path, text));
    EXPECT_EQ(text, QStringLiteral("«ORIGINAL Name» \r\nPlain\r\n"));
    EXPECT_EQ(test::shell().opened.value(0), path);
}

} // namespace
} // namespace qs
