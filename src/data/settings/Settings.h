#pragma once

#include "data/core/DataModel.h"
#include "data/settings/SettingsData.h"
#include "data/store/ItemTypes.h"
#include "data/store/SaveOutcome.h"

#include <QHash>
#include <QSet>
#include <QString>

// The user's six settings records, each one file in <data>/Settings (ADMData
// in the shared folder's Settings). Common settings and policy switches are
// merged with what an administrator stored for the user's groups: common
// settings take the values the active group forces, policy switches come
// from the groups alone. The merge never reaches the user's own files: what
// is saved is always the user's own values.
//
// A save writes over the file as it is then (read again under the file's
// lock) only what this object changed since it last read or wrote the file:
// the keys whose values differ, a list block whole. What another program
// saved meanwhile under other keys stays; under the same key the later save
// wins.
//
// The deny switches and group settings are advisory: a user who can write
// their own data folder can change their own files.
namespace qs {

class TSettings {
public:
    // The six records take their defaults; <data>/Settings is created.
    explicit TSettings(DataModel& AModel);

    TCOMData COMData;
    TPOLData POLData;
    THUBData HUBData;
    TSAOData SAOData;
    TCVTData CVTData;
    TADMData ADMData;
    // The local COMData and POLData files as last read.
    QString COMDataLocalText;
    QString POLDataLocalText;

    // POLData, COMData, HUBData, SAOData and CVTData with the group merge.
    void LoadAllUserSettings(bool ADoCnCheck);
    void LoadSettings(TItemType AType);
    // The file straight into its record: no merge, nothing written.
    void LoadSettingsEx(TItemType AType);
    // False when the record's file was not written: its write failed, or
    // it could not be read when last loaded or now (see readSettingsFile).
    // True for a type without a file here.
    bool SaveSettings(TItemType AType);
    // An empty AText stands for the record's own text. What AText changed
    // from the file as last read or written goes over the file as it is.
    bool SaveSettingsText(TItemType AType, const QString& AText);
    // Empty for types without a file here (all but ADMData in the admin
    // program; ADMData while the shared folder is missing).
    QString GetSettingsFileName(TItemType AType) const;

    // The text stored for COMData: the user's own values in place of every
    // value the group forces, group switches cleared.
    QString GetCOMDataText(int AGroupID);
    // The text stored for POLData: the local file's own values.
    QString GetPOLDataText();
    // Copies the values that ACOMData's force flags name from ASrcCOMData
    // (when given); with AResetGroupItems clears ACOMData's group switches.
    static void ResetCOMData(bool AResetGroupItems, TCOMData& ACOMData,
                             const TCOMData* ASrcCOMData);
    void SyncCOMData(int AGroupID);
    // Group 1 only while no further group has data; the first further group
    // replaces it; every later group can only lift a deny.
    void SyncPOLData(const TGroupIDArray& AGroupIDs);

    // Group AGroupID's stored settings into ACOMData (COMData when null).
    void LoadGroupCOMData(int AGroupID, TCOMData* ACOMData);
    void LoadGroupPOLData(int AGroupID);
    // The record's text into the group's item, saved. Failed (no name, no
    // file) when there is no such group. When another program changed the
    // group's file meanwhile nothing is written (Changed) and the group
    // holds that file as read again: the next call saves over it. A save
    // that failed leaves the group as it was.
    SaveOutcome SaveGroupCOMData(int AGroupID);
    SaveOutcome SaveGroupPOLData(int AGroupID);

    // The record's own text and its reader.
    QString ObjectText(TItemType AType);
    void ParseText(TItemType AType, const QString& AText);

    // Where the vendor password of ADMData is kept.
    static QString VendorPasswordKey() { return QStringLiteral("ADMData/RCVendorPassword"); }

private:
    bool sharedDisabled() const;
    bool isAdminExempt(const TCOMData& AGroup) const;
    SaveOutcome saveGroupText(int AGroupID, QString TRecGroup::*AField, const QString& AText);
    TCOMData freshCOMData() const;
    // Moves an older file's clear-text vendor password into the credential
    // store (once) and takes the stored one into ADMData.
    void adoptVendorPassword(const QString& AText);
    // The file's text ("" when there is none); a file that is there but
    // could not be read marks AType unreadable, and its saves are refused.
    QString readSettingsFile(TItemType AType, const QString& AFileName);
    // What a save of AText's own values writes: the record's text as read
    // from AText and written again (group switches of COMData cleared).
    QString ownText(TItemType AType, const QString& AText) const;

    DataModel& FModel;
    QSet<int> FUnreadable;
    // Per type, the file's own values (ownText) as last read or written
    // here: what a save compares against to find what changed.
    QHash<int, QString> FFileText;
};

// The process's settings and their records.
TSettings& GetSettings();
TCOMData& GetCOMData();
THUBData& GetHUBData();
TPOLData& GetPOLData();

} // namespace qs
