#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <functional>

// File helpers of the item store: modification times at file-system
// precision (milliseconds, UTC), the folder listing a load walks, and the
// locked, atomic write of an item or view-state text.
namespace qs::itemio {

QString fold(const QString& s);
bool sameText(const QString& a, const QString& b);

// The modification time of a regular file; invalid when there is none.
QDateTime modifiedTime(const QString& path);
QDateTime fromMSecs(qint64 ms);

struct IniFile {
    QStringView name; // valid during the call only
    qint64 modifiedMs = 0;
    qint64 size = 0;
};

// Calls AOnFile with each of the folder's ".ini" files (any letter case)
// and its time and size, in directory order: one directory read and one
// stat per file, so a reload that finds nothing changed reads no file. The
// name lives in one reused buffer: matching a file to its item allocates
// nothing. Without ATimes a file the directory entry shows as regular is not
// stat'ed, and its time and size are 0.
void forEachIniFile(const QString& dir, const std::function<void(const IniFile&)>& AOnFile,
                    bool ATimes = true);

// Through the list file's lock, replaced atomically; folders created.
bool writeTextFile(const QString& path, const QString& text);

} // namespace qs::itemio
