// Index folders of cabinets: the files in them, the owner rule, the folders
// to index, deleting index folders, and the indexer's command line.
#include "data/CabinetFixture.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/IniFileEx.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"

namespace qs {
namespace {

// Adds helpers for making cabinets, writing marker files and starting a second program over the
// same folders.
class CabinetIndexTest : public CabinetTest {
protected:
    // Each cabinet's folder is "cabinets/<name>" under the test's temporary folder. AddCabinet
    // gives nullptr when it refuses the add, as the last test shows.
    TCabinet* cabinet(const QString& name, int type = ctStandard)
    {
        return cabs().AddCabinet(name, folder(QStringLiteral("cabinets/") + name), type, false);
    }
    static void touch(const QString& path, const QByteArray& bytes = "x")
    {
        // The default content "x" only makes the file exist. Callers that need a particular log
        // text pass it in.
        writeUtf8(path, bytes);
    }
    // Another program on the same folders and clock, with its own model.
    std::unique_ptr<DataModel> otherProgram()
    {
        // Shares the clock, shell and registry with this program's model, so index names made by
        // both come from the same fake millisecond.
        auto other = test::DataModelBuilder()
                         .program(ProgramKind::Other)
                         .clock(fakeClock)
                         .shell(test::shell())
                         .registry(registry)
                         .sharedDir()
                         .groups({1})
                         .build();
        // Copies COMData so both programs use the cabinet and index roots that build set.
        other->Settings().COMData = model->Settings().COMData;
        return other;
    }
};

TEST_F(CabinetIndexTest, IndexerListGoesThroughTheIniFilePast200Characters)
{
    const QString iniFile =
        test::tempPath(QStringLiteral("data")) + QStringLiteral("/IndexList.ini");
    // The longest list passed on the command line is 200 minus the length of the ini path. For a
    // 150-character path, a 50-character list goes on the command line and a 51-character one goes
    // through the file.
    const int room = 200 - int(iniFile.size());
    // Guards that the path leaves room for the short cases.
    ASSERT_GT(room, 10);
    const struct {
        QStringList names;
        bool full;
        QString listArg;
        const char* flag;
    } cases[] = {
        {{QStringLiteral("Clients"), QStringLiteral("Old Files")},
         false,
         QStringLiteral("Clients,*Old Files*"),
         "1"},
        {{QStringLiteral("a*b"), QStringLiteral("c,d")}, true, QStringLiteral("*a**b*,*c,d*"), "0"},
        {{QString(room, u'n')}, false, QString(room, u'n'), "1"},
        {{QString(room + 1, u'n')}, false, QStringLiteral("-INI"), "1"},
    };
    // The file is removed first, so each case shows whether this launch wrote it.
    for (const auto& c : cases) {
        QFile::remove(iniFile);
        // The indexer is not installed here: the launch reports failure.
        EXPECT_FALSE(cabs().LaunchIndexer(c.names, c.full));
        // The args are checked even though the launch failed. Names with blanks, commas or "*" are
        // wrapped in "*" with any inner "*" doubled, plain names are not, and full gives flag "0"
        // against "1".
        EXPECT_EQ(cabs().CabIndexerArgs(),
                  QStringList({QStringLiteral("-CABS"), c.listArg, QString::fromUtf8(c.flag)}));
        // Only the "-INI" case writes the file.
        EXPECT_EQ(QFileInfo::exists(iniFile), c.listArg == u"-INI")
            << c.names.join(u',').toStdString();
    }
    // After the loop the file holds the last case: its list under General/A and its flag under
    // General/B.
    TIniFileEx ini(iniFile);
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("A"), {}),
              QString(room + 1, u'n'));
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("B"), {}),
              QStringLiteral("1"));
    EXPECT_EQ(cabs().CabIndexer(), GetVellIndexerExePath());
    // No launch reached the recording shell.
    EXPECT_TRUE(test::shell().runs.isEmpty());
}

TEST_F(CabinetIndexTest, AutoIndexerTakesTheMarkedCabinets)
{
    cabinet(QStringLiteral("A"));
    // With no cabinet marked AutoIndex, the run reports false and sets no arguments.
    EXPECT_FALSE(cabs().RunAutoIndexer(false));
    EXPECT_TRUE(cabs().CabIndexerArgs().isEmpty());
    TCabinet* b = cabinet(QStringLiteral("B"));
    b->Data().AutoIndex = true;
    // Only B carries AutoIndex, so the list is just "B". Passing true gives flag "0", as full does
    // for LaunchIndexer.
    cabs().RunAutoIndexer(true);
    EXPECT_EQ(cabs().CabIndexerArgs(),
              QStringList({QStringLiteral("-CABS"), QStringLiteral("B"), QStringLiteral("0")}));
}

TEST_F(CabinetIndexTest, OwnerRuleAndIndexState)
{
    TCabinet* c = cabinet(QStringLiteral("Docs"));
    EXPECT_TRUE(c->IsValidIndexPath());
    // A cabinet without a custom path keeps its index in a folder named after its index name below
    // the index root.
    EXPECT_EQ(c->IndexPath(), folder("indexes") + u'/' + c->IndexName());
    EXPECT_TRUE(c->CanIndex());
    EXPECT_FALSE(c->HasIndex());
    EXPECT_EQ(c->LastIndexed(), QString());

    // The info file is written into this folder, so the folder must exist first.
    ForceFolder(c->IndexPath());
    const struct {
        const char* owner; // nullptr: no key
        bool canIndex;
    } cases[] = {{nullptr, true}, {"-", true}, {"OtherPC", false}};
    for (const auto& k : cases) {
        // Removed each time, so each case's file holds only the keys that case writes.
        QFile::remove(c->IndexInfoFilePath());
        TIniFileEx ini(c->IndexInfoFilePath());
        ini.WriteString(QStringLiteral("Other"), QStringLiteral("IndexOwner"),
                        QStringLiteral("OtherPC"));
        if (k.owner)
            ini.WriteString(QStringLiteral("General"), QStringLiteral("IndexOwner"),
                            QString::fromUtf8(k.owner));
        EXPECT_EQ(c->CanIndex(), k.canIndex) << (k.owner ? k.owner : "(none)");
    }
    // Skipped where the computer name is empty, since the owner would then compare against an
    // empty name.
    if (!GetComputerNameStr().isEmpty()) {
        // Writes this computer as owner, which makes indexing allowed again after the OtherPC
        // case.
        c->UpdateIndexInfoFile(false);
        EXPECT_TRUE(c->CanIndex());
        EXPECT_EQ(c->IndexOwner(), GetComputerNameStr());
        c->RefreshIndexOwnerCabPath();
        // After the refresh, the cabinet path stored as the owner's is the cabinet's own stored
        // path.
        EXPECT_EQ(c->IndexOwnerCabPath(), c->StoredPath());
    }

    // A log that says "Indexing completed" makes the index present and gives a last-indexed text.
    touch(c->IndexLogFilePath(), "Indexing completed");
    EXPECT_TRUE(c->HasIndex());
    EXPECT_TRUE(c->HasValidIndex());
    EXPECT_FALSE(c->LastIndexed().isEmpty());
    EXPECT_EQ(cabs().IndexedCount(), 1);
    // The busy file leaves the index present but not valid while indexing runs.
    touch(IncludePathDelimiter(c->IndexPath()) + kIndexBusyFileName);
    EXPECT_TRUE(c->IndexIsBusy());
    EXPECT_FALSE(c->HasValidIndex());
}

TEST_F(CabinetIndexTest, MissingRootMeansNoIndexAndSectionsFollowKindAndCategory)
{
    // The root is named but never made, so the index path is not valid and HasIndex stays false
    // even with the log written.
    model->Settings().COMData.IndexRootPath = folder("x") + QStringLiteral("/missing");
    TCabinet* c = cabinet(QStringLiteral("Docs"));
    touch(c->IndexLogFilePath(), "Indexing completed");
    EXPECT_FALSE(c->IsValidIndexPath());
    EXPECT_FALSE(c->HasIndex());
    // Indexing stays allowed because no info file names another owner.
    EXPECT_TRUE(c->CanIndex());

    // Type 0 always gives "General" whatever the category. Other types give "VC" plus the type,
    // then "_" and the category with blanks turned into underscores. For example, "My Friends"
    // gives "VC2_My_Friends", "  " gives "VC3" + "_" + "__", and an empty category gives just
    // "VC1".
    const struct {
        int type;
        const char* category;
        const char* section;
    } cases[] = {{0, "x", "General"},
                 {1, "", "VC1"},
                 {2, "My Friends", "VC2_My_Friends"},
                 {3, "  ", "VC3___"}};
    for (const auto& k : cases) {
        c->Data().TypeID = k.type;
        c->Data().Category = QString::fromUtf8(k.category);
        EXPECT_EQ(c->GetIndexSection(), QString::fromUtf8(k.section));
    }
}

TEST_F(CabinetIndexTest, AdvancedCabinetIndexesDrawersOfItsCategory)
{
    TCabinet* c = cabinet(QStringLiteral("Contacts"), ctAdvanced);
    const struct {
        const char* path;
        const char* categories;
    } drawers[] = {{"/d/1", "Friends, Clients"},
                   {"/d/2", "Clientship"},
                   {"/d/3", ""},
                   {" ", "Clients"},
                   {"/d/5", "clients"}};
    // The drawers are appended to the cabinet in list order, which is the order the paths come
    // back in.
    for (const auto& d : drawers) {
        TRecDrawer r;
        r.Path = QString::fromUtf8(d.path);
        r.Categories = QString::fromUtf8(d.categories);
        c->Drawers().append(r);
    }
    c->Data().Category = QStringLiteral("Clients");
    // A drawer counts when one of its comma-separated categories equals the cabinet's, ignoring
    // case, so "clients" matches and "Clientship" does not. The blank path " " is dropped even
    // though its category matches.
    EXPECT_EQ(c->PathsToIndexAsText(), QStringLiteral("/d/1\n/d/5"));
    c->Data().Category.clear();
    // With no category, every drawer with a non-blank path is taken, including "/d/3" with no
    // categories at all.
    EXPECT_EQ(c->PathsToIndexAsText(), QStringLiteral("/d/1\n/d/2\n/d/3\n/d/5"));
    // A standard cabinet indexes its own folder.
    EXPECT_EQ(cabinet(QStringLiteral("Plain"))->PathsToIndexAsText(), folder("cabinets/Plain"));
}

// A cabinet that another program saved since it was read is not deleted,
// and neither is its index: the caller is told. Read anew, it goes with
// its index.
TEST_F(CabinetIndexTest, ACabinetAnotherProgramChangedKeepsItsIndex)
{
    TCabinet* c = cabinet(QStringLiteral("Docs"));
    touch(c->IndexLogFilePath(), "Indexing completed");
    ASSERT_TRUE(c->HasIndex());
    const QString file = c->SourceFileName();
    const QString index = c->IndexPath();
    QString text;
    ASSERT_TRUE(TryLoadTextFile(file, text));
    // Adding a line break changes the file on disk, as another program's save would.
    ASSERT_TRUE(TrySaveTextFile(file, text + QStringLiteral("\r\n")));

    // The delete is refused with NotOurs: the file, the index folder and the cabinet's entry in
    // this list all stay.
    EXPECT_EQ(cabs().DeleteCabinet(c), DeleteOutcome::NotOurs);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(FolderExists(index));
    EXPECT_NE(cabs().IndexOf(QStringLiteral("Docs")), -1);

    // The fresh model reads the changed file, so its copy is current and its delete removes the
    // file and the index.
    TCabinets& reloaded = reload();
    EXPECT_EQ(reloaded.DeleteCabinet(reloaded.Get_Item(QStringLiteral("Docs"))),
              DeleteOutcome::Deleted);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(FolderExists(index));
}

// Another program renamed the cabinet, or deleted it and gave its ID to a
// new cabinet. This program's save of it writes nothing and names the
// cabinet its file holds now; the next save makes it anew under its own name
// with an index folder of its own, leaving the other cabinet as it is, and
// a third program that then saves it anew too is told the name is taken: no
// two cabinets share an index folder.
TEST_F(CabinetIndexTest, ACabinetRenamedOrReplacedElsewhereIsMadeAnewWithAnIndexOfItsOwn)
{
    for (const bool renamed : {true, false}) {
        SCOPED_TRACE(renamed ? "renamed" : "replaced");
        // The settings folder is cleared and the model rebuilt, so each pass starts with no
        // cabinet files from the last one.
        QDir(cabs().GetSettingsDir(false, false)).removeRecursively();
        build(ProgramKind::Other);
        TCabinet* docs = cabinet(QStringLiteral("Docs"));
        ASSERT_NE(docs, nullptr);
        const QString file = docs->SourceFileName();
        const QString index = docs->IndexName();
        // b and c both load Docs from its file. b then changes it, and c stays as a third
        // program's copy that was not told.
        std::unique_ptr<DataModel> b = otherProgram();
        std::unique_ptr<DataModel> c = otherProgram();
        b->Cabinets().LoadCabinets();
        c->Cabinets().LoadCabinets();
        TCabinet* theirs = b->Cabinets().Get_Item(QStringLiteral("Docs"));
        TCabinet* third = c->Cabinets().Get_Item(QStringLiteral("Docs"));
        ASSERT_TRUE(theirs && third);
        const QString other = renamed ? QStringLiteral("Files") : QStringLiteral("Tax");
        // Renamed keeps the file and its ID under the new name. Replaced deletes Docs, and the new
        // cabinet Tax takes the freed file name.
        if (renamed) {
            theirs->Data().Name = other;
            ASSERT_TRUE(b->Cabinets().AddUpdateCabinet(theirs).stored());
        } else {
            ASSERT_EQ(b->Cabinets().DeleteCabinet(theirs), DeleteOutcome::Deleted);
            TCabinet* tax = b->Cabinets().AddCabinet(other, folder(QStringLiteral("cabinets/Tax")),
                                                     ctStandard, false);
            ASSERT_NE(tax, nullptr);
            ASSERT_EQ(tax->SourceFileName(), file) << "the freed ID taken";
        }
        // Read now, so the later comparisons show that this program's saves left the other
        // cabinet's file alone.
        const QByteArray stored = test::readFile(file);

        docs->Data().AutoIndex = true;
        // This program's copy finds its file holding another cabinet. The outcome names both
        // cabinets and writes nothing.
        const SaveOutcome first = cabs().AddUpdateCabinet(docs);
        EXPECT_EQ(first.kind, SaveOutcome::Kind::Deleted);
        EXPECT_EQ(first.name, QStringLiteral("Docs"));
        EXPECT_EQ(first.other, other);
        EXPECT_EQ(test::readFile(file), stored) << "nothing written";
        // The third program's copy is stale in the same way and gets the same outcome.
        EXPECT_EQ(c->Cabinets().AddUpdateCabinet(third).kind, SaveOutcome::Kind::Deleted);

        // The second save of the same object writes a new file under a new source name.
        EXPECT_EQ(cabs().AddUpdateCabinet(docs).kind, SaveOutcome::Kind::Saved);
        EXPECT_NE(docs->SourceFileName(), file);
        EXPECT_EQ(test::readFile(file), stored) << "the other cabinet stays";
        // The ini files are listed before the third program's save, to show it adds none.
        const QStringList files = QDir(cabs().GetSettingsDir(false, false))
                                      .entryList({QStringLiteral("*.ini")}, QDir::Files);
        // Docs now exists again as this program's cabinet, so the third copy's save is refused as
        // NameTaken.
        EXPECT_EQ(c->Cabinets().AddUpdateCabinet(third).kind, SaveOutcome::Kind::NameTaken);
        EXPECT_EQ(QDir(cabs().GetSettingsDir(false, false))
                      .entryList({QStringLiteral("*.ini")}, QDir::Files),
                  files)
            << "nothing written";

        TCabinets& all = reload();
        EXPECT_EQ(all.Count(), 2);
        // TempItems is empty, so no cabinet is left half-made after the refused and redone saves.
        EXPECT_EQ(all.TempItems.Count(), 0);
        const TCabinet* ours = all.Get_Item(QStringLiteral("Docs"));
        const TCabinet* kept = all.Get_Item(other);
        ASSERT_TRUE(ours && kept);
        // Only this program's cabinet carries the AutoIndex set before its saves.
        EXPECT_TRUE(ours->Data().AutoIndex);
        EXPECT_FALSE(kept->Data().AutoIndex);
        EXPECT_NE(ours->IndexName(), kept->IndexName());
        if (renamed) {
            // In the replaced case Tax was added fresh and so has a new index name; only the
            // renamed cabinet keeps the old one.
            EXPECT_EQ(kept->IndexName(), index) << "the renamed cabinet keeps its index";
        }
    }
}

TEST_F(CabinetIndexTest, DeleteIndexDirRefusesAnythingButAnIndexFolder)
{
    TCabinet* other = cabinet(QStringLiteral("Other"));
    const QString custom = folder("custom/idx");
    // A custom folder with a plain file and no index marker, so it does not count as an index.
    touch(custom + QStringLiteral("/keep.txt"));
    const QString marked = folder("custom/marked");
    // The indexer's log marks this folder as an index folder. It is the one refused path that is
    // later accepted.
    touch(IncludePathDelimiter(marked) + kIndexLogFileName);
    // Gives another cabinet's folder a log as well, so the "cabinet folder" row is refused even
    // though it looks like an index.
    touch(IncludePathDelimiter(other->StoredPath()) + kIndexLogFileName);
    const struct {
        const char* what;
        QString indexName;
        QString customPath;
    } refused[] = {
        {"empty name", QString(), QString()},
        {"dot-dot name", QStringLiteral(".."), QString()},
        {"name with a separator", QStringLiteral("a/b"), QString()},
        {"file-system root", QStringLiteral("IDX1"), QStringLiteral("/")},
        {"documents folder", QStringLiteral("IDX1"), GetMyDocumentsPath()},
        {"home folder", QStringLiteral("IDX1"), QDir::homePath()},
        {"cabinet folder", QStringLiteral("IDX1"), other->StoredPath()},
        {"index root", QStringLiteral("IDX1"), folder("indexes")},
        {"custom folder without markers", QStringLiteral("IDX1"), custom},
    };
    TCabinet* c = cabinet(QStringLiteral("Docs"));
    for (const auto& r : refused) {
        c->Data().DefaultIndexName = r.indexName;
        c->Data().IndexCustomPath = r.customPath;
        // Taken before the call, so the folder's existence can be compared before and after each
        // refused delete.
        const QString path = c->IndexPath();
        const bool existed = FolderExists(path);
        EXPECT_FALSE(c->DeleteIndexDir()) << r.what;
        EXPECT_EQ(FolderExists(path), existed) << r.what;
    }
    EXPECT_TRUE(QFileInfo::exists(custom + QStringLiteral("/keep.txt")));

    // The same cabinet settings with the marked folder are accepted, and the folder is removed.
    c->Data().DefaultIndexName = QStringLiteral("IDX1");
    c->Data().IndexCustomPath = marked;
    EXPECT_TRUE(c->DeleteIndexDir());
    EXPECT_FALSE(FolderExists(marked));

    // Below the root, a named index folder goes with its content.
    c->Data().IndexCustomPath.clear();
    // The default index under the root gets content and a log, which makes it an index folder that
    // may be deleted.
    touch(IncludePathDelimiter(c->IndexPath()) + QStringLiteral("index.ix"));
    touch(c->IndexLogFilePath());
    // The other cabinet's unmarked custom folder is left by DeleteAllIndexDirs, as are the root
    // and custom folders.
    other->Data().IndexCustomPath = custom;
    cabs().DeleteAllIndexDirs();
    EXPECT_FALSE(FolderExists(folder("indexes") + QStringLiteral("/IDX1")));
    EXPECT_TRUE(FolderExists(custom));
    EXPECT_TRUE(FolderExists(folder("indexes")));
}

// A folder that a hostile or broken record names as an index, holding the
// indexer's log as an index would: neither marked nor deleted, and nothing
// in or beside it goes.
TEST_F(CabinetIndexTest, FoldersThatAreNoIndexOfTheirOwnAreNeitherMarkedNorDeleted)
{
    TCabinet* other = cabinet(QStringLiteral("Other"));
    // Sets the backup root that the "backup root" row names.
    model->Settings().COMData.ConvertBackupPath = folder("backups");
    TCabinet* c = cabinet(QStringLiteral("Docs"));
    const QString indexes = folder("indexes");
    const QString victim = folder("work/victim");
    const struct {
        const char* what;
        QString indexName;
        QString customPath;
        QStringList files; // written first; each must survive
    } rows[] = {
        {"drawer folder holding a PDF",
         QStringLiteral("IDX1"),
         other->StoredPath() + QStringLiteral("/Letters"),
         {other->StoredPath() + QStringLiteral("/Letters/scan.pdf")}},
        {"folder inside the data root",
         QStringLiteral("IDX1"),
         folder("data") + QStringLiteral("/Sub"),
         {folder("data") + QStringLiteral("/Sub/notes.txt")}},
        {"data root",
         QStringLiteral("IDX1"),
         folder("data"),
         {folder("data") + QStringLiteral("/keep.txt")}},
        {"cabinets' item folder",
         QStringLiteral("IDX1"),
         cabs().GetSettingsDir(false, false),
         {cabs().GetSettingsDir(false, false) + QStringLiteral("/keep.txt")}},
        {"shared folder",
         QStringLiteral("IDX1"),
         folder("shared"),
         {folder("shared") + QStringLiteral("/keep.txt")}},
        {"cabinets' root",
         QStringLiteral("IDX1"),
         folder("cabs"),
         {folder("cabs") + QStringLiteral("/Drawer/keep.txt")}},
        {"a cabinet's folder",
         QStringLiteral("IDX1"),
         other->StoredPath(),
         {other->StoredPath() + QStringLiteral("/a.txt")}},
        {"folder holding a cabinet's folder",
         QStringLiteral("IDX1"),
         folder("cabinets"),
         {other->StoredPath() + QStringLiteral("/a.txt")}},
        {"index root",
         QStringLiteral("IDX1"),
         indexes,
         {indexes + QStringLiteral("/IDXkept/indexlog.dat")}},
        {"backup root",
         QStringLiteral("IDX1"),
         folder("backups"),
         {folder("backups") + QStringLiteral("/old.pdf")}},
        {"job root",
         QStringLiteral("IDX1"),
         GetMyJobsPath(),
         {GetMyJobsPath() + QStringLiteral("/job.ini")}},
        {"documents folder",
         QStringLiteral("IDX1"),
         GetMyDocumentsPath(),
         {GetMyDocumentsPath() + QStringLiteral("/cv.odt")}},
        // Checked as "victim " but deleted as "victim".
        {"custom path with a trailing blank",
         QStringLiteral("IDX1"),
         victim + u' ',
         {victim + QStringLiteral("/keep.txt"), victim + QStringLiteral(" /indexlog.dat")}},
        {"index name with a trailing blank",
         QStringLiteral("IDXother "),
         QString(),
         {indexes + QStringLiteral("/IDXother/index.ix"),
          indexes + QStringLiteral("/IDXother /indexlog.dat")}},
        {"unmarked sibling below a broad index root",
         QStringLiteral("Projects"),
         QString(),
         {indexes + QStringLiteral("/Projects/plan.txt")}},
    };
    // Rows run one after another on one cabinet. Every file any row writes stays, so later rows
    // also see earlier rows' files.
    for (const auto& r : rows) {
        for (const QString& f : r.files) {
            touch(f);
            ASSERT_TRUE(QFileInfo::exists(f)) << r.what;
        }
        c->Data().DefaultIndexName = r.indexName;
        c->Data().IndexCustomPath = r.customPath;
        // The folder each row's index would use: the custom path if set, otherwise the root plus
        // the name.
        const QString target = r.customPath.isEmpty() ? indexes + u'/' + r.indexName : r.customPath;
        // Custom rows get the indexer's log as an index would have, yet the folder is still
        // neither marked nor deleted.
        if (!r.customPath.isEmpty())
            touch(IncludePathDelimiter(target) + kIndexLogFileName);
        const QString marker = IncludePathDelimiter(target) + kIndexInfoFileName;
        // No info file is written into any of these folders.
        c->UpdateIndexInfoFile(false);
        EXPECT_FALSE(QFileInfo::exists(marker)) << r.what;
        EXPECT_FALSE(c->DeleteIndexDir()) << r.what;
        for (const QString& f : r.files)
            EXPECT_TRUE(QFileInfo::exists(f)) << r.what << ": " << f.toStdString();
        if (!r.customPath.isEmpty()) {
            // The log written above stays too, so nothing in the folder was removed.
            EXPECT_TRUE(QFileInfo::exists(IncludePathDelimiter(target) + kIndexLogFileName))
                << r.what;
        }
    }
}

// A custom index path through a link: "idx/lnk/../Docs" is "idx/Docs" as
// text but, with idx/lnk leading to cabs/sub, the cabinet folder cabs/Docs
// on disk. Nothing is marked or deleted through such a path.
TEST_F(CabinetIndexTest, IndexPathsAreJudgedWhereTheyLeadOnDisk)
{
    TCabinet* docs =
        cabs().AddCabinet(QStringLiteral("Docs"), folder("cabs/Docs"), ctStandard, false);
    // This cabinet's folder is cabs/Docs. The links below lead into it.
    ASSERT_NE(docs, nullptr);
    const QString contract = folder("cabs/Docs") + QStringLiteral("/contract.pdf");
    touch(contract);
    // As an indexer once run on it (or an earlier mark) would have left it.
    touch(folder("cabs/Docs") + u'/' + kIndexLogFileName);
    folder("cabs/sub");
    const QString idx = folder("idx");
    // idx/lnk leads to cabs/sub, so "lnk/.." is cabs on disk, and "idx/lnk/../Docs" is cabs/Docs
    // although as text it reads idx/Docs.
    ASSERT_TRUE(QFile::link(folder("cabs/sub"), idx + QStringLiteral("/lnk")));
    // A direct link to the cabinet folder, tried with and without a trailing slash.
    ASSERT_TRUE(QFile::link(folder("cabs/Docs"), idx + QStringLiteral("/docs-link")));
    TCabinet* c = cabinet(QStringLiteral("Other"));
    // All four spellings reach cabs/Docs on disk. None may mark it or delete through it.
    for (const QString& custom :
         {idx + QStringLiteral("/lnk/../Docs"), idx + QStringLiteral("/docs-link"),
          idx + QStringLiteral("/docs-link/"), idx + QStringLiteral("/lnk/../Docs/.")}) {
        SCOPED_TRACE(custom.toStdString());
        c->Data().IndexCustomPath = custom;
        // Each spelling is still taken as a custom path. The refusal comes from where the path
        // leads on disk.
        ASSERT_TRUE(c->HasCustomIndexPath());
        EXPECT_FALSE(c->UpdateIndexInfoFile(false));
        EXPECT_FALSE(QFileInfo::exists(folder("cabs/Docs") + u'/' + kIndexInfoFileName));
        EXPECT_FALSE(c->DeleteIndexDir());
        EXPECT_TRUE(QFileInfo::exists(contract));
    }
    // A ".." is refused even where it leads nowhere harmful.
    const QString plain = folder("idx/plain");
    // plain/../plain is plain itself, yet it is refused for the ".." alone, while the same folder
    // spelled plainly is allowed.
    c->Data().IndexCustomPath = plain + QStringLiteral("/../plain");
    EXPECT_FALSE(c->UpdateIndexInfoFile(false));
    EXPECT_FALSE(c->IsIndexFolderAllowed(plain + QStringLiteral("/../plain")));
    EXPECT_TRUE(c->IsIndexFolderAllowed(plain));

    // A link to a fit folder: that folder is marked and deleted, the link stays.
    const QString real = folder("idx/real");
    // A link to an ordinary folder below idx.
    ASSERT_TRUE(QFile::link(real, idx + QStringLiteral("/real-link")));
    c->Data().IndexCustomPath = idx + QStringLiteral("/real-link");
    EXPECT_TRUE(c->UpdateIndexInfoFile(false));
    EXPECT_TRUE(QFileInfo::exists(real + u'/' + kIndexInfoFileName));
    // The folder the link leads to is deleted, and the link remains as a link with no target.
    EXPECT_TRUE(c->DeleteIndexDir());
    EXPECT_FALSE(QFileInfo::exists(real));
    EXPECT_TRUE(QFileInfo(idx + QStringLiteral("/real-link")).isSymLink());
}

// The shared folder's "Indexes" holds the shared cabinets' indexes: they
// are owned, marked and deleted there; the rest of the shared folder, and
// "Indexes" itself, stay out of bounds.
TEST_F(CabinetIndexTest, IndexesLiveBelowTheSharedIndexesFolder)
{
    const QString shared = folder("shared");
    const QString indexes = shared + QStringLiteral("/Indexes");
    // Another cabinet's index already below Indexes, which must survive every step.
    touch(indexes + QStringLiteral("/IDXkept/indexlog.dat"));
    touch(shared + QStringLiteral("/Settings/keep.ini"));
    // The index root is the Indexes folder inside the shared folder.
    model->Settings().COMData.IndexRootPath = indexes;
    TCabinet* c = cabinet(QStringLiteral("Docs"));
    c->Data().DefaultIndexName = QStringLiteral("IDX1");
    ASSERT_EQ(c->IndexPath(), indexes + QStringLiteral("/IDX1"));
    // A folder below Indexes may be marked, after which this computer owns the index.
    EXPECT_TRUE(c->UpdateIndexInfoFile(false));
    EXPECT_TRUE(c->CanIndex());
    EXPECT_EQ(c->IndexOwner(), GetComputerNameStr());
    touch(c->IndexLogFilePath());
    EXPECT_TRUE(c->DeleteIndexDir());
    EXPECT_FALSE(FolderExists(indexes + QStringLiteral("/IDX1")));

    // A custom folder below it, too.
    c->Data().IndexCustomPath = folder("shared/Indexes/Custom");
    EXPECT_TRUE(c->UpdateIndexInfoFile(false));
    EXPECT_TRUE(c->DeleteIndexDir());

    // Indexes itself, the shared folder, its Settings folder, and a ".." path out of Indexes are
    // all refused.
    for (const QString& refused : {indexes, shared, shared + QStringLiteral("/Settings"),
                                   indexes + QStringLiteral("/../Settings")}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_FALSE(c->IsIndexFolderAllowed(refused));
    }
    // A link below "Indexes" that leads elsewhere in the shared folder.
    ASSERT_TRUE(
        QFile::link(shared + QStringLiteral("/Settings"), indexes + QStringLiteral("/Back")));
    // The path sits below Indexes as text but leads into Settings. With a log written there it
    // looks like an index, and is still neither marked nor deleted.
    c->Data().IndexCustomPath = indexes + QStringLiteral("/Back");
    touch(shared + QStringLiteral("/Settings/indexlog.dat"));
    EXPECT_FALSE(c->UpdateIndexInfoFile(false));
    EXPECT_FALSE(c->DeleteIndexDir());
    EXPECT_TRUE(QFileInfo::exists(shared + QStringLiteral("/Settings/keep.ini")));
    EXPECT_TRUE(QFileInfo::exists(indexes + QStringLiteral("/IDXkept/indexlog.dat")));
}

TEST_F(CabinetIndexTest, IndexFoldersOfTheSuiteOrIndexerAreDeleted)
{
    TCabinet* c = cabinet(QStringLiteral("Docs"));
    const QString marked = folder("custom/marked");
    // The info file marks this custom folder as an index, so its row needs no other marker.
    touch(IncludePathDelimiter(marked) + kIndexInfoFileName);
    touch(marked + QStringLiteral("/index.ix"));
    const struct {
        const char* what;
        QString indexName;
        QString customPath;
        bool markBySuite; // UpdateIndexInfoFile, else the indexer's log
    } rows[] = {
        {"index folder the suite made under the root", QStringLiteral("IDX1"), QString(), true},
        {"index folder the indexer made under the root", QStringLiteral("IDX2"), QString(), false},
        {"custom index folder with its marker", QStringLiteral("IDX3"), marked, false},
    };
    for (const auto& r : rows) {
        c->Data().DefaultIndexName = r.indexName;
        c->Data().IndexCustomPath = r.customPath;
        // Suite rows mark the folder with the info file. Indexer rows under the root write only
        // the log. The custom row is already marked.
        if (r.markBySuite)
            EXPECT_TRUE(c->UpdateIndexInfoFile(false)) << r.what;
        else if (r.customPath.isEmpty())
            touch(c->IndexLogFilePath());
        const QString path = c->IndexPath();
        // Content is added, so each delete removes a folder that is not empty.
        touch(path + QStringLiteral("/index.ix"));
        EXPECT_TRUE(c->DeleteIndexDir()) << r.what;
        EXPECT_FALSE(FolderExists(path)) << r.what;
    }
    // Deleting index folders never removes the index root or the custom folder's parent.
    EXPECT_TRUE(FolderExists(folder("indexes")));
    EXPECT_TRUE(FolderExists(folder("custom")));
}

TEST_F(CabinetIndexTest, IndexNamesThatAreNotOneNameGiveNoIndexFolder)
{
    TCabinet* c = cabinet(QStringLiteral("Docs"));
    // The name claimed when the cabinet was added. It is the only folder expected under the index
    // root at the end.
    const QString claimed = c->IndexName();
    const QString base = folder("");
    // Listed first, so the end check shows that no name made a file or folder anywhere in the
    // temporary folder.
    const QStringList before = QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const char* name :
         {"../escape-idx", "../../x", "a/b", "a\\b", "..", ".", "IDX1 ", " IDX1", "", "  "}) {
        c->Data().DefaultIndexName = QString::fromUtf8(name);
        EXPECT_EQ(c->IndexPath(), QString()) << name;
        EXPECT_FALSE(c->IsValidIndexPath()) << name;
        EXPECT_EQ(c->IndexInfoFilePath(), QString()) << name;
        EXPECT_FALSE(c->UpdateIndexInfoFile(false)) << name;
        EXPECT_FALSE(c->HasIndex()) << name;
    }
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(QDir(folder("indexes")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{claimed})
        << "only the name the cabinet claimed when it was added";
    EXPECT_FALSE(QFileInfo::exists(folder("indexes") + QStringLiteral("/../escape-idx")));
}

TEST_F(CabinetIndexTest, IndexNamesFollowTheClockAndStayUnique)
{
    fakeClock.setNow(QDateTime(QDate(2017, 4, 17), QTime(9, 5, 0, 250)));
    // 17 April 2017 gives "170417", and 09:05:00.250 is 9 × 3600000 + 5 × 60000 + 250 = 32700250
    // ms since midnight, so the name is "IDX" + "170417" + "32700250".
    EXPECT_EQ(cabs().CreateDefaultIndexName(), QStringLiteral("IDX17041732700250"));
    TCabinet* a = cabinet(QStringLiteral("A"));
    TCabinet* b = cabinet(QStringLiteral("B"));
    EXPECT_EQ(a->IndexName(), QStringLiteral("IDX17041732700250"));
    // The second cabinet in the same millisecond takes the next number, so the two names differ.
    EXPECT_EQ(b->IndexName(), QStringLiteral("IDX17041732700251"));
    // The "IDX" prefix must be in capitals, so the lower-case form is not a valid index name.
    EXPECT_FALSE(cabs().IsValidDefaultIndexName(QStringLiteral("idx17041732700251")));
}

// Two programs add a cabinet in the same millisecond, neither listing the
// other's: each claims its index folder by making it, so the second takes
// the next name, and no cabinet shares another's index (deleting one would
// delete the other's). An add that is not saved gives its claim up.
TEST_F(CabinetIndexTest, CabinetsAddedInOneMillisecondByTwoProgramsGetIndexFoldersOfTheirOwn)
{
    // Both programs see the same fake millisecond, so both would make the same name first.
    fakeClock.setNow(QDateTime(QDate(2017, 4, 17), QTime(9, 5, 0, 250)));
    std::unique_ptr<DataModel> other = otherProgram();
    const QString root = cabs().IndexRootDir();
    TCabinet* ours = cabinet(QStringLiteral("A"));
    TCabinet* theirs = other->Cabinets().AddCabinet(
        QStringLiteral("B"), folder(QStringLiteral("cabinets/B")), ctStandard, false);
    ASSERT_TRUE(ours && theirs);
    EXPECT_EQ(ours->IndexName(), QStringLiteral("IDX17041732700250"));
    // The other program does not list ours. It still takes another name because ours already made
    // that folder.
    EXPECT_NE(theirs->IndexName(), ours->IndexName());
    for (const TCabinet* c : {ours, theirs})
        EXPECT_TRUE(QFileInfo(root + u'/' + c->IndexName()).isDir()) << "claimed";

    const QStringList claimed = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    SaveOutcome refused;
    // "a" collides with "A", which the first program added and the other never listed, so the add
    // is refused as NameTaken.
    EXPECT_EQ(other->Cabinets().AddCabinet(QStringLiteral("a"),
                                           folder(QStringLiteral("cabinets/a2")), ctStandard, false,
                                           &refused),
              nullptr);
    EXPECT_EQ(refused.kind, SaveOutcome::Kind::NameTaken);
    // The refused add gives up its claim: the root holds the same folders as before.
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), claimed);
}

} // namespace
} // namespace qs
