#pragma once

#include <sys/types.h>

namespace qs {

// What is made inside a folder that others write through its group (the
// common data folder, an office's shared folder: group-writable, often
// setgid) is theirs as much as ours, whatever our umask: a sub-folder our
// umask 022 made 0755 would stop every other account's save in it, a file
// made 0600 under umask 077 would be one they neither read nor replace.
//
// takeFolderGroupRights gives the file or folder just made, open as fd, in
// the folder open as folderFd, that folder's group and the group rights the
// maker asked for (requested: 0666 for a file, 0777 for a folder) as far as
// the folder gives them to its group. The group comes from a setgid folder
// by itself; elsewhere it is set (fchown) where the user belongs to it. The
// rights are set on the descriptor, never by path; nothing is taken away,
// and a setgid bit a folder inherited stays. Nothing changes where the
// folder's group may not write, where that group is the user's own private
// group (the user's own folders keep the umask's rights), where a default
// access list decides the rights of what is made, or where requested gives
// the group nothing (a file meant to be private). True when fd has the
// rights it should have now, false (errno set) where they could not be set;
// the file is usable either way, so makers go on.
bool takeFolderGroupRights(int fd, int folderFd, mode_t requested);

} // namespace qs
