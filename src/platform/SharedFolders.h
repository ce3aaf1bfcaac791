#pragma once

#include <QString>

#include <sys/stat.h>

namespace qs {

// Folders that other users write as well (the common data folder, a shared
// data folder, cabinet folders). A folder below one of them is opened only
// where it really lies inside the place the shared folder led to when it was
// registered (see ConfinedFolder): whoever may rename it, or a folder above
// it, later cannot move what is written below it. A shared folder reached
// through a link that another user may have planted (foreignLinkOn) is
// refused whole: nothing at or below its name is opened. Registering a
// folder twice costs nothing (a refused one is looked at again); the test
// harness forgets them between tests.
void addSharedFolder(const QString& folder);

// Whether anyone besides this user and root may write in the folder open
// as fd, which st describes: it is another user's, everyone may write it,
// or its group may and that group is not the user's own (a private group,
// isUsersPrivateGroup, without an access list naming others).
bool othersMayWrite(const struct stat& st, int fd);

// The first link on the way to path that another user may have planted:
// owned by neither this user nor root, in a folder that others may write.
// Empty when there is none.
QString foreignLinkOn(const QString& path);

// Whether the folder open as fd, reached by cleanPath (absolute, cleaned),
// is at or below a registered shared folder, a refused one too, by name or
// by where it really is.
bool inSharedFolder(const QString& cleanPath, int fd);

// Where an open file or folder really is, whatever names led to it.
QString realPathOf(int fd);

// Why the folder open as fd, reached by cleanPath (absolute, cleaned), may
// not be acted in: it leads out of a shared folder that holds cleanPath, by
// name or by where it led, or it is at or below a refused one. The text
// names the folder as shown. Empty when it may.
QString sharedFolderRefusal(const QString& cleanPath, const QString& shown, int fd);

} // namespace qs
