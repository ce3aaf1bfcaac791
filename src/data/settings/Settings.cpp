/*
 * Keeps the user's six settings records in memory, reads and writes each record's INI file, and
 * merges common settings and policy switches with the stored settings of the user's groups. A load
 * reads the file through readSettingsFile, keeps its normalized text in FFileText as the base for
 * later saves, parses it, and for COMData and POLData applies the group values. A save turns the
 * record back into text, using the user's own values for COMData and POLData. SaveSettingsText
 * then writes over the file, under its lock, only the keys that changed since the last read or
 * write. A type whose file could not be read refuses every save until a later load reads it.
 */
#include "data/settings/Settings.h"

#include "data/DataLog.h"
#include "data/core/DataCoreAccess.h"
#include "data/core/Users.h"
#include "data/settings/SettingsText.h"
#include "data/store/RecordTable.h"
#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/CredentialStore.h"
#include "platform/MessageService.h"
#include "platform/StringList.h"

#include <QFileInfo>

#include <exception>

namespace qs {

TSettings::TSettings(DataModel& AModel) : FModel(AModel)
{
    // Reading an empty text gives each record its defaults before any file is loaded.
    for (TItemType t : {itPOLData, itCOMData, itHUBData, itSAOData, itCVTData, itADMData})
        ParseText(t, QString());
    ForceFolder(FModel.dataRoot() + QStringLiteral("/Settings"));
}

// When shared data is disabled, the syncs, LoadGroupCOMData, GetCOMDataText and GetPOLDataText all
// skip the groups and work with the record as it is.
bool TSettings::sharedDisabled() const
{
    return FModel.dataCore().SharedDisabled();
}

bool TSettings::isAdminExempt(const TCOMData& AGroup) const
{
    // A group marked EnableAllForAdmin is skipped by both syncs when the current user is an
    // administrator, so administrators keep their own values.
    return AGroup.EnableAllForAdmin && FModel.dataCore().IsAdmin();
}

TCOMData TSettings::freshCOMData() const
{
    TCOMData c;
    // The defaults, used as the starting point into which a group's text is read.
    TextToCOMData(QString(), c, &FModel);
    return c;
}

// The record as it is in memory, group-forced values included; empty for any other type.
QString TSettings::ObjectText(TItemType AType)
{
    switch (AType) {
    case itCOMData:
        return COMDataToText(COMData);
    case itPOLData:
        return POLDataToText(POLData);
    case itHUBData:
        return HUBDataToText(HUBData);
    case itSAOData:
        return SAODataToText(SAOData);
    case itCVTData:
        return CVTDataToText(CVTData);
    case itADMData:
        return ADMDataToText(ADMData);
    default:
        return QString();
    }
}

void TSettings::ParseText(TItemType AType, const QString& AText)
{
    switch (AType) {
    case itCOMData:
        TextToCOMData(AText, COMData, &FModel);
        break;
    case itPOLData:
        TextToPOLData(AText, POLData, &FModel);
        break;
    case itHUBData:
        TextToHUBData(AText, HUBData, &FModel);
        break;
    case itSAOData:
        TextToSAOData(AText, SAOData, &FModel);
        break;
    case itCVTData:
        TextToCVTData(AText, CVTData, &FModel);
        break;
    case itADMData:
        TextToADMData(AText, ADMData, &FModel);
        break;
    default:
        break;
    }
}

QString TSettings::GetSettingsFileName(TItemType AType) const
{
    QString folder;
    switch (AType) {
    case itCOMData:
    case itHUBData:
    case itSAOData:
    case itCVTData:
    case itPOLData:
        // The admin program keeps none of these five records in a file: loads parse an empty text,
        // and saves return true without writing.
        if (FModel.IsAdminProgram())
            return QString();
        folder = FModel.dataRoot() + QStringLiteral("/Settings");
        break;
    case itADMData: {
        // With no shared folder set, or the folder missing, ADMData has no file name.
        const QString shared = FModel.dataCore().SharedDir().trimmed();
        if (shared.isEmpty() || !FolderExists(shared))
            return QString();
        folder = ExcludePathDelimiter(shared) + QStringLiteral("/Settings");
        break;
    }
    default:
        return QString();
    }
    // This runs on every lookup, so a deleted Settings folder is made again before the next load
    // or save.
    ForceFolder(folder);
    return folder + u'/' + ItemTypeName(AType) + QStringLiteral(".ini");
}

void TSettings::LoadAllUserSettings(bool ADoCnCheck)
{
    Q_UNUSED(ADoCnCheck);
    // step names the last load that finished: it is empty when the POLData load throws, "B" when
    // the COMData load throws, and so on.
    QString step;
    try {
        LoadSettings(itPOLData);
        step = QStringLiteral("B");
        LoadSettings(itCOMData);
        step = QStringLiteral("C");
        LoadSettings(itHUBData);
        step = QStringLiteral("D");
        LoadSettings(itSAOData);
        step = QStringLiteral("E");
        LoadSettings(itCVTData);
        step = QStringLiteral("F");
    } catch (const std::exception&) {
        // Only the main program shows the error; elsewhere the exception is dropped and the
        // records not yet loaded keep what they held.
        if (FModel.program() == ProgramKind::Main) {
            MessageRequest r;
            r.text = QStringLiteral("Error in LoadAllUserSettings: Line ") + step;
            r.caption = QStringLiteral("Error");
            FModel.showMessage(r);
        }
    }
}

void TSettings::LoadSettings(TItemType AType)
{
    const QString fileName = GetSettingsFileName(AType);
    const QString text = readSettingsFile(AType, fileName);
    switch (AType) {
    case itCOMData:
        // The unmerged local text is kept so that GetCOMDataText can later restore the user's own
        // values over the group-forced ones.
        COMDataLocalText = text;
        TextToCOMData(text, COMData, &FModel);
        // Force switches found in the user's own file are cleared, so that only the active group's
        // sync can set them.
        ResetCOMData(true, COMData, nullptr);
        SyncCOMData(FModel.ActiveGroupID());
        break;
    case itPOLData:
        POLDataLocalText = text;
        // The local file's own switches never apply: the groups decide.
        TextToPOLData(QString(), POLData, &FModel);
        SyncPOLData(FModel.UserGroupIDs());
        break;
    case itADMData:
        ParseText(AType, text);
        // This runs after the parse, so the password ADMData ends with is the file's clear-text
        // one or the store's.
        adoptVendorPassword(text);
        break;
    default:
        ParseText(AType, text);
        break;
    }
    // Checked after the merge, which may have written the file already.
    if (!fileName.isEmpty() && !QFileInfo::exists(fileName))
        SaveSettingsText(AType, QString());
}

void TSettings::LoadSettingsEx(TItemType AType)
{
    // This also refreshes FFileText and the unreadable mark, so a later save merges against this
    // read.
    const QString text = readSettingsFile(AType, GetSettingsFileName(AType));
    ParseText(AType, text);
    if (AType == itADMData)
        adoptVendorPassword(text);
}

QString TSettings::readSettingsFile(TItemType AType, const QString& AFileName)
{
    QString text;
    // Unreadable: the defaults stand in for now, and this type's saves wait
    // until a later load reads the file.
    if (AFileName.isEmpty() || TryLoadTextFileIfAny(AFileName, text)) {
        // A successful read lifts an earlier unreadable mark and makes this text the base that the
        // next save compares against.
        FUnreadable.remove(int(AType));
        // The text is stored through ownText, so the base has the same form as the text a save
        // writes.
        FFileText.insert(int(AType), ownText(AType, text));
    } else {
        // The old FFileText entry stays, but SaveSettingsText refuses this type while the mark is
        // set.
        FUnreadable.insert(int(AType));
    }
    return text;
}

QString TSettings::ownText(TItemType AType, const QString& AText) const
{
    // Runs AText through the record's reader and writer, so texts from the file and from memory
    // compare in one form.
    switch (AType) {
    case itCOMData: {
        TCOMData c;
        TextToCOMData(AText, c, &FModel);
        // Force switches are group state and never part of the user's own values.
        ResetCOMData(true, c, nullptr);
        return COMDataToText(c);
    }
    case itPOLData: {
        TPOLData p;
        TextToPOLData(AText, p, &FModel);
        return POLDataToText(p);
    }
    case itHUBData: {
        THUBData h;
        TextToHUBData(AText, h, &FModel);
        return HUBDataToText(h);
    }
    case itSAOData: {
        TSAOData a;
        TextToSAOData(AText, a, &FModel);
        return SAODataToText(a);
    }
    case itCVTData: {
        TCVTData c;
        TextToCVTData(AText, c, &FModel);
        return CVTDataToText(c);
    }
    case itADMData: {
        TADMData a;
        TextToADMData(AText, a, &FModel);
        return ADMDataToText(a);
    }
    default:
        return AText;
    }
}

void TSettings::adoptVendorPassword(const QString& AText)
{
    CredentialStore& store = FModel.credentials();
    // A non-empty result is a password found in the file text itself.
    const QString clear = ADMDataStoredVendorPassword(AText);
    if (!clear.isEmpty()) {
        // Only once the store holds it does the clear text leave the file.
        if (store.write(VendorPasswordKey(), clear)) {
            ADMData.RCVendorPassword = clear;
            // The file is rewritten at once, so the next load takes the password from the store.
            SaveSettingsText(itADMData, ADMDataToText(ADMData));
        } else {
            // The store refused it: the password is used for now, the file stays as it is, and the
            // next load tries the move again.
            ADMData.RCVendorPassword = clear;
        }
        return;
    }
    // With no password in the file, the store's entry is used, or an empty value when the store
    // holds none.
    ADMData.RCVendorPassword = store.read(VendorPasswordKey()).value_or(QString());
}

bool TSettings::SaveSettings(TItemType AType)
{
    QString text;
    switch (AType) {
    case itCOMData:
        // The user's own values stand in for group-forced ones, so the group merge never reaches
        // the file.
        text = GetCOMDataText(FModel.ActiveGroupID());
        break;
    case itPOLData:
        text = GetPOLDataText();
        break;
    case itADMData: {
        CredentialStore& store = FModel.credentials();
        // An empty password removes the store's entry; a refused write is only logged, and the
        // file is still saved.
        if (ADMData.RCVendorPassword.isEmpty())
            store.remove(VendorPasswordKey());
        else if (!store.write(VendorPasswordKey(), ADMData.RCVendorPassword))
            qCWarning(lcData) << "vendor password not saved: the credential store refused it";
        text = ObjectText(AType);
        break;
    }
    default:
        text = ObjectText(AType);
        break;
    }
    return SaveSettingsText(AType, text);
}

bool TSettings::SaveSettingsText(TItemType AType, const QString& AText)
{
    // An empty AText means the record as it is now in memory.
    const QString text = AText.isEmpty() ? ObjectText(AType) : AText;
    const QString fileName = GetSettingsFileName(AType);
    // When this type has no file here, the save counts as a success with nothing to write.
    if (fileName.isEmpty())
        return true;
    if (FUnreadable.contains(int(AType))) {
        qCWarning(lcData) << "Settings not saved: their file could not be read:" << fileName;
        return false;
    }
    // Another program may have saved the file since: only what changed
    // here goes over it, so its other keys stay.
    const auto read = FFileText.constFind(int(AType));
    // With no read recorded, the defaults' own text is the base, so every key that differs from
    // the defaults counts as changed.
    const QString base = read != FFileText.cend() ? *read : ownText(AType, QString());
    const QString header = HeaderOf(ItemTypeName(AType));
    TMyFile& file = GetMyFile();
    file.Update(fileName, [&](StringList& ALines) {
        // No file (or an empty one) holds nothing to keep.
        const QString now = ALines.text();
        // The merge gets the base, the new text and the file as it is now, all in ownText form.
        // For example, if this object changed only Theme while another program changed LargerFont,
        // the file keeps that LargerFont.
        ALines.setText(now.trimmed().isEmpty()
                           ? text
                           : MergeChangedSettings(header, base, text, ownText(AType, now)));
    });
    // On a failed write FFileText keeps the old base, so the next save still counts these changes.
    if (!file.Sucess())
        return false;
    // The written text becomes the base for the next save.
    FFileText.insert(int(AType), text);
    return true;
}

QString TSettings::GetCOMDataText(int AGroupID)
{
    // With no active group, or with shared data disabled, nothing was forced, so the record goes
    // out as it is.
    if (AGroupID <= 0 || sharedDisabled())
        return COMDataToText(COMData);
    TCOMData own;
    TextToCOMData(COMDataLocalText, own, &FModel);
    TCOMData merged;
    // This copy is made by a text round trip, so COMData and its force flags stay untouched.
    TextToCOMData(COMDataToText(COMData), merged, &FModel);
    // Example: the group forces RecyclePath G over the local L. merged has ForceRecyclePath set,
    // so its RecyclePath goes back to L, and then the switches are cleared.
    ResetCOMData(true, merged, &own);
    return COMDataToText(merged);
}

QString TSettings::GetPOLDataText()
{
    // Without groups, the switches in memory are saved as they are.
    if (sharedDisabled())
        return POLDataToText(POLData);
    TPOLData own;
    TextToPOLData(POLDataLocalText, own, &FModel);
    // POLData in memory holds group values, so the saved text is rebuilt from the local text as
    // last read.
    return POLDataToText(own);
}

void TSettings::ResetCOMData(bool AResetGroupItems, TCOMData& ACOMData, const TCOMData* ASrcCOMData)
{
    // The copies come before the reset below, because the force flags choose what is copied.
    if (ASrcCOMData) {
        const TCOMData& s = *ASrcCOMData;
        if (ACOMData.ForceSeparatorsPath) {
            ACOMData.SeparatorsPath = s.SeparatorsPath;
            // SeparatorsUsePath follows its path under the same flag.
            ACOMData.SeparatorsUsePath = s.SeparatorsUsePath;
        }
        if (ACOMData.ForceIndexNetworkRootPath)
            ACOMData.IndexNetworkRootPath = s.IndexNetworkRootPath;
        if (ACOMData.ForceStartupMode)
            ACOMData.StartupMode = s.StartupMode;
        if (ACOMData.ForceRecyclePath)
            ACOMData.RecyclePath = s.RecyclePath;
        if (ACOMData.ForceIndexExcludes)
            ACOMData.IndexExcludes = s.IndexExcludes;
        if (ACOMData.ForceDateFormats)
            ACOMData.DateFormatsText = s.DateFormatsText;
        if (ACOMData.ForceBarCodes)
            ACOMData.BarCodesText = s.BarCodesText;
    }
    if (AResetGroupItems) {
        ACOMData.EnableAllForAdmin = false;
        ACOMData.ForceSeparatorsPath = false;
        ACOMData.ForceIndexNetworkRootPath = false;
        ACOMData.ForceIndexExcludes = false;
        ACOMData.ForceStartupMode = false;
        ACOMData.ForceRecyclePath = false;
        ACOMData.ForceDateFormats = false;
        ACOMData.ForceBarCodes = false;
    }
}

void TSettings::SyncCOMData(int AGroupID)
{
    // With no active group, or with shared data disabled, COMData keeps its local values.
    if (AGroupID <= 0 || sharedDisabled())
        return;
    // Starting from defaults means keys that the group's text lacks come out as defaults.
    TCOMData g = freshCOMData();
    LoadGroupCOMData(AGroupID, &g);
    // A group without data, or one that exempts administrators while an administrator is signed
    // in, forces nothing.
    if (!g.HasData || isAdminExempt(g))
        return;
    if (COMData.HasData) {
        // A path-type force counts only when the group stores a non-blank value, so a blank group
        // value never wipes the user's own.
        COMData.ForceSeparatorsPath =
            g.ForceSeparatorsPath && !g.SeparatorsPath.trimmed().isEmpty();
        COMData.ForceIndexNetworkRootPath =
            g.ForceIndexNetworkRootPath && !g.IndexNetworkRootPath.trimmed().isEmpty();
        COMData.ForceIndexExcludes = g.ForceIndexExcludes && !g.IndexExcludes.trimmed().isEmpty();
        COMData.ForceStartupMode = g.ForceStartupMode;
        COMData.ForceRecyclePath = g.ForceRecyclePath;
        COMData.ForceDateFormats = g.ForceDateFormats;
        COMData.ForceBarCodes = g.ForceBarCodes;
        // The flags stay set (reset is false), so that GetCOMDataText can later put the user's own
        // values back.
        ResetCOMData(false, COMData, &g);
    } else {
        // No settings of the user's own yet: the group's become them.
        TextToCOMData(COMDataToText(g), COMData, &FModel);
        SaveSettings(itCOMData);
    }
}

void TSettings::SyncPOLData(const TGroupIDArray& AGroupIDs)
{
    if (AGroupIDs.isEmpty() || sharedDisabled())
        return;
    TCOMData g = freshCOMData();
    StringList acc;
    // Example with groups 3, 5 and 7, all with data: group 3's switches are taken, then group 5's
    // replace them, then any switch group 7 stores as 0 is set to 0. A group with no data adds
    // nothing.
    for (qsizetype i = 0; i < AGroupIDs.size(); ++i) {
        LoadGroupCOMData(AGroupIDs[i], &g);
        if (g.HasData && !isAdminExempt(g)) {
            // This overwrites POLData with the group's switches; the accumulated result is put
            // back below.
            LoadGroupPOLData(AGroupIDs[i]);
            if (i < 2) {
                acc.setText(POLDataToText(POLData));
            } else {
                const StringList cur = StringList::fromText(POLDataToText(POLData));
                for (qsizetype k = 0; k < cur.count(); ++k) {
                    if (cur.valueAt(k) == QLatin1String("0"))
                        acc.setValue(cur.nameAt(k), QStringLiteral("0"));
                }
            }
        }
        // This runs on every pass, so POLData always ends as the accumulated text; while acc is
        // still empty, that gives the defaults.
        TextToPOLData(acc.text(), POLData, &FModel);
    }
}

namespace {

// Groups are addressed by ID: a missing group file leaves its slot at the
// list's end, so list positions and IDs can differ.
TGroup* groupOf(DataModel& model, int AGroupID)
{
    // IDs of zero or below never reach the lookup.
    return AGroupID > 0 ? model.Groups().GroupFromID(AGroupID) : nullptr;
}

} // namespace

void TSettings::LoadGroupCOMData(int AGroupID, TCOMData* ACOMData)
{
    if (AGroupID <= 0 || sharedDisabled())
        return;
    if (const TGroup* group = groupOf(FModel, AGroupID))
        TextToCOMData(group->Data().COMDataText, ACOMData ? *ACOMData : COMData, &FModel);
}

void TSettings::LoadGroupPOLData(int AGroupID)
{
    if (const TGroup* group = groupOf(FModel, AGroupID))
        TextToPOLData(group->Data().POLDataText, POLData, &FModel);
}

SaveOutcome TSettings::saveGroupText(int AGroupID, QString TRecGroup::*AField, const QString& AText)
{
    TGroup* group = groupOf(FModel, AGroupID);
    if (!group)
        return SaveOutcome::failed(QString(), QString());
    // AField picks either COMDataText or POLDataText of the group's record.
    const QString before = group->Data().*AField;
    group->Data().*AField = AText;
    const SaveOutcome outcome = FModel.Groups().AddUpdateItem(group, false, false);
    // When the file was read again, the group holds that file's text, so putting the old value
    // back would discard it.
    if (!outcome.stored() && !outcome.reread())
        group->Data().*AField = before;
    return outcome;
}

SaveOutcome TSettings::SaveGroupCOMData(int AGroupID)
{
    return saveGroupText(AGroupID, &TRecGroup::COMDataText, COMDataToText(COMData));
}

SaveOutcome TSettings::SaveGroupPOLData(int AGroupID)
{
    return saveGroupText(AGroupID, &TRecGroup::POLDataText, POLDataToText(POLData));
}

TSettings& GetSettings()
{
    // The one settings object, owned by the process's data model.
    return GetDataModel().Settings();
}

TCOMData& GetCOMData()
{
    return GetSettings().COMData;
}

THUBData& GetHUBData()
{
    return GetSettings().HUBData;
}

TPOLData& GetPOLData()
{
    return GetSettings().POLData;
}

} // namespace qs
