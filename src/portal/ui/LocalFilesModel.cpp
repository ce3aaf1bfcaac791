/*
 * Extends the file system model so a file rewritten in place shows its new size and time. Each
 * file row directly under the followed folder gets a watch. Rows present at followFolder get
 * theirs there, and rows listed later get theirs through rowsInserted. A change caches the file's
 * current info and repaints its row, and data() answers the size and date columns from that cache
 * before falling back to the stock model.
 */
#include "portal/ui/LocalFilesModel.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QLocale>

namespace qs {

namespace {

// Columns of the file system model.
constexpr int kSizeColumn = 1;
// The stock model's columns are name, size, type and date modified, so 3 is the date.
constexpr int kDateColumn = 3;

} // namespace

LocalFilesModel::LocalFilesModel(QObject* parent)
    : QFileSystemModel(parent), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { fileChanged(path); });
    connect(
        this, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex& parent, int first, int last) { watchRows(parent, first, last); });
}

void LocalFilesModel::followFolder(const QString& APath)
{
    // Drops the previous folder's watches and cached infos, so stale sizes of another folder
    // cannot shadow this one.
    if (const QStringList files = m_watcher->files(); !files.isEmpty())
        m_watcher->removePaths(files);
    m_fresh.clear();
    m_folder = APath;
    m_root = APath.isEmpty() ? QModelIndex() : index(APath);
    if (m_root.isValid())
        watchRows(m_root, 0, rowCount(m_root) - 1);
}

void LocalFilesModel::watchRows(const QModelIndex& parent, int first, int last)
{
    // The model also lists other folders' rows, for example the tree path to the root; only direct
    // children of the followed root are watched.
    if (!m_root.isValid() || parent != m_root || first > last)
        return;
    QStringList paths;
    for (int r = first; r <= last; ++r) {
        const QModelIndex i = index(r, 0, parent);
        if (!isDir(i))
            paths.append(filePath(i));
    }
    if (!paths.isEmpty())
        m_watcher->addPaths(paths);
}

void LocalFilesModel::fileChanged(const QString& APath)
{
    const QFileInfo info(APath);
    if (!info.exists()) {
        // Gone: the folder's own change takes it off the list.
        m_fresh.remove(APath);
        return;
    }
    // Also taken when a file reappears after a replace.
    m_fresh.insert(APath, info);
    // A file replaced by a rename lost its watch with the old file.
    m_watcher->addPath(APath);
    const QModelIndex i = index(APath, 0);
    if (i.isValid())
        Q_EMIT dataChanged(i, i.siblingAtColumn(columnCount(i.parent()) - 1), {Qt::DisplayRole});
}

QVariant LocalFilesModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole &&
        (index.column() == kSizeColumn || index.column() == kDateColumn) && !m_fresh.isEmpty()) {
        const auto it = m_fresh.constFind(filePath(index));
        if (it != m_fresh.constEnd()) {
            // The same forms as the file system model's own texts.
            if (index.column() == kSizeColumn)
                return QLocale::system().formattedDataSize(it->size());
            // The only other column that reaches here is the date column.
            return QLocale::system().toString(it->lastModified(), QLocale::ShortFormat);
        }
    }
    return QFileSystemModel::data(index, role);
}

} // namespace qs
