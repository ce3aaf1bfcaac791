// The drawer list without a window: rows and their order, folders of rows,
// and the drawer edits with their questions and refusals.
#include "DrawersFixture.h"

#include "data/ItemFiles.h"
#include "dialogs/Drawers.h"
#include "dialogs/SaveOutcomeBox.h"
#include "frame/MyUtilsFiles.h"
#include "support/ReadOnlyFolder.h"

#include <QTreeView>

namespace qs {
namespace {

using test::messages;
using test::tempPath;

// Drives THubDrawers over a bare QTreeView, with no window around it.
class HubDrawers : public test::DrawersFixture {
protected:
    // Any non-empty argument reads column 1, the path column; its text is not otherwise used. An
    // empty argument reads column 0, the names.
    QStringList rowNames(const QString& AColumn1 = {}) const
    {
        QStringList names;
        const QAbstractItemModel* m = tree.model();
        for (int row = 0; row < m->rowCount(); ++row)
            names.append(m->index(row, AColumn1.isEmpty() ? 0 : 1).data().toString());
        return names;
    }
    QStringList selectedNames() const
    {
        QStringList names;
        hub.CreateDrawerList(names);
        return names;
    }
    void select(const QStringList& ANames)
    {
        tree.selectionModel()->clearSelection();
        for (const QString& name : ANames)
            tree.selectionModel()->select(hub.GetDrawerNode(name),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Reads the cabinet's own drawer records, not the tree, so the tests can tell stored changes
    // from changes that only reach the rows.
    static QStringList cabinetNames(const TCabinet* ACab)
    {
        QStringList names;
        for (const TRecDrawer& d : ACab->Drawers())
            names.append(d.Name);
        return names;
    }

    // The tree is declared first, so it is built before hub and destroyed after it; hub is given
    // its address.
    QTreeView tree;
    THubDrawers hub{&tree, true};
};

TEST_F(HubDrawers, RowsSortWithoutCaseAndNamesAreFoundTrimmed)
{
    TCabinet* c = cabinet("Clients", ctAdvanced,
                          {{"beta", "/srv/b"}, {"Gamma", ""}, {"Alpha", "/srv/a"}, {"delta", ""}});
    hub.BuildDrawers(c, QStringLiteral("gamma"));
    // Rows sort without case: "beta" falls between "Alpha" and "delta", and "Gamma" comes last.
    EXPECT_EQ(rowNames(), QStringList({"Alpha", "beta", "delta", "Gamma"}));
    // A drawer with an empty path shows "[..]" in the path column.
    EXPECT_EQ(rowNames("paths"), QStringList({"/srv/a", "/srv/b", "[..]", "[..]"}));
    EXPECT_EQ(selectedNames(), QStringList{"Gamma"});
    // GetDrawerNode trims the name and ignores case. "  BETA " finds row 1, while a blank name or
    // the prefix "bet" finds nothing.
    EXPECT_EQ(hub.GetDrawerNode(QStringLiteral("  BETA ")).row(), 1);
    EXPECT_FALSE(hub.GetDrawerNode(QStringLiteral("  ")).isValid());
    EXPECT_FALSE(hub.GetDrawerNode(QStringLiteral("bet")).isValid());

    // A rebuild of the same cabinet keeps the selected drawer.
    c->Drawers().append(TRecDrawer{});
    c->Drawers().last().Name = QStringLiteral("aardvark");
    // An empty drawer name on a rebuild of the same cabinet keeps Gamma selected. The new
    // "aardvark" sorts to the top.
    hub.BuildDrawers(c, QString());
    EXPECT_EQ(rowNames().first(), QStringLiteral("aardvark"));
    EXPECT_EQ(selectedNames(), QStringList{"Gamma"});

    hub.ClearDrawers();
    EXPECT_EQ(tree.model()->rowCount(), 0);
    EXPECT_EQ(hub.Cabinet(), nullptr);
}

TEST_F(HubDrawers, PathOfARowFallsBackToExistingFoldersOfOneValidName)
{
    TCabinet* c = cabinet("Clients", ctAdvanced);
    const QString cab = c->Path();
    ASSERT_TRUE(ForceFolder(cab + QStringLiteral("/00AB")));
    ASSERT_TRUE(ForceFolder(cab + QStringLiteral("/Smith")));
    ASSERT_TRUE(ForceFolder(cab + QStringLiteral("/a/b")));
    struct Case {
        QString name, appID, path, expected;
    };
    // Traced: a stored path is used trimmed. With no path, the folder named by AppID is preferred
    // ("00AB" exists). If that folder is missing, the folder named after the drawer is used
    // ("FFFF" falls to "Smith"). If neither exists the result is empty. ".." as AppID is skipped
    // for the name. ".." or "a/b" as the name give empty even though "a/b" exists below the
    // cabinet.
    const QList<Case> cases = {
        {"Stored", "00AB", "  /srv/stored  ", "/srv/stored"},
        {"Smith", "00AB", "", cab + "/00AB"},
        {"Smith", "FFFF", "", cab + "/Smith"},
        {"Jones", "", "", ""},
        // Only one valid name may pick a folder below the cabinet.
        {"Smith", "..", "", cab + "/Smith"},
        {"..", "", "", ""},
        {"a/b", "", "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name.toStdString() + " " + k.appID.toStdString());
        TRecDrawer d;
        d.Name = k.name;
        d.AppID = k.appID;
        d.Path = k.path;
        // Each case replaces the cabinet's drawers with its single record, so row 0 is that
        // drawer.
        c->Drawers() = {d};
        hub.BuildDrawers(c, QString());
        EXPECT_EQ(hub.GetPath(tree.model()->index(0, 0)), k.expected);
    }
}

TEST_F(HubDrawers, CategoriesAreCollectedOnceWithoutCase)
{
    struct Case {
        QStringList contacts;
        QStringList expected;
    };
    // Categories split on commas, are trimmed, and lose empty parts. A later spelling that differs
    // only in case is dropped: "vip" after "VIP", "A" after "a". Only blanks give an empty list.
    const QList<Case> cases = {
        {{"Clients, VIP", "vip,Family", ""}, {"Clients", "VIP", "Family"}},
        {{" a ,, b ", "A"}, {"a", "b"}},
        {{"", "  "}, {}},
    };
    for (const Case& k : cases) {
        // The case's index, taken from its address in the list, makes each cabinet name distinct:
        // Contacts0, Contacts1, Contacts2.
        TCabinet* c = cabinet(QStringLiteral("Contacts%1").arg(&k - cases.data()), ctOutlook);
        for (const QString& categories : k.contacts) {
            TRecDrawer d;
            d.Name = QStringLiteral("Contact %1").arg(c->Drawers().size());
            d.Categories = categories;
            c->Drawers().append(d);
        }
        hub.BuildDrawers(c, QString());
        EXPECT_EQ(hub.Categories(), k.expected);
    }
}

TEST_F(HubDrawers, RemoveAsksOneOrManyAndSelectsTheNeighbour)
{
    TCabinet* c =
        cabinet("Clients", ctAdvanced, {{"Ann", ""}, {"Bob", ""}, {"Cid", ""}, {"Dan", ""}});
    hub.BuildDrawers(c, QStringLiteral("Bob"));

    messages().expect(QStringLiteral("Are you sure you want to remove the Drawer \"Bob\"?"), IDNO,
                      QStringLiteral("Confirm Remove"));
    // IDNO leaves all four drawers, and HasChanged stays false.
    hub.RemoveSelDrawers(true);
    EXPECT_EQ(cabinetNames(c).size(), 4);
    EXPECT_FALSE(hub.HasChanged());

    messages().expect(QStringLiteral("Are you sure you want to remove the Drawer \"Bob\"?"), IDYES);
    hub.RemoveSelDrawers(true);
    EXPECT_EQ(cabinetNames(c), QStringList({"Ann", "Cid", "Dan"}));
    // After Bob is removed, Cid, the row that followed it, is selected.
    EXPECT_EQ(selectedNames(), QStringList{"Cid"});
    EXPECT_TRUE(hub.HasChanged());

    // The last drawer hands the selection to the one before it.
    select({"Dan"});
    // Passing false removes without asking; no box is queued.
    hub.RemoveSelDrawers(false);
    EXPECT_EQ(selectedNames(), QStringList{"Cid"});

    select({"Ann", "Cid"});
    // With more than one drawer selected, the question names no drawer.
    messages().expect(QStringLiteral("Are you sure you want to remove the selected Drawers?"),
                      IDYES, QStringLiteral("Confirm Remove"));
    hub.RemoveSelDrawers(true);
    EXPECT_TRUE(c->Drawers().isEmpty());
    EXPECT_EQ(tree.model()->rowCount(), 0);
}

TEST_F(HubDrawers, EditsRefusedByAChangedFileLeaveListAndFlagAlone)
{
    TCabinet* c = cabinet("Clients", ctAdvanced, {{"Ann", "/srv/ann"}, {"Bob", ""}});
    hub.BuildDrawers(c, QStringLiteral("Ann"));
    // Moves the file's modification time back an hour, so it no longer matches what the hub read
    // when the list was built.
    changeOnDisk(c);

    answerDrawerDialog(QStringLiteral("Cid"), tempPath(QStringLiteral("cid")));
    messages().expect(
        QStringLiteral("Could not add the drawer \"Cid\". Please refresh and try again."), IDOK,
        QStringLiteral("Could Not Add Drawer"));
    EXPECT_EQ(hub.AddDrawer(nullptr), QString());

    answerDrawerDialog(QStringLiteral("Anna"), QStringLiteral("/srv/ann"));
    messages().expect(
        QStringLiteral("Could not edit the drawer \"Anna\". Please refresh and try again."), IDOK,
        QStringLiteral("Could Not Edit Drawer"));
    hub.EditDrawer(nullptr, true);

    select({"Ann", "Bob"});
    // Ann and Bob are both selected, but only one refusal box is queued, and it names Ann.
    messages().expect(
        QStringLiteral("Could not remove the drawer \"Ann\". Please refresh and try again."), IDOK,
        QStringLiteral("Could Not Remove Drawer"));
    hub.RemoveSelDrawers(false);

    messages().expect(QStringLiteral("remove all the Drawers from this Cabinet?"), IDYES,
                      QStringLiteral("Confirm Remove All"));
    messages().expect(QStringLiteral("Could not remove the drawers. Please refresh and try again."),
                      IDOK, QStringLiteral("Could Not Remove Drawers"));
    EXPECT_FALSE(hub.RemoveAllDrawers(nullptr));

    // Every refused edit leaves the stored drawers, the rows and HasChanged as they were.
    EXPECT_EQ(cabinetNames(c), QStringList({"Ann", "Bob"}));
    EXPECT_EQ(rowNames(), QStringList({"Ann", "Bob"}));
    EXPECT_FALSE(hub.HasChanged());
}

// Another program saved the cabinet, and its file has the very time this
// one read, to the nanosecond (a clock set back, a copy keeping times, or
// the same moment): it is another file all the same. The check before the
// edit sees that, nothing is written and the edit is refused as above; the
// list keeps what was shown until a refresh, the file the other program's
// drawers, and no load lists a second cabinet.
TEST_F(HubDrawers, AnEditOfACabinetSavedElsewhereUnderItsOldTimeIsRefused)
{
    TCabinet* c = cabinet("Clients", ctAdvanced, {{"Ann", "/srv/ann"}, {"Bob", ""}});
    hub.BuildDrawers(c, QStringLiteral("Ann"));
    // A second data model on the same folders plays the other program.
    std::unique_ptr<DataModel> other = otherProgram();
    other->Cabinets().LoadCabinets();
    TCabinet* theirs = other->Cabinets().Get_Item(QStringLiteral("Clients"));
    ASSERT_NE(theirs, nullptr);
    ASSERT_TRUE(theirs->AddDrawer(QStringLiteral("Zed"), QString(), false));
    // Sets the file's time to the very nanosecond this program recorded. A comparison of times
    // alone then sees no change, although the file now holds Zed.
    ASSERT_TRUE(itemfiles::setModifiedNs(c->GetDataFileName(), c->SourceStamp().mtimeNs));

    answerDrawerDialog(QStringLiteral("Cid"), tempPath(QStringLiteral("cid")));
    messages().expect(
        QStringLiteral("Could not add the drawer \"Cid\". Please refresh and try again."), IDOK,
        QStringLiteral("Could Not Add Drawer"));
    EXPECT_EQ(hub.AddDrawer(nullptr), QString());
    // Fails if any queued box was not shown, then clears the queue.
    messages().verifyAndReset();
    EXPECT_EQ(cabinetNames(c), QStringList({"Ann", "Bob"}));
    std::unique_ptr<DataModel> fresh = otherProgram();
    fresh->Cabinets().LoadCabinets();
    TCabinet* stored = fresh->Cabinets().Get_Item(QStringLiteral("Clients"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(cabinetNames(stored), QStringList({"Ann", "Bob", "Zed"}));
    // The refused add left no extra cabinet and no temporary item behind.
    EXPECT_EQ(fresh->Cabinets().Count(), 1);
    EXPECT_EQ(fresh->Cabinets().TempItems.Count(), 0);
}

// The same edits where the cabinet's file cannot be written: each names the
// cabinet and its file, and the cabinet keeps the drawers its file has.
TEST_F(HubDrawers, EditsThatCannotBeSavedNameTheFileAndLeaveListAndFlagAlone)
{
    TCabinet* c = cabinet("Clients", ctAdvanced, {{"Ann", "/srv/ann"}, {"Bob", ""}});
    hub.BuildDrawers(c, QStringLiteral("Ann"));
    // Makes the settings folder read-only. The test is skipped where that cannot be done, because
    // every later expectation depends on writes failing.
    test::ReadOnlyFolder readOnly(GetCabinets().GetSettingsDir(false, false));
    if (!readOnly.readOnly())
        GTEST_SKIP() << "no read-only folder here (root without the right to mount)";
    // The expected box text fills CouldNotSave with the quoted cabinet name and the cabinet's data
    // file.
    const QString box =
        SaveOutcomeText::CouldNotSave.arg(QStringLiteral("\"Clients\""), c->GetDataFileName());
    const QString caption = SaveOutcomeText::CouldNotSaveCaption;

    answerDrawerDialog(QStringLiteral("Cid"), tempPath(QStringLiteral("cid")));
    messages().expect(box, IDOK, caption);
    EXPECT_EQ(hub.AddDrawer(nullptr), QString());
    answerDrawerDialog(QStringLiteral("Anna"), QStringLiteral("/srv/ann"));
    messages().expect(box, IDOK, caption);
    hub.EditDrawer(nullptr, true);
    select({"Ann", "Bob"});
    messages().expect(box, IDOK, caption);
    hub.RemoveSelDrawers(false);
    messages().expect(QStringLiteral("remove all the Drawers from this Cabinet?"), IDYES,
                      QStringLiteral("Confirm Remove All"));
    messages().expect(box, IDOK, caption);
    EXPECT_FALSE(hub.RemoveAllDrawers(nullptr));
    messages().verifyAndReset();

    EXPECT_EQ(cabinetNames(c), QStringList({"Ann", "Bob"}));
    EXPECT_EQ(rowNames(), QStringList({"Ann", "Bob"}));
    EXPECT_FALSE(hub.HasChanged());
}

TEST_F(HubDrawers, AddEditAndRemoveAllSaveAndSelect)
{
    TCabinet* c = cabinet("Clients", ctAdvanced, {{"Ann", "/srv/ann"}});
    hub.BuildDrawers(c, QString());

    const QString cid = tempPath(QStringLiteral("work")) + QStringLiteral("/cid");
    // The name typed with blanks around it is stored and returned trimmed, and its folder under
    // "work" is created.
    answerDrawerDialog(QStringLiteral("  Cid  "), cid);
    EXPECT_EQ(hub.AddDrawer(nullptr), QStringLiteral("Cid"));
    EXPECT_TRUE(FolderExists(cid));
    EXPECT_EQ(selectedNames(), QStringList{"Cid"});
    EXPECT_TRUE(hub.HasChanged());

    // Editing keeps the drawer's place in the cabinet.
    select({"Ann"});
    answerDrawerDialog(QStringLiteral("Zed"), cid);
    hub.EditDrawer(nullptr, false);
    // Ann was first in the cabinet, and after the edit Zed stays first, ahead of Cid.
    EXPECT_EQ(cabinetNames(c), QStringList({"Zed", "Cid"}));
    EXPECT_EQ(c->Drawers()[0].Path, cid);
    EXPECT_EQ(selectedNames(), QStringList{"Zed"});

    // The stored file holds the edits.
    GetCabinets().ReloadCabinet(c);
    EXPECT_EQ(cabinetNames(c), QStringList({"Zed", "Cid"}));

    // IDNO makes RemoveAllDrawers return false and keep both drawers; IDYES then empties the
    // cabinet and the tree.
    messages().expect(QStringLiteral("remove all the Drawers"), IDNO);
    EXPECT_FALSE(hub.RemoveAllDrawers(nullptr));
    messages().expect(QStringLiteral("remove all the Drawers"), IDYES);
    EXPECT_TRUE(hub.RemoveAllDrawers(nullptr));
    EXPECT_TRUE(c->Drawers().isEmpty());
    EXPECT_EQ(tree.model()->rowCount(), 0);
}

TEST_F(HubDrawers, DefaultPathsChangeOnlyTheRows)
{
    TCabinet* c = cabinet("Clients", ctAdvanced, {{"Ann", ""}, {"Bob", "/srv/bob"}, {"Cid", ""}});
    hub.BuildDrawers(c, QString());
    select({"Ann", "Bob"});
    // Only the selected rows with no path get the default <cabinet>/<name>. Bob keeps "/srv/bob",
    // and Cid, which is not selected, keeps "[..]".
    hub.ShowDefaultPaths();
    EXPECT_EQ(rowNames("paths"), QStringList({c->Path() + "/Ann", "/srv/bob", "[..]"}));
    EXPECT_EQ(hub.GetSuggestedPath(hub.GetDrawerNode("Cid")), c->Path() + "/Cid");
    // Default paths change the rows only; Ann's record still has an empty path.
    EXPECT_TRUE(c->Drawers()[0].Path.isEmpty());
    hub.ClearPath(hub.GetDrawerNode("Bob"));
    EXPECT_EQ(hub.GetPathNodeText(hub.GetDrawerNode("Bob")), QStringLiteral("[..]"));
    hub.ClearAllPaths();
    EXPECT_EQ(rowNames("paths"), QStringList({"[..]", "[..]", "[..]"}));
    // ClearPath and ClearAllPaths blank the rows only; Bob's stored path is still "/srv/bob".
    EXPECT_EQ(c->Drawers()[1].Path, QStringLiteral("/srv/bob"));
}

} // namespace
} // namespace qs
