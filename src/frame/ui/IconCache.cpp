#include "frame/ui/IconCache.h"

#include "frame/ui/MyShellUtils.h"
#include "platform/CacheReset.h"

#include <QFileInfo>
#include <QHash>

namespace qs {

namespace {

// Lower-case extension with its "." -> index; only grows, never refreshed.
QHash<QString, int>& cache()
{
    static QHash<QString, int> c;
    return c;
}

QS_REGISTER_CACHE_RESET(&ClearExtIconCache);

} // namespace

int GetExtIconIndex(const QString& AExt)
{
    QString ext = AExt.trimmed();
    if (ext.isEmpty())
        return -1;
    if (!ext.startsWith(u'.'))
        ext.prepend(u'.');
    const QString key = ext.toLower();
    if (const auto it = cache().constFind(key); it != cache().constEnd())
        return it.value();

    TJamSystemImageListEx& list = GetSystemImageList();
    // A bare ".pdf" would be a hidden file without extension to the MIME
    // database, hence the stem.
    const int index = key == QLatin1String(".folder")
                          ? list.folderIconIndex()
                          : list.GetImageIndexFromPath(QStringLiteral("file") + ext);
    // Index 0 is the list's placeholder and is never cached.
    if (index > 0)
        cache().insert(key, index);
    return index;
}

int GetSmallIconIndex(const QString& APath)
{
    const QFileInfo info(APath);
    if (info.isDir())
        return GetExtIconIndex(QStringLiteral(".folder"));
    const QString suffix = info.fileName().contains(u'.') ? info.suffix() : QString();
    return GetExtIconIndex(suffix);
}

void ClearExtIconCache()
{
    cache().clear();
}

} // namespace qs
