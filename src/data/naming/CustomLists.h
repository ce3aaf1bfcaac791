#pragma once

#include "data/store/DataItems.h"

// Custom lists: named lists of values, one per line, that users keep for
// filling in names. The collection stays sorted by name; names compare
// without case.
namespace qs {

class TCustomList : public TDataItemOf<TRecCustomList> {
public:
    using TDataItemOf::TDataItemOf;

    QString ListText() const { return FData.ListText; }
    int LastIndex = -1; // the value last chosen, kept for the dialogs
};

class TCustomLists : public TDataItems {
public:
    explicit TCustomLists(DataModel& AModel);

    void LoadCustomLists();
    // A new list, saved; a name that exists already gives a second item of
    // it. Null when it is in no file (AOutcome says why).
    TCustomList* AddCustomList(const QString& AName, const QString& AText, bool AShared,
                               SaveOutcome* AOutcome = nullptr);
    // The file's whole text as the values; nullptr when it cannot be read.
    TCustomList* AddCustomListFromFile(const QString& AName, const QString& AFileName,
                                       bool AShared);
    TCustomList* AddCustomListEx(const TRecCustomList& AData, bool AShared,
                                 SaveOutcome* AOutcome = nullptr);
    SaveOutcome AddUpdateCustomList(TCustomList* AItem);
    // The list the caller holds, never another of its name.
    DeleteOutcome DeleteCustomList(TCustomList* AItem);
    bool ShareCustomList(TCustomList* AItem);

    TCustomList* GetCustomList(const QString& AName) const;
    qsizetype GetCustomListIndex(const QString& AName) const;
    QString GetCustomListName(qsizetype AIndex) const;
    TCustomList* CustomList(qsizetype AIndex) const;
};

// The process's custom lists (its data model's).
TCustomLists& GetCustomLists();

} // namespace qs
