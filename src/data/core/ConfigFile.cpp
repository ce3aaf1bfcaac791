#include "data/core/ConfigFile.h"

#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"

namespace qs {

namespace {

const QString kGeneral = QStringLiteral("General");

} // namespace

QString AppTypeSection(TAppType AAppType)
{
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
    return ReadStringEx(kGeneral, QStringLiteral("ComputerName"), QString());
}

void TConfigFile::SetComputerName(const QString& AValue)
{
    WriteStringEx(kGeneral, QStringLiteral("ComputerName"), AValue);
}

void TConfigFile::SetComputerName()
{
    SetComputerName(GetComputerNameStr());
}

QString TConfigFile::SharedDir()
{
    return ReadStringEx(kGeneral, QStringLiteral("SharedDir"), QString());
}

void TConfigFile::SetSharedDir(const QString& AValue)
{
    WriteStringEx(kGeneral, QStringLiteral("SharedDir"), AValue);
}

bool TConfigFile::SharedDisabled()
{
    return ReadBoolEx(kGeneral, QStringLiteral("SharedDisabled"), false);
}

void TConfigFile::SetSharedDisabled(bool AValue)
{
    WriteBoolEx(kGeneral, QStringLiteral("SharedDisabled"), AValue);
}

QString TConfigFile::PartnerID()
{
    return ReadStringEx(kGeneral, QStringLiteral("PartnerID"), QString());
}

void TConfigFile::SetPartnerID(const QString& AValue)
{
    WriteStringEx(kGeneral, QStringLiteral("PartnerID"), AValue);
}

bool TConfigFile::SkipStartup()
{
    return ReadBoolEx(kGeneral, QStringLiteral("SkipStartup"), false);
}

QString TConfigFile::Get_Version(const QString& ASection)
{
    return ReadStringEx(ASection, QStringLiteral("Version"), QString());
}

void TConfigFile::Set_Version(const QString& ASection, const QString& AValue)
{
    WriteStringEx(ASection, QStringLiteral("Version"), AValue);
}

QString TConfigFile::GetCustomIndexPath(const QString& ASection)
{
    return ReadStringEx(ASection, QStringLiteral("CustomIndexPath"), QString());
}

} // namespace qs
