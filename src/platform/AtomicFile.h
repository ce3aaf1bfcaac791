#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

namespace qs {

struct AtomicSaveOptions {
    // The new file's permissions; by default those of the file it replaces,
    // or the usual ones (0666 less the umask) for a new file.
    std::optional<QFileDevice::Permissions> permissions;
    // Forces the bytes to disk before the rename. Only files that do not
    // outlive the session (the runtime folder) may skip it.
    bool sync = true;
};

// Replaces path with bytes as a whole: written to a new file in the same
// folder, every write, the sync and the close checked, and only then
// renamed into place. On any failure (a full disk, a lost file server) the
// old file stays as it was, the new file is removed and the call returns
// false with the reason in error and its code in errno. A path that is a
// symbolic link replaces the file it points to, except below a shared folder
// (see addSharedFolder). Every whole-file save of the program goes through
// here.
//
// The new file has no name while it is written (O_TMPFILE), so a process
// killed midway leaves nothing behind; it gets a short temporary name only
// for the rename. Where the file system has no unnamed files, a short named
// one is written instead; either way a target name may use the whole name
// length the file system allows.
bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                        const AtomicSaveOptions& options = {});

// Folders that other users write as well (the common data folder, a shared
// data folder, cabinet and drawer folders). A save below one of them never
// writes through a link that leads out of it, whether the link is the file
// or a folder on the way: whoever may write there could otherwise make this
// user's program rewrite any file of this user's. Such a save fails with
// EACCES. Registering a folder twice costs nothing; the test harness forgets
// them between tests.
void addSharedFolder(const QString& folder);

// Whether a file call that failed with err (an errno value) may succeed when
// tried again a moment later: another program holding the file or a lock on
// it. A missing folder, a refused access, a read-only or full disk stay as
// they are, so a caller gives up on them at once.
bool mayPassOnRetry(int err);

// Tests: pause is called once the new bytes are written and synced, before
// the new file gets any name; namedOnly makes saves take the way of file
// systems without unnamed files.
void setSaveHooksForTests(std::function<void()> pause, bool namedOnly);

} // namespace qs
