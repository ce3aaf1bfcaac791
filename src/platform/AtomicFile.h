#pragma once

#include "platform/ConfinedFolder.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace qs {

using AtomicSaveOptions = FileWriteOptions;

// Replaces path with bytes as a whole: written to a new file in the same
// folder, every write, the sync and the close checked, and only then
// renamed into place. On any failure (a full disk, a lost file server) the
// old file stays as it was, the new file is removed and the call returns
// false with the reason in error and its code in errno. A path that is a
// symbolic link replaces the regular file it leads to where reads follow
// it (ConfinedFolder::openByPath: the user's own link in a folder of the
// user's own, outside the shared folders); any other link there fails with
// EACCES, and so does a path that leads out of a shared folder (see
// addSharedFolder). Every whole-file save of the program goes through here;
// it is ConfinedFolder::replaceFile in the file's folder.
//
// The new file has no name while it is written (O_TMPFILE), so a process
// killed midway leaves nothing behind; it gets a short temporary name only
// for the rename. Where the file system has no unnamed files, a short named
// one is written instead; either way a target name may use the whole name
// length the file system allows.
bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                        const AtomicSaveOptions& options = {});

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
