// Cabinets and drawers: adding and saving, drawer lists per kind, the guarded
// drawer edits, the drawer map and link file, the automatic cabinets and the
// path questions.
#include "data/CabinetFixture.h"
#include "data/ItemFiles.h"
#include "data/naming/Namings.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"

#include <QFileInfo>

namespace qs {
namespace {

TEST_F(CabinetTest, AddCabinetPlacesNewCabinetsAndKeepsNamesAsGiven)
{
    // An empty path files the cabinet at "<cabs>/<name>".
    TCabinet* docs = cabs().AddCabinet(QStringLiteral("Docs"), QString(), ctStandard, false);
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->StoredPath(), folder(QStringLiteral("cabs")) + QStringLiteral("/Docs"));
    // "DOCS" clashes with "Docs" because names are compared without regard to case; the blank name
    // "  " is refused too.
    EXPECT_EQ(cabs().AddCabinet(QStringLiteral("DOCS"), QStringLiteral("/x"), 0, false), nullptr);
    EXPECT_EQ(cabs().AddCabinet(QStringLiteral("  "), QStringLiteral("/x"), 0, false), nullptr);

    // Leading spaces stay in both the name and the folder, and the path "/" is placed like an
    // empty one.
    TCabinet* spaced = cabs().AddCabinet(QStringLiteral("  Old"), QStringLiteral("/"), 0, false);
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(spaced->Name(), QStringLiteral("  Old"));
    EXPECT_EQ(spaced->StoredPath(), folder(QStringLiteral("cabs")) + QStringLiteral("/  Old"));

    // Saved again, an existing cabinet keeps its folder (even a blank one).
    spaced->Data().Path = QString();
    // Unlike AddCabinet, AddUpdateCabinet on an existing cabinet does not place a folder for an
    // empty path.
    cabs().AddUpdateCabinet(spaced);
    EXPECT_EQ(spaced->StoredPath(), QString());

    // A name that is no single path part never becomes a folder, and without
    // one the cabinet would be filed on "/": it is refused.
    const int count = cabs().Count();
    // Four names at three root-like paths, for both kinds: all 24 calls must return nullptr.
    for (const char* name : {"../up", "a/b", "..", "."})
        for (const char* path : {"", "  ", "/"}) {
            EXPECT_EQ(cabs().AddCabinet(QString::fromUtf8(name), QString::fromUtf8(path),
                                        ctStandard, false),
                      nullptr)
                << name << " at '" << path << "'";
            EXPECT_EQ(cabs().AddCabinet(QString::fromUtf8(name), QString::fromUtf8(path),
                                        ctAdvanced, false),
                      nullptr)
                << name << " at '" << path << "'";
        }
    EXPECT_EQ(cabs().Count(), count);
    // The number of .ini files in the settings folder equals the cabinet count, so the refused
    // adds left no stray file behind.
    EXPECT_EQ(QDir(cabs().GetSettingsDir(false, false))
                  .entryList({QStringLiteral("*.ini")}, QDir::Files)
                  .size(),
              count);
    // With a folder of its own such a name is only a name.
    TCabinet* odd =
        cabs().AddCabinet(QStringLiteral("../up"), folder(QStringLiteral("odd")), 0, false);
    ASSERT_NE(odd, nullptr);
    // The folder is used as given, and nothing is derived from the name.
    EXPECT_EQ(odd->StoredPath(), folder(QStringLiteral("odd")));

    // Created in one millisecond, each still gets its own index folder name.
    EXPECT_NE(docs->IndexName(), spaced->IndexName());
    EXPECT_TRUE(docs->IndexName().startsWith(QStringLiteral("IDX260314")));
    // The fake clock recorded at least one sleep while the two index names were made.
    EXPECT_FALSE(fakeClock.sleeps().isEmpty());
}

// Every spelling of "/" is the root; a relative path would file into the
// program's working folder.
TEST_F(CabinetTest, RootSpellingsGetAFolderAndRelativePathsAreRefused)
{
    // n numbers the names Cab1…Cab6 so no two additions clash on name.
    int n = 0;
    for (const char* path : {"/.", "/..", "//.", "/./", " /. ", "/../.."}) {
        const QString name = QStringLiteral("Cab%1").arg(++n);
        // Dots, doubled slashes and surrounding spaces all reduce to "/", so each cabinet gets
        // "<cabs>/CabN".
        TCabinet* c = cabs().AddCabinet(name, QString::fromUtf8(path), ctStandard, false);
        ASSERT_NE(c, nullptr) << path;
        EXPECT_EQ(c->StoredPath(), folder(QStringLiteral("cabs")) + u'/' + name) << path;
        EXPECT_EQ(
            cabs().AddCabinet(QStringLiteral(".."), QString::fromUtf8(path), ctAdvanced, false),
            nullptr)
            << path;
    }
    const int count = cabs().Count();
    // A tilde, a bare name, "./", "~/" or a leading space each leave a relative path, and each is
    // refused with the count unchanged.
    for (const char* path : {"~", "Docs", "./Docs", "~/Docs", " Docs"})
        EXPECT_EQ(
            cabs().AddCabinet(QStringLiteral("Rel"), QString::fromUtf8(path), ctStandard, false),
            nullptr)
            << path;
    EXPECT_EQ(cabs().Count(), count);
}

TEST_F(CabinetTest, PathPropertyDropsTheTrailingSeparatorExceptAtTheRoot)
{
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"/", "/"}, {"/docs/", "/docs"}, {"/docs", "/docs"}, {"", ""}};
    for (const auto& c : cases) {
        // No owning list is needed for the Path() and AltPath() getters.
        TCabinet cab(nullptr);
        cab.Data().Path = QString::fromUtf8(c.stored);
        cab.Data().AltPath = QString::fromUtf8(c.stored);
        // One trailing '/' is dropped, "/" alone stays, and empty stays empty.
        EXPECT_EQ(cab.Path(), QString::fromUtf8(c.shown)) << c.stored;
        EXPECT_EQ(cab.AltPath(), QString::fromUtf8(c.shown)) << c.stored;
    }
}

TEST_F(CabinetTest, DrawerListsSurviveSaveAndLoadByKind)
{
    TCabinet* adv = cabs().AddCabinet(QStringLiteral("Clients"), folder("c"), ctAdvanced, false);
    ASSERT_TRUE(adv->AddDrawer(QStringLiteral("Smith"), folder("c/smith"), false));
    // An empty drawer path is stored as given and resolved later to "<cabinet>/<name>".
    ASSERT_TRUE(adv->AddDrawer(QStringLiteral("Jones"), QString(), false));
    TCabinet* std0 = cabs().AddCabinet(QStringLiteral("Plain"), folder("p"), ctStandard, false);
    // A standard cabinet refuses drawer edits; once reloaded it shows the single
    // kCabinetRootDrawer at its own folder.
    EXPECT_FALSE(std0->AddDrawer(QStringLiteral("X"), folder("p"), false));
    TRecCabinet outlook;
    outlook.Name = QStringLiteral("Contacts");
    outlook.Path = folder("o");
    outlook.TypeID = ctOutlook;
    outlook.Drawers = {TRecDrawer{}, TRecDrawer{}};
    outlook.Drawers[0].Name = QStringLiteral("Ann");
    outlook.Drawers[1].Name = QStringLiteral("Bob");
    TCabinet* ol = cabs().AddCabinetEx(outlook, false);
    ASSERT_NE(ol, nullptr);
    // A second save keeps the contact drawers: the item file is their only copy.
    cabs().AddUpdateCabinet(ol);
    ASSERT_EQ(ol->Drawers().size(), 2);

    // A fresh set built from the saved files.
    TCabinets& again = reload();
    TCabinet* a = again.Get_Item(QStringLiteral("Clients"));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->Drawers().size(), 2);
    EXPECT_EQ(a->Drawers()[0].Path, folder("c/smith"));
    // The name lookup ignores case ("jones" finds Jones), and the empty path resolves below the
    // cabinet folder.
    EXPECT_EQ(a->GetDrawerPathFromName(QStringLiteral("jones")),
              folder("c") + QStringLiteral("/Jones"));
    const TCabinet* p = again.Get_Item(QStringLiteral("Plain"));
    ASSERT_EQ(p->Drawers().size(), 1);
    EXPECT_EQ(p->Drawers()[0].Name, kCabinetRootDrawer);
    EXPECT_EQ(p->Drawers()[0].Path, folder("p"));
    const TCabinet* o = again.Get_Item(QStringLiteral("Contacts"));
    ASSERT_EQ(o->Drawers().size(), 2);
    EXPECT_EQ(o->Drawers()[1].Name, QStringLiteral("Bob"));
    // Only Clients is ctAdvanced.
    EXPECT_EQ(again.AdvancedCount(), 1);
    EXPECT_TRUE(again.HasOutlookCabinet());
}

TEST_F(CabinetTest, ViewStateGoesToThePerUserTextNotTheItemFile)
{
    build(ProgramKind::Main);
    TCabinet* c = cabs().AddCabinet(QStringLiteral("Docs"), folder("d"), ctStandard, false);
    // LastPath and LayoutID are per-user view state, written by SaveUserSettings and not by
    // AddCabinet.
    c->Data().LastPath = folder("d/2024");
    c->Data().LayoutID = 3;
    c->SaveUserSettings();
    QString userText;
    ASSERT_TRUE(TryLoadTextFile(c->GetUserDataFileName(), userText));
    // The user data file is plain "key=value" text.
    EXPECT_TRUE(userText.contains(QStringLiteral("LastPath=") + folder("d/2024")));

    // The user state is reloaded under the same program kind it was saved with.
    TCabinet* back = reload(ProgramKind::Main).Get_Item(QStringLiteral("Docs"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Data().LastPath, folder("d/2024"));
    EXPECT_EQ(back->Data().LayoutID, 3);
}

TEST_F(CabinetTest, DrawerEditsAreRefusedWhileTheItemFileChangedOnDisk)
{
    TCabinet* c = cabs().AddCabinet(QStringLiteral("Clients"), folder("c"), ctAdvanced, false);
    ASSERT_TRUE(c->AddDrawer(QStringLiteral("Smith"), folder("c/s"), false));
    // Removing an unknown drawer counts as success with nothing to do.
    EXPECT_TRUE(c->RemoveDrawer(QStringLiteral("Nobody")));
    // With the third argument true, a folder that does not exist makes the add fail.
    EXPECT_FALSE(
        c->AddDrawer(QStringLiteral("Forced"), folder("c") + QStringLiteral("/missing"), true));

    // Another program rewrote the file.
    ASSERT_TRUE(itemfiles::setModified(c->GetDataFileName(), itemfiles::baseTime()));
    EXPECT_FALSE(c->AddDrawer(QStringLiteral("Jones"), QString(), false));
    EXPECT_FALSE(c->RemoveDrawer(QStringLiteral("Smith")));
    EXPECT_FALSE(c->RemoveAllDrawers());
    ASSERT_EQ(c->Drawers().size(), 1);

    // ReloadCabinet rereads the file, after which edits work again; removal ignores case
    // ("smith").
    cabs().ReloadCabinet(c);
    EXPECT_TRUE(c->AddDrawer(QStringLiteral("Jones"), QString(), false));
    EXPECT_TRUE(c->RemoveDrawer(QStringLiteral("smith")));
    ASSERT_EQ(c->Drawers().size(), 1);
    EXPECT_EQ(c->Drawers()[0].Name, QStringLiteral("Jones"));
}

TEST_F(CabinetTest, DrawerNamesBecomeFoldersOnlyWhenTheyAreOneName)
{
    TCabinet* c = cabs().AddCabinet(QStringLiteral("Clients"), folder("c"), ctAdvanced, false);
    TRecDrawer byApp;
    byApp.Name = QStringLiteral("Ann");
    byApp.AppID = QStringLiteral("00AB");
    byApp.DefaultPathID = 1;
    // With an AppID and DefaultPathID 1, the folder is named after the AppID, not the drawer name.
    EXPECT_EQ(c->GetDrawerPath(byApp), folder("c") + QStringLiteral("/00AB"));
    // A name that is empty, a dot path or contains '/' gives no path at all.
    for (const char* bad : {"..", "a/b", ".", ""}) {
        TRecDrawer d;
        d.Name = QString::fromUtf8(bad);
        EXPECT_EQ(c->GetDrawerPath(d), QString()) << bad;
    }
    c->Drawers() = {TRecDrawer{}, TRecDrawer{}};
    c->Drawers()[0].Name = QStringLiteral("..");
    c->Drawers()[1].Name = QStringLiteral("Good");
    // The ".." drawer is left without a path, while "Good" gets its folder created on disk.
    c->CreateDefaultVirtDrawerPaths();
    EXPECT_TRUE(c->Drawers()[0].Path.isEmpty());
    EXPECT_TRUE(FolderExists(folder("c") + QStringLiteral("/Good")));
}

TEST_F(CabinetTest, DrawerMapTakesTheFirstLineOfTheNameAnywhere)
{
    TCabinet* c = cabs().AddCabinet(QStringLiteral("Contacts"), folder("o"), ctOutlook, false);
    // X appears in two sections, and the lookup returns the first line for it in the file,
    // whatever its section.
    writeUtf8(c->DrawerMapFilePath(), "[Other]\r\nX=Old\r\n[Drawers]\r\nX=New\r\n");
    // The key lookup ignores case; an unknown key gives an empty string.
    EXPECT_EQ(c->GetDrawerFromMap(QStringLiteral("x")), QStringLiteral("Old"));
    EXPECT_EQ(c->GetDrawerFromMap(QStringLiteral("Y")), QString());

    c->SetDrawerMap(QStringLiteral("Y"), QStringLiteral("Zoë"));
    c->SetDrawerMap(QStringLiteral(" "), QStringLiteral("ignored"));
    // A non-ASCII drawer name reads back intact.
    EXPECT_EQ(c->GetDrawerFromMap(QStringLiteral("Y")), QStringLiteral("Zoë"));
    // The map file is listed in the folder's ".hidden" file.
    EXPECT_TRUE(test::readFile(folder("o") + QStringLiteral("/.hidden"))
                    .contains("$QuillstackDrawers$.ini"));
}

TEST_F(CabinetTest, CabinetFilesLinkIsOurOwnFileAndFollowsShowCabFiles)
{
    TCabinet* c = cabs().AddCabinet(QStringLiteral("Docs"), folder("d"), ctStandard, false);
    // The link lives inside the cabinet's own folder.
    const QString link = folder("d") + u'/' + kCabinetFilesLink;
    EXPECT_FALSE(QFileInfo::exists(link));
    c->Data().ShowCabFiles = 1;
    cabs().AddUpdateCabinet(c);
    // A regular file, not a symlink, that ResolveLink maps back to the cabinet folder.
    ASSERT_TRUE(QFileInfo(link).isFile());
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(cabs().ResolveLink(link), folder("d"));

    // A symlink named "*.lnk" resolves too; one pointing elsewhere is replaced.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(folder("elsewhere"), link));
    EXPECT_EQ(cabs().ResolveLink(link), folder("elsewhere"));
    // UpdateLinkedDrawer replaces the foreign symlink with its own file pointing at the cabinet,
    // and leaves the old target folder in place.
    c->UpdateLinkedDrawer(false);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(cabs().ResolveLink(link), folder("d"));
    EXPECT_TRUE(FolderExists(folder("elsewhere")));

    // Turning ShowCabFiles off and saving deletes the link.
    c->Data().ShowCabFiles = 0;
    cabs().AddUpdateCabinet(c);
    EXPECT_FALSE(QFileInfo::exists(link));
}

TEST_F(CabinetTest, PathQuestionsMatchWholeComponents)
{
    const QString a = folder("A");
    const QString ab = folder("A/B");
    cabs().AddCabinet(QStringLiteral("One"), a, 0, false);
    cabs().AddCabinet(QStringLiteral("Two"), ab, 0, false);
    cabs().AddCabinet(QStringLiteral("Docs"), folder("Docs"), 0, false);
    // Called for its effect, so that Docs2/x exists for the case below.
    folder("Docs2/x");
    // "mapped/drive" is a symlink onto A/B, and only resolving it leads to Two.
    ASSERT_TRUE(QFile::link(ab, folder("mapped") + QStringLiteral("/drive")));

    const struct {
        QString path;
        const char* selected; // SelectCabinet: first in list order
        const char* owner;    // GetCabinetFromPath: longest match
        const char* drawer;   // the first level below the owner
    } cases[] = {
        {ab + QStringLiteral("/f.txt"), "One", "Two", "f.txt"},
        {a + QStringLiteral("/C/d"), "One", "One", "C"},
        {a, "One", "One", ""},
        {folder("Docs2/x"), "", "", ""},
        {folder("Docs") + QStringLiteral("/In/x.pdf"), "Docs", "Docs", "In"},
        {folder("mapped") + QStringLiteral("/drive/Sub/f"), "", "Two", "Sub"},
    };
    // Docs2/x shares the "Docs" prefix but not a whole component, so it belongs to no cabinet; a
    // path equal to a cabinet folder has an empty drawer.
    for (const auto& c : cases) {
        const TCabinet* sel = cabs().SelectCabinet(c.path);
        EXPECT_EQ(sel ? sel->Name() : QString(), QString::fromUtf8(c.selected))
            << c.path.toStdString();
        const TCabinet* owner = cabs().GetCabinetFromPath(c.path, QString());
        EXPECT_EQ(owner ? owner->Name() : QString(), QString::fromUtf8(c.owner))
            << c.path.toStdString();
        QString path = c.path, cabinet, drawer;
        cabs().GetInfoFromPath(path, cabinet, drawer);
        EXPECT_EQ(cabinet, QString::fromUtf8(c.owner)) << c.path.toStdString();
        EXPECT_EQ(drawer, QString::fromUtf8(c.drawer)) << c.path.toStdString();
    }
    // A named cabinet answers at once.
    EXPECT_EQ(cabs().GetCabinetFromPath(folder("Docs2/x"), QStringLiteral("two"))->Name(),
              QStringLiteral("Two"));

    QString converted = ab + QStringLiteral("/f.txt");
    // The first cabinet in list order that holds the path is used ("One"), and the path becomes
    // "One/B/f.txt".
    EXPECT_EQ(cabs().ConvertToCabinetPath(converted), cabs().IndexOf(QStringLiteral("One")));
    EXPECT_EQ(converted, QStringLiteral("One/B/f.txt"));
    QString outside = folder("Docs2/x");
    // For a path outside every cabinet it returns -1 and leaves the string unchanged.
    EXPECT_EQ(cabs().ConvertToCabinetPath(outside), -1);
    EXPECT_EQ(outside, folder("Docs2/x"));

    QStringList pairs;
    // Gives one "path=name" line per cabinet, three here.
    cabs().ReverseNVPairs(pairs);
    EXPECT_TRUE(pairs.contains(ab + QStringLiteral("=Two")));
    EXPECT_EQ(pairs.size(), 3);
}

TEST_F(CabinetTest, LinkInfoFindsTheCabinetWhoseLinkPointsAtThePath)
{
    cabs().AddCabinet(QStringLiteral("One"), folder("A"), 0, false);
    cabs().AddCabinet(QStringLiteral("Two"), folder("B"), 0, false);
    const QString target = folder("far/away");
    test::shell().createShortcut(folder("B") + QStringLiteral("/Far.lnk"), folder("far"));
    QString cabinet, drawer;
    // The path lies below the target of Far.lnk in B, so the cabinet is Two and the drawer is the
    // link file itself.
    cabs().GetLinkInfoFromPath(target + QStringLiteral("/"), cabinet, drawer);
    EXPECT_EQ(cabinet, QStringLiteral("Two"));
    EXPECT_EQ(drawer, folder("B") + QStringLiteral("/Far.lnk"));
    cabinet.clear();
    // "farther" starts with "far" but is not below it, so no cabinet is found.
    cabs().GetLinkInfoFromPath(folder("farther"), cabinet, drawer);
    EXPECT_EQ(cabinet, QString());
}

TEST_F(CabinetTest, UniqueNamesAppendOneNumber)
{
    EXPECT_EQ(cabs().GetUniqueName(QStringLiteral("Public Contacts")),
              QStringLiteral("Public Contacts"));
    cabs().AddCabinet(QStringLiteral("Public Contacts"), folder("p1"), 0, false);
    cabs().AddCabinet(QStringLiteral("Public Contacts2"), folder("p2"), 0, false);
    // One number is appended to the base name, "3" after "2", rather than a number to "Public
    // Contacts2".
    EXPECT_EQ(cabs().GetUniqueName(QStringLiteral("Public Contacts")),
              QStringLiteral("Public Contacts3"));
}

TEST_F(CabinetTest, AutomaticCabinetsFromRegistryDocumentsAndDefaults)
{
    const QString key =
        QStringLiteral("Software\\ScanSoft\\PaperPort Desktop Group\\Desktops\\Desktop%1");
    // Desktop0 has only a Path and Desktop3 only a Name and a missing folder; the gap at 1 and 2
    // does not stop the scan.
    registry.writeValue(HKEY_CURRENT_USER, key.arg(0), QStringLiteral("Path"),
                        RegValue::string(folder("pp0")));
    registry.writeValue(HKEY_CURRENT_USER, key.arg(3), QStringLiteral("Name"),
                        RegValue::string(QStringLiteral("Scans")));
    registry.writeValue(HKEY_CURRENT_USER, key.arg(3), QStringLiteral("Path"),
                        RegValue::string(QStringLiteral("/no/such")));
    QStringList lines;
    // A key with no Name gets a generated name, as the first expected line shows.
    cabs().GetPaperPortCabinets(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("PaperPort1=") + folder("pp0"),
                                  QStringLiteral("Scans=/no/such")}));
    // Scans, whose folder does not exist, is listed above but not created, so there is one cabinet
    // here.
    cabs().CreatePaperPortCabinets();
    ASSERT_EQ(cabs().Count(), 1);
    EXPECT_EQ(cabs().Get_Item(0)->Name(), QStringLiteral("PaperPort1"));
    EXPECT_EQ(cabs().Get_Item(0)->Data().ShowCabFiles, 0);

    cabs().CreateMyDocumentsCabinet();
    ASSERT_NE(cabs().Get_Item(QStringLiteral("My Documents")), nullptr);
    EXPECT_EQ(cabs().GetPath(QStringLiteral("My Documents")), GetMyDocumentsPath());

    // With neither a name nor a path, "New Cabinet" is made under the cabinets' root with the
    // sample "Drawer 1/Folder 1".
    cabs().CreateDefaultCabinet(QString(), QString());
    const QString made = folder("cabs") + QStringLiteral("/New Cabinet");
    EXPECT_EQ(cabs().GetPath(QStringLiteral("New Cabinet")), made);
    EXPECT_TRUE(FolderExists(made + QStringLiteral("/Drawer 1/Folder 1")));
    // From a path: its last component names the cabinet, no sample drawers.
    cabs().CreateDefaultCabinet(QString(), folder("Taxes"));
    EXPECT_EQ(cabs().GetPath(QStringLiteral("Taxes")), folder("Taxes"));
    EXPECT_FALSE(FolderExists(folder("Taxes") + QStringLiteral("/Drawer 1")));
    const int count = int(cabs().Count());
    // A name that is not a single path part is refused, and the count is unchanged.
    cabs().CreateDefaultCabinet(QStringLiteral("../x"), QString());
    EXPECT_EQ(cabs().Count(), count);
}

TEST_F(CabinetTest, CountsLookupsAndCategories)
{
    TCabinet* a = cabs().AddCabinet(QStringLiteral("A"), folder("a"), ctOutlook, false);
    a->Data().EntryID = QStringLiteral("E1");
    a->Data().FixedName = QStringLiteral("Contacts");
    a->Data().StatusID = 1;
    cabs().AddCabinet(QStringLiteral("B"), folder("b"), ctStandard, false);
    // A has StatusID 1, which leaves one of the two cabinets counted as visible.
    EXPECT_EQ(cabs().VisibleCount(), 1);
    // Entry IDs match without regard to case, and a blank ID matches nothing.
    EXPECT_EQ(cabs().IndexOfEntryID(QStringLiteral("e1")), 0);
    EXPECT_EQ(cabs().IndexOfEntryID(QStringLiteral(" ")), -1);
    // A fixed name matches only together with the cabinet kind.
    EXPECT_EQ(cabs().IndexOfFixedName(QStringLiteral("contacts"), ctOutlook), 0);
    EXPECT_EQ(cabs().IndexOfFixedName(QStringLiteral("contacts"), ctOutlookPub), -1);
    EXPECT_EQ(cabs().GetCabinetFromID(a->ID()), a);
    // The selected name "b" finds B without regard to case.
    cabs().ItemName = QStringLiteral("b");
    EXPECT_TRUE(cabs().HasSelCab());
    EXPECT_FALSE(cabs().SelCabNoDelete());

    // The text is split on commas, each part trimmed, and a repeat dropped, keeping first-seen
    // order.
    cabs().AddCategories(ctOutlook, QStringLiteral(" Friends, Clients ,Friends"));
    cabs().AddCategories(ctStandard, QStringLiteral("Ignored"));
    EXPECT_EQ(*cabs().GetCategories(ctOutlook),
              QStringList({QStringLiteral("Friends"), QStringLiteral("Clients")}));
    // Categories given for ctStandard are not kept, and an unknown kind has no list at all.
    EXPECT_TRUE(cabs().GetCategories(ctStandard)->isEmpty());
    EXPECT_EQ(cabs().GetCategories(9), nullptr);

    cabs().DeleteCabinet(cabs().Get_Item(QStringLiteral("a")));
    EXPECT_EQ(cabs().IndexOf(QStringLiteral("A")), -1);
    // The deleted cabinet stays gone after a reload from files.
    EXPECT_EQ(reload().Count(), 1);
}

TEST_F(CabinetTest, OlderSortOrderIsSavedAndApplied)
{
    // The order saved must be the insertion order C, A, B, so sorting is turned off before adding.
    cabs().UnsortItems();
    for (const char* n : {"C", "A", "B"})
        cabs().AddCabinet(QString::fromUtf8(n), folder(QString::fromUtf8(n)), 0, false);
    cabs().SaveOldSortOrder();
    cabs().SortItems();
    cabs().UnsortItems();
    // Applying the saved order after a sort and unsort restores C, A, B.
    cabs().ApplyOldSortOrder();
    QStringList order;
    for (int i = 0; i < cabs().Count(); ++i)
        order << cabs().GetName(i);
    EXPECT_EQ(order, QStringList({QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(CabinetTest, NamingFieldsReachCabinetsThroughTheModel)
{
    TCabinet* c = cabs().AddCabinet(QStringLiteral("Clients"), folder("c"), ctAdvanced, false);
    c->AddDrawer(QStringLiteral("Smith"), folder("elsewhere/smith"), false);
    const NamingCabinetAccess* access = model->namingCabinets();
    ASSERT_NE(access, nullptr);
    // The lookup ignores case and returns a copy carrying Path and TypeID.
    const std::optional<TNamingCabinet> found = access->FindCabinet(QStringLiteral("clients"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Path, folder("c"));
    EXPECT_EQ(found->TypeID, ctAdvanced);
    // The drawer's stored path is returned even when it lies outside the cabinet folder.
    EXPECT_EQ(access->AdvancedDrawerPath(*found, QStringLiteral("Smith")),
              folder("elsewhere/smith"));
    EXPECT_FALSE(access->FindCabinet(QStringLiteral("None")).has_value());
}

} // namespace
} // namespace qs
