/*
 * Manages the store's custom lists, a collection kept sorted by name in which each item holds a
 * name and a block of list text. Adding, updating, deleting and sharing are passed on to the base
 * collection's item calls. Lookups by index return null or an empty name when the index is out of
 * range.
 */
#include "data/naming/CustomLists.h"

#include "frame/MyUtilsFiles.h"

#include <QFileInfo>

namespace qs {

TCustomLists::TCustomLists(DataModel& AModel) : TDataItems(AModel, itCustomList)
{
    // This is set in the constructor, before any load or add.
    Data.Sorted = true;
}

void TCustomLists::LoadCustomLists()
{
    LoadItems(MakeLoader<TCustomList>());
}

TCustomList* TCustomLists::AddCustomList(const QString& AName, const QString& AText, bool AShared,
                                         SaveOutcome* AOutcome)
{
    TRecCustomList data;
    data.Name = AName;
    data.ListText = AText;
    return AddCustomListEx(data, AShared, AOutcome);
}

TCustomList* TCustomLists::AddCustomListFromFile(const QString& AName, const QString& AFileName,
                                                 bool AShared)
{
    try {
        QString text;
        // A missing path, a folder or an unreadable file gives null before any item is made. A
        // standard exception thrown while reading or adding also gives null.
        if (!QFileInfo(AFileName).isFile() || !TryLoadTextFile(AFileName, text))
            return nullptr;
        return AddCustomList(AName, text, AShared);
    } catch (const std::exception&) {
        return nullptr;
    }
}

TCustomList* TCustomLists::AddCustomListEx(const TRecCustomList& AData, bool AShared,
                                           SaveOutcome* AOutcome)
{
    auto list = std::make_unique<TCustomList>(this);
    list->Data() = AData;
    list->Shared = AShared;
    return static_cast<TCustomList*>(AddNewItem(std::move(list), false, false, AOutcome));
}

SaveOutcome TCustomLists::AddUpdateCustomList(TCustomList* AItem)
{
    return AddUpdateItem(AItem, false, false);
}

DeleteOutcome TCustomLists::DeleteCustomList(TCustomList* AItem)
{
    return DeleteItem(AItem);
}

bool TCustomLists::ShareCustomList(TCustomList* AItem)
{
    if (!AItem)
        return false;
    auto copy = std::make_unique<TCustomList>(this);
    // The copy takes only the record. The item's Shared flag and LastIndex are not part of Data(),
    // so they are not copied.
    copy->Data() = AItem->Data();
    return ShareItem(AItem, std::move(copy));
}

TCustomList* TCustomLists::GetCustomList(const QString& AName) const
{
    return static_cast<TCustomList*>(GetItem(AName));
}

qsizetype TCustomLists::GetCustomListIndex(const QString& AName) const
{
    return Items.IndexOfName(AName);
}

QString TCustomLists::GetCustomListName(qsizetype AIndex) const
{
    const TCustomList* list = CustomList(AIndex);
    return list ? list->Name() : QString();
}

TCustomList* TCustomLists::CustomList(qsizetype AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return static_cast<TCustomList*>(Items.Item(AIndex));
}

TCustomLists& GetCustomLists()
{
    return GetDataModel().CustomLists();
}

} // namespace qs
