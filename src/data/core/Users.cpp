/*
 * Loads and edits the users and groups kept in the shared folder. A user's groups are the set bits
 * of its TagID, and LoadUsers stores the current user's group list in the model. LoadGroups loads
 * only when a shared folder is usable, forces group 1 to be the in-use "All Users" group, then
 * fills missing slots up to kGroupCount. AddGroup claims the first free slot (StatusID 1) and puts
 * its old name and status back when the save neither stored nor reread it.
 */
#include "data/core/Users.h"

#include "frame/MyUtilsFiles.h"

namespace qs {

namespace {

const QString kAllUsers = QStringLiteral("All Users");

} // namespace

void TUsers::LoadUsers()
{
    LoadItems(MakeLoader<TUser>());
    Model().SetUserGroupIDs(GetGroupIDs(Model().userName()));
}

TGroupIDArray TUsers::GetGroupIDs(const QString& AUserName) const
{
    // Group 1 is always first, even for an unknown user. Bit g-1 marks group g: TagID 0b1010 gives
    // [1, 2, 4].
    TGroupIDArray ids{1};
    const TDataItem* user = GetItem(AUserName);
    if (!user)
        return ids;
    const quint32 tag = quint32(user->TagID());
    for (int g = 2; g <= kGroupCount; ++g) {
        if (tag & (quint32(1) << (g - 1)))
            ids.append(g);
    }
    return ids;
}

TUser* TUsers::AddUser(const QString& AName, int AGroupID)
{
    auto user = std::make_unique<TUser>(this);
    user->Data().Name = AName;
    user->Shared = true;
    // Group 1 is set first, so the user belongs to it even when AGroupID is ignored.
    user->SetTagID(1, 1);
    user->SetTagID(AGroupID, 1); // ignores numbers below 1
    return static_cast<TUser*>(AddNewItem(std::move(user), false, false));
}

void TGroups::LoadGroups()
{
    DataCoreAccess& core = Model().dataCore();
    const QString shared = core.SharedDir().trimmed();
    if (core.SharedDisabled() || shared.isEmpty() || !FolderExists(shared))
        return;
    // Whatever its file says, group 1 is marked in use (StatusID 0) and named "All Users".
    LoadItems([this](const void* PData, bool AShared) -> std::unique_ptr<TDataItem> {
        auto group = std::make_unique<TGroup>(this);
        group->Data() = *static_cast<const TRecGroup*>(PData);
        group->Shared = AShared;
        if (group->Data().ID == 1) {
            group->Data().StatusID = 0;
            group->Data().Name = kAllUsers;
        }
        return group;
    });
    AddDefaultGroups();
}

void TGroups::AddDefaultGroups()
{
    // Counting from Count()+1 makes only the missing slots. The loop stops early when no ID is
    // left or an add fails.
    for (int n = int(Count()) + 1; n <= kGroupCount; ++n) {
        auto group = std::make_unique<TGroup>(this);
        group->Shared = true;
        // A slot is named after the ID it gets, which differs from n when a
        // group file in the middle is missing.
        const int id = GetNextID(true, true);
        if (id <= 0)
            break;
        group->Data().ID = id;
        group->Data().Name = id == 1 ? kAllUsers : QStringLiteral("<Group %1>").arg(id);
        group->Data().StatusID = id == 1 ? 0 : 1;
        if (!AddNewItem(std::move(group), false, false))
            break;
    }
    // More than 16: the extra lines go, their files stay.
    while (Count() > kGroupCount)
        Items.Take(Count() - 1);
}

TGroup* TGroups::NextGroup() const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        if (Items.Item(i)->StatusID() == 1)
            return static_cast<TGroup*>(Items.Item(i));
    }
    return nullptr;
}

SaveOutcome TGroups::AddGroup(const QString& AName)
{
    TGroup* group = NextGroup();
    // With no free slot, the result is a failure and nothing is written.
    if (!group)
        return SaveOutcome::failed(AName, QString());
    const QString name = group->Name();
    const int status = group->StatusID();
    group->SetName(AName);
    group->SetStatusID(0);
    const SaveOutcome outcome = AddUpdateItem(group, false, false);
    // The in-memory slot gets its old name and free status back and is saved again.
    if (!outcome.stored() && !outcome.reread()) {
        // The slot stays free, as its file said.
        group->SetName(name);
        group->SetStatusID(status);
        AddUpdateItem(group, true, true);
    }
    return outcome;
}

QString TGroups::GetGroupNames() const
{
    QStringList names;
    // Names follow the UserGroupIDs order, and missing or nameless groups are skipped. For
    // example, [1, 3] with default names gives "All Users, <Group 3>".
    for (int id : Model().UserGroupIDs()) {
        if (const TGroup* group = GroupFromID(id); group && !group->Name().isEmpty())
            names.append(group->Name());
    }
    const QString joined = names.join(QStringLiteral(", "));
    return joined.isEmpty() ? kAllUsers : joined;
}

TGroup* TGroups::GroupFromID(int AID) const
{
    // IDs outside 1..kGroupCount return nullptr without searching.
    if (AID < 1 || AID > kGroupCount)
        return nullptr;
    return static_cast<TGroup*>(GetItemFromID(AID, true));
}

} // namespace qs
