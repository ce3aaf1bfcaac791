// Favourites: the collection and the older "Favorites.xml".
#include "data/cabinets/Favorites.h"
#include "data/CabinetFixture.h"
#include "data/core/DataCore.h"
#include "data/outlook/OutlookFolders.h"
#include "frame/MyLogFile.h"

namespace qs {
namespace {

// The fixture points the shared folder and the older shared group folder into the temp tree.
// localFile and sharedFile are the older XML files under the data folder and the older shared
// folder.
class FavoritesTest : public CabinetTest {
protected:
    void SetUp() override
    {
        CabinetTest::SetUp();
        model->DataCore().SetSharedDir(test::tempPath(QStringLiteral("shared")));
        model->DataCore().OldSharedGroupDir = test::tempPath(QStringLiteral("oldshared"));
    }
    TFavorites& favs() { return model->Favorites(); }
    static QString localFile()
    {
        return test::tempPath(QStringLiteral("data")) + QStringLiteral("/Favorites.xml");
    }
    static QString sharedFile()
    {
        return test::tempPath(QStringLiteral("oldshared")) + QStringLiteral("/Favorites.xml");
    }

    // The drawer name contains & and < to exercise XML escaping. ExpMode and SplitExpMode differ
    // so that each location's own flag can be checked.
    static TRecFavorite rec(const QString& name)
    {
        TRecFavorite r;
        r.Name = name;
        r.Path = QStringLiteral("/c/") + name;
        r.CabName = QStringLiteral("Clients");
        r.DrawerName = QStringLiteral("Drawer & <Co>");
        r.ExpMode = true;
        r.SplitPath = QStringLiteral("/s");
        r.SplitExpMode = false;
        return r;
    }
};

TEST_F(FavoritesTest, OlderFileRoundTripWithCountAndLocations)
{
    favs().AddFavorite(rec(QStringLiteral("One")), false);
    favs().AddFavorite(rec(QStringLiteral("Two")), false);
    // "Office" is added as shared, so UserCount counts only One and Two. The saved local file
    // records a Count of 3 but has no element for Office.
    favs().AddFavorite(rec(QStringLiteral("Office")), true);
    EXPECT_EQ(favs().UserCount(), 2);
    ASSERT_TRUE(favs().SaveFavorites(false));
    const QByteArray xml = test::readFile(localFile());
    EXPECT_TRUE(xml.contains("<Count>3</Count>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<Version>6</Version>"));
    EXPECT_FALSE(xml.contains("Office"));

    // Read back into a fresh collection whose item folders are empty.
    for (const bool shared : {false, true}) {
        const QString items = favs().GetSettingsDir(shared, false);
        ASSERT_TRUE(items.startsWith(test::tempRoot())) << items.toStdString();
        QDir(items).removeRecursively();
    }
    // build replaces the model, so the shared folders set in SetUp are set again on the new one.
    build(ProgramKind::Other);
    model->DataCore().SetSharedDir(test::tempPath(QStringLiteral("shared")));
    model->DataCore().OldSharedGroupDir = test::tempPath(QStringLiteral("oldshared"));
    // Reading the local XML yields two favourites: the shared Office never had an element there.
    favs().ConvertToDB(false);
    ASSERT_EQ(favs().Count(), 2);
    // The lookup ignores case: "one" finds "One".
    const TRecFavorite& one = favs().GetFavorite(QStringLiteral("one"))->Data();
    EXPECT_EQ(one.Path, QStringLiteral("/c/One"));
    EXPECT_EQ(one.DrawerName, QStringLiteral("Drawer & <Co>"));
    EXPECT_TRUE(one.ExpMode);
    EXPECT_EQ(one.SplitPath, QStringLiteral("/s"));
    // The conversion also writes an item file for each favourite.
    EXPECT_TRUE(QFileInfo(favs().GetFavorite(QStringLiteral("Two"))->GetDataFileName()).isFile());
}

TEST_F(FavoritesTest, ThirdLocationGivesTheSplitPlaceAndSharedFileMarksShared)
{
    // The first Location gives Path and ExpMode, and the third gives SplitPath and SplitExpMode.
    // The second is not used. ExpMode values "yes" and "T" both read as true.
    writeUtf8(sharedFile(), "<?xml version=\"1.0\"?><Favorites><Version>6</Version><Count>1</Count>"
                            "<Favorite><Name>F</Name>"
                            "<Location><Path>/a</Path><ExpMode>yes</ExpMode></Location>"
                            "<Location><Path>/b</Path></Location>"
                            "<Location><Path>/c</Path><ExpMode>T</ExpMode></Location>"
                            "</Favorite></Favorites>");
    // Favourites read from the older shared file are marked Shared, so UserCount stays 0.
    favs().ConvertToDB(true);
    ASSERT_EQ(favs().Count(), 1);
    const TFavorite* f = favs().Get(0);
    EXPECT_TRUE(f->Shared);
    EXPECT_EQ(f->Data().Path, QStringLiteral("/a"));
    EXPECT_TRUE(f->Data().ExpMode);
    EXPECT_EQ(f->Data().SplitPath, QStringLiteral("/c"));
    EXPECT_TRUE(f->Data().SplitExpMode);
    EXPECT_EQ(favs().UserCount(), 0);

    // The local file with only shared favourites: a count but no element.
    ASSERT_TRUE(favs().SaveToXML(localFile()));
    const QByteArray xml = test::readFile(localFile());
    EXPECT_TRUE(xml.contains("<Count>1</Count>"));
    EXPECT_FALSE(xml.contains("<Favorite>"));
}

TEST_F(FavoritesTest, MalformedOrEntityFilesLoadNothing)
{
    // The first input declares an external entity. The third is well formed but nested 400,000
    // levels deep.
    const QByteArray entity =
        "<?xml version=\"1.0\"?><!DOCTYPE Favorites [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<Favorites><Favorite><Name>&x;</Name></Favorite></Favorites>";
    // Nested 400,000 deep (well formed): its tree would overflow the stack.
    const int depth = 400000;
    const QByteArray deep = "<Favorites><Favorite><Name>A</Name></Favorite>" +
                            QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) +
                            "</Favorites>";
    // The three inputs are the entity file, a file missing its closing Favorites tag, and the deep
    // file. Each load must fail and leave the collection empty.
    for (const QByteArray& bytes :
         {entity, QByteArray("<Favorites><Favorite><Name>A</Name></Favorite>"), deep}) {
        writeUtf8(localFile(), bytes);
        EXPECT_FALSE(favs().LoadFromXML(localFile()));
        EXPECT_EQ(favs().Count(), 0);
    }
    // A conversion that failed leaves the older file in place.
    favs().ConvertToDB(false);
    EXPECT_TRUE(QFileInfo(localFile()).isFile());
}

TEST_F(FavoritesTest, OneControlCharacterDoesNotCostTheOlderFile)
{
    TRecFavorite odd = rec(QStringLiteral("Odd"));
    // Code point 0x07 is not allowed in XML 1.0. The saved file drops it ("belled") and still
    // parses, and the Plain favourite keeps its drawer.
    odd.DrawerName = QStringLiteral("bell") + QChar(0x07) + QStringLiteral("ed");
    favs().AddFavorite(odd, false);
    favs().AddFavorite(rec(QStringLiteral("Plain")), false);
    ASSERT_TRUE(favs().SaveToXML(localFile()));
    XmlElement root;
    ASSERT_TRUE(ReadXmlFile(localFile(), root));
    QStringList drawers;
    for (const XmlElement& fav : root.Children)
        if (const XmlElement* loc = fav.Child(QStringLiteral("Location")))
            drawers << loc->ChildText(QStringLiteral("DrawerName"));
    EXPECT_EQ(drawers, QStringList({"belled", "Drawer & <Co>"}));
}

// The start-up load reads the favourites once: a file that holds no item
// is logged once, not once by the collection's creation and again by the
// start-up step.
TEST_F(FavoritesTest, StartUpLoadsTheFavouritesOnce)
{
    // writeFile returns the path, which is used below to find this file's log line.
    const QString odd = test::writeFile(
        QStringLiteral("data/Settings/Favorites/Favorite-00001.ini"), "not an item");
    test::writeFile(QStringLiteral("data/Settings/Favorites/Favorite-00002.ini"),
                    "[Favorite]\r\nID=2\r\nName=Two\r\n");
    // Only the second file holds an item, so one favourite loads. The log line for the first file
    // must appear exactly once.
    model->LoadCabinetData();
    EXPECT_EQ(favs().Count(), 1);
    const QString log = GetLogFile().GetLogFileText(GetLogFile().GetFileName(lfConvertErrors));
    EXPECT_EQ(log.count(QStringLiteral("SKIPPED SETTINGS - ") + odd), 1);
}

TEST_F(FavoritesTest, RenameLookupAndHiddenCabinet)
{
    TFavorite* f = favs().AddFavorite(rec(QStringLiteral("Old")), false);
    // Renaming a missing name fails. Renaming matches "old" against "Old" without regard to case
    // and stores the new spelling "OLD".
    EXPECT_FALSE(favs().RenameFavorite(QStringLiteral("None"), QStringLiteral("X")));
    EXPECT_TRUE(favs().RenameFavorite(QStringLiteral("old"), QStringLiteral("OLD")));
    EXPECT_EQ(favs().GetFavorite(QStringLiteral("OLD")), f);
    EXPECT_EQ(f->Name(), QStringLiteral("OLD"));
    // An index outside the collection gives nullptr.
    EXPECT_EQ(favs().Get(-1), nullptr);

    // The favourite's cabinet "Clients" counts as hidden only once it exists and has StatusID 1:
    // there is no cabinet at first, then a visible one, then a hidden one.
    EXPECT_FALSE(f->HasHiddenCabinet(cabs()));
    TCabinet* c = cabs().AddCabinet(QStringLiteral("Clients"), folder("c"), 0, false);
    EXPECT_FALSE(f->HasHiddenCabinet(cabs()));
    c->SetStatusID(1);
    EXPECT_TRUE(f->HasHiddenCabinet(cabs()));

    favs().DeleteFavorite(favs().GetFavorite(QStringLiteral("old")));
    EXPECT_EQ(favs().Count(), 0);
    // With nothing left the older file goes.
    writeUtf8(localFile(), "<Favorites/>");
    EXPECT_TRUE(favs().SaveFavorites(false));
    EXPECT_FALSE(QFileInfo::exists(localFile()));
}

} // namespace
} // namespace qs
