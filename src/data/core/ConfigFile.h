#pragma once

#include "frame/IniFileEx.h"

#include <QString>

#include <cstdint>

// "QSKey.ini" in the suite's data folder: where the office's shared folder
// lies, whether sharing is off, the computer's name, a partner number, and
// one section per suite product with its version and index folder.
namespace qs {

enum TAppType : std::uint8_t { appNone, appQuillstack, appVellConvert };

// The product's section: "Quillstack", "VellConvert" ("None" for appNone).
QString AppTypeSection(TAppType AAppType);

// Every setter returns whether the file holds the value now; a window that
// stores through one tells the user when it did not.
class TConfigFile : public TIniFileEx {
public:
    static constexpr const char* kFileName = "QSKey.ini";

    // The file in ADataRoot (the suite's data folder).
    explicit TConfigFile(const QString& ADataRoot);

    QString ComputerName();
    bool SetComputerName(const QString& AValue);
    // Writes the local computer's name.
    bool SetComputerName();
    QString SharedDir();
    bool SetSharedDir(const QString& AValue);
    bool SharedDisabled();
    bool SetSharedDisabled(bool AValue);
    // Both in one write: the folder and the switch are stored together or
    // not at all.
    bool SetShared(const QString& ADir, bool ADisabled);
    QString PartnerID();
    bool SetPartnerID(const QString& AValue);
    bool SkipStartup();

    QString Get_Version(const QString& ASection);
    bool Set_Version(const QString& ASection, const QString& AValue);
    QString GetCustomIndexPath(const QString& ASection);
};

} // namespace qs
