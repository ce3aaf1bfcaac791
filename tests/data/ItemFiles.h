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
