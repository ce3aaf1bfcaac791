#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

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
    QString name;
    qint64 modifiedMs = 0;
    qint64 size = 0;
};

// The folder's ".ini" files (any letter case) with their times, in directory
// order: one directory read and one stat per file, so a reload that finds
// nothing changed reads no file.
std::vector<IniFile> listIniFiles(const QString& dir);

// Through the list file's lock, replaced atomically; folders created.
bool writeTextFile(const QString& path, const QString& text);

} // namespace qs::itemio
