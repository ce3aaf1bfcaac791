/*
 * Keeps favourites as data items through the TDataItems base and also reads and writes the older
 * Favorites.xml. The constructor loads the items. Add, update, delete and share pass through to
 * the base class, and names are looked up case-insensitively. LoadFromXML turns each Favorite
 * element into a TRecFavorite, with its first Location as the main place and its second as the
 * split place; SaveToXML writes both places back. ConvertToDB loads the older file into a cleared
 * collection, converts those items and then reloads the item files. FLock is held while XML files
 * are read or written.
 */
#include "data/cabinets/Favorites.h"
#include "data/naming/NamingLoads.h"

#include "data/cabinets/Cabinets.h"
#include "data/outlook/OutlookFolders.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"

#include <QFileInfo>

namespace qs {

namespace {

const QString kOldFile = QStringLiteral("Favorites.xml");

// Copies one Location element's five children into the given fields; ExpMode defaults to false
// when it is absent.
void readLocation(const XmlElement& ALoc, QString& ACabName, QString& ACabPath,
                  QString& ADrawerName, QString& APath, bool& AExpMode)
{
    ACabName = ALoc.ChildText(QStringLiteral("CabName"));
    ACabPath = ALoc.ChildText(QStringLiteral("CabPath"));
    ADrawerName = ALoc.ChildText(QStringLiteral("DrawerName"));
    APath = ALoc.ChildText(QStringLiteral("Path"));
    AExpMode = ALoc.ChildBool(QStringLiteral("ExpMode"), false);
}

void writeLocation(XmlElement& AFav, const QString& ACabName, const QString& ACabPath,
                   const QString& ADrawerName, const QString& APath, bool AExpMode)
{
    XmlElement& loc = AFav.Add(QStringLiteral("Location"));
    loc.Add(QStringLiteral("CabName"), ACabName);
    loc.Add(QStringLiteral("CabPath"), ACabPath);
    loc.Add(QStringLiteral("DrawerName"), ADrawerName);
    loc.Add(QStringLiteral("Path"), APath);
    loc.AddBool(QStringLiteral("ExpMode"), AExpMode);
}

} // namespace

bool TFavorite::HasHiddenCabinet(const TCabinets& ACabinets) const
{
    const TCabinet* c = ACabinets.Get_Item(FData.CabName);
    // A cabinet with StatusID 1 counts as hidden. A cabinet that cannot be found does not.
    return c && c->StatusID() == 1;
}

bool TFavorite::IsSAOSafe() const
{
    // A blank folder fails before the file system is asked.
    return !FData.Path.trimmed().isEmpty() && FolderExists(FData.Path);
}

TFavorites::TFavorites(DataModel& AModel) : TDataItems(AModel, itFavorite)
{
    FRootDir = AModel.dataRoot();
    LoadFavorites();
}

TFavorites::~TFavorites() = default;

int TFavorites::UserCount() const
{
    int n = 0;
    // Counts the items whose Shared flag is false.
    for (qsizetype i = 0; i < Items.Count(); ++i)
        if (!Items.Item(i)->Shared)
            ++n;
    return n;
}

void TFavorites::LoadFavorites()
{
    LoadItems(MakeLoader<TFavorite>());
}

TFavorite* TFavorites::AddFavorite(const TRecFavorite& AData, bool AShared)
{
    auto item = std::make_unique<TFavorite>(this);
    item->Data() = AData;
    // The ID taken from AData is cleared, so the copy never keeps the ID of the record it came
    // from.
    item->Data().ID = 0;
    item->Shared = AShared;
    return static_cast<TFavorite*>(AddNewItem(std::move(item), false, false));
}

SaveOutcome TFavorites::AddUpdateFavorite(TFavorite* AItem)
{
    return AddUpdateItem(AItem, false, false);
}

DeleteOutcome TFavorites::DeleteFavorite(TFavorite* AItem)
{
    return DeleteItem(AItem);
}

bool TFavorites::ShareFavorite(TFavorite* AItem)
{
    if (!AItem)
        return false;
    auto copy = std::make_unique<TFavorite>(this);
    // The copy carries the same data marked as shared, and ShareItem receives it together with the
    // original.
    copy->Data() = AItem->Data();
    copy->Shared = true;
    return ShareItem(AItem, std::move(copy));
}

bool TFavorites::RenameFavorite(const QString& AOldName, const QString& ANewName)
{
    const int i = GetFavoriteIndex(AOldName);
    if (i < 0)
        return false;
    // Both the item's name and the list's name entry change, so lookups through either agree.
    Items.Item(i)->SetName(ANewName);
    Items.SetName(i, ANewName);
    return true;
}

int TFavorites::GetFavoriteIndex(const QString& AFavoriteName) const
{
    // With duplicate names, the first one in list order wins.
    for (qsizetype i = 0; i < Items.Count(); ++i)
        if (Items.Item(i)->Name().compare(AFavoriteName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TFavorite* TFavorites::GetFavorite(const QString& AFavoriteName) const
{
    // An unknown name gives index -1, which Get turns into nullptr.
    return Get(GetFavoriteIndex(AFavoriteName));
}

TFavorite* TFavorites::Get(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Items.Count())
        return nullptr;
    // An item that is not a TFavorite also gives nullptr.
    return dynamic_cast<TFavorite*>(Items.Item(AIndex));
}

// ---- the older file ----

QString TFavorites::OldFileName(bool AShared) const
{
    if (!AShared)
        return IncludePathDelimiter(FRootDir) + kOldFile;
    const QString dir = OldSharedGroupDirOf(Model());
    // A blank shared folder gives "", which ConvertToDB and SaveFavorites treat as having no file.
    return dir.trimmed().isEmpty() ? QString() : IncludePathDelimiter(dir) + kOldFile;
}

bool TFavorites::isSharedFile(const QString& AFileName) const
{
    const QString shared = OldFileName(true);
    // The empty name from an unknown shared folder never matches.
    return !shared.isEmpty() && shared.compare(AFileName, Qt::CaseInsensitive) == 0;
}

void TFavorites::ConvertToDB(bool AShared)
{
    const QString file = OldFileName(AShared);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Cleared so that only the favourites read from the file are converted.
    Clear();
    // A file that does not load converts nothing, so nothing is lost; the
    // item files are read back, so the collection is never left empty.
    if (!LoadFromXML(file)) {
        Clear();
        LoadFavorites();
        return;
    }
    ConvertItemsToDB();
    LoadFavorites();
    // Only the user's own file leads to saving the user settings.
    if (!AShared)
        SaveUserSettings();
}

bool TFavorites::LoadFromXML(const QString& AFileName)
{
    if (!QFileInfo(AFileName).isFile())
        return false;
    QMutexLocker lock(&FLock);
    XmlElement root;
    if (!ReadXmlFile(AFileName, root))
        return false;
    // Whether the loaded favourites are shared follows from the file path alone.
    const bool shared = isSharedFile(AFileName);
    for (const XmlElement& fav : root.Children) {
        if (fav.Name != u"Favorite")
            continue;
        TRecFavorite rec;
        rec.Name = fav.ChildText(QStringLiteral("Name"));
        bool first = true;
        for (const XmlElement& loc : fav.Children) {
            if (loc.Name != u"Location")
                continue;
            // Example: with three Location elements, the first fills the main place, the second
            // the split place, and the third overwrites the split place again.
            if (first)
                readLocation(loc, rec.CabName, rec.CabPath, rec.DrawerName, rec.Path, rec.ExpMode);
            else
                readLocation(loc, rec.SplitCabName, rec.SplitCabPath, rec.SplitDrawerName,
                             rec.SplitPath, rec.SplitExpMode);
            first = false;
        }
        // A Favorite with no Location is still loaded, with both places empty.
        auto item = std::make_unique<TFavorite>(this);
        item->Data() = rec;
        item->Shared = shared;
        LoadItem(std::move(item));
    }
    return true;
}

bool TFavorites::SaveToXML(const QString& AFileName)
{
    QMutexLocker lock(&FLock);
    const bool shared = isSharedFile(AFileName);
    XmlElement root(QStringLiteral("Favorites"));
    root.AddInt(QStringLiteral("Version"), 6);
    root.AddInt(QStringLiteral("Count"), int(Items.Count()));
    // Writes favourites from both Items and TempItems whose Shared flag matches the file being
    // written.
    for (const TItemList* list : {&Items, &TempItems}) {
        for (qsizetype i = 0; i < list->Count(); ++i) {
            const auto* f = dynamic_cast<const TFavorite*>(list->Item(i));
            if (!f || f->Shared != shared)
                continue;
            const TRecFavorite& d = f->Data();
            XmlElement& e = root.Add(QStringLiteral("Favorite"));
            e.Add(QStringLiteral("Name"), d.Name);
            writeLocation(e, d.CabName, d.CabPath, d.DrawerName, d.Path, d.ExpMode);
            writeLocation(e, d.SplitCabName, d.SplitCabPath, d.SplitDrawerName, d.SplitPath,
                          d.SplitExpMode);
        }
    }
    // With no items, the file is deleted instead of written. The result is true when there was no
    // file to begin with.
    if (Items.Count() == 0)
        return !QFileInfo(AFileName).isFile() || DeleteFileOrFolder(AFileName, true);
    return WriteXmlFile(AFileName, root);
}

bool TFavorites::SaveFavorites(bool AShared)
{
    const QString file = OldFileName(AShared);
    // Without a file name nothing is written and the result is false.
    return !file.isEmpty() && SaveToXML(file);
}

} // namespace qs
