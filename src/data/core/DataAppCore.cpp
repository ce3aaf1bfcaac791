/*
 * Builds the per-app core: branding and configuration objects bound to the model's data root, plus
 * the app's section name.
 */
#include "data/core/DataAppCore.h"

#include "data/core/DataModel.h"

namespace qs {

TAppCore::TAppCore(const DataModel& AModel, TAppType AAppType)
    : AppType(AAppType), Branding(std::make_unique<TBrandingCore>(AModel, AAppType)),
      Config(std::make_unique<TConfigFile>(AModel.dataRoot())), Section(AppTypeSection(AAppType))
{
}

} // namespace qs
