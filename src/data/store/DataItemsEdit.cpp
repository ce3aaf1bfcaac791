#include "data/store/DataItems.h"

#include "data/store/DataUtils.h"
#include "data/store/ItemFileIO.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QFileInfo>

#include <limits>
#include <stdexcept>

// Adding, saving, deleting and sharing items; order and the per-user view state.
namespace qs {

using namespace itemio;

namespace {

// Rounds of ShareItem's question: each follows another program sharing an
// item of the name between the user's answer and the share.
constexpr int kShareRounds = 4;

} // namespace

// ---- changes ---------------------------------------------------------------------------

void TDataItems::postNotice(bool AShared) const
{
    if (AShared && !FModel.IsAdminProgram())
        FModel.dataCore().PostTransactionUpdateMessage();
}

void TDataItems::sortIfSorted()
{
    if (Data.Sorted)
        Items.SortByName();
}

void TDataItems::renameLine(TDataItem* AItem, const QString& AName)
{
    if (const qsizetype i = Items.IndexOfItem(AItem); i >= 0) {
        if (FLoadNames) {
            --(*FLoadNames)[fold(Items.Name(i))];
            ++(*FLoadNames)[fold(AName)];
        }
        Items.SetName(i, AName);
    } else if (const qsizetype t = TempItems.IndexOfItem(AItem); t >= 0) {
        TempItems.SetName(t, AName);
    }
}

void TDataItems::relist(TDataItem* AItem)
{
    const QString name = AItem->Name();
    const qsizetype i = Items.IndexOfItem(AItem);
    if (i < 0) {
        renameLine(AItem, name);
        return;
    }
    // Its own line counts once while it bears the name already.
    const QString folded = fold(name);
    bool taken = false;
    if (FLoadNames) {
        taken = FLoadNames->value(folded) > (fold(Items.Name(i)) == folded ? 1 : 0);
    } else {
        for (qsizetype j = 0; j < Items.Count() && !taken; ++j)
            taken = j != i && Items.Item(j) && sameText(Items.Name(j), name);
    }
    if (!taken) {
        renameLine(AItem, name);
        return;
    }
    if (FLoadNames)
        --(*FLoadNames)[fold(Items.Name(i))];
    TempItems.Add(name, Items.Take(i));
}

SaveOutcome TDataItems::readAgain(TDataItem* AItem)
{
    const QString path =
        AItem->SourceFileName().isEmpty() ? AItem->GetDataFileName() : AItem->SourceFileName();
    const QString was = AItem->FSourceName.isEmpty() ? AItem->Name() : AItem->FSourceName;
    const auto gone = [&](const QString& AOther) {
        // The next save makes it anew, never replacing one another
        // program puts there meanwhile.
        AItem->setSource(QString(), FileStamp());
        AItem->FState = ItemFileState::Gone;
        SaveOutcome out{SaveOutcome::Kind::Deleted, was, path};
        out.other = AOther;
        return out;
    };
    // Looked at before the read: a file replaced meanwhile is not taken
    // for the one read.
    const FileStamp seen = stampOf(path);
    QString text;
    FileStamp stamp;
    FileRead read = FileRead::Failed;
    const bool ok = readTextFile(path, text, &stamp, &read);
    if (!ok && read == FileRead::Missing)
        return gone(QString());
    // There, but not read (no right to read it, a passing error): nothing
    // is known of it, and nothing goes over it.
    if (!ok && read == FileRead::Failed)
        return SaveOutcome::failed(AItem->Name(), path);
    if (!ok || !HoldsItem(FItemType, text)) {
        if (!seen.valid())
            return gone(QString());
        // No item there: the next save replaces it while it is still that
        // (by its bytes, where they were read: a racy look cannot tell); a
        // load never takes it for the item's file unchanged.
        FileStamp unread = ok ? stamp : seen;
        // Past an item's bound, its bytes do not matter: an edit that keeps
        // the size keeps it so. Its look is as good as any.
        if (read == FileRead::TooLarge)
            unread.lookedNs = std::numeric_limits<qint64>::max();
        AItem->setSource(path, unread);
        AItem->FSourceName = was;
        AItem->FState = ItemFileState::Unreadable;
        return {SaveOutcome::Kind::Unreadable, AItem->Name(), path};
    }
    TRecRecord rec;
    void* pdata = GetPDataOfType(FItemType, rec);
    if (!pdata)
        return SaveOutcome::failed(AItem->Name(), path);
    TDataUtils::DataTextToPData(FItemType, text, pdata);
    // Another item took the file (a new one its freed ID, or the item
    // renamed): this item is gone. A group is its slot, whatever its name.
    const QString found = GetPDataName(FItemType, pdata);
    if (FItemType != itGroup && !sameText(found, was))
        return gone(found);
    AItem->takeText(path, text, stamp);
    relist(AItem);
    return {SaveOutcome::Kind::Changed, AItem->Name(), path};
}

SaveOutcome TDataItems::AddUpdateItem(TDataItem* AItem, bool ASkipSaveToFile, bool ASkipUpdateMsg)
{
    if (!AItem || !AItem->PData)
        return SaveOutcome::failed(QString(), QString());
    SaveOutcome outcome = SaveOutcome::saved(AItem->Name(), AItem->GetDataFileName());
    QString step = QStringLiteral("A");
    try {
        const QString name = AItem->Name();
        if (!name.isEmpty()) {
            renameLine(AItem, name);
            step = QStringLiteral("B");
            if (!ASkipSaveToFile) {
                outcome = AItem->SaveDataToFile(false);
                // The item holds what another program stored, under the
                // name it has there, or is noted gone.
                if (outcome.kind == SaveOutcome::Kind::Changed ||
                    outcome.kind == SaveOutcome::Kind::Deleted)
                    outcome = readAgain(AItem);
            }
            step = QStringLiteral("C");
            if (Data.Sorted) {
                step = QStringLiteral("D");
                Items.SortByName();
            }
            step = QStringLiteral("E");
        }
        step = QStringLiteral("F");
        if (!ASkipUpdateMsg && outcome.stored() && AItem->Shared && !FModel.IsAdminProgram() &&
            FItemType != itGroup) {
            step = QStringLiteral("G");
            FModel.dataCore().PostTransactionUpdateMessage();
        }
    } catch (const std::exception&) {
        MessageRequest r;
        r.text = step;
        r.caption = QStringLiteral("Message");
        FModel.showMessage(r);
        return SaveOutcome::failed(AItem->Name(), AItem->GetDataFileName());
    }
    return outcome;
}

TDataItem* TDataItems::AddNewItem(std::unique_ptr<TDataItem> AItem, bool ASkipSaveToFile,
                                  bool ASkipUpdateMsg, SaveOutcome* AOutcome)
{
    if (!AItem || !AItem->PData || AItem->Name().isEmpty()) {
        if (AOutcome)
            *AOutcome =
                SaveOutcome::failed(AItem && AItem->PData ? AItem->Name() : QString(), QString());
        return nullptr;
    }
    TDataItem* item = AItem.get();
    Items.Add(item->Name(), std::move(AItem));
    SaveOutcome outcome = SaveOutcome::saved(item->Name(), item->GetDataFileName());
    if (!ASkipSaveToFile) {
        markAdded(item);
        outcome = item->SaveDataToFile(false);
    }
    if (AOutcome)
        *AOutcome = outcome;
    // An item that is in no file is not added.
    if (!outcome.stored()) {
        Items.Take(Items.IndexOfItem(item));
        return nullptr;
    }
    AddUpdateItem(item, true, ASkipUpdateMsg);
    return item;
}

DeleteOutcome TDataItems::DeleteItem(TDataItem* AItem,
                                     const std::function<void(TDataItem*)>& AOnDeleted)
{
    if (!AItem || !AItem->PData)
        return DeleteOutcome::Deleted;
    if (FItemType == itGroup) {
        // Group slots stay: a deleted group becomes a free one.
        AItem->SetName(QStringLiteral("<Group %1>").arg(AItem->ID()));
        AItem->SetStatusID(1);
        const SaveOutcome saved = AddUpdateItem(AItem, false, false);
        if (saved.stored())
            return DeleteOutcome::Deleted;
        return saved.kind != SaveOutcome::Kind::Failed ? DeleteOutcome::NotOurs
                                                       : DeleteOutcome::Failed;
    }
    const bool shared = AItem->Shared;
    // Gone, or its file holding no item: what its name and ID lead to is
    // not the item's, and neither is what goes with it.
    bool gone = AItem->FileState() == ItemFileState::Gone ||
                AItem->FileState() == ItemFileState::Unreadable;
    // The file the item was read from or saved to, and only while its name
    // leads to that file as it was: another program may have deleted the
    // item and given its ID to a new one. Never a file that another listed
    // item came from (a waiting twin still on the file this item's ID names).
    QString dataFile = gone ? QString() : AItem->SourceFileName();
    const FileStamp stamp = AItem->SourceStamp();
    for (const TItemList* list : {&Items, &TempItems}) {
        for (qsizetype i = 0; i < list->Count() && !dataFile.isEmpty(); ++i) {
            const TDataItem* other = list->Item(i);
            if (other != AItem && other->SourceFileName() == dataFile)
                dataFile.clear();
        }
    }
    // Another program's file, or one that would not go, stays, and so does
    // the item: the caller tells the user.
    if (!dataFile.isEmpty()) {
        const Checked removed = removeFileIf(dataFile, stamp);
        if (removed == Checked::Failed)
            return DeleteOutcome::Failed;
        if (removed == Checked::NotOurs && stampOf(dataFile).valid())
            return DeleteOutcome::NotOurs;
        // Another program deleted it first, and with it what it owned:
        // the item's ID is free for anyone, its index may be a
        // renumbered twin's.
        gone = removed == Checked::NotOurs;
    }
    if (AOnDeleted && !gone)
        AOnDeleted(AItem);
    const QString userFile = gone ? QString() : AItem->GetUserDataFileName();
    if (const qsizetype i = Items.IndexOfItem(AItem); i >= 0) {
        const QString name = Items.Name(i);
        Items.Take(i);
        if (const qsizetype t = TempItems.IndexOfName(name); t >= 0) {
            const QString waiting = TempItems.Name(t);
            Items.Insert(i, waiting, TempItems.Take(t));
        }
    } else if (const qsizetype t = TempItems.IndexOfItem(AItem); t >= 0) {
        TempItems.Take(t);
    }
    if (!userFile.isEmpty() && QFileInfo(userFile).isFile())
        DeleteFileOrFolder(userFile, true);
    if (gone)
        return DeleteOutcome::Gone;
    postNotice(shared);
    return DeleteOutcome::Deleted;
}

SaveOutcome TDataItems::Recheck(TDataItem* AItem)
{
    if (!AItem || !AItem->PData)
        return SaveOutcome::failed(QString(), QString());
    const QString path = AItem->SourceFileName();
    switch (AItem->FileState()) {
    case ItemFileState::Gone:
        return {SaveOutcome::Kind::Deleted, AItem->Name(), AItem->GetDataFileName()};
    case ItemFileState::Unreadable:
        return {SaveOutcome::Kind::Unreadable, AItem->Name(), path};
    case ItemFileState::Added:
        return SaveOutcome::failed(AItem->Name(), AItem->GetDataFileName());
    case ItemFileState::Listed:
        break;
    }
    if (path.isEmpty())
        return SaveOutcome::failed(AItem->Name(), AItem->GetDataFileName());
    if (stillHolds(path, AItem->SourceStamp()))
        return SaveOutcome::saved(AItem->Name(), path);
    return readAgain(AItem);
}

bool TDataItems::ShareItem(TDataItem* AItem, std::unique_ptr<TDataItem> ANewItem)
{
    if (!AItem || !ANewItem || AItem->Shared)
        return false;
    try {
        const QString name = AItem->Name();
        ANewItem->Shared = true;
        // The shared name is asked of the shared folder as it is, not only
        // of this list: another program may have shared an item of the name
        // since the last load, or share one at this moment. Each round the
        // user agrees to replace what holds the name then; a round that
        // finds it taken anew asks again.
        for (int round = 0; round < kShareRounds; ++round) {
            QString file;
            TDataItem* existing = GetSharedItem(name);
            if (existing || sharedNameTaken(name, nullptr, &file)) {
                MessageRequest r;
                r.text = QStringLiteral("An Item with the name \"%1\" already exists.\n\nDo you "
                                        "want to replace it?")
                             .arg(name);
                r.caption = QStringLiteral("Item Already Exists");
                r.buttons = MessageButtons::YesNoCancel;
                if (FModel.showMessage(r) != IDYES)
                    return false;
                DeleteOutcome deleted = DeleteOutcome::Deleted;
                if (existing) {
                    file = existing->SourceFileName();
                    deleted = DeleteItem(existing);
                    // Gone: another program deleted or renamed it already.
                    if (deleted == DeleteOutcome::Gone)
                        deleted = DeleteOutcome::Deleted;
                } else if (!file.isEmpty()) {
                    // Not listed here: its file goes only while it is what
                    // was read now holding the name (the bytes tell a file
                    // written within moments of the look).
                    QString text;
                    FileStamp read;
                    FileRead how = FileRead::Failed;
                    Checked removed = Checked::Failed;
                    if (readTextFile(file, text, &read, &how))
                        removed = sameText(heldItem(text).name, name) ? removeFileIf(file, read)
                                                                      : Checked::NotOurs;
                    else if (how == FileRead::Missing)
                        removed = Checked::Done;
                    deleted = removed == Checked::Done      ? DeleteOutcome::Deleted
                              : removed == Checked::NotOurs ? DeleteOutcome::NotOurs
                                                            : DeleteOutcome::Failed;
                }
                if (deleted != DeleteOutcome::Deleted) {
                    // Shared beside it, it would wait unlisted behind the one
                    // that stayed.
                    MessageRequest told;
                    told.text = deleted == DeleteOutcome::NotOurs
                                    ? QStringLiteral("The Item \"%1\" was not replaced: another "
                                                     "program changed its file \"%2\" meanwhile.")
                                          .arg(name, file)
                                    : QStringLiteral("The Item \"%1\" was not replaced: its file "
                                                     "\"%2\" could not be deleted.")
                                          .arg(name, file);
                    told.caption = QStringLiteral("Item Not Replaced");
                    FModel.showMessage(told);
                    return false;
                }
            }
            // Created under the shared folder's lock, its name checked there
            // first, under the first free shared ID that no other program
            // takes first; without it nothing is shared.
            ANewItem->SetID(GetNextID(true, true));
            const SaveOutcome made = ANewItem->ID() > 0 ? ANewItem->saveAnew(true, true)
                                                        : SaveOutcome::failed(name, QString());
            if (made.kind == SaveOutcome::Kind::NameTaken)
                continue;
            if (!made.stored()) {
                MessageRequest told;
                told.text =
                    made.file.isEmpty()
                        ? QStringLiteral("Could not save \"%1\". Please try again.").arg(name)
                        : QStringLiteral("Could not save \"%1\" to \"%2\". Please try again.")
                              .arg(name, made.file);
                told.caption = QStringLiteral("Could Not Save");
                FModel.showMessage(told);
                return false;
            }
            TDataItem* shared = ANewItem.get();
            Items.Add(name, std::move(ANewItem));
            AddUpdateItem(shared, true, false);
            // The shared copy takes the local item's line; the local item
            // waits (its file stays).
            std::unique_ptr<TDataItem> owned = Items.Take(Items.IndexOfItem(shared));
            if (const qsizetype i = Items.IndexOfItem(AItem); i >= 0) {
                std::unique_ptr<TDataItem> local = Items.Take(i);
                Items.Insert(i, name, std::move(owned));
                TempItems.Add(name, std::move(local));
            } else {
                Items.Add(name, std::move(owned));
            }
            if (FItemType != itGroup)
                postNotice(true);
            return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void TDataItems::SaveDataToFile(bool AOnlyIfNotExists)
{
    for (qsizetype i = 0; i < Items.Count(); ++i)
        Items.Item(i)->SaveDataToFile(AOnlyIfNotExists);
}

bool TDataItems::ConvertItemsToDB()
{
    const bool keep = IsUserSettingsEnabled;
    IsUserSettingsEnabled = false;
    for (qsizetype i = 0; i < Items.Count(); ++i)
        AddUpdateItem(Items.Item(i), false, false);
    IsUserSettingsEnabled = keep;
    SaveUserSettings();
    return false;
}

void TDataItems::ReSetTagIDs(int AGroupID)
{
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        TDataItem* item = Items.Item(i);
        if (!item->Shared)
            continue;
        item->SetTagID(AGroupID, 0);
        AddUpdateItem(item, false, false);
    }
}

void TDataItems::SortItems()
{
    Items.SortByName();
    Data.Sorted = true;
}

void TDataItems::ExchangeEx(const QString& AName1, const QString& AName2)
{
    const qsizetype a = Items.IndexOfName(AName1);
    const qsizetype b = Items.IndexOfName(AName2);
    if (a >= 0 && b >= 0)
        Items.Exchange(a, b);
}

void TDataItems::MoveEx(TDataItem* AItem1, TDataItem* AItem2)
{
    const qsizetype a = Items.IndexOfItem(AItem1);
    const qsizetype b = Items.IndexOfItem(AItem2);
    if (a >= 0 && b >= 0 && a != b)
        Items.Move(a, b);
}

// ---- view state ------------------------------------------------------------------------

bool TDataItems::HasItemUserTexts() const
{
    const ProgramKind p = FModel.program();
    return FItemType == itCabinet && (p == ProgramKind::Main || p == ProgramKind::Agent);
}

QString TDataItems::GetItemsFileName() const
{
    return IncludePathDelimiter(GetSettingsDir(false, false)) + QStringLiteral("User-") +
           TypeName() + QStringLiteral("s.txt");
}

void TDataItems::LoadUserSettings()
{
    if (!IsUserSettingsEnabled)
        return;
    // No file means no saved view: the collection keeps its own defaults.
    const QString file = GetItemsFileName();
    QString text;
    if (QFileInfo(file).isFile() && TryLoadTextFile(file, text, kItemFileMax))
        TDataUtils::TextToRecDataItems(FItemType, text, Data);
    for (const QString& entry : Data.HiddenIDs.split(u',', Qt::SkipEmptyParts)) {
        if (TDataItem* item = GetItemFromID(entry.trimmed().toInt(), false))
            item->Hidden = true;
    }
    if (HasItemUserTexts()) {
        for (qsizetype i = 0; i < Items.Count(); ++i)
            Items.Item(i)->LoadUserSettings();
    }
}

namespace {

// The entries of a comma list of IDEx values that name no listed item, in
// their order.
QStringList unlistedEntries(const QString& AList, const QSet<int>& AListed)
{
    QStringList out;
    for (const QString& entry : AList.split(u',', Qt::SkipEmptyParts)) {
        const int n = entry.trimmed().toInt();
        if (n > 0 && !AListed.contains(n) && !out.contains(QString::number(n)))
            out.append(QString::number(n));
    }
    return out;
}

} // namespace

void TDataItems::SaveUserSettings()
{
    if (!IsUserSettingsEnabled)
        return;
    // A load that did not see every file may have left items out: what the
    // saved view holds of them is read again now and kept. A view that
    // cannot be read is not written over.
    TRecDataItems saved;
    const bool sawAll = FLoadSawAll;
    if (!sawAll) {
        QString text;
        if (!TryLoadTextFileIfAny(GetItemsFileName(), text, kItemFileMax))
            return;
        TDataUtils::TextToRecDataItems(FItemType, text, saved);
    }
    QSet<QString> written;
    bool complete = true;
    if (HasItemUserTexts()) {
        for (qsizetype i = 0; i < Items.Count(); ++i) {
            QString file;
            complete = Items.Item(i)->SaveUserSettings(&file) && complete;
            if (!file.isEmpty())
                written.insert(QFileInfo(file).fileName());
        }
    }
    QStringList hidden;
    QStringList order;
    QSet<int> listed;
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        const TDataItem* item = Items.Item(i);
        if (item->Hidden)
            hidden.append(QString::number(item->IDEx()));
        order.append(QString::number(item->IDEx()));
        listed.insert(item->IDEx());
    }
    if (!sawAll) {
        hidden += unlistedEntries(saved.HiddenIDs, listed);
        order += unlistedEntries(saved.SortOrderIDs, listed);
    }
    Data.HiddenIDs = hidden.join(u',');
    Data.SortOrderIDs = order.join(u',');
    complete = writeTextFile(GetItemsFileName(), TDataUtils::RecDataItemsToText(FItemType, Data)) &&
               complete;
    // The view files of items not listed go only when no item was missed.
    if (complete && sawAll)
        DeleteUserTxtFiles(written);
}

void TDataItems::ApplySortOrder()
{
    if (!IsUserSettingsEnabled)
        return;
    if (Data.Sorted) {
        SortItems();
        return;
    }
    QHash<int, qsizetype> byIDEx;
    for (qsizetype i = 0; i < Items.Count(); ++i)
        byIDEx.insert(Items.Item(i)->IDEx(), i);
    std::vector<qsizetype> order;
    std::vector<bool> placed(size_t(Items.Count()), false);
    for (const QString& entry : Data.SortOrderIDs.split(u',', Qt::SkipEmptyParts)) {
        const int n = entry.trimmed().toInt();
        if (n <= 0)
            continue;
        const qsizetype i = byIDEx.value(n, -1);
        if (i >= 0 && !placed[size_t(i)]) {
            placed[size_t(i)] = true;
            order.push_back(i);
        }
    }
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        if (!placed[size_t(i)])
            order.push_back(i);
    }
    Items.Reorder(order);
}

void TDataItems::DeleteUserTxtFiles(const QSet<QString>& AKeep)
{
    const QString dir = GetSettingsDir(false, false);
    const QString pattern = QStringLiteral("User-") + TypeName() + QStringLiteral("-*.txt");
    for (const QString& name : QDir(dir).entryList({pattern}, QDir::Files)) {
        if (!AKeep.contains(name))
            DeleteFileOrFolder(IncludePathDelimiter(dir) + name, true);
    }
}

} // namespace qs
