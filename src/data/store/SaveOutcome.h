#pragma once

#include <QString>

// What a save of an item did. It goes back through every caller to the
// window that asked for the save, which tells the user whenever the edit is
// not simply stored: a window never closes on a save that wrote nothing.
namespace qs {

struct SaveOutcome {
    enum class Kind {
        // The item's file holds the edit.
        Saved,
        // Another program had changed or replaced the item's file since it
        // was read: nothing was written and that file stays as it is. The
        // item holds the file's record as read again, so the next save goes
        // over it.
        Changed,
        // Another program had deleted the item's file since it was read:
        // nothing was written. The next save makes the file anew.
        Deleted,
        // Nothing was written.
        Failed,
    };

    Kind kind = Kind::Saved;
    // The item's name now (for Changed, as read again).
    QString name;
    // The file written, or the one that could not be (empty when the item
    // has no folder to go to).
    QString file;

    bool stored() const { return kind == Kind::Saved; }
    explicit operator bool() const { return stored(); }
    // The item took its file's record again: a window that changed the item
    // for the save leaves it so, and keeps its own edits for the next OK.
    bool reread() const { return kind == Kind::Changed; }

    static SaveOutcome saved(const QString& AName, const QString& AFile)
    {
        return {Kind::Saved, AName, AFile};
    }
    static SaveOutcome failed(const QString& AName, const QString& AFile)
    {
        return {Kind::Failed, AName, AFile};
    }
};

} // namespace qs
