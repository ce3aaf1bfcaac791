/*
 * Answers which optional features the suite offers, by combining three sources. The component
 * detector says what is installed, the office's deny switches in the policy settings can remove
 * features, and the PartnerID read from the configuration file shapes partner editions. Each
 * answer is computed fresh on every call, without caching.
 */
#include "data/core/DataCore.h"

#include "data/core/ConfigFile.h"
#include "data/settings/Settings.h"

// The suite's feature switches: installed components, the office's deny
// switches and the partner edition.
namespace qs {

int TDataCore::PartnerIDValue() const
{
    bool ok = false;
    // Blanks are trimmed first. For example, " 42 " gives 42, while "abc" or an empty value gives
    // 0, which is the same as having no partner.
    const int id = Config().PartnerID().trimmed().toInt(&ok);
    return ok ? id : 0;
}

bool TDataCore::AllowOutlook() const
{
    return Components().isInstalled(Component::OutlookAddin) &&
           Components().isInstalled(Component::Outlook);
}

bool TDataCore::AllowSearch() const
{
    // Only the DtSearch route honours a deny switch; an installed Windows Search enables search
    // regardless.
    return AllowDtSearch() || Components().isInstalled(Component::WindowsSearch);
}

bool TDataCore::AllowDtSearch() const
{
    return !FModel.Settings().POLData.DenyDtSearch && Components().isInstalled(Component::DtSearch);
}

bool TDataCore::AllowBackupButton() const
{
    // Offered only when there is no partner ID, that is, a value of 0.
    return PartnerIDValue() == 0 && Components().onlineBackup() &&
           !FModel.Settings().POLData.DenyBackupButton;
}

bool TDataCore::AllowPreview() const
{
    return !FModel.Settings().POLData.DenyPreview;
}

bool TDataCore::AllowIndexing() const
{
    const TPOLData& p = FModel.Settings().POLData;
    // Denying DtSearch also denies indexing. Whether DtSearch is installed is not consulted here.
    return !p.DenyIndexing && !p.DenyDtSearch;
}

bool TDataCore::AllowShredding() const
{
    return Components().isInstalled(Component::EncryptionTool) &&
           !FModel.Settings().POLData.DenyShred;
}

bool TDataCore::AllowEncryption() const
{
    return Components().isInstalled(Component::EncryptionTool) &&
           !FModel.Settings().POLData.DenyEncryption;
}

bool TDataCore::AllowUserGuide() const
{
    // One single PartnerID value hides the guide; every other value, including 0, leaves it shown
    // when the guide is installed.
    return Components().isInstalled(Component::UserGuide) && PartnerIDValue() != 65743;
}

bool TDataCore::AllowSetupWizard() const
{
    // Hidden by the deny switch or by one single PartnerID value.
    return !FModel.Settings().POLData.DenySetupWizard && PartnerIDValue() != 55619;
}

bool TDataCore::AllowModiOCR() const
{
    return Components().isInstalled(Component::Modi);
}

bool TDataCore::AllowOmniPageOCR() const
{
    return Components().isInstalled(Component::OmniPage);
}

bool TDataCore::AllowTesseractOCR() const
{
    return Components().isInstalled(Component::Tesseract);
}

bool TDataCore::AllowTransymOCR() const
{
    return Components().isInstalled(Component::Transym);
}

bool TDataCore::AllowOmniCaptureOCR() const
{
    return Components().isInstalled(Component::OmniCapture);
}

bool TDataCore::AllowOmniCaptureFormats() const
{
    return Components().isInstalled(Component::OmniCaptureFormats);
}

bool TDataCore::CanInstallWindowsOCR() const
{
    // The detector's major version must be above 9, so 10 qualifies and 9 does not.
    return Components().windowsMajorVersion() > 9;
}

bool TDataCore::AllowWindowsOCR() const
{
    return CanInstallWindowsOCR() && Components().isInstalled(Component::WindowsOcr);
}

bool TDataCore::AllowAdobeViewer() const
{
    return Components().isInstalled(Component::AdobeViewer);
}

bool TDataCore::AllowDtSearchViewer() const
{
    return Components().isInstalled(Component::DtSearch);
}

bool TDataCore::AllowPixTools() const
{
    return Components().isInstalled(Component::PixTools);
}

bool TDataCore::AllowPortal() const
{
    return !FModel.Settings().POLData.DenyPortal && PartnerIDValue() == 0;
}

bool TDataCore::AllowOutsideInViewer() const
{
    return Components().isInstalled(Component::OutsideIn);
}

bool TDataCore::AllowTips() const
{
    // Tips appear only when the branding's short name is "Quillstack", ignoring case; any other
    // short name hides them.
    return Quillstack->Branding->ShortName().compare(QLatin1String("Quillstack"),
                                                     Qt::CaseInsensitive) == 0;
}

} // namespace qs
