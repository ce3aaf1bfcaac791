/*
 * Keeps an icon list with one image per MIME type and one for folders, filled on demand. indexFor
 * looks up the MIME name or folder key. On a miss it renders the icon, adds it, and records its
 * Source, so SetImageSize can render every entry again at the new size. render tries the theme
 * icon for the MIME type, then its generic icon, then the file icon of QFileIconProvider, and last
 * a hand-drawn image. GetSystemImageList creates one process-wide list, and
 * ReleaseSystemImageList, registered as a cache reset, drops it.
 */
#include "frame/ui/MyShellUtils.h"

#include "platform/CacheReset.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>

#include <memory>

namespace qs {

namespace {

const QString kFolderKey = QStringLiteral("inode/directory");

int pixelsFor(IconSize size)
{
    return size == IconSize::Large ? 32 : 16;
}

// Drawn by hand for machines with neither an icon theme nor style icons.
QImage builtInIcon(int size, bool folder)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(QColor(110, 110, 110), 1));
    if (folder) {
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(0.5, s * 0.25, s - 1.5, s * 0.65));
        p.drawRect(QRectF(0.5, s * 0.15, s * 0.4, s * 0.12));
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.2, 0.5, s * 0.6, s - 1.5));
    }
    return img;
}

QImage toCell(const QIcon& icon, int size)
{
    if (icon.isNull())
        return {};
    // A device pixel ratio of 1 gives a pixmap in plain pixels. QIcon may return a smaller pixmap
    // than asked for, which is then scaled up keeping its aspect ratio.
    QImage img = icon.pixmap(QSize(size, size), 1.0).toImage();
    if (!img.isNull() && img.size() != QSize(size, size))
        img = img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img;
}

std::unique_ptr<TJamSystemImageListEx>& instance()
{
    static std::unique_ptr<TJamSystemImageListEx> list;
    return list;
}

QS_REGISTER_CACHE_RESET(&ReleaseSystemImageList);

} // namespace

TJamSystemImageListEx::TJamSystemImageListEx(IconSize AILSize)
    : ImageList(pixelsFor(AILSize), pixelsFor(AILSize)), FILSize(AILSize)
{
    // The placeholder's empty Source renders to a null image, so position 0 of m_sources matches
    // index 0 of the list.
    m_sources.append(Source{});
    add(QImage());
}

void TJamSystemImageListEx::SetImageSize(IconSize AILSize)
{
    FILSize = AILSize;
    const int px = pixelsFor(AILSize);
    setSize(px, px);
    // Adds the images in m_sources order, placeholder first, so they follow the order of their
    // indexes.
    for (const Source& s : m_sources)
        add(render(s));
}

QImage TJamSystemImageListEx::render(const Source& source) const
{
    const int px = pixelsFor(FILSize);
    // Only the placeholder has neither a MIME name nor the folder flag, so it stays null.
    if (source.mimeName.isEmpty() && !source.folder)
        return {};
    QFileIconProvider provider;
    QImage img;
    if (source.folder) {
        img = toCell(provider.icon(QFileIconProvider::Folder), px);
    } else {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(source.mimeName);
        if (mime.isValid()) {
            img = toCell(QIcon::fromTheme(mime.iconName()), px);
            if (img.isNull())
                img = toCell(QIcon::fromTheme(mime.genericIconName()), px);
        }
        if (img.isNull())
            img = toCell(provider.icon(QFileIconProvider::File), px);
    }
    return img.isNull() ? builtInIcon(px, source.folder) : img;
}

int TJamSystemImageListEx::indexFor(const Source& source)
{
    // The folder key is itself a MIME name, so a file whose type is inode/directory shares the
    // folder's entry.
    const QString key = source.folder ? kFolderKey : source.mimeName;
    if (const auto it = m_byKey.constFind(key); it != m_byKey.constEnd())
        return it.value();
    // The image is added and its Source appended together, keeping m_sources in step with the
    // list's indexes.
    const int index = add(render(source));
    m_sources.append(source);
    m_byKey.insert(key, index);
    return index;
}

int TJamSystemImageListEx::GetImageIndexFromPath(const QString& AFileName)
{
    const QString name = QFileInfo(AFileName).fileName();
    // MatchExtension looks only at the name, so the file is never read. An unknown extension falls
    // back to application/octet-stream, and all such files share one icon.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    Source s;
    s.mimeName = mime.isValid() ? mime.name() : QStringLiteral("application/octet-stream");
    return indexFor(s);
}

int TJamSystemImageListEx::folderIconIndex()
{
    Source s;
    s.folder = true;
    return indexFor(s);
}

TJamSystemImageListEx& GetSystemImageList()
{
    auto& list = instance();
    // Created small on the first call. After ReleaseSystemImageList the next call builds a fresh
    // list, so indexes from the old list no longer apply.
    if (!list)
        list = std::make_unique<TJamSystemImageListEx>(IconSize::Small);
    return *list;
}

void ReleaseSystemImageList()
{
    instance().reset();
}

} // namespace qs
