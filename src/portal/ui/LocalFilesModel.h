#pragma once

#include <QFileSystemModel>
#include <QHash>
#include <QPersistentModelIndex>

class QFileSystemWatcher;

namespace qs {

// The local file list's model. The file system model notices files that come
// and go, but not a file written in place while its folder is shown (its size
// and time stay as first read). This one watches the files of the folder it
// shows and reports their new size and time.
class LocalFilesModel : public QFileSystemModel {
    Q_OBJECT
public:
    explicit LocalFilesModel(QObject* parent = nullptr);

    // The folder whose files are followed (the list's root); "" for none.
    void followFolder(const QString& APath);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void watchRows(const QModelIndex& parent, int first, int last);
    void fileChanged(const QString& APath);

    QFileSystemWatcher* m_watcher = nullptr;
    QString m_folder;
    QPersistentModelIndex m_root;
    // Files that changed since the model read them, as they are now.
    QHash<QString, QFileInfo> m_fresh;
};

} // namespace qs
