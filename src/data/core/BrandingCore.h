#pragma once

#include "data/core/ConfigFile.h"

#include <QString>

#include <cstdint>

namespace qs {

class DataModel;

enum TBrandingType : std::uint8_t {
    brProductName,
    brCompany,
    brHomeURL,
    brSupportURL,
    brDownloadURL,
    brScreenShareURL,
    brUninstallURL,
};

// Product and company names an installer may override in the machine
// registry; read on every call.
class TBrandingCore {
public:
    TBrandingCore(const DataModel& AModel, TAppType AAppType) : FModel(AModel), AppType(AAppType) {}

    // The trimmed registry value, or the built-in default when it is empty.
    QString GetStr(TBrandingType ABrand) const;
    QString ProductName() const { return GetStr(brProductName); }
    // "Quillstack" (or "VellConvert") when the product name carries it after
    // a blank, else the product name.
    QString ShortName() const;

private:
    const DataModel& FModel;

public:
    TAppType AppType;
};

// The registry value name of a branding value ("ProductName", ...).
QString BrandingValueName(TBrandingType ABrand);

} // namespace qs
