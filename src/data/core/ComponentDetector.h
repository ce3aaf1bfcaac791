#pragma once

#include <QString>

// What the data core's feature switches ask about this computer: installed
// programs and engines, files of the install, and the developer switches.
// The default answers come from the frame's installed-component tests;
// tests put a fake in their place.
namespace qs {

enum class Component {
    OutlookAddin, // the suite's Outlook add-in library
    Outlook,
    WindowsSearch,
    DtSearch,
    EncryptionTool,
    UserGuide, // the user guide file
    Modi,
    OmniPage,
    Tesseract, // the engine and its data folder
    Transym,
    OmniCapture,
    OmniCaptureFormats, // "RecAPIPlus.dll" in the program folder's "Omni"
    WindowsOcr,         // the suite's Windows-OCR app service
    AdobeViewer,        // Acrobat or Adobe Reader
    PixTools,           // the suite's PixTools scanner program
    OutsideIn,
};

class ComponentDetector {
public:
    virtual ~ComponentDetector() = default;
    virtual bool isInstalled(Component AComponent) = 0;
    virtual int windowsMajorVersion() = 0;
    // "Settings-Custom.ini" switches.
    virtual bool onlineBackup() = 0;
    virtual bool ver10() = 0;
    // The CrashPlan desktop program; empty when missing.
    virtual QString crashPlanPath() = 0;
    // The ScanSnap software's "SsCommon.cfg"; empty when it is not installed.
    virtual QString scanSnapCommonCfg() = 0;
};

// The frame's installed-component tests.
class InstalledComponentDetector : public ComponentDetector {
public:
    bool isInstalled(Component AComponent) override;
    int windowsMajorVersion() override;
    bool onlineBackup() override;
    bool ver10() override;
    QString crashPlanPath() override;
    QString scanSnapCommonCfg() override;
};

} // namespace qs
