/*
 * Answers the component detector's questions by handing each one to the frame's
 * installed-component tests. A few components are found by checking that a file exists, either at
 * a path the frame gives or below the program folder. The settings switches and program paths are
 * passed through unchanged, and nothing is cached, so every call asks again.
 */
#include "data/core/ComponentDetector.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/InstalledComponents.h"
#include "frame/MyUtilsSystem.h"

#include <QFileInfo>

namespace qs {

namespace {

bool fileExists(const QString& path)
{
    // An empty path is false without touching the file system, and a folder does not count as a
    // file.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

bool InstalledComponentDetector::isInstalled(Component AComponent)
{
    // Each Component value has its own case; the false after the switch covers values outside the
    // enum.
    switch (AComponent) {
    case Component::OutlookAddin:
        return IsOutlookAddinInstalled();
    case Component::Outlook:
        return IsOutlookInstalled();
    case Component::WindowsSearch:
        return IsWindowsSearchInstalled();
    case Component::DtSearch:
        return IsDtSearchInstalled();
    case Component::EncryptionTool:
        return IsEncryptionToolInstalled();
    case Component::UserGuide:
        return fileExists(GetUserGuidePath());
    case Component::Modi:
        return IsModiInstalled();
    case Component::OmniPage:
        return IsOmniPageInstalled();
    case Component::Tesseract:
        return IsTesseractInstalled();
    case Component::Transym:
        return IsTransymInstalled();
    case Component::OmniCapture:
        return IsOmniCaptureInstalled();
    case Component::OmniCaptureFormats:
        // The path is relative to the program folder, not to the data folder.
        return fileExists(GetAppDir() + QStringLiteral("/Omni/RecAPIPlus.dll"));
    case Component::WindowsOcr:
        return IsWindowsOcrInstalled();
    case Component::AdobeViewer:
        // Either viewer program counts as the component.
        return IsAcrobatInstalled() || IsAdobeReaderInstalled();
    case Component::PixTools:
        return fileExists(GetPixToolsScannerExePath());
    case Component::OutsideIn:
        return IsOutsideInInstalled();
    }
    return false;
}

int InstalledComponentDetector::windowsMajorVersion()
{
    // The platform answers as a current Windows would.
    return IsWindows10OrLater() ? 10 : 6;
}

bool InstalledComponentDetector::onlineBackup()
{
    // The settings file is read again on every call.
    return ReadCustomSettings().OnlineBackup;
}

bool InstalledComponentDetector::ver10()
{
    return ReadCustomSettings().Ver10;
}

QString InstalledComponentDetector::crashPlanPath()
{
    return GetCrashPlanExePath();
}

QString InstalledComponentDetector::scanSnapCommonCfg()
{
    return GetScanSnapCommonCfgPath();
}

} // namespace qs
