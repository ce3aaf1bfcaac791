#pragma once

#include "data/store/DataItems.h"

#include <QRecursiveMutex>
#include <QString>

// Favourites: named places in the user's cabinets (a folder with its cabinet
// and drawer, and a second place for the split view). Each is one item
// file; the older "Favorites.xml" is converted once and can still be written.
namespace qs {

class TCabinets;

class TFavorite : public TDataItemOf<TRecFavorite> {
public:
    using TDataItemOf::TDataItemOf;
    // The favourite's cabinet exists and is hidden.
    bool HasHiddenCabinet(const TCabinets& ACabinets) const;
    // Whether the Save and Open dialogs can offer it: its folder is given and
    // exists.
    bool IsSAOSafe() const;
};

class TFavorites : public TDataItems {
public:
    // Loads the favourites.
    explicit TFavorites(DataModel& AModel);
    ~TFavorites() override;

    QString RootDir() const { return FRootDir; }
    // Favourites that are not shared.
    int UserCount() const;

    void LoadFavorites();
    TFavorite* AddFavorite(const TRecFavorite& AData, bool AShared);
    SaveOutcome AddUpdateFavorite(TFavorite* AItem);
    // The favourite the caller holds, never another of its name.
    DeleteOutcome DeleteFavorite(TFavorite* AItem);
    bool ShareFavorite(TFavorite* AItem);
    // Renames in memory; the caller saves the favourite.
    bool RenameFavorite(const QString& AOldName, const QString& ANewName);
    int GetFavoriteIndex(const QString& AFavoriteName) const;
    TFavorite* GetFavorite(const QString& AFavoriteName) const;
    TFavorite* Get(int AIndex) const;

    // ---- the older "Favorites.xml" ----
    // In the data folder, or the older shared group folder ("" when unknown).
    QString OldFileName(bool AShared) const;
    void ConvertToDB(bool AShared);
    // False when the file is missing or does not load (nothing is loaded then).
    bool LoadFromXML(const QString& AFileName);
    bool SaveToXML(const QString& AFileName);
    bool SaveFavorites(bool AShared);

private:
    bool isSharedFile(const QString& AFileName) const;

    QRecursiveMutex FLock;
    QString FRootDir;
};

// The process's favourites (the process data model's).
TFavorites& GetFavorites();

} // namespace qs
