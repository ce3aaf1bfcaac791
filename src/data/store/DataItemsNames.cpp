#include "data/store/DataItems.h"

#include "data/store/DataUtils.h"
#include "data/store/ItemFileIO.h"
#include "frame/MyUtilsPaths.h"

#include <QHash>

#include <algorithm>
#include <vector>

// Whether a name is free for an item: what the list holds, and what the
// folders hold that no load has listed yet.
namespace qs {

using namespace itemio;

namespace {

// As TDataItem::CanShare: some group of the list has its bit clear.
bool sharedWith(quint32 ATagID, const TGroupIDArray& AGroupIDs)
{
    return std::any_of(AGroupIDs.begin(), AGroupIDs.end(), [ATagID](int g) {
        return ATagID == 0 || g < 1 || g > 32 || !(ATagID & (quint32(1) << (g - 1)));
    });
}

} // namespace

bool TDataItems::NameTaken(const QString& AName, const TDataItem* AExcept) const
{
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        if (Items.Item(i) != AExcept && sameText(Items.Name(i), AName))
            return true;
    }
    return fileHoldsName(AName, AExcept);
}

bool TDataItems::sharedNameTaken(const QString& AName, const TDataItem* AExcept,
                                 QString* AFile) const
{
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        const TDataItem* item = Items.Item(i);
        if (item != AExcept && item->Shared && sameText(Items.Name(i), AName))
            return true;
    }
    return fileHoldsName(AName, AExcept, true, AFile);
}

bool TDataItems::fileHoldsName(const QString& AName, const TDataItem* AExcept, bool AOnlyShared,
                               QString* AFile) const
{
    for (const bool shared : {true, false}) {
        if (AOnlyShared && !shared)
            continue;
        const QString dir = GetSettingsDir(shared, false);
        if (dir.isEmpty())
            continue;
        const QString prefix = IncludePathDelimiter(dir);
        // The files listed items came from, as each item read or wrote it:
        // those are settled by the list's names (a waiting twin among them).
        // A file replaced since is another inode, whatever its time says.
        QHash<QString, FileStamp> known;
        for (const TItemList* list : {&Items, &TempItems}) {
            for (qsizetype i = 0; i < list->Count(); ++i) {
                const TDataItem* item = list->Item(i);
                if (item != AExcept && item->Shared == shared && item->SourceStamp().valid())
                    known.insert(item->SourceFileName(), item->SourceStamp());
            }
        }
        const QString own = AExcept ? AExcept->SourceFileName() : QString();
        std::vector<std::pair<QString, FileStamp>> unread;
        QSet<QString> listed;
        forEachIniFile(
            dir,
            [&](const IniFile& fi) {
                const QString path = prefix + fi.name.toString();
                listed.insert(path);
                if (path == own)
                    return;
                const FileStamp now = stampOf(path);
                const auto found = known.constFind(path);
                // A racy look at it: settled only while its bytes are the same.
                if (found != known.cend() &&
                    (found.value().trusts(now) ||
                     (found.value() == now && stillHolds(path, found.value()))))
                    return;
                const auto skipped = FSkippedFiles.constFind(path);
                if (skipped != FSkippedFiles.cend() && skipped.value().trusts(now))
                    return;
                unread.emplace_back(path, now);
            },
            false);
        // Files gone from the folder are forgotten.
        for (auto it = FNamesSeen.begin(); it != FNamesSeen.end();) {
            if (it.key().startsWith(prefix) && !listed.contains(it.key()))
                it = FNamesSeen.erase(it);
            else
                ++it;
        }
        for (const auto& [path, now] : unread) {
            const auto seen = FNamesSeen.constFind(path);
            SeenName held;
            if (now.valid() && seen != FNamesSeen.cend() && seen->stamp.trusts(now)) {
                held = *seen;
            } else {
                QString text;
                // Not noted: a file that would not be read may be read later.
                if (!readTextFile(path, text, nullptr))
                    continue;
                held = heldItem(text);
                held.stamp = now;
                if (now.valid())
                    FNamesSeen.insert(path, held);
            }
            if (held.name.isEmpty() || !sameText(held.name, AName))
                continue;
            // A shared item that every group of the user excludes is never
            // listed, so it hides nothing.
            if (shared && FItemType != itUser && FItemType != itGroup &&
                !sharedWith(held.tags, FModel.UserGroupIDs()))
                continue;
            if (AFile)
                *AFile = path;
            return true;
        }
    }
    return false;
}

TDataItems::SeenName TDataItems::heldItem(const QString& AText) const
{
    if (!HoldsItem(FItemType, AText))
        return {};
    TRecRecord rec;
    void* pdata = GetPDataOfType(FItemType, rec);
    if (!pdata)
        return {};
    TDataUtils::DataTextToPData(FItemType, AText, pdata);
    return {{}, GetPDataName(FItemType, pdata), quint32(GetPDataTagID(FItemType, pdata))};
}

} // namespace qs
