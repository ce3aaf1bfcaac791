#pragma once

#include <QString>

namespace qs {

// What the item store needs from the data core: where the shared folder is,
// who may change shared items, and how other computers hear of changes. The
// data core implements it; DataModel starts with BasicDataCoreAccess, which
// reads the shared folder from the configuration file.
class DataCoreAccess {
public:
    virtual ~DataCoreAccess() = default;
    // Sharing switched off on this computer.
    virtual bool SharedDisabled() const = 0;
    // Sharing switched off by configuration (or by the program kind), whether
    // or not the folder can be reached: what decides where shared items are
    // read from.
    virtual bool SharedSwitchedOff() const { return SharedDisabled(); }
    // The office's shared folder as configured (may be blank or missing).
    virtual QString SharedDir() const = 0;
    // The shared folder is set but unreachable, so its local copy is used.
    virtual void SetIsSharedCached(bool AValue) = 0;
    // The current user administers the shared folder.
    virtual bool IsAdmin() const = 0;
    // Tells the suite's programs on other computers that shared items changed.
    virtual void PostTransactionUpdateMessage() = 0;
    // An import brought in items.
    virtual void SetHasImports(bool AValue) = 0;
};

} // namespace qs
