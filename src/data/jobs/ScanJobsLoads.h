#pragma once

#include "data/core/DataCore.h"

#include <vector>

namespace qs {

// Appends the start-up loads of the scan profiles (step H4) and the OCR
// profiles (step H5) to the data core's list.
void AddProfileCollectionLoads(std::vector<TDataCore::CollectionLoad>& ALoads);

} // namespace qs
