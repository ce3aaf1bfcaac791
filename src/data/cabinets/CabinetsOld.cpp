/*
 * Reads and writes the cabinet lists of older formats and converts them forward: ConvertToXML
 * turns a comma file into XML and ConvertToXMLAdvanced turns the advanced and Outlook INI files
 * into XML, then ConvertToDB merges the XML lists and has them written as item files. Cabinets
 * read from XML reach the list only through AddCabinetToList, which drops folderless ones and
 * fills a missing path and index name, while LoadAdvancedFromXMLCore merges drawers into cabinets
 * already loaded. FLock is taken around each read or write of these files, not around the tree
 * work. Both savers write their file only when at least one cabinet qualifies and otherwise delete
 * it.
 */
#include "data/cabinets/Cabinets.h"
#include "data/naming/NamingLoads.h"

#include "data/core/DataCore.h"
#include "frame/AppCorePrograms.h"
#include "frame/IniFileEx.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

// The cabinet lists of older versions (comma, INI and XML files) and the
// Outlook folder lists kept beside them in the data folder.
namespace qs {

namespace {

// The kind becomes the file name's suffix: ctOutlook gives "CabinetsOutlook.xml", while any other
// kind gives "", which GetDataFileName turns into plain "Cabinets.xml".
QString kindText(int ATypeID)
{
    switch (ATypeID) {
    case ctAdvanced:
        return QStringLiteral("Advanced");
    case ctOutlook:
        return QStringLiteral("Outlook");
    case ctOutlookPub:
        return QStringLiteral("OutlookPub");
    default:
        return {};
    }
}

// Only the first non-blank character counts, case-insensitively: "Yes" and "-" give true, "0"
// gives false, and "" or "x" give ADefault.
bool textToBool(const QString& AText, bool ADefault)
{
    const QString t = AText.trimmed().left(1).toUpper();
    if (t == u"T" || t == u"Y" || t == u"1" || t == u"-")
        return true;
    if (t == u"F" || t == u"N" || t == u"0")
        return false;
    return ADefault;
}

// Surrounding blanks are ignored: " 12 " gives 12, while "12a" or "" gives ADefault.
int textToInt(const QString& AText, int ADefault)
{
    bool ok = false;
    const int v = AText.trimmed().toInt(&ok);
    return ok ? v : ADefault;
}

// Only a regular file is removed; a folder or a missing name under that path is left as it is.
void deleteQuietly(const QString& AFileName)
{
    if (QFileInfo(AFileName).isFile())
        DeleteFileOrFolder(AFileName, true);
}

} // namespace

// ---- Outlook folder lists ----------------------------------------------------------------

void TCabinets::LoadOutlookFolders()
{
    LoadContactFolders();
    LoadMailFolders();
}

QString TCabinets::ContactFoldersFile() const
{
    return IncludePathDelimiter(FRootDir) + QStringLiteral("OutlookContactFolders.xml");
}

void TCabinets::LoadContactFolders()
{
    // FLock guards every file read and write in this file, so a load here does not interleave with
    // a save of the same list.
    QMutexLocker lock(&FLock);
    ContactFolders.clear();
    ReadOutlookFolders(ContactFoldersFile(), ContactFolders);
}

void TCabinets::SaveContactFolders()
{
    QMutexLocker lock(&FLock);
    WriteOutlookFolders(ContactFoldersFile(), ContactFolders);
}

void TCabinets::LoadMailFolders()
{
    QMutexLocker lock(&FLock);
    ReadOutlookFolders(IncludePathDelimiter(FRootDir) + QStringLiteral("OutlookMailFolders.xml"),
                       MailFolders);
}

void TCabinets::SaveMailFolders()
{
    QMutexLocker lock(&FLock);
    WriteOutlookFolders(IncludePathDelimiter(FRootDir) + QStringLiteral("OutlookMailFolders.xml"),
                        MailFolders);
}

// Only EntryID decides, case-insensitively, and the first match wins; no match gives -1.
int TCabinets::GetContactFolderIndex(const QString& AEntryID, const QString& AStoreID) const
{
    Q_UNUSED(AStoreID)
    for (int i = 0; i < ContactFolders.size(); ++i)
        if (ContactFolders[i].EntryID.compare(AEntryID, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Appends "EntryID=StoreID" for every Cabinet element with a non-blank EntryID in the local
// Outlook and public Outlook lists; missing or unreadable files are skipped and AList is never
// cleared first.
void TCabinets::GetContactFolderIDs(QStringList& AList)
{
    for (int kind : {ctOutlook, ctOutlookPub}) {
        const QString file = GetDataFileName(kind, false);
        if (!QFileInfo(file).isFile())
            continue;
        XmlElement root;
        {
            // The lock covers only the file read; walking the parsed tree happens outside it.
            QMutexLocker lock(&FLock);
            if (!ReadXmlFile(file, root))
                continue;
        }
        for (const XmlElement& cab : root.Children) {
            if (cab.Name != u"Cabinet")
                continue;
            const QString entryID = cab.ChildText(QStringLiteral("EntryID"));
            if (!entryID.trimmed().isEmpty())
                AList.append(entryID + u'=' + cab.ChildText(QStringLiteral("StoreID")));
        }
    }
}

// ---- file names --------------------------------------------------------------------------

QString TCabinets::oldSharedGroupDir() const
{
    return OldSharedGroupDirOf(Model());
}

// A local name is always under FRootDir, e.g. ctAdvanced gives "<root>/CabinetsAdvanced.xml"; a
// shared name is empty when no old shared group folder is set, so callers must check for empty.
QString TCabinets::GetDataFileName(int ATypeID, bool AShared) const
{
    const QString kind = kindText(ATypeID);
    const QString name = kind.isEmpty() ? QStringLiteral("Cabinets.xml")
                                        : QStringLiteral("Cabinets%1.xml").arg(kind);
    if (!AShared)
        return IncludePathDelimiter(FRootDir) + name;
    const QString shared = oldSharedGroupDir();
    return shared.trimmed().isEmpty() ? QString() : IncludePathDelimiter(shared) + name;
}

// The shared variant lies in the same root with a "Sys" prefix, e.g. ctOutlook shared gives
// "<root>/SysOutlook.ini"; other kinds give an empty path.
QString TCabinets::GetOldVirtualPath(int ATypeID, bool AShared) const
{
    QString name;
    switch (ATypeID) {
    case ctAdvanced:
        name = QStringLiteral("VirtualCabinets.ini");
        break;
    case ctOutlook:
        name = QStringLiteral("Outlook.ini");
        break;
    case ctOutlookPub:
        name = QStringLiteral("OutlookPub.ini");
        break;
    default:
        return {};
    }
    return IncludePathDelimiter(FRootDir) + (AShared ? QStringLiteral("Sys") : QString()) + name;
}

// ---- conversions to XML ------------------------------------------------------------------

void TCabinets::ConvertToXML(const QString& APath)
{
    // The XML file takes the source's base name, and conversion runs only while the source exists
    // and the target does not, so an existing XML list is never overwritten.
    const QString target = RemoveFileExtension(APath) + QStringLiteral(".xml");
    if (QFileInfo(APath).isFile() && !QFileInfo(target).exists()) {
        QMutexLocker lock(&FLock);
        QString text;
        if (TryLoadTextFile(APath, text)) {
            const QStringList lines = text::splitLines(text);
            XmlElement root(QFileInfo(target).fileName());
            // NumCabinets counts every line of the file, blank ones too, though blank lines make
            // no Cabinet element below.
            root.AddInt(QStringLiteral("NumCabinets"), int(lines.size()));
            // Names for comma fields from the third on, in the order BuildDataString writes them;
            // fields past the tenth are dropped. Example: "Work,/home/u/Work,1" gives Name "Work",
            // that Path and NoDelete "1".
            static const char* const later[] = {"NoDelete", "DefaultIndexName", "AutoIndex",
                                                "AltPath",  "TypeID",           "StatusID",
                                                "Category", "FixedName"};
            for (const QString& line : lines) {
                if (line.trimmed().isEmpty())
                    continue;
                const QStringList fields = SplitCommaText(line);
                XmlElement& cab = root.Add(QStringLiteral("Cabinet"));
                cab.Add(QStringLiteral("Name"), fields.value(0));
                cab.Add(QStringLiteral("Path"), fields.value(1));
                for (int f = 2; f < fields.size() && f - 2 < int(std::size(later)); ++f)
                    cab.Add(QString::fromLatin1(later[f - 2]), fields[f]);
            }
            WriteXmlFile(target, root);
        }
    }
    // The INI kinds are converted whether or not a comma file was found.
    for (int kind : {ctOutlook, ctOutlookPub, ctAdvanced})
        ConvertToXMLAdvanced(kind);
}

// Each INI section becomes a Cabinet whose FixedName is the section name, and each
// "name=path,email,status,categories,entry,store" line a Drawer. Example: first line
// "Inbox=/p,x,0,,E1,S1" gives StoreID S1 on the cabinet and a drawer Inbox with Path /p, Email x,
// StatusID 0, empty Categories and EntryID E1.
void TCabinets::ConvertToXMLAdvanced(int ATypeID)
{
    const QString source = GetOldVirtualPath(ATypeID, false);
    const QString target = GetDataFileName(ATypeID, false);
    if (source.isEmpty() || !QFileInfo(source).isFile() || QFileInfo(target).exists())
        return;
    // The lock is held for the whole conversion, reading the INI and writing the XML.
    QMutexLocker lock(&FLock);
    TIniFileEx ini(source);
    StringList sections;
    ini.ReadSections(sections);
    XmlElement root(QFileInfo(target).fileName());
    for (int s = 0; s < sections.count(); ++s) {
        XmlElement& cab = root.Add(QStringLiteral("Cabinet"));
        cab.Add(QStringLiteral("FixedName"), sections[s]);
        StringList values;
        ini.ReadSectionValues(sections[s], values);
        for (int i = 0; i < values.count(); ++i) {
            const QString line = values[i];
            const qsizetype eq = line.indexOf(u'=');
            // A line without "=" is taken whole as the drawer's name and has no fields.
            const QStringList fields = SplitCommaText(eq < 0 ? QString() : line.mid(eq + 1));
            // Only the first line of a section supplies the cabinet's StoreID, from its sixth
            // field.
            if (i == 0 && fields.size() > 5)
                cab.Add(QStringLiteral("StoreID"), fields[5]);
            XmlElement& drawer = cab.Add(QStringLiteral("Drawer"));
            drawer.Add(QStringLiteral("Name"), eq < 0 ? line : line.left(eq));
            static const char* const names[] = {"Path", "Email", "StatusID", "Categories",
                                                "EntryID"};
            for (int f = 0; f < fields.size() && f < int(std::size(names)); ++f)
                drawer.Add(QString::fromLatin1(names[f]), fields[f]);
        }
    }
    WriteXmlFile(target, root);
}

// ---- "Cabinets.xml" ----------------------------------------------------------------------

void TCabinets::LoadFromXML(const QString& AFileName)
{
    if (!QFileInfo(AFileName).isFile())
        return;
    XmlElement root;
    {
        QMutexLocker lock(&FLock);
        if (!ReadXmlFile(AFileName, root))
            return;
    }
    // Substitution works on already parsed values, so each «USERPATH» becomes the home folder
    // without a trailing delimiter.
    if (!SkipVarSub) {
        // On the parsed values, so a name with "&" or "<" cannot break the document.
        root.ReplaceInValues(QStringLiteral("«USERPATH»"), ExcludePathDelimiter(QDir::homePath()));
        root.ReplaceInValues(QStringLiteral("«USERNAME»"), Model().userName());
    }
    // A list without a Sorted element counts as sorted.
    Data.Sorted = root.ChildBool(QStringLiteral("Sorted"), true);
    // The file counts as shared only when it is the shared group's Cabinets.xml, compared
    // case-insensitively; its cabinets get Shared, which SaveToXML uses to send them back to that
    // file.
    const QString sharedFile = GetDataFileName(0, true);
    const bool shared =
        !sharedFile.isEmpty() && sharedFile.compare(AFileName, Qt::CaseInsensitive) == 0;
    for (const XmlElement& e : root.Children) {
        if (e.Name != u"Cabinet")
            continue;
        auto cab = std::make_unique<TCabinet>(this);
        TRecCabinet& d = cab->Data();
        d.Name = e.ChildText(QStringLiteral("Name"));
        d.Path = e.ChildText(QStringLiteral("Path"));
        d.AltPath = e.ChildText(QStringLiteral("AltPath"));
        d.DefaultIndexName = e.ChildText(QStringLiteral("DefaultIndexName"));
        d.NoDelete = e.ChildBool(QStringLiteral("NoDelete"), false);
        // The element "SystemEdit" feeds SharedEdit, and writeCabinetNode writes it back under the
        // same name.
        d.SharedEdit = e.ChildBool(QStringLiteral("SystemEdit"), false);
        d.AutoIndex = e.ChildBool(QStringLiteral("AutoIndex"), false);
        d.TypeID = e.ChildInt(QStringLiteral("TypeID"), 0);
        d.LayoutID = e.ChildInt(QStringLiteral("LayoutID"), 0);
        d.StatusID = e.ChildInt(QStringLiteral("StatusID"), 0);
        d.IsInbox = e.ChildBool(QStringLiteral("IsInbox"), false);
        d.Split = e.ChildBool(QStringLiteral("Split"), false);
        d.SplitCabinet = e.ChildText(QStringLiteral("SplitCabinet"));
        d.FixedName = e.ChildText(QStringLiteral("FixedName"));
        d.Category = e.ChildText(QStringLiteral("Category"));
        d.EntryID = e.ChildText(QStringLiteral("EntryID"));
        d.StoreID = e.ChildText(QStringLiteral("StoreID"));
        cab->Shared = shared;
        // A non-zero StatusID becomes Hidden and is reset to 0, so a later save writes 0.
        if (d.StatusID != 0) {
            cab->Hidden = true;
            d.StatusID = 0;
        }
        AddCabinetToList(std::move(cab));
    }
}

// True only for a cabinet lacksFolder rejects; it is logged as skipped, and every caller then
// drops it.
bool TCabinets::skipFolderless(const TRecCabinet& AData)
{
    if (!lacksFolder(AData))
        return false;
    GetLogFile().ConvertErrorsWrite(
        QStringLiteral("SKIPPED CABINET - %1: it has no folder of its own").arg(AData.Name));
    return true;
}

void TCabinets::AddCabinetToList(std::unique_ptr<TCabinet> ACab)
{
    if (!ACab)
        return;
    TRecCabinet& d = ACab->Data();
    // Folderless cabinets go before any default is filled; a kept one named "Work" with an empty
    // Path becomes "<cabinets root>/Work" below, and a blank DefaultIndexName gets a new one.
    if (skipFolderless(d))
        return;
    // Placed below the cabinets' root as a new cabinet is, whatever its kind:
    // a cabinet left on "" or "/" would keep its drawers and files at the
    // file-system root.
    if (namesNoFolder(d.Path))
        d.Path = IncludePathDelimiter(CabRootDir()) + d.Name;
    // Lists converted from comma files may lack it; a cabinet needs its own.
    if (d.DefaultIndexName.trimmed().isEmpty())
        d.DefaultIndexName = CreateDefaultIndexName();
    // LoadItem takes ownership of the cabinet.
    LoadItem(std::move(ACab));
}

namespace {

// Mirrors the fields LoadFromXML reads; AltPath, Split and the optional strings are written only
// when set, and their defaults on reading ("" and false) give back the same values.
void writeCabinetNode(XmlElement& ARoot, const TRecCabinet& d)
{
    XmlElement& e = ARoot.Add(QStringLiteral("Cabinet"));
    e.Add(QStringLiteral("Name"), d.Name);
    e.Add(QStringLiteral("Path"), d.Path);
    if (!d.AltPath.isEmpty())
        e.Add(QStringLiteral("AltPath"), d.AltPath);
    e.Add(QStringLiteral("DefaultIndexName"), d.DefaultIndexName);
    e.AddBool(QStringLiteral("NoDelete"), d.NoDelete);
    e.AddBool(QStringLiteral("SystemEdit"), d.SharedEdit);
    e.AddBool(QStringLiteral("AutoIndex"), d.AutoIndex);
    e.AddInt(QStringLiteral("TypeID"), d.TypeID);
    e.AddInt(QStringLiteral("LayoutID"), d.LayoutID);
    e.AddInt(QStringLiteral("StatusID"), d.StatusID);
    e.AddBool(QStringLiteral("IsInbox"), d.IsInbox);
    if (d.Split)
        e.AddBool(QStringLiteral("Split"), true);
    const std::pair<const char*, const QString*> optional[] = {{"SplitCabinet", &d.SplitCabinet},
                                                               {"FixedName", &d.FixedName},
                                                               {"Category", &d.Category},
                                                               {"EntryID", &d.EntryID},
                                                               {"StoreID", &d.StoreID}};
    for (const auto& [name, value] : optional)
        if (!value->isEmpty())
            e.Add(QString::fromLatin1(name), *value);
}

} // namespace

// An empty name means the local list. Only cabinets whose Shared flag matches whether the file is
// the shared one are written; with none, the file is deleted instead.
void TCabinets::SaveToXML(const QString& AFileName)
{
    const QString file = AFileName.isEmpty() ? GetDataFileName(0, false) : AFileName;
    const QString sharedFile = GetDataFileName(0, true);
    const bool shared = !sharedFile.isEmpty() && sharedFile.compare(file, Qt::CaseInsensitive) == 0;
    XmlElement root(QStringLiteral("Cabinets.xml"));
    root.AddBool(QStringLiteral("Sorted"), Sorted());
    int written = 0;
    for (const TCabinet* c : AllCabinets()) {
        if (c->Shared != shared)
            continue;
        writeCabinetNode(root, c->Data());
        ++written;
    }
    // The lock covers only the write or delete, after the tree is built.
    QMutexLocker lock(&FLock);
    if (written > 0)
        WriteXmlFile(file, root);
    else
        deleteQuietly(file);
}

// ---- advanced and Outlook kinds in XML ---------------------------------------------------

void TCabinets::LoadAdvancedFromXML(bool AShared)
{
    // Reads CabinetsAdvanced.xml, a missing or unreadable one being skipped, and hands each
    // cabinet with its drawers to LoadAdvancedFromXMLCore.
    const QString file = GetDataFileName(ctAdvanced, AShared);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    XmlElement root;
    {
        QMutexLocker lock(&FLock);
        if (!ReadXmlFile(file, root))
            return;
    }
    const int version = root.ChildInt(QStringLiteral("Version"), 0);
    for (const XmlElement& e : root.Children) {
        if (e.Name != u"Cabinet")
            continue;
        TRecCabinet rec;
        rec.FixedName = e.ChildText(QStringLiteral("FixedName"));
        // A cabinet's fields come from child elements when a FixedName child is present, and
        // otherwise from attributes of the Cabinet element.
        if (!rec.FixedName.isEmpty()) {
            rec.EntryID = e.ChildText(QStringLiteral("EntryID"));
            rec.StoreID = e.ChildText(QStringLiteral("StoreID"));
            rec.Path = e.ChildText(QStringLiteral("Path"));
        } else {
            rec.FixedName = e.Attribute(QStringLiteral("FixedName"));
            rec.EntryID = e.Attribute(QStringLiteral("EntryID"));
            rec.StoreID = e.Attribute(QStringLiteral("StoreID"));
            rec.Path = e.Attribute(QStringLiteral("Path"));
        }
        for (const XmlElement& de : e.Children) {
            if (de.Name != u"Drawer")
                continue;
            TRecDrawer d;
            // From Version 2, which SaveAdvancedCabinets writes, drawer fields are attributes;
            // older files use child elements, trimmed. A drawer's EntryID becomes its AppID.
            if (version > 1) {
                d.Name = de.Attribute(QStringLiteral("Name"));
                d.Path = de.Attribute(QStringLiteral("Path"));
                d.AppID = de.Attribute(QStringLiteral("EntryID"));
            } else {
                d.Name = de.ChildText(QStringLiteral("Name")).trimmed();
                d.Path = de.ChildText(QStringLiteral("Path")).trimmed();
                d.AppID = de.ChildText(QStringLiteral("EntryID")).trimmed();
            }
            rec.Drawers.append(d);
        }
        // Always ctAdvanced here, so in the core only the FixedName branch is taken for these
        // records.
        rec.TypeID = ctAdvanced;
        LoadAdvancedFromXMLCore(rec, AShared);
    }
}

// Outlook kinds match by EntryID first, then by FixedName of the same kind; other kinds match by
// cabinet name against FixedName. No match adds a new cabinet, unless folderless. A match takes
// EntryID, StoreID and Drawers, except an advanced cabinet that already has drawers, which keeps
// its own.
void TCabinets::LoadAdvancedFromXMLCore(TRecCabinet AData, bool AShared)
{
    TCabinet* found = nullptr;
    if (AData.TypeID == ctOutlook || AData.TypeID == ctOutlookPub) {
        found = Get_Item(IndexOfEntryID(AData.EntryID));
        if (!found) {
            found = Get_Item(IndexOfFixedName(AData.FixedName, AData.TypeID));
            // A FixedName match that already carries an EntryID is not reused, since the EntryID
            // lookup above would have found it had it been this folder.
            if (found && !found->Data().EntryID.isEmpty())
                found = nullptr;
        }
        if (!found) {
            // A public folder's cabinet is named "Public " plus its FixedName, made unique against
            // the existing names.
            const QString name = AData.TypeID == ctOutlookPub
                                     ? QStringLiteral("Public ") + AData.FixedName
                                     : AData.FixedName;
            AData.Name = GetUniqueName(name);
            if (!skipFolderless(AData))
                AddCabinetEx(AData, AShared);
            return;
        }
    } else {
        found = Get_Item(AData.FixedName);
        if (!found) {
            AData.Name = AData.FixedName;
            if (!skipFolderless(AData))
                AddCabinetEx(AData, AShared);
            return;
        }
        // Drawers already loaded for an advanced cabinet are left as they are.
        if (found->IsAdvanced() && !found->Drawers().isEmpty())
            return;
    }
    found->Data().EntryID = AData.EntryID;
    found->Data().StoreID = AData.StoreID;
    found->Data().Drawers = AData.Drawers;
}

// Writes the advanced cabinets not marked Shared as Version 2, drawers as attributes, which
// LoadAdvancedFromXML reads through its version > 1 branch; a blank FixedName is written as the
// cabinet's Name.
void TCabinets::SaveAdvancedCabinets(bool AShared)
{
    const QString file = GetDataFileName(ctAdvanced, AShared);
    if (file.isEmpty())
        return;
    DebugTrace(QStringLiteral("SaveAdvancedCabinets: ") + file);
    XmlElement root(QFileInfo(file).fileName());
    root.AddInt(QStringLiteral("Version"), 2);
    int written = 0;
    for (int i = 0; i < Items.Count(); ++i) {
        const TCabinet* c = Get_Item(i);
        if (!c || c->Shared || !c->IsAdvanced())
            continue;
        const TRecCabinet& d = c->Data();
        XmlElement& e = root.Add(QStringLiteral("Cabinet"));
        e.Add(QStringLiteral("FixedName"),
              d.FixedName.trimmed().isEmpty() ? d.Name : d.FixedName.trimmed());
        if (!d.StoreID.isEmpty())
            e.Add(QStringLiteral("StoreID"), d.StoreID);
        if (!d.EntryID.isEmpty())
            e.Add(QStringLiteral("EntryID"), d.EntryID);
        // Informational only: the loader counts Drawer elements and never reads NumDrawers.
        e.AddInt(QStringLiteral("NumDrawers"), int(d.Drawers.size()));
        for (const TRecDrawer& dr : d.Drawers) {
            XmlElement& de = e.Add(QStringLiteral("Drawer"));
            de.Attributes = {{QStringLiteral("Name"), dr.Name},
                             {QStringLiteral("Path"), dr.Path},
                             {QStringLiteral("EntryID"), dr.AppID}};
        }
        ++written;
    }
    QMutexLocker lock(&FLock);
    if (written > 0)
        WriteXmlFile(file, root);
    else
        deleteQuietly(file);
}

void TCabinets::ConvertToDB()
{
    // Only while no cabinet has an item file yet: the XML lists are read
    // once, merged, and written as item files.
    const QString local = GetSettingsDir(false, false);
    if (!QDir(local).entryList({QStringLiteral("*.ini")}, QDir::Files).isEmpty())
        return;
    // Local Cabinets.xml, SysCabinets.xml in the root, the shared group's Cabinets.xml and local
    // CabinetsAdvanced.xml; the conversion runs when at least one of them exists.
    const QStringList sources{GetDataFileName(0, false),
                              IncludePathDelimiter(FRootDir) + QStringLiteral("SysCabinets.xml"),
                              GetDataFileName(0, true), GetDataFileName(ctAdvanced, false)};
    if (std::none_of(sources.begin(), sources.end(),
                     [](const QString& f) { return !f.isEmpty() && QFileInfo(f).isFile(); }))
        return;
    // The list is emptied so the conversion starts from these files only.
    Clear();
    // Only the first three sources are cabinet lists; the fourth is read by LoadAdvancedFromXML
    // below.
    for (int i = 0; i < 3; ++i)
        if (!sources[i].isEmpty())
            LoadFromXML(sources[i]);
    // After the lists, so drawers attach to cabinets already loaded instead of making new ones.
    LoadAdvancedFromXML(false);
    ConvertItemsToDB();
    // Reloads from the item files just written, replacing what the XML lists put in memory.
    LoadCabinets();
}

// ---- comma line --------------------------------------------------------------------------

QString TCabinet::BuildDataString() const
{
    // Ten fields with booleans as "1" and "0", in the order GetValuesFromDataString and
    // ConvertToXML read them; LayoutID, SharedEdit, IsInbox and Split are not part of the line.
    return JoinCommaText(
        {FData.Name, FData.Path, FData.NoDelete ? QStringLiteral("1") : QStringLiteral("0"),
         FData.DefaultIndexName, FData.AutoIndex ? QStringLiteral("1") : QStringLiteral("0"),
         FData.AltPath, QString::number(FData.TypeID), QString::number(FData.StatusID),
         FData.Category, FData.FixedName});
}

// Missing fields give empty text, false or 0: "A,/p" gives Name "A", Path "/p", NoDelete false and
// TypeID 0, and the blank DefaultIndexName then gets a new one when the cabinet has an owner list.
void TCabinet::GetValuesFromDataString(const QString& ACommaText)
{
    const QStringList f = SplitCommaText(ACommaText);
    FData.Name = f.value(0);
    FData.Path = f.value(1);
    FData.NoDelete = f.size() > 2 && textToBool(f[2], false);
    FData.DefaultIndexName = f.value(3);
    FData.AutoIndex = f.size() > 4 && textToBool(f[4], false);
    FData.AltPath = f.value(5);
    FData.TypeID = f.size() > 6 ? textToInt(f[6], 0) : 0;
    FData.StatusID = f.size() > 7 ? textToInt(f[7], 0) : 0;
    FData.Category = f.value(8);
    FData.FixedName = f.value(9);
    if (FData.DefaultIndexName.trimmed().isEmpty() && Cabs())
        FData.DefaultIndexName = Cabs()->CreateDefaultIndexName();
}

} // namespace qs
