#pragma once

#include "data/core/DataCore.h"

#include <QString>

#include <vector>

// The start-up loads of the naming rules and custom lists, and what they
// need of the data core.
namespace qs {

// The data core's older shared group folder; empty without a data core.
QString OldSharedGroupDirOf(const DataModel& AModel);
// Step H2: the one-time conversion of the older naming files (local, then
// shared), the load, and the default rule when there is none.
void LoadNamingRules(DataModel& AModel);
// Step H3: the custom lists.
void LoadCustomListsOf(DataModel& AModel);
// Appends the two loads to the data core's start-up list.
void AddNamingCollectionLoads(std::vector<TDataCore::CollectionLoad>& ALoads);

} // namespace qs
