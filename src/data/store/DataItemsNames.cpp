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

bool TDataItems::fileHoldsName(const QString& AName, const TDataItem* AExcept) const
{
    for (const bool shared : {true, false}) {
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
        std::vector<QString> unread;
        forEachIniFile(
            dir,
            [&](const IniFile& fi) {
                const QString path = prefix + fi.name.toString();
                if (path == own)
                    return;
                const FileStamp now = stampOf(path);
                const auto found = known.constFind(path);
                if (found != known.cend() && found.value() == now)
                    return;
                const auto skipped = FSkippedFiles.constFind(path);
                if (skipped != FSkippedFiles.cend() && skipped.value() == now)
                    return;
                unread.push_back(path);
            },
            false);
        for (const QString& path : unread) {
            QString text;
            if (!readTextFile(path, text, nullptr) || !HoldsItem(FItemType, text))
                continue;
            TRecRecord rec;
            void* pdata = GetPDataOfType(FItemType, rec);
            if (!pdata)
                continue;
            TDataUtils::DataTextToPData(FItemType, text, pdata);
            if (!sameText(GetPDataName(FItemType, pdata), AName))
                continue;
            // A shared item that every group of the user excludes is never
            // listed, so it hides nothing.
            if (shared && FItemType != itUser && FItemType != itGroup &&
                !sharedWith(quint32(GetPDataTagID(FItemType, pdata)), FModel.UserGroupIDs()))
                continue;
            return true;
        }
    }
    return false;
}

} // namespace qs
