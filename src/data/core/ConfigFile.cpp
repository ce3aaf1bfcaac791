/*
 * Reads and writes one ini file in the data root through TIniFileEx's Ex methods. The "General"
 * section holds the computer name, the shared folder, the sharing switch, the partner number and
 * the skip-startup flag. Per-product sections hold a Version and a CustomIndexPath. Getters fall
 * back to an empty string or false when a key is missing, and setters return the write's result.
 */
#include "data/core/ConfigFile.h"

#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"

namespace qs {

namespace {

// This section name is shared by every General key below.
const QString kGeneral = QStringLiteral("General");

} // namespace

QString AppTypeSection(TAppType AAppType)
{
    // The default covers appNone and any value outside the enum.
    switch (AAppType) {
    case appQuillstack:
        return QStringLiteral("Quillstack");
    case appVellConvert:
        return QStringLiteral("VellConvert");
    default:
        return QStringLiteral("None");
    }
}

TConfigFile::TConfigFile(const QString& ADataRoot)
    : TIniFileEx(IncludePathDelimiter(ADataRoot) + QLatin1String(kFileName))
{
}

QString TConfigFile::ComputerName()
{
    // An empty string means the key is absent or empty.
    return ReadStringEx(kGeneral, QStringLiteral("ComputerName"), QString());
}

bool TConfigFile::SetComputerName(const QString& AValue)
{
    return WriteStringEx(kGeneral, QStringLiteral("ComputerName"), AValue);
}

bool TConfigFile::SetComputerName()
{
    // Stores the name the system reports for this computer.
    return SetComputerName(GetComputerNameStr());
}

QString TConfigFile::SharedDir()
{
    return ReadStringEx(kGeneral, QStringLiteral("SharedDir"), QString());
}

bool TConfigFile::SetSharedDir(const QString& AValue)
{
    return WriteStringEx(kGeneral, QStringLiteral("SharedDir"), AValue);
}

bool TConfigFile::SharedDisabled()
{
    return ReadBoolEx(kGeneral, QStringLiteral("SharedDisabled"), false);
}

bool TConfigFile::SetSharedDisabled(bool AValue)
{
    return WriteBoolEx(kGeneral, QStringLiteral("SharedDisabled"), AValue);
}

bool TConfigFile::SetShared(const QString& ADir, bool ADisabled)
{
    // A single WriteStringsEx call stores both keys, with the switch written as "1" or "0".
    return WriteStringsEx(kGeneral, {{QStringLiteral("SharedDir"), ADir},
                                     {QStringLiteral("SharedDisabled"),
                                      ADisabled ? QStringLiteral("1") : QStringLiteral("0")}});
}

QString TConfigFile::PartnerID()
{
    return ReadStringEx(kGeneral, QStringLiteral("PartnerID"), QString());
}

bool TConfigFile::SetPartnerID(const QString& AValue)
{
    return WriteStringEx(kGeneral, QStringLiteral("PartnerID"), AValue);
}

// Read only; this class has no setter for it.
bool TConfigFile::SkipStartup()
{
    return ReadBoolEx(kGeneral, QStringLiteral("SkipStartup"), false);
}

QString TConfigFile::Get_Version(const QString& ASection)
{
    // Unlike the General keys, the section is chosen by the caller.
    return ReadStringEx(ASection, QStringLiteral("Version"), QString());
}

bool TConfigFile::Set_Version(const QString& ASection, const QString& AValue)
{
    return WriteStringEx(ASection, QStringLiteral("Version"), AValue);
}

QString TConfigFile::GetCustomIndexPath(const QString& ASection)
{
    return ReadStringEx(ASection, QStringLiteral("CustomIndexPath"), QString());
}

} // namespace qs
