#include "data/store/DataItems.h"

#include "data/store/DataUtils.h"
#include "data/store/ItemFileIO.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

#include <unistd.h>

// IDs of the item store: the next free ID, and the load's repair step that
// gives misnamed and misnumbered files new ones.
namespace qs {

using namespace itemio;

namespace {

// The ID a file of the folder holds by its name, "<Type>-NNNNN.ini" (any
// letter case); 0 for any other name.
int fileNameID(QStringView AName, const QString& APrefix)
{
    if (AName.size() < APrefix.size() + 4 || !AName.startsWith(APrefix, Qt::CaseInsensitive) ||
        !AName.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int id = AName.mid(APrefix.size(), AName.size() - APrefix.size() - 4).toInt(&ok);
    return ok && id > 0 ? id : 0;
}

// Calls AOnID with the ID of every listed item of the folder, waiting ones
// included, and of every item file in it, so files another program wrote
// since the last load count too.
template <class OnID> void forEachTakenID(const TDataItems& AItems, bool AShared, OnID AOnID)
{
    for (const TItemList* list : {&AItems.Items, &AItems.TempItems}) {
        for (qsizetype i = 0; i < list->Count(); ++i) {
            const TDataItem* item = list->Item(i);
            if (item && item->Shared == AShared && item->ID() > 0)
                AOnID(item->ID());
        }
    }
    const QString dir = AItems.GetSettingsDir(AShared, false);
    if (dir.isEmpty())
        return;
    const QString prefix = AItems.TypeName() + u'-';
    forEachIniFile(
        dir,
        [&](const IniFile& fi) {
            if (const int id = fileNameID(fi.name, prefix))
                AOnID(id);
        },
        false);
}

// The bookkeeping of one repair pass: per folder, how many items and files
// hold each ID, and how many listed items have each data file name, kept
// current as items take IDs, files are written and old ones deleted. Every
// renumbered item then costs a lookup, not a folder listing and a walk over
// the list, so a folder of thousands of misnumbered files stays linear.
class Renumbering {
public:
    explicit Renumbering(TDataItems& AItems) : m_items(AItems) {}

    // What GetNextID(AShared, true) gives at this point.
    int NextID(bool AShared)
    {
        const Folder& f = folder(AShared);
        return f.free.empty() ? 0 : *f.free.begin();
    }

    void SetID(TDataItem* AItem, int AID)
    {
        if (m_indexed)
            unindex(AItem->GetDataFileName());
        Folder& f = folder(AItem->Shared);
        release(f, AItem->ID());
        AItem->SetID(AID);
        take(f, AItem->ID());
        if (m_indexed)
            index(AItem->GetDataFileName());
    }

    // A file holds the item's ID now: the item's own new file, or another
    // program's that took the name first.
    void FileHolds(const TDataItem* AItem) { take(folder(AItem->Shared), AItem->ID()); }

    // What DataFileExists(AFileName) gives at this point.
    bool DataFileListed(const QString& AFileName)
    {
        if (!m_indexed) {
            for (qsizetype i = 0; i < m_items.Items.Count(); ++i)
                index(m_items.Items.Item(i)->GetDataFileName());
            m_indexed = true;
        }
        return m_dataFiles.value(AFileName) > 0;
    }

    // APath was deleted; its ID frees up once nothing else holds it.
    void FileDeleted(const QString& APath)
    {
        if (QFileInfo(APath).isFile())
            return;
        for (Folder& f : m_folders) {
            if (!f.built || f.prefix.isEmpty() || !APath.startsWith(f.prefix))
                continue;
            const QString name = APath.mid(f.prefix.size());
            if (!name.contains(u'/'))
                release(f, fileNameID(name, m_items.TypeName() + u'-'));
        }
    }

private:
    struct Folder {
        bool built = false;
        QString prefix; // the folder with its delimiter; empty without one
        QHash<int, int> holders;
        std::set<int> free; // 1 .. kMaxItemID that nothing holds
    };

    Folder& folder(bool AShared)
    {
        Folder& f = m_folders[AShared ? 1 : 0];
        if (!f.built) {
            f.built = true;
            const QString dir = m_items.GetSettingsDir(AShared, false);
            if (!dir.isEmpty())
                f.prefix = IncludePathDelimiter(dir);
            for (int id = 1; id <= kMaxItemID; ++id)
                f.free.insert(f.free.end(), id);
            forEachTakenID(m_items, AShared, [&f](int id) { take(f, id); });
        }
        return f;
    }

    static void take(Folder& f, int AID)
    {
        if (AID > 0 && ++f.holders[AID] == 1)
            f.free.erase(AID);
    }

    static void release(Folder& f, int AID)
    {
        const auto it = f.holders.find(AID);
        if (AID <= 0 || it == f.holders.end())
            return;
        if (--it.value() == 0) {
            f.holders.erase(it);
            if (AID <= kMaxItemID)
                f.free.insert(AID);
        }
    }

    void index(const QString& AFileName)
    {
        if (!AFileName.isEmpty())
            ++m_dataFiles[AFileName];
    }

    void unindex(const QString& AFileName)
    {
        const auto it = m_dataFiles.find(AFileName);
        if (it != m_dataFiles.end() && --it.value() == 0)
            m_dataFiles.erase(it);
    }

    TDataItems& m_items;
    Folder m_folders[2];
    bool m_indexed = false;
    QHash<QString, int> m_dataFiles;
};

// What became of the two files of a renumbered item.
enum class Repaired {
    OldDeleted, // the new file holds it
    Replaced,   // someone replaced the new file: the old one still holds it
    OldKept,    // the old file changed or stays: the new one went again
    OldGone,    // another program took the old file first: the new one went again
};

// After an item read from AOld (AOldStamp) was written to ACopy (ACopyStamp),
// one of the two files goes, so that the item stays in exactly one. The old
// file goes only while ACopy still is the file we created and the old one is
// as we read it.
Repaired removeOneOf(const QString& AOld, const FileStamp& AOldStamp, const QString& ACopy,
                     const FileStamp& ACopyStamp)
{
    if (!stillHolds(ACopy, ACopyStamp))
        return Repaired::Replaced;
    if (removeFileIf(AOld, AOldStamp) == Checked::Done)
        return Repaired::OldDeleted;
    const bool gone = !stampOf(AOld).valid();
    removeFileIf(ACopy, ACopyStamp);
    return gone ? Repaired::OldGone : Repaired::OldKept;
}

// Folds the folder and the name: items that may be twins.
QString twinKey(const TDataItem* AItem)
{
    return (AItem->Shared ? u'S' : u'L') + fold(AItem->Name());
}

// ARenumbered holds the same record as AItem but for the ID.
bool sameRecord(TDataItem* ARenumbered, const TDataItem* AItem)
{
    const TItemType type = AItem->Owner->ItemType();
    const int id = ARenumbered->ID();
    ARenumbered->SetID(AItem->ID());
    const bool same = TDataUtils::PDataToDataText(type, ARenumbered->PData) ==
                      TDataUtils::PDataToDataText(type, AItem->PData);
    ARenumbered->SetID(id);
    return same;
}

} // namespace

QSet<int> TDataItems::takenIDs(bool AShared) const
{
    QSet<int> taken;
    forEachTakenID(*this, AShared, [&taken](int id) { taken.insert(id); });
    return taken;
}

int TDataItems::GetNextID(bool AShared, bool AFillGaps, const QSet<int>& AAlsoTaken) const
{
    QSet<int> taken = takenIDs(AShared);
    taken.unite(AAlsoTaken);
    int next = 1;
    if (AFillGaps) {
        while (taken.contains(next))
            ++next;
    } else {
        for (int id : taken)
            next = std::max(next, id + 1);
    }
    // Above 10000 an ID would read as the shared item's IDEx.
    return next <= kMaxItemID ? next : 0;
}

// ---- repair ----------------------------------------------------------------------------

void TDataItems::dropRepairedTwins()
{
    std::vector<TDataItem*> renumbered;
    for (const TItemList* list : {&Items, &TempItems}) {
        for (qsizetype i = 0; i < list->Count(); ++i) {
            TDataItem* item = list->Item(i);
            if (item->Redo && item->CanModifyIniFile() && !item->SourceFileName().isEmpty())
                renumbered.push_back(item);
        }
    }
    if (renumbered.empty())
        return;
    QMultiHash<QString, const TDataItem*> wellNumbered;
    for (const TItemList* list : {&Items, &TempItems}) {
        for (qsizetype i = 0; i < list->Count(); ++i) {
            const TDataItem* item = list->Item(i);
            if (!item->Redo && !item->SourceFileName().isEmpty() &&
                item->SourceFileName() == item->GetDataFileName())
                wellNumbered.insert(twinKey(item), item);
        }
    }
    for (TDataItem* item : renumbered) {
        const auto [from, to] = wellNumbered.equal_range(twinKey(item));
        if (std::none_of(from, to, [item](const TDataItem* w) { return sameRecord(item, w); }))
            continue;
        // A repair stopped after writing the new file: the item is there
        // already. Its old file goes, and only as it was read; a twin is
        // never written a third time.
        item->Redo = false;
        const QString old = item->SourceFileName();
        if (removeFileIf(old, item->SourceStamp()) != Checked::Done)
            continue;
        GetLogFile().ConvertErrorsWrite(QStringLiteral("DELETE SETTTINGS B - ") + old);
        for (TItemList* list : {&Items, &TempItems}) {
            if (const qsizetype i = list->IndexOfItem(item); i >= 0)
                list->Take(i);
        }
    }
}

void TDataItems::RedoProblemItems()
{
    RedoItems = false;
    dropRepairedTwins();
    std::optional<Renumbering> renumbering; // built on the first item to renumber
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        TDataItem* item = Items.Item(i);
        if (!item->Redo)
            continue;
        if (!renumbering)
            renumbering.emplace(*this);
        item->Redo = false;
        renumbering->SetID(item, renumbering->NextID(item->Shared));
        // Without a free ID there is nothing to write.
        if (!item->CanModifyIniFile() || item->ID() <= 0)
            continue;
        const QString old = item->OpenFileName;
        const QDateTime oldTime = item->LastDataFileDateTime;
        const FileStamp oldStamp =
            item->SourceFileName() == old ? item->SourceStamp() : FileStamp{};
        const auto moveOn = [&] {
            // Another program's file holds that ID now.
            renumbering->FileHolds(item);
            renumbering->SetID(item, renumbering->NextID(item->Shared));
            return item->ID() > 0;
        };
        if (item->createDataFile(moveOn) != NewFile::Created)
            continue;
        renumbering->FileHolds(item);
        if (old.isEmpty() || old == item->GetDataFileName() || renumbering->DataFileListed(old))
            continue;
        const QString copy = item->GetDataFileName();
        switch (removeOneOf(old, oldStamp, copy, item->SourceStamp())) {
        case Repaired::OldDeleted:
            renumbering->FileDeleted(old);
            GetLogFile().ConvertErrorsWrite(QStringLiteral("DELETE SETTTINGS B - ") + old);
            break;
        case Repaired::OldKept:
            renumbering->FileDeleted(copy);
            [[fallthrough]];
        case Repaired::Replaced:
            // Renumbered only in memory, still backed by its old file.
            item->setSource(old, oldStamp);
            item->LastDataFileDateTime = oldTime;
            break;
        case Repaired::OldGone:
            // Its file is another program's now; the next load reads it.
            renumbering->FileDeleted(copy);
            item->setSource(QString(), {});
            item->CanRemove = true;
            break;
        }
    }
    for (qsizetype i = 0; i < Items.Count(); ++i)
        Items.Item(i)->OpenFileName.clear();
    // Every listed item is done; a waiting one may still be due.
    FRedoWaiting = false;
    for (qsizetype i = 0; i < TempItems.Count() && !FRedoWaiting; ++i)
        FRedoWaiting = TempItems.Item(i)->Redo;
}

} // namespace qs
