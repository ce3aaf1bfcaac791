// Older cabinet files: the comma and INI lists converted to XML, the XML
// lists read (with the user substitutions) and written, the merge of the
// advanced list, the Outlook folder lists and the one-time conversion into
// item files.
#include "data/CabinetFixture.h"

#include "data/outlook/OutlookFolders.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"

namespace qs {
namespace {

// Fixture for the older list formats; its helpers work on files in the temporary "data" folder,
// where the cabinet lists are read from and converted into in these tests.
class CabinetsOldTest : public CabinetTest {
protected:
    // Full path of name inside that folder, so data("List.xml") gives "<temp data>/List.xml".
    static QString data(const QString& name)
    {
        return test::tempPath(QStringLiteral("data")) + u'/' + name;
    }

    // A failed read is recorded as a non-fatal failure that carries the path, and the
    // default-constructed root is returned so the caller's own checks fail next instead of
    // crashing.
    static XmlElement readXml(const QString& path)
    {
        XmlElement root;
        EXPECT_TRUE(ReadXmlFile(path, root)) << path.toStdString();
        return root;
    }

    // "Name,Path" of each child, to compare element lists at once.
    static QStringList children(const XmlElement& e)
    {
        QStringList r;
        // Children keep their file order, so comparing two lists also checks element order.
        for (const XmlElement& c : e.Children)
            r << c.Name + u'=' + c.Text;
        return r;
    }
};

// Each value is written both as a child element's text and as an attribute, then read back and
// compared with the "read" column. Whitespace-only values, a bare CR, tabs and markup characters
// survive unchanged, while a valid pair beyond the basic plane survives next to the dropped
// characters.
TEST_F(CabinetsOldTest, XmlListValuesComeBackAsWritten)
{
    struct Case {
        QString written, read;
    };
    const QList<Case> cases = {
        {"two\r\nlines", "two\r\nlines"},
        {"cr\ronly", "cr\ronly"},
        {"lf\nonly\tand tab", "lf\nonly\tand tab"},
        {"  ", "  "},
        {" \r\n ", " \r\n "},
        {" padded ", " padded "},
        {"a < b & c", "a < b & c"},
        // XML 1.0 has no form for these: dropped, the rest of the file stays.
        {QStringLiteral("bell") + QChar(0x07) + "and" + QChar(0x1B) + QChar(0xFFFE), "belland"},
        {QStringLiteral("lone") + QChar(0xD800) + "surrogate " + QString::fromUcs4(U"\U0001F600"),
         "lonesurrogate " + QString::fromUcs4(U"\U0001F600")},
    };
    // One Item per case, in case order, so back.Children[i] lines up with cases[i].
    XmlElement root(QStringLiteral("List"));
    for (const Case& c : cases) {
        XmlElement& e = root.Add(QStringLiteral("Item"));
        e.Add(QStringLiteral("Value"), c.written);
        e.Attributes.append({QStringLiteral("attr"), c.written});
    }
    // ASSERT rather than EXPECT, so nothing is read from a file that failed to write.
    ASSERT_TRUE(WriteXmlFile(data("List.xml"), root));
    const XmlElement back = readXml(data("List.xml"));
    // Guards the indexed loop below: if an Item were lost, indexing by case number would run past
    // the end.
    ASSERT_EQ(back.Children.size(), size_t(cases.size()));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(back.Children[i].ChildText(QStringLiteral("Value")), cases[i].read) << i;
        EXPECT_EQ(back.Children[i].Attribute(QStringLiteral("attr")), cases[i].read) << i;
    }
}

// The comma list mixes the "Name \"Path\"" form, a blank line and a full ten-field line; calling
// cabs() alone is enough to convert it into Cabinets.xml.
TEST_F(CabinetsOldTest, CommaListConvertsOnceToXml)
{
    writeUtf8(data("Cabinets.cdef"),
              "Docs \"/p/My Docs\"\r\n\r\nFull,/f,1,IDX9,1,/alt,1,2,Cat,Fixed\r\n");
    cabs();
    const XmlElement root = readXml(data("Cabinets.xml"));
    EXPECT_EQ(root.Name, QStringLiteral("Cabinets.xml"));
    EXPECT_EQ(root.ChildInt(QStringLiteral("NumCabinets"), 0), 3);
    // The two cabinets sit at children 1 and 2; the blank line adds no cabinet element.
    ASSERT_EQ(root.Children.size(), 3u);
    // The quotes around the path are stripped and its inner space kept.
    EXPECT_EQ(children(root.Children[1]), QStringList({"Name=Docs", "Path=/p/My Docs"}));
    // The ten comma fields map in order to these ten elements, the empty ones included.
    EXPECT_EQ(
        children(root.Children[2]),
        QStringList({"Name=Full", "Path=/f", "NoDelete=1", "DefaultIndexName=IDX9", "AutoIndex=1",
                     "AltPath=/alt", "TypeID=1", "StatusID=2", "Category=Cat", "FixedName=Fixed"}));

    // With the XML in place nothing is converted again.
    writeUtf8(data("Cabinets.cdef"), "Other,/o\r\n");
    // A fresh cabinets object reads the folder again; the changed comma list is ignored because
    // the XML already exists.
    build(ProgramKind::Other);
    cabs();
    EXPECT_EQ(readXml(data("Cabinets.xml")).ChildInt(QStringLiteral("NumCabinets"), 0), 3);
}

// Each INI section becomes one cabinet element whose FixedName is the section name and whose
// StoreID comes from the last field of the section's first entry; STORE2 on Bob's line is not
// used.
TEST_F(CabinetsOldTest, IniListConvertsWithTheStoreOfItsFirstLine)
{
    writeUtf8(data("Outlook.ini"), "[Contacts]\r\nAnn=/c/ann,a@x,0,Friends,E1,STORE1\r\n"
                                   "Bob=/c/bob,b@x,0,,E2,STORE2\r\n[Other]\r\nCy=/c/cy\r\n");
    cabs();
    const XmlElement root = readXml(data("CabinetsOutlook.xml"));
    ASSERT_EQ(root.Children.size(), 2u);
    const XmlElement& contacts = root.Children[0];
    EXPECT_EQ(contacts.ChildText(QStringLiteral("FixedName")), QStringLiteral("Contacts"));
    EXPECT_EQ(contacts.ChildText(QStringLiteral("StoreID")), QStringLiteral("STORE1"));
    // Four children, with Ann and Bob at 2 and 3.
    ASSERT_EQ(contacts.Children.size(), 4u);
    // The six fields map to these elements; the store field is not repeated per entry.
    EXPECT_EQ(children(contacts.Children[2]),
              QStringList({"Name=Ann", "Path=/c/ann", "Email=a@x", "StatusID=0",
                           "Categories=Friends", "EntryID=E1"}));
    // Bob's empty category still writes a Categories element with empty text; the default "none"
    // would be returned only if the element were missing.
    EXPECT_EQ(contacts.Children[3].ChildText(QStringLiteral("Categories"), QStringLiteral("none")),
              QString());
    // Cy's line has no store field, so the Other section gets no StoreID element at all.
    EXPECT_EQ(root.Children[1].Child(QStringLiteral("StoreID")), nullptr);
    EXPECT_EQ(children(root.Children[1].Children[1]), QStringList({"Name=Cy", "Path=/c/cy"}));
}

TEST_F(CabinetsOldTest, XmlListLoadsWithUserSubstitutionOnValues)
{
    // The user name holds '&' and '<'; it is put in after parsing, so the file needs no escaping
    // for it.
    build(ProgramKind::Other, QStringLiteral("A&B <x>"));
    writeUtf8(data("Cabinets.xml"),
              QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Cabinets.xml><Sorted>False</Sorted>"
                  "<Cabinet><Name>«USERNAME» "
                  "files</Name><Path>«userpath»/Docs</Path><StatusID>2</StatusID>"
                  "<SystemEdit>yes</SystemEdit><TypeID>x</TypeID></Cabinet>"
                  "<Cabinet><Name>Adv</Name><Path>/</Path><TypeID>1</TypeID></Cabinet>"
                  "</Cabinets.xml>")
                  .toUtf8());
    // «USERNAME» becomes the user name and «userpath» the home folder.
    cabs().LoadFromXML(data("Cabinets.xml"));
    ASSERT_EQ(cabs().Count(), 2);
    EXPECT_FALSE(cabs().Sorted());
    const TCabinet* mine = cabs().Get_Item(QStringLiteral("A&B <x> files"));
    ASSERT_NE(mine, nullptr);
    // ExcludePathDelimiter drops any trailing separator of the home path, so exactly one '/' joins
    // it to "Docs".
    EXPECT_EQ(mine->StoredPath(), ExcludePathDelimiter(QDir::homePath()) + QStringLiteral("/Docs"));
    // The stored StatusID 2 turns into Hidden with a status of 0, SystemEdit "yes" sets
    // SharedEdit, and the non-numeric TypeID "x" reads as 0.
    EXPECT_TRUE(mine->Hidden);
    EXPECT_EQ(mine->StatusID(), 0);
    EXPECT_TRUE(mine->Data().SharedEdit);
    EXPECT_EQ(mine->TypeID(), 0);
    // Adv, stored on "/" with TypeID 1, is placed below the cabinets' root instead of the
    // file-system root.
    EXPECT_EQ(cabs().GetPath(QStringLiteral("Adv")), folder("cabs") + QStringLiteral("/Adv"));

    // Malformed text loads nothing.
    build(ProgramKind::Other);
    // The root element is never closed.
    writeUtf8(data("Cabinets.xml"), "<Cabinets.xml><Cabinet><Name>Half</Name></Cabinet>");
    cabs().LoadFromXML(data("Cabinets.xml"));
    // Count 0 shows that the cabinet parsed before the error is not kept either.
    EXPECT_EQ(cabs().Count(), 0);
}

// Saving with an empty path writes data("Cabinets.xml"); booleans are written as "True", and
// fields left empty (AltPath, StoreID) get no element.
TEST_F(CabinetsOldTest, XmlListWritesItsScopeAndDeletesAnEmptyOne)
{
    TCabinet* c = cabs().AddCabinet(QStringLiteral("Docs"), folder("d"), ctOutlook, false);
    c->Data().EntryID = QStringLiteral("E1");
    c->Data().Split = true;
    cabs().SaveToXML(QString());
    const XmlElement root = readXml(data("Cabinets.xml"));
    const XmlElement* cab = root.Child(QStringLiteral("Cabinet"));
    ASSERT_NE(cab, nullptr);
    EXPECT_EQ(cab->ChildText(QStringLiteral("EntryID")), QStringLiteral("E1"));
    EXPECT_EQ(cab->ChildText(QStringLiteral("Split")), QStringLiteral("True"));
    EXPECT_EQ(cab->Child(QStringLiteral("AltPath")), nullptr);
    EXPECT_EQ(cab->Child(QStringLiteral("StoreID")), nullptr);

    build(ProgramKind::Other);
    cabs().LoadFromXML(data("Cabinets.xml"));
    ASSERT_EQ(cabs().Count(), 1);
    EXPECT_EQ(cabs().Get_Item(0)->Data().EntryID, QStringLiteral("E1"));
    // With its only cabinet marked Shared, the list has nothing left to write, and saving deletes
    // the file instead of leaving an empty list.
    cabs().Get_Item(0)->Shared = true;
    cabs().SaveToXML(data("Cabinets.xml"));
    EXPECT_FALSE(QFileInfo::exists(data("Cabinets.xml")));
}

// LoadAdvancedFromXMLCore matches an incoming record by entry ID first; a folder name already
// bound to another entry gets a numbered name, and a known entry is updated in place.
TEST_F(CabinetsOldTest, AdvancedListMergesByEntryFixedNameAndName)
{
    TRecCabinet rec;
    rec.TypeID = ctOutlookPub;
    rec.FixedName = QStringLiteral("Contacts");
    rec.EntryID = QStringLiteral("E1");
    // No cabinet matches yet, so a new one is added under the name "Public Contacts".
    cabs().LoadAdvancedFromXMLCore(rec, false);
    ASSERT_NE(cabs().Get_Item(QStringLiteral("Public Contacts")), nullptr);
    // Same folder name, other entry: the first one is bound already.
    rec.EntryID = QStringLiteral("E2");
    cabs().LoadAdvancedFromXMLCore(rec, false);
    ASSERT_NE(cabs().Get_Item(QStringLiteral("Public Contacts2")), nullptr);
    // The same entry again updates in memory.
    rec.StoreID = QStringLiteral("S2");
    cabs().LoadAdvancedFromXMLCore(rec, false);
    // E2 matched the second cabinet, so no third one was added and StoreID changed in memory.
    EXPECT_EQ(cabs().Count(), 2);
    EXPECT_EQ(cabs().Get_Item(QStringLiteral("Public Contacts2"))->Data().StoreID,
              QStringLiteral("S2"));

    // Advanced lists round trip through the version-2 attributes.
    TCabinet* adv = cabs().AddCabinet(QStringLiteral("Clients"), folder("c"), ctAdvanced, false);
    // The '&' in the drawer name checks the escaping of the version-2 attributes.
    adv->AddDrawer(QStringLiteral("Smith & Co"), folder("c/s"), false);
    cabs().SaveAdvancedCabinets(false);
    build(ProgramKind::Other);
    // A fresh object holds Clients without its drawers until the advanced list is merged.
    cabs().LoadCabinets();
    TCabinet* bare = cabs().Get_Item(QStringLiteral("Clients"));
    ASSERT_NE(bare, nullptr);
    // The drawers go into the same object that LoadCabinets made: the bare pointer stays valid and
    // gains them.
    cabs().LoadAdvancedFromXML(false);
    ASSERT_EQ(bare->Drawers().size(), 1);
    EXPECT_EQ(bare->Drawers()[0].Name, QStringLiteral("Smith & Co"));
    EXPECT_EQ(bare->Drawers()[0].Path, folder("c/s"));
}

TEST_F(CabinetsOldTest, OutlookFolderListsAndContactFolderIDs)
{
    // Two records are given positionally; the third field is the StatusID checked below.
    cabs().ContactFolders = {{QStringLiteral("Contacts"), QStringLiteral("Mailbox"), 3,
                              QStringLiteral("E1"), QStringLiteral("S1")},
                             {QStringLiteral("Clients"), QStringLiteral("Mailbox"), 0,
                              QStringLiteral("E2"), QStringLiteral("S1")}};
    cabs().SaveContactFolders();
    build(ProgramKind::Other);
    cabs().LoadOutlookFolders();
    ASSERT_EQ(cabs().ContactFolders.size(), 2);
    EXPECT_EQ(cabs().ContactFolders[0].StatusID, 3);
    // Entry IDs match without regard to case, and the second argument "other" does not stop the
    // match; an unknown ID gives -1.
    EXPECT_EQ(cabs().GetContactFolderIndex(QStringLiteral("e2"), QStringLiteral("other")), 1);
    EXPECT_EQ(cabs().GetContactFolderIndex(QStringLiteral("E9"), QString()), -1);
    // Only contact folders were saved, so the mail folder list loads empty.
    EXPECT_TRUE(cabs().MailFolders.isEmpty());

    // GetContactFolderIDs reads this file directly, giving "EntryID=StoreID" for each cabinet and
    // skipping one whose entry ID is blank.
    writeUtf8(data("CabinetsOutlook.xml"),
              "<CabinetsOutlook.xml><Cabinet><EntryID>E1</EntryID><StoreID>S1</StoreID></Cabinet>"
              "<Cabinet><EntryID> </EntryID></Cabinet></CabinetsOutlook.xml>");
    QStringList ids;
    cabs().GetContactFolderIDs(ids);
    EXPECT_EQ(ids, QStringList({QStringLiteral("E1=S1")}));
}

TEST_F(CabinetsOldTest, ConvertedListsBecomeItemFilesOnce)
{
    // Tax's fifth field 1 sets AutoIndex; Docs has only a name and a path.
    writeUtf8(data("Cabinets.cdef"), "Docs,/p/docs\r\nTax,/p/tax,0,,1\r\n");
    cabs().ConvertToDB();
    ASSERT_EQ(cabs().Count(), 2);
    const TCabinet* tax = cabs().Get_Item(QStringLiteral("Tax"));
    EXPECT_TRUE(tax->Data().AutoIndex);
    // An auto-indexed cabinet gets an index name generated for it, distinct from the one Docs has.
    EXPECT_FALSE(tax->IndexName().isEmpty());
    EXPECT_NE(tax->IndexName(), cabs().Get_Item(QStringLiteral("Docs"))->IndexName());
    EXPECT_TRUE(QFileInfo(tax->GetDataFileName()).isFile());

    TCabinets& again = reload();
    // The item files already exist, so converting again over a fresh object adds no duplicates.
    again.ConvertToDB();
    EXPECT_EQ(again.Count(), 2);
}

TEST_F(CabinetsOldTest, ConversionSkipsCabinetsWhoseNameCannotBeTheirFolder)
{
    // Kind 1 from the oldest INI list (no path at all) and from the comma
    // list, kind 0 from the comma list on "/".
    writeUtf8(data("VirtualCabinets.ini"), "[Clients/2024]\r\nAnn=/c/ann\r\n[..]\r\nBob=/c/bob\r\n"
                                           "[Clients]\r\nCy=/c/cy\r\n");
    // Kind 0 with no path and a name that can be its folder is placed below
    // the cabinets' root, as kind 1 is, never left at the file-system root.
    writeUtf8(data("Cabinets.cdef"), "\"a/b\",,0,,0,,1\r\n..,/,0\r\nDocs,/p/docs\r\nPlain,,0\r\n");
    // Of the seven candidates, Clients (from its own section), Docs and Plain remain; Clients and
    // Plain, which have no path, are filed under the cabinets' root.
    cabs().ConvertToDB();
    QStringList names;
    for (int i = 0; i < cabs().Count(); ++i)
        names << cabs().GetName(i);
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("Clients"), QStringLiteral("Docs"),
                                  QStringLiteral("Plain")}));
    EXPECT_EQ(cabs().GetPath(QStringLiteral("Clients")),
              folder("cabs") + QStringLiteral("/Clients"));
    EXPECT_EQ(cabs().GetPath(QStringLiteral("Plain")), folder("cabs") + QStringLiteral("/Plain"));
    // Each skipped name gets a "SKIPPED CABINET - name:" line in the conversion-errors log.
    const QString log = GetLogFile().GetLogFileText(GetLogFile().GetFileName(lfConvertErrors));
    for (const char* name : {"Clients/2024", "..", "a/b"})
        EXPECT_TRUE(
            log.contains(QStringLiteral("SKIPPED CABINET - %1:").arg(QString::fromUtf8(name))))
            << name;
}

TEST_F(CabinetsOldTest, CommaLineRoundTrip)
{
    TCabinet c(&cabs());
    // The fields are a quoted name with a space, path, NoDelete 1, an empty index name and
    // AutoIndex "yes"; an empty index name with AutoIndex set gets a generated "IDX…" name.
    c.GetValuesFromDataString(QStringLiteral("\"My Docs\",/p,1,,yes"));
    EXPECT_EQ(c.Name(), QStringLiteral("My Docs"));
    EXPECT_TRUE(c.Data().NoDelete);
    EXPECT_TRUE(c.Data().AutoIndex);
    EXPECT_TRUE(c.IndexName().startsWith(QStringLiteral("IDX")));
    c.Data().Category = QStringLiteral("Say \"hi\"");
    TCabinet back(&cabs());
    // Quotes inside the category must survive BuildDataString and a new parse, as must the name
    // and the generated index name.
    back.GetValuesFromDataString(c.BuildDataString());
    EXPECT_EQ(back.Data().Category, QStringLiteral("Say \"hi\""));
    EXPECT_EQ(back.Name(), QStringLiteral("My Docs"));
    EXPECT_EQ(back.IndexName(), c.IndexName());
}

} // namespace
} // namespace qs
