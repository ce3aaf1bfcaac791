#include "dialogs/settings/SettingsPathChecks.h"

#include "dialogs/settings/SettingsHubPage.h"
#include "dialogs/settings/SettingsMiscPage.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCore.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/ui/SuiteMessages.h"

namespace qs {

namespace {

enum class TCreateAnswer { Exists, Created, Declined, Failed };

// Asks before making a missing folder; a failure is reported.
TCreateAnswer askCreateFolder(TfrmSuiteSettings& AForm, const QString& APath)
{
    if (FolderExists(APath))
        return TCreateAnswer::Exists;
    if (GetSuiteMessage().Default(&AForm, PathsText::ConfirmCreate.arg(APath),
                                  PathsText::ConfirmCreateCaption, btYesNo) != mrYes)
        return TCreateAnswer::Declined;
    if (ForceFolder(APath))
        return TCreateAnswer::Created;
    GetSuiteMessage().Default(&AForm, PathsText::CouldNotCreate.arg(APath),
                              PathsText::CouldNotCreateCaption, btOK);
    return TCreateAnswer::Failed;
}

// The server-and-share form ("//server/share/..."): what a drive letter is
// not.
bool isServerPath(const QString& APath)
{
    return APath.startsWith(QStringLiteral("//"));
}

bool refuse(TfrmSuiteSettings& AForm, const QString& AText, const QString& ACaption)
{
    GetSuiteMessage().Default(&AForm, AText, ACaption, btOK);
    return false;
}

} // namespace

bool Validate_Paths(TfrmSuiteSettings& AForm)
{
    const auto& hub = static_cast<const TSettingsHubPage&>(*AForm.Page(sttHub));
    const QString cabRoot = hub.CabRootPath().trimmed();
    if (cabRoot.isEmpty())
        return refuse(AForm, PathsText::CabRootRequired, PathsText::CabRootRequiredCaption);
    // The default root is made when the first cabinet needs it.
    if (cabRoot.compare(GetMyCabinetsPath(), Qt::CaseInsensitive) != 0) {
        const TCreateAnswer answer = askCreateFolder(AForm, cabRoot);
        if (answer == TCreateAnswer::Declined || answer == TCreateAnswer::Failed)
            return false;
    }

    const auto& misc = static_cast<const TSettingsMiscPage&>(*AForm.Page(sttMisc));
    // A choice the page will not store is not the user's to mend.
    if (!misc.RecycleBinStored() || misc.RecycleBinRow() != TSettingsMiscPage::RecycleCustom)
        return true;
    const QString recycle = misc.RecycleBinPath().trimmed();
    if (recycle.isEmpty())
        return refuse(AForm, PathsText::BlankRecycle, PathsText::BlankRecycleCaption);
    if (!IsValidPath(recycle))
        return refuse(AForm, PathsText::InvalidRecycle, PathsText::InvalidRecycleCaption);
    const TCreateAnswer answer = askCreateFolder(AForm, recycle);
    if (answer == TCreateAnswer::Exists || answer == TCreateAnswer::Created)
        return true;
    // A server path may be unreachable now and come back; a local one may not.
    return isServerPath(recycle);
}

} // namespace qs
