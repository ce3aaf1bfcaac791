#pragma once

#include "platform/SharedFolders.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace qs {

// What a file is: found again by stamp() only while the name still leads to
// the very same file, unchanged. Where its bytes were read or written, their
// digest as well: some file systems give a file a new inode number while
// nothing in it changed (FUSE mounts without use_ino once the kernel forgot
// the file, network mounts whose client makes the numbers up), and then only
// the bytes tell that it is still the same file (ConfinedFolder::stillHolds).
//
// Nor does the look alone tell while the file's time is not older than the
// look: many file systems keep whole seconds (network and FUSE mounts; FAT
// two), so an edit in place within that step that keeps the size leaves
// device, inode, size and time as they were. Such a stamp is racy, and
// only the bytes tell then too.
struct FileStamp {
    quint64 dev = 0;
    quint64 ino = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    QByteArray digest; // digestOf the bytes; empty when not known
    // When the look was made, by the system's real-time clock (the clock
    // file times come from), in nanoseconds since the epoch; 0: not known.
    qint64 lookedNs = 0;
    bool valid() const { return ino != 0; }
    bool sameFile(const FileStamp& o) const { return valid() && dev == o.dev && ino == o.ino; }
    // The same file, as the look shows it; neither the digest nor the time
    // of the look is looked at (see trusts).
    bool operator==(const FileStamp& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs;
    }
    // The file's time lies within one step of the file system's before the
    // look, or later: a change after the look may not have changed it. A
    // time in whole seconds may come from a file system that keeps no more
    // (kRacyNs); one with a fraction comes from one that keeps fractions
    // (kRacyFineNs).
    bool racy() const
    {
        const qint64 step = mtimeNs % 1'000'000'000 == 0 ? kRacyNs : kRacyFineNs;
        return lookedNs == 0 || mtimeNs > lookedNs - step;
    }
    // now, a later look at the name, shows this very file unchanged by the
    // look alone; a racy stamp never does (its bytes must tell).
    bool trusts(const FileStamp& now) const { return *this == now && !racy(); }
    // Two seconds, the coarsest step file systems keep times in, and one
    // more for a file server's clock a little behind ours and for the
    // coarse clock the kernel stamps files with.
    static constexpr qint64 kRacyNs = 3'000'000'000;
    // Ten milliseconds, the coarsest fraction kept (exFAT; the kernel's
    // coarse clock ticks at least as often), several times over.
    static constexpr qint64 kRacyFineNs = 100'000'000;
    // The real-time clock now, as lookedNs holds it. Never the process
    // clock: tests move that one, and file times follow the real one.
    static qint64 lookTime();
    // A digest strong enough that no one makes other bytes that match it.
    static QByteArray digestOf(QByteArrayView bytes);
};

struct FileWriteOptions {
    // The new file's permissions; by default those of the file it replaces
    // (where the file system sets no modes, the new file's own, unless they
    // give someone more), or the usual ones (0666 less the umask) for a new
    // file, either way with the group rights of a folder others write
    // through its group (takeFolderGroupRights). Given here, they are the
    // file's exactly.
    std::optional<QFileDevice::Permissions> permissions;
    // Forces the bytes to disk before the file gets its name. Only files
    // that do not outlive the session (the runtime folder) may skip it.
    bool sync = true;
};

// One folder that others may write too, opened once. Every action is
// relative to that open folder and never follows a link at its last step,
// so neither a folder swapped for a link meanwhile nor a link planted under
// a file's name moves it elsewhere. Files are opened only when regular,
// without blocking (a FIFO or device planted under the name is refused), and
// read to a bound. Names are single names in the folder, never paths.
//
// Failures return false (or -1) with the reason in errno.
class ConfinedFolder {
public:
    enum class LastStep { Follow, NoFollow };

    ConfinedFolder() = default;
    // Opens folder; a link at its last step is followed unless told not to.
    // Below a registered shared folder the folder must really lie inside
    // the place that folder led to when it was registered, and not below a
    // refused one, or the open fails with EACCES. reachedAs is the path the
    // caller came by, when it differs (a link the caller resolved itself):
    // its shared folders count, not only those of folder.
    explicit ConfinedFolder(const QString& folder, LastStep last = LastStep::Follow,
                            const QString& reachedAs = {});
    ~ConfinedFolder();
    ConfinedFolder(ConfinedFolder&& other) noexcept;
    ConfinedFolder& operator=(ConfinedFolder&& other) noexcept;
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // The folder name inside this one, never through a link; with create it
    // is made first when missing (0777 less the umask, and the group rights
    // of this folder where others write it through its group:
    // takeFolderGroupRights).
    ConfinedFolder openSubFolder(const QString& name, bool create = false) const;
    // Opens folder as the constructor does, making missing folders on the
    // way: the part that exists is opened and checked, every part below it
    // is made and opened inside it, never through a link.
    static ConfinedFolder openMaking(const QString& folder);

    bool isOpen() const { return m_fd >= 0; }
    // The errno of a failed open, 0 when open.
    int openError() const { return m_openError; }
    // What failed to open, or the shared folder it leads out of; the
    // system's text for openError() is not part of it.
    QString openErrorString() const;
    const QString& path() const { return m_path; }
    // Where the open folder really is now.
    QString realPath() const;
    int fd() const { return m_fd; }

    // The entry itself (a link is not followed).
    bool stat(const QString& name, struct stat* st) const;
    FileStamp stamp(const QString& name) const;
    // The stamp of a stat made at lookedNs (FileStamp::lookTime() taken
    // right before it); by default the time now, for a stat just made.
    static FileStamp stampOf(const struct stat& st, qint64 lookedNs = FileStamp::lookTime());

    // Opens an existing regular file (flags: O_RDONLY, O_WRONLY or O_RDWR
    // and modifiers); a link, FIFO, device or folder under the name fails
    // with ELOOP, ENXIO or EISDIR and is left as it is. The descriptor
    // does not block and is closed on exec.
    int openRegular(const QString& name, int flags = O_RDONLY) const;
    // The same, creating the file when the name is free (never through a
    // link). created tells which happened.
    int openOrCreateRegular(const QString& name, int flags, mode_t mode = 0666,
                            bool* created = nullptr) const;
    // A new name only, exclusively (O_EXCL); EEXIST when taken. What the
    // umask took of mode's group rights, a folder that others write through
    // its group gives back (takeFolderGroupRights; so does
    // openOrCreateRegular).
    int createExclusive(const QString& name, int flags = O_WRONLY, mode_t mode = 0666) const;

    enum class Read { Ok, Missing, NotRegular, TooLarge, Failed };
    // The whole of a regular file of at most maxBytes. out's memory is
    // reused when large enough; it is empty unless the read was Ok. read,
    // when given, receives the file as read, with the digest of its bytes:
    // what a checked replace of it later expects (replaceFile).
    Read readRegular(const QString& name, qint64 maxBytes, QByteArray* out,
                     FileStamp* read = nullptr) const;

    // A file named by path, as whole-file reads and saves by path find it:
    // the folder it lies in, opened as the constructor does, and its name
    // there. A link at the last step is followed only where nobody but the
    // user can have put it: a link of this user or root, in a folder only
    // this user writes (othersMayWrite), outside every registered shared
    // folder (a dotfile manager's link to the settings); so are the links
    // it leads to, 40 at most, and a save goes through one only to a
    // regular file. Any other link there is refused, by reads and saves
    // alike: refusedLink names it, and nothing may be read or written in
    // its place.
    struct ByPath;
    static ByPath openByPath(const QString& path);

    // The same for a file by path in any folder (openByPath): the user's own
    // links are followed, but only to a regular file, and nothing blocks; a
    // refused link is NotRegular.
    static Read readRegularPath(const QString& path, qint64 maxBytes, QByteArray* out);

    // The same for a file open as fd and not read from yet; fd stays open
    // (for a file that is read and then added to through one descriptor).
    static Read readOpen(int fd, qint64 maxBytes, QByteArray* out);

    // An unnamed file in this folder (O_TMPFILE): -1 where the file system
    // has none (or tests said so).
    int createUnnamed(int flags = O_WRONLY, mode_t mode = 0666) const;
    // Gives a complete unnamed file of this folder its name; never replaces
    // a name (EEXIST).
    bool linkUnnamed(int fd, const QString& name) const;
    // A second name for from; never replaces a name (EEXIST).
    bool link(const QString& from, const QString& to) const;
    // Replaces to with from.
    bool rename(const QString& from, const QString& to) const;
    // Removes the name (a link itself, never what it leads to).
    bool remove(const QString& name) const;
    // Whether name still leads to the file expected describes, unchanged:
    // the same file (device and inode) of the same size and time, where
    // expected is not racy; or, where only the number changed or expected
    // is racy, a regular file of that size and time whose bytes have
    // expected's digest (opened here without following a link, read to at
    // most that size). Otherwise false, with errno ESTALE, or the look's
    // own (ENOENT: nothing there). The bytes are read only in those two
    // cases, so only files changed within moments of their look cost a
    // read.
    bool stillHolds(const QString& name, const FileStamp& expected) const;
    // Removes the name only while it still leads to the file expected
    // (stillHolds; with sameFileOnly, that very file as it was: device,
    // inode, size and time, never another with the same bytes). Between the
    // look and the removal no program of the suite changes it (they replace
    // whole files under a new inode), so the window is one system call wide.
    bool removeIfStill(const QString& name, const FileStamp& expected,
                       bool sameFileOnly = false) const;
    void sync() const;

    enum class Create { Created, NameTaken, Failed };
    // Creates name holding bytes, never replacing a name: written complete
    // and synced without a name (or under a temporary one beside), then
    // linked to name, so no reader ever sees half of it and whoever comes
    // second gets NameTaken. Where the file system has no links, the name is
    // created exclusively and then written. made receives the new file, with
    // the digest of bytes.
    Create createFile(const QString& name, QByteArrayView bytes,
                      const FileWriteOptions& options = {}, FileStamp* made = nullptr,
                      QString* error = nullptr) const;
    // Replaces name with bytes as a whole: written complete and synced under
    // no name, then renamed over it. On any failure the old file stays and
    // nothing is left beside it. A link under name is replaced, not followed.
    // With onlyIfStill, the name is replaced only while it still leads to
    // that very file (stillHolds), looked at right before the rename;
    // otherwise nothing is written and errno is ESTALE. made receives the
    // new file, with the digest of bytes.
    bool replaceFile(const QString& name, QByteArrayView bytes,
                     const FileWriteOptions& options = {}, QString* error = nullptr,
                     const FileStamp* onlyIfStill = nullptr, FileStamp* made = nullptr) const;

    // Writes all of bytes to fd, going on after interrupted or short writes.
    static bool writeAll(int fd, QByteArrayView bytes);

private:
    struct Pending;
    bool writePending(Pending& p, const QString& name, QByteArrayView bytes,
                      const FileWriteOptions& options, bool keepMode, bool named = false) const;
    std::optional<Create> createLinked(const QString& name, QByteArrayView bytes,
                                       const FileWriteOptions& options, bool named, FileStamp* made,
                                       QString* error) const;
    void closePending(Pending& p) const;
    void close();

    QString m_path;
    QString m_openErrorText;
    int m_fd = -1;
    int m_openError = 0;
    bool m_pathOnly = false;
};

struct ConfinedFolder::ByPath {
    ConfinedFolder folder;
    QString name;
    // The link not followed; empty when none was refused.
    QString refusedLink;
    // How many links led to name (0: path names it itself).
    int linksFollowed = 0;
};

// Tests: pause is called once the new bytes are written and synced, before
// the new file gets any name; namedOnly makes saves take the way of file
// systems without unnamed files, noLinks that of file systems without links.
void setFileWriteHooksForTests(std::function<void()> pause, bool namedOnly, bool noLinks = false);
// Tests: called with the file's name where a checked act found the name
// still leading to the file expected, right before it acts on it (the
// rename of replaceFile with onlyIfStill, the removal of removeIfStill by
// stillHolds): what another program does in that moment meets the act.
// An empty function removes it.
void setCheckedActHookForTests(std::function<void(const QString& name)> hook);

} // namespace qs
