#pragma once

// The small pieces the folder door's sources share (ConfinedFolder.cpp and
// ConfinedFolderWholeFiles.cpp); not for use outside them.

#include "platform/ConfinedFolder.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

namespace qs::confined {

// What tests make a write do at its seams (setFileWriteHooksForTests).
struct WriteHooks {
    std::function<void()> pause;
    std::function<void(const QString&)> checked;
    bool namedOnly = false;
    bool noLinks = false;
};
WriteHooks& hooks();

// How many fresh temporary names a write tries before it gives up.
constexpr int kNameAttempts = 100;

// One name inside the folder; a path or a name that leaves it is refused.
bool encodeName(const QString& name, QByteArray& out);
mode_t toMode(QFileDevice::Permissions p);
// Sets errno to err and *error to what with its reason; false.
bool fail(QString* error, const QString& what, int err);
// Short, hidden, without an extension a listing looks for.
QByteArray tempName();
// A file system without hard links says so with one of these.
bool noLinks(int err);
void closeKeepingErrno(int fd);
// Gives the new file fd the mode wanted, where the file system keeps modes.
bool takeMode(int fd, mode_t wanted);
// The stamp of a file just written with bytes.
FileStamp madeStamp(const struct stat& st, QByteArrayView bytes);

} // namespace qs::confined
