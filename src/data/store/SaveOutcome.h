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
        // Another program had deleted the item's file since it was read, or
        // its file holds another item now (the item was deleted and its ID
        // given to a new one, or it was renamed): nothing was written. The
        // next save makes the item anew under its own name and a free ID,
        // never over the other item.
        Deleted,
        // Another program had put something under the item's file name that
        // cannot be read as an item (empty, not an item, too large, not a
        // regular file): nothing was written. The next save replaces what is
        // there, while it is still that.
        Unreadable,
        // A save anew found another item of the name in the folder (another
        // program made it meanwhile): nothing was written.
        NameTaken,
        // Nothing was written.
        Failed,
    };

    Kind kind = Kind::Saved;
    // The item's name now (for Changed, as read again); for Deleted, the
    // name its file held.
    QString name;
    // The file written, or the one that could not be (empty when the item
    // has no folder to go to).
    QString file;
    // For Deleted: the name of the item its file holds now; empty when the
    // file is gone.
    QString other = {};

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
