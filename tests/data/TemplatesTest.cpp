// Folder templates: tree text, level trimming, folder creation with hostile
// node names, the collection and the older template files.
#include "data/cabinets/Templates.h"
#include "data/core/DataCore.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Clock.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace qs {
namespace {

// Each test starts from a fresh data model on a manual clock, with the shared folder and the old
// shared group folder set to their own temporary paths; the fixture keeps the model and the
// TTemplates built on it.
class TemplatesTest : public testing::Test {
protected:
    void SetUp() override { build(); }

    // Also called in the middle of a test to start over from storage. The templates object is
    // reset before the model because it was built from *model and must not outlive it.
    void build()
    {
        templates.reset();
        model.reset();
        model = test::DataModelBuilder().clock(fakeClock).sharedDir().groups({1}).build();
        model->DataCore().SetSharedDir(test::tempPath(QStringLiteral("shared")));
        // The old shared group folder is where the conversion test plants an older shared template
        // under Templates/.
        model->DataCore().OldSharedGroupDir = test::tempPath(QStringLiteral("oldshared"));
        templates = std::make_unique<TTemplates>(*model);
    }

    // Every folder below ARoot, relative, sorted.
    static QStringList tree(const QString& ARoot)
    {
        // Walks the folders breadth first, with pending as the queue of relative paths still to
        // list. Example: target/Client/Letters gives "Client" on the first pass, then
        // "Client/Letters" when "Client" is taken from the queue.
        QStringList r;
        QStringList pending{QString()};
        while (!pending.isEmpty()) {
            const QString rel = pending.takeFirst();
            for (const QString& d :
                 QDir(ARoot + u'/' + rel).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QString path = rel.isEmpty() ? d : rel + u'/' + d;
                r << path;
                pending << path;
            }
        }
        // Sorting makes the result independent of listing order, so tests can compare against a
        // fixed list.
        r.sort();
        return r;
    }

    // Passed to the model; the retry test reads the pauses asked of it through sleeps().
    ManualClock fakeClock;
    std::unique_ptr<DataModel> model;
    std::unique_ptr<TTemplates> templates;
};

TEST_F(TemplatesTest, TreeTextRoundTripSortsSiblingsAndTrimsLevels)
{
    // Expected output is written with "|" between lines, which is turned into CRLF before
    // comparing.
    const struct {
        const char* text;
        int levels;
        const char* expected; // lines joined by "|"
    } cases[] = {
        {"Client\r\n\tLetters\r\n\tInvoices\r\n\t\t2024", 0,
         "Client|\tInvoices|\t\t2024|\tLetters"},
        {"zeta\nAlpha\nbeta", 0, "Alpha|beta|zeta"},
        // A line may go one level below the line before it, no further.
        {"A\n\t\t\tDeep\n\tnext", 0, "A|\tDeep|\tnext"},
        {"Client\n\tLetters\n\t\tOld\nArchive", 1, "Archive|Client"},
        {"Client\n\tLetters\n\t\tOld\nArchive", 2, "Archive|Client|\tLetters"},
        {"\n  \n", 0, ""},
        // Unicode names stay as they are.
        {"Zoë\n\tÅrsredovisning", 0, "Zoë|\tÅrsredovisning"},
    };
    for (const auto& c : cases) {
        // Levels is set before each load: the same text with Levels 1 and then 2 yields
        // "Archive|Client" and then "Archive|Client|\tLetters", while 0 keeps every level.
        templates->Levels = c.levels;
        templates->LoadTreeViewEx(QString::fromUtf8(c.text));
        EXPECT_EQ(templates->TreeViewToText(),
                  QString::fromUtf8(c.expected).replace(u'|', QStringLiteral("\r\n")))
            << c.text;
    }
}

TEST_F(TemplatesTest, ApplyingCreatesTheTreeAndSkipsHostileNodes)
{
    templates->AddTemplate(QStringLiteral("Client"),
                           QStringLiteral("Client\r\n\tLetters\r\n\tInvoices"), false);
    const QString target = test::tempPath(QStringLiteral("target"));
    // The template is found regardless of case ("client" finds "Client"). Applying it again over
    // folders that already exist still succeeds, while a target folder that does not exist fails
    // and is not created.
    EXPECT_TRUE(templates->ApplyFolderTemplate(target, QStringLiteral("client")));
    EXPECT_EQ(tree(target), QStringList({"Client", "Client/Invoices", "Client/Letters"}));
    EXPECT_TRUE(templates->ApplyFolderTemplate(target, QStringLiteral("Client")));
    EXPECT_FALSE(
        templates->ApplyFolderTemplate(target + QStringLiteral("/none"), QStringLiteral("Client")));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/none")));

    // Hostile names count one error each and take their subtree with them.
    const QString other = test::tempPath(QStringLiteral("other/t"));
    // Four names fail here: "..", "a/b", "x:y" and ".". "Escaped" and "Lost" are dropped with
    // their parents and add nothing, so the count is 4. The tree is listed from the parent
    // "other", so anything that escaped through ".." would show up.
    templates->TextToTreeView(
        QStringLiteral("..\n\tEscaped\na/b\nGood\n\tx:y\n\t\tLost\n\tFine\n."));
    int errors = 0;
    templates->CreateFoldersFromNode(templates->Tree(), other, errors);
    EXPECT_EQ(errors, 4);
    EXPECT_EQ(tree(test::tempPath(QStringLiteral("other"))),
              QStringList({"t", "t/Good", "t/Good/Fine"}));

    // Levels 1: only the top folders.
    templates->Levels = 1;
    // Levels stays at 1 for the rest of this test.
    const QString flat = test::tempPath(QStringLiteral("flat"));
    EXPECT_TRUE(templates->ApplyFolderTemplate(flat, QStringLiteral("Client")));
    EXPECT_EQ(tree(flat), QStringList({"Client"}));
}

TEST_F(TemplatesTest, AFolderThatCannotBeMadeIsTriedOnceMoreAfterAPause)
{
    const QString target = test::tempPath(QStringLiteral("target"));
    // A file where the folder should go.
    QFile(target + QStringLiteral("/Blocked")).open(QIODevice::WriteOnly);
    // "Blocked" is a file, so neither it nor its child can be made. Each failed folder costs one
    // 1000 ms pause and one retry: two pauses, two errors. Unlike a hostile name, the child is
    // still tried, and the sibling "Open" is made.
    templates->TextToTreeView(QStringLiteral("Blocked\n\tChild\nOpen"));
    int errors = 0;
    templates->CreateFoldersFromNode(templates->Tree(), target, errors);
    // The folder and its child both fail, each after one retry.
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(fakeClock.sleeps(), QList<int>({1000, 1000}));
    EXPECT_TRUE(FolderExists(target + QStringLiteral("/Open")));

    const QString file = test::writeFile(QStringLiteral("tpl.txt"), "Imported\n\tSub\n");
    // Tree text read from a file is applied like a stored template; a file that does not exist
    // makes the call fail.
    EXPECT_TRUE(templates->ApplyFolderTemplateFromFile(target, file));
    EXPECT_TRUE(FolderExists(target + QStringLiteral("/Imported/Sub")));
    EXPECT_FALSE(templates->ApplyFolderTemplateFromFile(target, file + QStringLiteral(".missing")));
}

TEST_F(TemplatesTest, ALinkNamedLikeANodeIsNotFollowed)
{
    const QString target = test::tempPath(QStringLiteral("target"));
    const QString outside = test::tempPath(QStringLiteral("outside"));
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/Client")));
    QDir().mkpath(target + QStringLiteral("/Mail"));
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/Mail/Old")));
    templates->TextToTreeView(
        QStringLiteral("Client\n\tLetters\n\t\tSent\nMail\n\tOld\n\t\tDeep\n\tNew"));
    int errors = 0;
    // "Client" and "Mail/Old" are links to the same outside folder. Each counts one error,
    // "Letters", "Sent" and "Deep" are not made through them, and the real folder "Mail" still
    // gets "New".
    templates->CreateFoldersFromNode(templates->Tree(), target, errors);
    // One error per link; what lies below a link is not made anywhere.
    EXPECT_EQ(errors, 2);
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_TRUE(FolderExists(target + QStringLiteral("/Mail/New")));
}

TEST_F(TemplatesTest, CollectionStaysSortedAndReloads)
{
    // Kept sorted by name: "Alpha", added second, is at index 0. The lookup of "BETA" finds index
    // 1 whatever the case, an index past the end gives nullptr, and a missing source file adds
    // nothing.
    templates->AddTemplate(QStringLiteral("beta"), QStringLiteral("B"), false);
    templates->AddTemplate(QStringLiteral("Alpha"), QStringLiteral("A\r\n\tA1"), false);
    EXPECT_EQ(templates->GetTemplateName(0), QStringLiteral("Alpha"));
    EXPECT_EQ(templates->GetTemplateIndex(QStringLiteral("BETA")), 1);
    EXPECT_EQ(templates->Get(5), nullptr);
    EXPECT_EQ(
        templates->AddTemplateFromFile(QStringLiteral("X"), QStringLiteral("/no/file"), false),
        nullptr);

    // build() discards the model and templates, so LoadTemplates only sees what the adds and the
    // delete wrote to storage.
    build();
    templates->LoadTemplates();
    ASSERT_EQ(templates->Count(), 2);
    EXPECT_EQ(templates->GetTemplate(QStringLiteral("alpha"))->TreeText(),
              QStringLiteral("A\r\n\tA1"));
    templates->DeleteTemplate(templates->GetTemplate(QStringLiteral("Alpha")));
    build();
    templates->LoadTemplates();
    EXPECT_EQ(templates->Count(), 1);
}

TEST_F(TemplatesTest, OlderTemplateFilesConvertAndAreWrittenBack)
{
    const QString old = test::tempPath(QStringLiteral("data/Templates"));
    test::writeFile(QStringLiteral("data/Templates/Client.ini"), "Client\r\n\tLetters\r\n");
    test::writeFile(QStringLiteral("oldshared/Templates/Office.ini"), "Office\r\n");
    // The false pass converts the user's data/Templates files and the true pass the old shared
    // ones; Shared follows the pass a template came from.
    templates->ConvertToDB(false);
    templates->ConvertToDB(true);
    ASSERT_EQ(templates->Count(), 2);
    EXPECT_FALSE(templates->GetTemplate(QStringLiteral("Client"))->Shared);
    EXPECT_TRUE(templates->GetTemplate(QStringLiteral("Office"))->Shared);
    EXPECT_TRUE(
        QFileInfo(templates->GetTemplate(QStringLiteral("Client"))->GetDataFileName()).isFile());

    TFolderTemplate* t =
        templates->AddTemplate(QStringLiteral("Zoë"), QStringLiteral("Året"), false);
    // Writes the tree text back to data/Templates/<name>.ini; a name with non-ASCII letters stays
    // as it is.
    templates->SaveTextToFile(t);
    QString text;
    ASSERT_TRUE(TryLoadTextFile(old + QStringLiteral("/Zoë.ini"), text));
    EXPECT_EQ(text.trimmed(), QStringLiteral("Året"));
    // A name that is not one file name writes nothing.
    TFolderTemplate* bad =
        templates->AddTemplate(QStringLiteral("../evil"), QStringLiteral("x"), false);
    // "../evil" is not a single file name, so it has no path and saving writes nothing.
    EXPECT_EQ(templates->GetTemplatePath(bad->Name(), false), QString());
    templates->SaveTextToFile(bad);
    EXPECT_FALSE(
        QFileInfo::exists(test::tempPath(QStringLiteral("data")) + QStringLiteral("/evil.ini")));
}

} // namespace
} // namespace qs
