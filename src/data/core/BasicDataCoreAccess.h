#pragma once

#include "data/core/DataCoreAccess.h"

namespace qs {

// The data core's answers kept as plain values: what the item store runs on
// until the data core is installed, and what tests set directly.
class BasicDataCoreAccess : public DataCoreAccess {
public:
    bool SharedDisabled() const override { return sharedDisabled; }
    QString SharedDir() const override { return sharedDir; }
    void SetIsSharedCached(bool AValue) override { isSharedCached = AValue; }
    bool IsAdmin() const override { return admin; }
    void PostTransactionUpdateMessage() override { ++noticesPosted; }
    void SetHasImports(bool AValue) override { hasImports = AValue; }

    QString sharedDir;
    bool sharedDisabled = false;
    bool admin = false;
    bool isSharedCached = false;
    bool hasImports = false;
    int noticesPosted = 0;
};

} // namespace qs
