#pragma once

#include "data/core/BrandingCore.h"
#include "data/core/ConfigFile.h"

#include <memory>

namespace qs {

class DataModel;

// The data core's object for one suite product: its branding and its
// section of the configuration file (through a configuration file of its
// own; the file's lock keeps it consistent with the others).
class TAppCore {
public:
    TAppCore(const DataModel& AModel, TAppType AAppType);

    TAppType AppType;
    std::unique_ptr<TBrandingCore> Branding;
    std::unique_ptr<TConfigFile> Config;
    QString Section;

    QString Version() const { return Config->Get_Version(Section); }
    bool SetVersion(const QString& AValue) { return Config->Set_Version(Section, AValue); }
    QString GetCustomIndexPath() const { return Config->GetCustomIndexPath(Section); }
};

} // namespace qs
