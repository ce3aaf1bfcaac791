#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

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
// false with the reason in error and its code in errno. A path that is a symbolic link replaces
// the file it points to. Every whole-file save of the program goes through
// here.
bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                        const AtomicSaveOptions& options = {});

// Whether a file call that failed with err (an errno value) may succeed when
// tried again a moment later: another program holding the file or a lock on
// it. A missing folder, a refused access, a read-only or full disk stay as
// they are, so a caller gives up on them at once.
bool mayPassOnRetry(int err);

} // namespace qs
