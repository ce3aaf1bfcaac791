#pragma once

// Writes item files as the suite's other programs do: UTF-16LE with a
// byte-order mark, CR LF after every line, and a modification time set
// explicitly, so reload tests decide what "changed" means.
#include "data/store/DataItems.h"
#include "data/store/ItemTypes.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>

namespace qs::itemfiles {

// The item classes of the store tests' naming rules and cabinets.
class TNamingItem : public TDataItemOf<TRecNaming> {
public:
    using TDataItemOf::TDataItemOf;
};
class TCabinetItem : public TDataItemOf<TRecCabinet> {
public:
    using TDataItemOf::TDataItemOf;
};

// A fixed base time; file n of a test gets base + n seconds.
inline QDateTime baseTime()
{
    return QDateTime(QDate(2026, 2, 3), QTime(10, 0, 0));
}

inline bool setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

// Garbage over a file's bytes in place, as many as it has, and the time
// given: only a load that reads a file it should take for unchanged (the
// same file, size and time) sees it.
inline bool spoilInPlace(const QString& path, const QDateTime& when)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray garbage(f.size(), 'x');
    const bool written = f.write(garbage) == garbage.size();
    f.close();
    return written && setModified(path, when);
}

// The modification time to the nanosecond (since the epoch), as a file
// written in the same moment as another may have it.
inline bool setModifiedNs(const QString& path, qint64 ns)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {ns / 1000000000, ns % 1000000000}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

inline bool writeText(const QString& path, const QString& text, const QDateTime& when)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString normalized;
    for (const QString& line : text::splitLines(text))
        normalized += line + QStringLiteral("\r\n");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text::encode(normalized, text::Encoding::Utf16LE);
    if (f.write(bytes) != bytes.size())
        return false;
    f.close();
    return setModified(path, when);
}

// "[<Type>]", the four leading keys and any further lines.
inline QString itemText(TItemType type, int id, const QString& name, int tagID = 0,
                        const QStringList& more = {})
{
    QStringList lines{u'[' + ItemTypeName(type) + u']', QStringLiteral("ID=%1").arg(id),
                      QStringLiteral("StatusID=0"), QStringLiteral("TagID=%1").arg(tagID),
                      QStringLiteral("Name=") + name};
    lines += more;
    return lines.join(QStringLiteral("\r\n"));
}

// Writes <folder>/<Type>-NNNNN.ini (fileID, which may differ from the text's ID).
inline QString writeItem(const QString& folder, TItemType type, int fileID, const QString& text,
                         const QDateTime& when)
{
    const QString path = folder + u'/' + ItemFileName(type, fileID);
    return writeText(path, text, when) ? path : QString();
}

} // namespace qs::itemfiles
