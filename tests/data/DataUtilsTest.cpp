// Golden texts of every item layout, their older forms, the row conversion
// and the database column mapping.
#include "data/store/DataUtils.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

namespace qs {
namespace {

// Joins the lines with CR LF and adds one more CR LF unless finalBreak is false. For example,
// {"a","b"} gives "a\r\nb\r\n", or "a\r\nb" with false. The golden texts are built this way so
// that they match the writer's line breaks exactly.
QString crlf(QStringList lines, bool finalBreak = true)
{
    return lines.join(QStringLiteral("\r\n")) + (finalBreak ? QStringLiteral("\r\n") : QString());
}

// Reading the written text and writing again gives the same text.
template <class R> R reread(TItemType type, const R& rec, QString* written = nullptr)
{
    const QString text = TDataUtils::PDataToDataText(type, &rec);
    R back;
    // Name is seeded with "stale" so that a reader that left Name untouched would carry "stale"
    // into the rewrite, and the comparison below would fail.
    back.Name = QStringLiteral("stale");
    TDataUtils::DataTextToPData(type, text, &back);
    // The check compares whole texts rather than fields, so it covers every key the layout writes
    // without needing an equality operator for each record type.
    EXPECT_EQ(TDataUtils::PDataToDataText(type, &back), text);
    if (written)
        *written = text;
    return back;
}

TEST(DataUtils, UserText)
{
    // The aggregate order is ID, StatusID, TagID, Name, as the golden text below shows: 3, 0, 1
    // and "Ann" become ID=3, StatusID=0, TagID=1 and Name=Ann.
    TRecUser u{3, 0, 1, QStringLiteral("Ann")};
    QString text;
    const TRecUser back = reread(itUser, u, &text);
    EXPECT_EQ(text, crlf({"[User]", "ID=3", "StatusID=0", "TagID=1", "Name=Ann"}));
    EXPECT_EQ(back.ID, 3);
    EXPECT_EQ(back.Name, QStringLiteral("Ann"));
    // Keys in any case; a header in another case is not the header.
    TRecUser r;
    // The keys here are lower case and come in a different order (name before id), and both are
    // still read.
    TDataUtils::TextToRecUser(QStringLiteral("[User]\r\nname=Bob\r\nid=4\r\n"), r, true);
    EXPECT_EQ(r.Name, QStringLiteral("Bob"));
    EXPECT_EQ(r.ID, 4);
    // r still holds "Bob" from the previous read. The empty Name shows that a failed header match
    // resets the record instead of keeping earlier values.
    TDataUtils::TextToRecUser(QStringLiteral("[user]\r\nName=Bob\r\n"), r, true);
    EXPECT_TRUE(r.Name.isEmpty());
}

TEST(DataUtils, GroupKeepsDateFormatsAndBarcodesOfItsCommonSettings)
{
    const QString file =
        crlf({"[Group]", "ID=2", "StatusID=0", "TagID=0", "Name=Accounting", "", "[COMData]",
              "UseDates=1", "", "[DateFormats]", "yyyy-mm-dd", "dd.mm.yyyy", "", "[BarCodes]",
              "Code 39", "", "[POLData]", "DenyShred=1"},
             false);
    TRecGroup g;
    TDataUtils::TextToRecGroup(file, g, true);
    EXPECT_EQ(g.Name, QStringLiteral("Accounting"));
    // The COMData text carries the [DateFormats] and [BarCodes] blocks with it and stops at
    // [POLData]. After its header it uses LF, while the [BarCodes] part keeps CR LF.
    EXPECT_TRUE(g.COMDataText.startsWith(QStringLiteral("[COMData]\n")));
    EXPECT_TRUE(g.COMDataText.contains(QStringLiteral("dd.mm.yyyy")));
    EXPECT_TRUE(g.COMDataText.contains(QStringLiteral("[BarCodes]\r\nCode 39")));
    EXPECT_FALSE(g.COMDataText.contains(QStringLiteral("POLData")));
    // The POL block is stored as its header and its one key joined by LF, with no trailing break.
    EXPECT_EQ(g.POLDataText, QStringLiteral("[POLData]\nDenyShred=1"));
    // Written back as the suite writes it: trimmed, CR LF throughout.
    EXPECT_EQ(TDataUtils::RecGroupToText(g), file);
    reread(itGroup, g);

    // Without the blocks the texts are the lone headers.
    TDataUtils::TextToRecGroup(QStringLiteral("[Group]\r\nID=5\r\n"), g, true);
    // g is reused from above. The bare headers show that the reader replaces the block texts
    // rather than keeping the Accounting blocks.
    EXPECT_EQ(g.COMDataText, QStringLiteral("[COMData]"));
    EXPECT_EQ(g.POLDataText, QStringLiteral("[POLData]"));
}

TRecCabinet sampleCabinet()
{
    TRecCabinet c;
    c.ID = 7;
    c.TagID = 4;
    c.Name = QStringLiteral("Clients");
    c.Path = QStringLiteral("/srv/clients");
    c.TypeID = 1;
    c.AutoIndex = true;
    c.ShowCabFiles = 2;
    c.DefaultIndexName = QStringLiteral("ClientsIdx");
    c.SharedEdit = true;
    c.FilterCabID = 10002;
    c.LayoutID = 3;
    c.SplitCabinet = QStringLiteral("Other");
    c.LastPath = QStringLiteral("/srv/clients/A");
    c.LastExpandSplit = true;
    c.Drawers = {TRecDrawer{}, TRecDrawer{}};
    c.Drawers[0].Name = QStringLiteral("A");
    c.Drawers[0].Path = QStringLiteral("/a");
    c.Drawers[1].Name = QStringLiteral("B");
    c.Drawers[1].Path = QStringLiteral("/b");
    return c;
}

TEST(DataUtils, CabinetTextWithDrawers)
{
    QString text;
    const TRecCabinet back = reread(itCabinet, sampleCabinet(), &text);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The header is at index 0 and the keys are at indexes 1 to 35. One empty separator follows,
    // then [Drawers] and two drawer lines. The text has no final CR LF, so split adds no empty
    // last element: 1 + 35 + 1 + 3 = 40.
    ASSERT_EQ(lines.size(), 1 + 35 + 1 + 3);
    EXPECT_EQ(lines[0], QStringLiteral("[Cabinet]"));
    EXPECT_EQ(lines[5], QStringLiteral("Path=/srv/clients"));
    EXPECT_EQ(lines[35], QStringLiteral("LastExpandSplit=1"));
    // Each drawer is written as name|path, and nothing follows the last one.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\n[Drawers]\r\nA|/a\r\nB|/b")));
    ASSERT_EQ(back.Drawers.size(), 2);
    EXPECT_EQ(back.Drawers[1].Path, QStringLiteral("/b"));
    EXPECT_EQ(back.FilterCabID, 10002);
    EXPECT_TRUE(back.SharedEdit);

    // A standard cabinet keeps its drawers out of the file.
    TRecCabinet standard = sampleCabinet();
    standard.TypeID = 0;
    EXPECT_FALSE(TDataUtils::RecCabinetToText(standard).contains(QStringLiteral("[Drawers]")));

    // Drawer lines: no "|" is a name alone; the path is all after the first "|".
    TRecCabinet r;
    // " X | /x | more" splits at its first "|" and both sides are trimmed: the name is "X" and the
    // path is "/x | more". "Inbox" has no "|", so its path stays empty.
    TDataUtils::TextToRecCabinet(
        QStringLiteral("[Cabinet]\r\nTypeID=1\r\n\r\n[Drawers]\r\nInbox\r\n X | /x | more\r\n"), r,
        true);
    ASSERT_EQ(r.Drawers.size(), 2);
    EXPECT_EQ(r.Drawers[0].Name, QStringLiteral("Inbox"));
    EXPECT_TRUE(r.Drawers[0].Path.isEmpty());
    EXPECT_EQ(r.Drawers[1].Name, QStringLiteral("X"));
    EXPECT_EQ(r.Drawers[1].Path, QStringLiteral("/x | more"));

    // A path holding "|" (a legal file-name character here) survives a save.
    TRecCabinet barred = sampleCabinet();
    // These paths round trip because only the first "|" splits a drawer line, and the names A and
    // B hold none.
    barred.Drawers[0].Path = QStringLiteral("/srv/A|B");
    barred.Drawers[1].Path = QStringLiteral("/srv/|lead|");
    const TRecCabinet back2 = reread(itCabinet, barred);
    ASSERT_EQ(back2.Drawers.size(), 2);
    EXPECT_EQ(back2.Drawers[0].Name, QStringLiteral("A"));
    EXPECT_EQ(back2.Drawers[0].Path, QStringLiteral("/srv/A|B"));
    EXPECT_EQ(back2.Drawers[1].Path, QStringLiteral("/srv/|lead|"));
}

// A drawer line may look like a header: its name or folder in brackets. It
// still reads as a drawer, and so do the drawers after it; a header line
// without "|" ends the block.
TEST(DataUtils, DrawerLinesThatLookLikeHeadersStayDrawers)
{
    // The names and paths contain brackets, and two of them are whole known headers ("[Drawers]",
    // "[Cabinet]"). Every line still carries a "|" when written.
    const struct {
        const char* name;
        const char* path;
    } drawers[] = {
        {"[A] Archive", "/data/Clients/Archive [2019]"},
        {"[Drawers]", ""},
        {"[Cabinet]", "/srv/[x]"},
        {"B", "[b]"},
        {"C", "/c"},
    };
    TRecCabinet c = sampleCabinet();
    c.Drawers.clear();
    for (const auto& d : drawers) {
        TRecDrawer r;
        r.Name = QString::fromUtf8(d.name);
        r.Path = QString::fromUtf8(d.path);
        c.Drawers.append(r);
    }
    QString text;
    const TRecCabinet back = reread(itCabinet, c, &text);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n[A] Archive|/data/Clients/Archive [2019]\r\n")));
    ASSERT_EQ(back.Drawers.size(), qsizetype(std::size(drawers)));
    for (qsizetype i = 0; i < back.Drawers.size(); ++i) {
        EXPECT_EQ(back.Drawers[i].Name, c.Drawers[i].Name);
        EXPECT_EQ(back.Drawers[i].Path, c.Drawers[i].Path);
    }
    // The cabinet's own Path is unchanged, so the "[Cabinet]" drawer line did not start a new
    // cabinet block.
    EXPECT_EQ(back.Path, c.Path);

    TRecCabinet r;
    // "[Other]" has no "|", so it ends the Drawers block. "B|/b" after it is not read as a drawer,
    // which leaves one drawer.
    TDataUtils::TextToRecCabinet(
        QStringLiteral("[Cabinet]\r\nTypeID=1\r\n\r\n[Drawers]\r\n[A]|/a\r\n[Other]\r\nB|/b\r\n"),
        r, true);
    ASSERT_EQ(r.Drawers.size(), 1);
    EXPECT_EQ(r.Drawers[0].Name, QStringLiteral("[A]"));
}

TEST(DataUtils, ValuesCannotForgeKeysOrBlocks)
{
    TRecCabinet c = sampleCabinet();
    c.Name = QStringLiteral("x\r\nPath=/etc\r\n[Drawers]\r\nEvil|/");
    c.Drawers[0].Name = QStringLiteral("A\r\n[Cabinet]");
    TRecCabinet back;
    TDataUtils::TextToRecCabinet(TDataUtils::RecCabinetToText(c), back, true);
    EXPECT_EQ(back.Path, QStringLiteral("/srv/clients"));
    EXPECT_EQ(back.Name, QStringLiteral("x Path=/etc [Drawers] Evil|/"));
    ASSERT_EQ(back.Drawers.size(), 2);
    EXPECT_EQ(back.Drawers[0].Name, QStringLiteral("A [Cabinet]"));
    // There are still two drawers: the "[Cabinet]" in drawer A's name did not split the list.
    EXPECT_EQ(back.Drawers[1].Name, QStringLiteral("B"));
}

TEST(DataUtils, CabinetUserTextOverridesTheFileValues)
{
    const TRecCabinet c = sampleCabinet();
    // The user text holds the per-user subset: 14 CR LF breaks, with LayoutID as the first key
    // after the header.
    const QString user = TDataUtils::RecCabinetToUserText(c);
    EXPECT_EQ(user.count(QStringLiteral("\r\n")), 14);
    EXPECT_TRUE(user.startsWith(QStringLiteral("[Cabinet]\r\nLayoutID=3\r\n")));
    TRecCabinet other = sampleCabinet();
    other.LayoutID = 9;
    other.LastPath.clear();
    other.Name = QStringLiteral("kept");
    // Only the keys present in the user text are overwritten. LayoutID and LastPath come from it,
    // and Name keeps its "kept" value.
    TDataUtils::UserTextToRecCabinet(user, other);
    EXPECT_EQ(other.LayoutID, 3);
    EXPECT_EQ(other.LastPath, QStringLiteral("/srv/clients/A"));
    EXPECT_EQ(other.Name, QStringLiteral("kept"));
}

TEST(DataUtils, TemplateTextAndItsOlderForm)
{
    // The tree holds the header-like line "\t[Archive]" to show that such a line does not end the
    // [TreeText] block.
    TRecTemplate t{4, 0, 0, QStringLiteral("Client"),
                   QStringLiteral("Client\r\n\tLetters\r\n\t[Archive]\r\n\t\tOld")};
    QString text;
    const TRecTemplate back = reread(itTemplate, t, &text);
    // The file ends with CR LF, but TreeText has no final break. The check below shows that the
    // reader strips that trailing break from the block.
    EXPECT_EQ(text, crlf({"[Template]", "ID=4", "StatusID=0", "TagID=0", "Name=Client", "",
                          "[TreeText]", "Client", "\tLetters", "\t[Archive]", "\t\tOld"}));
    // A header-like line inside the tree does not cut it.
    EXPECT_EQ(back.TreeText, t.TreeText);

    TRecTemplate old;
    // This is the older form, with no key lines: everything after the header becomes TreeText,
    // including its final CR LF. ID stays 0 and Name stays empty.
    TDataUtils::TextToRecTemplate(QStringLiteral("[Template]\r\nClient\r\n\tLetters\r\n"), old,
                                  true);
    EXPECT_EQ(old.ID, 0);
    EXPECT_TRUE(old.Name.isEmpty());
    EXPECT_EQ(old.TreeText, QStringLiteral("Client\r\n\tLetters\r\n"));
}

TEST(DataUtils, NamingAndFavoriteTexts)
{
    // The fields are ID, StatusID, TagID, Name, ContextID, IncrementID, Example and FoldersText,
    // in the order of the golden text.
    TRecNaming n{2,
                 0,
                 1,
                 QStringLiteral("<Date> Invoice"),
                 3,
                 2,
                 QStringLiteral("2026 Invoice"),
                 QStringLiteral("/srv/a\r\n/srv/b")};
    QString text;
    const TRecNaming nb = reread(itNaming, n, &text);
    EXPECT_EQ(text, crlf({"[Naming]", "ID=2", "StatusID=0", "TagID=1", "Name=<Date> Invoice",
                          "ContextID=3", "IncrementID=2", "Example=2026 Invoice", "", "[Folders]",
                          "/srv/a", "/srv/b"}));
    EXPECT_EQ(nb.FoldersText, n.FoldersText);

    TRecFavorite f;
    f.ID = 1;
    f.Name = QStringLiteral("Fav");
    f.CabName = QStringLiteral("Clients");
    f.ExpMode = true;
    f.SplitDrawerName = QStringLiteral("B");
    const TRecFavorite fb = reread(itFavorite, f, &text);
    // The text has 15 line breaks. Fields left unset are still written with empty values, as in
    // "SplitPath=".
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 15);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nExpMode=1\r\nSplitPath=\r\n")));
    EXPECT_EQ(fb.SplitDrawerName, QStringLiteral("B"));
}

TEST(DataUtils, CustomListTextAndItsOlderForm)
{
    // The name contains "[ListText]", but as part of a key value it does not open the block.
    TRecCustomList l{6, 0, 0, QStringLiteral("Clients [ListText]"),
                     QStringLiteral("Smith\r\nJones")};
    QString text;
    const TRecCustomList back = reread(itCustomList, l, &text);
    EXPECT_EQ(text, crlf({"[CustomList]", "ID=6", "StatusID=0", "TagID=0",
                          "Name=Clients [ListText]", "", "[ListText]", "Smith", "Jones"}));
    EXPECT_EQ(back.ListText, l.ListText);

    TRecCustomList r;
    // A line that only contains "[ListText]" stays in the list. The whole-line header "[A]" ends
    // the block, and the CR LF before it is not kept.
    TDataUtils::TextToRecCustomList(
        QStringLiteral(
            "[CustomList]\r\nName=L\r\n\r\n[ListText]\r\nx [ListText] y\r\nz\r\n[A]\r\nw\r\n"),
        r, true);
    EXPECT_EQ(r.ListText, QStringLiteral("x [ListText] y\r\nz"));

    // This is the older form, with no Name key: the lines after the header become the list, and a
    // trailing CR LF is added even though the input ends without one.
    TDataUtils::TextToRecCustomList(QStringLiteral("[CustomList]\r\nSmith\r\nJones"), r, true);
    EXPECT_TRUE(r.Name.isEmpty());
    EXPECT_EQ(r.ListText, QStringLiteral("Smith\r\nJones\r\n"));
}

TEST(DataUtils, ViewStateText)
{
    TRecDataItems d;
    d.SortOrderIDs = QStringLiteral("10002,1,3");
    d.HiddenIDs = QStringLiteral("4");
    d.Width = 300;
    d.SelName = QStringLiteral("not stored");
    // The header is the item type's name. SelName is not written, and each other field is written,
    // unset ones with their defaults (Sorted=0, Height=0).
    const QString text = TDataUtils::RecDataItemsToText(itNaming, d);
    EXPECT_EQ(text, crlf({"[Naming]", "Sorted=0", "SortOrderIDs=10002,1,3", "HiddenIDs=4",
                          "ColumnSizes=", "Height=0", "Width=300", "SelIndex=0", "Height2=0",
                          "Width2=0"}));
    TRecDataItems back;
    // The reader overwrites Sorted with the 0 from the text but leaves SelName, which the text
    // lacks.
    back.SelName = QStringLiteral("kept");
    back.Sorted = true;
    TDataUtils::TextToRecDataItems(itNaming, text, back);
    EXPECT_FALSE(back.Sorted);
    EXPECT_EQ(back.SortOrderIDs, d.SortOrderIDs);
    EXPECT_EQ(back.SelName, QStringLiteral("kept"));
}

TEST(DataUtils, RowsAndDatabaseColumns)
{
    const TRecCabinet c = sampleCabinet();
    // The row takes TypeID, ID and TagID from the cabinet, and Text is the full cabinet text.
    // TextEx stays empty for a cabinet.
    const TRecItem item = TDataUtils::RecCabinetToRecItem(c);
    EXPECT_EQ(item.TypeID, 1);
    EXPECT_EQ(item.ID, 7);
    EXPECT_EQ(item.TagID, 4);
    EXPECT_EQ(item.Text, TDataUtils::RecCabinetToText(c));
    EXPECT_TRUE(item.TextEx.isEmpty());

    // Most constants map to their own names, but thumbFileDate maps to "FileDate".
    EXPECT_EQ(DBFieldName(itmID), QStringLiteral("itmID"));
    EXPECT_EQ(DBFieldName(thumbFileDate), QStringLiteral("FileDate"));
    EXPECT_EQ(DBFieldName(caSepName), QStringLiteral("caSepName"));

    const QString conn = QStringLiteral("datautils-test");
    {
        // The in-memory SQLite database lives under a named connection. The inner block ends
        // before removeDatabase, so db and every query are destroyed first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery create(db);
        // itmTypeID defaults to -1 so that a row whose record omits the type can be told apart
        // from type 0.
        ASSERT_TRUE(create.exec(QStringLiteral(
            "CREATE TABLE Items (itmID INTEGER PRIMARY KEY, itmTypeID INTEGER DEFAULT -1, "
            "itmStatusID INTEGER, itmTagID INTEGER, itmName TEXT, itmText TEXT, itmTextEx TEXT)")));

        // PDataToQuery fills a QSqlRecord with the item's columns. The driver turns it into a
        // prepared INSERT (the true argument), and the values are bound by position in record
        // order.
        auto insert = [&](TItemType type, const void* rec) {
            QSqlRecord row;
            TDataUtils::PDataToQuery(type, rec, row);
            QSqlQuery q(db);
            ASSERT_TRUE(q.prepare(db.driver()->sqlStatement(QSqlDriver::InsertStatement,
                                                            QStringLiteral("Items"), row, true)));
            for (int i = 0; i < row.count(); ++i)
                q.addBindValue(row.value(i));
            ASSERT_TRUE(q.exec());
        };
        insert(itCabinet, &c);
        const TRecGroup g{2, 0, 0, QStringLiteral("O'Brien; DROP TABLE Items"), {}, {}};
        insert(itGroup, &g);

        QSqlQuery q(db);
        q.setForwardOnly(true);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM Items ORDER BY itmID")));
        // The array holds two slots; QueryToRecord fills index 0 with the cabinet and index 1 with
        // the group.
        TRecRecords recs(2);
        ASSERT_TRUE(q.next());
        TDataUtils::QueryToRecord(itCabinet, 0, recs, q);
        EXPECT_EQ(q.value(QStringLiteral("itmTypeID")).toInt(), 1);
        ASSERT_TRUE(q.next());
        TDataUtils::QueryToRecord(itGroup, 1, recs, q);
        // A group's row never gets a type.
        EXPECT_EQ(q.value(QStringLiteral("itmTypeID")).toInt(), -1);
        EXPECT_FALSE(q.next());

        // The row's ID comes from the database; the rest from the text.
        EXPECT_EQ(recs[0].RecCabinet.ID, 1);
        EXPECT_EQ(recs[0].RecCabinet.Path, c.Path);
        EXPECT_EQ(recs[0].RecCabinet.Drawers.size(), 2);
        // The cabinet was given ID 7 yet reads back as 1, so the inserted record did not set itmID
        // and SQLite numbered the rows 1 and 2.
        EXPECT_EQ(recs[1].RecGroup.ID, 2);
        EXPECT_EQ(recs[1].RecGroup.Name, g.Name);
        EXPECT_EQ(recs[1].RecGroup.COMDataText, QStringLiteral("[COMData]"));
    }
    // This runs after the block so that no QSqlDatabase or QSqlQuery still uses the connection
    // when it is removed.
    QSqlDatabase::removeDatabase(conn);
}

} // namespace
} // namespace qs
