/*
 * Picks the content type an upload declares from the file name's extension alone. It tries the
 * registry's "Content Type" first, then Qt's MIME database matching by extension, then two fixed
 * fallbacks, and finally application/octet-stream.
 */
#include "portal/net/PortalTransport.h"

#include "frame/MyUtilsRegistry.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace qs {

QString registryContentType(const QString& extension)
{
    QString value;
    RegReadStringHKCR(extension, QStringLiteral("Content Type"), value);
    return value.trimmed();
}

QString GetUploadContentType(const QString& AFileName)
{
    const QString name = QFileInfo(AFileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension keeps its dot and is lower-cased, taken after the last dot: "Data.TAR.GZ"
    // gives ".gz". A name without a dot gives empty and skips both lookups.
    const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();
    if (!ext.isEmpty()) {
        const QString fromRegistry = registryContentType(ext);
        if (!fromRegistry.isEmpty())
            return fromRegistry;
        // By name only: the file's content must not change what the entry declares.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + ext,
                                                               QMimeDatabase::MatchExtension);
        // The default type means the database found no match, so the fallbacks below decide.
        if (mime.isValid() && !mime.isDefault())
            return mime.name();
    }
    if (ext == QLatin1String(".msg"))
        return QStringLiteral("application/vnd.msoutlook");
    if (ext == QLatin1String(".ini"))
        return QStringLiteral("text/plain");
    return QStringLiteral("application/octet-stream");
}

} // namespace qs
