#pragma once

#include <QString>

// What a save of an item did. It goes back through every caller to the
// window that asked for the save, which tells the user whenever the edit is
// not simply stored where it was: a window never closes on a save that
// wrote nothing, and never leaves the user believing an edit sits under a
// name it does not.
namespace qs {

struct SaveOutcome {
    enum class Kind {
        // The item's file holds the edit.
        Saved,
        // Another program had changed or replaced the item's file since it
        // was read: that file stays as the other program left it, and the
        // edit went to a new file under a new ID and a free name.
        SavedAsNew,
        // Another program had changed the item's file, which stays as it is;
        // nothing was written (a group keeps its slot and cannot move). The
        // item holds the file's record as read again.
        Changed,
        // Nothing was written.
        Failed,
    };

    Kind kind = Kind::Saved;
    // The item's name now: for SavedAsNew the free name it took.
    QString name;
    // SavedAsNew: the name the edit was made under.
    QString oldName;
    // The file written, or the one that could not be (empty when the item
    // has no folder to go to).
    QString file;

    bool stored() const { return kind == Kind::Saved || kind == Kind::SavedAsNew; }
    explicit operator bool() const { return stored(); }

    static SaveOutcome saved(const QString& AName, const QString& AFile)
    {
        return {Kind::Saved, AName, QString(), AFile};
    }
    static SaveOutcome failed(const QString& AName, const QString& AFile)
    {
        return {Kind::Failed, AName, QString(), AFile};
    }
};

} // namespace qs
