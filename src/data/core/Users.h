#pragma once

#include "data/store/DataItems.h"

// Users and groups of an office that shares a folder: at most 16 groups, a
// user item naming a logged-on user and the groups it belongs to (TagID bit
// g-1), a group item holding a name and the settings an administrator stored
// for it. Both live in the shared folder. Group membership and the
// exclusion bits of shared items are advisory: whoever can write the shared
// folder can change them.
namespace qs {

class TUser : public TDataItemOf<TRecUser> {
public:
    using TDataItemOf::TDataItemOf;
};

class TGroup : public TDataItemOf<TRecGroup> {
public:
    using TDataItemOf::TDataItemOf;
};

class TUsers : public TDataItems {
public:
    explicit TUsers(DataModel& AModel) : TDataItems(AModel, itUser) {}

    // Loads the users, then derives the current user's group list.
    void LoadUsers();
    // [1], then every further group 2..16 of the named user, ascending.
    TGroupIDArray GetGroupIDs(const QString& AUserName) const;
    // A new shared user in group 1 and AGroupID, saved; nullptr without a name.
    TUser* AddUser(const QString& AName, int AGroupID);
};

class TGroups : public TDataItems {
public:
    explicit TGroups(DataModel& AModel) : TDataItems(AModel, itGroup) {}

    // Only with a usable shared folder: loads, then fills up to 16 groups.
    void LoadGroups();
    void AddDefaultGroups();
    // The first free slot (StatusID 1); nullptr when all 16 are in use.
    TGroup* NextGroup() const;
    // Failed, with no file, when every slot is in use.
    SaveOutcome AddGroup(const QString& AName);
    // The names of the current user's groups, ", "-joined; "All Users" when none.
    QString GetGroupNames() const;
    // The group with that ID, whatever its place in the list.
    TGroup* GroupFromID(int AID) const;
};

} // namespace qs
