#pragma once

#include "portal/PortalFilesSort.h"
#include "portal/net/PortalRecords.h"

#include <QAbstractItemModel>
#include <QColor>

#include <memory>
#include <vector>

namespace qs {

class ImageList;
class PortalSession;

// The six lists of a portal client, in the order the client creates them.
enum class PortalTree { Folders, Files, Guests, Shares, Users, Items };

// The image index behind a cell's icon (-1: none), for views that draw
// from their own image list.
inline constexpr int ImageIndexRole = Qt::UserRole + 1;

struct PortalColumn {
    QString title;
    int width = -1; // at 96 DPI; -1 leaves the view's default
    bool hidden = false;
    // Takes the view's free width (shared with the other such columns).
    bool stretch = false;
};

// What every portal list shares: columns, an optional image list for the
// icons, and check boxes that show only where the host turns them on. A
// cell's text, and its tooltip, show it as ShownName does (PortalNames.h);
// the records keep the texts as the service gave them.
class PortalModelBase : public QAbstractItemModel {
public:
    PortalModelBase(PortalTree which, QList<PortalColumn> columns, QObject* parent);

    PortalTree which() const { return m_which; }
    const QList<PortalColumn>& columns() const { return m_columns; }
    bool isColumnHidden(int column) const;
    void setColumnHidden(int column, bool hidden);
    // Not owned; nullptr draws no icons.
    void setImageList(const ImageList* images);
    const ImageList* imageList() const { return m_images; }
    bool checkSupport() const { return m_checkSupport; }
    void setCheckSupport(bool on);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

protected:
    virtual QString cellText(const QModelIndex& index) const = 0;
    virtual int cellImage(const QModelIndex&) const { return -1; }
    virtual QVariant cellColor(const QModelIndex&) const { return {}; }
    virtual QVariant cellCheck(const QModelIndex&) const { return {}; }

private:
    PortalTree m_which;
    QList<PortalColumn> m_columns;
    const ImageList* m_images = nullptr;
    bool m_checkSupport = false;
};

// A flat list of records; rows keep the order they were given in until a
// sort, which orders the rows shown and leaves the records where they are.
template <class Rec> class PortalListModel : public PortalModelBase {
public:
    using PortalModelBase::PortalModelBase;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 ||
            column >= columnCount())
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    bool hasChildren(const QModelIndex& parent = {}) const override
    {
        return !parent.isValid() && !m_rows.isEmpty();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (checkSupport() && m_boxes.value(at(index.row())))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || !index.isValid() || !m_boxes.value(at(index.row())))
            return false;
        setChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

    // Replaces every row in one reset. boxes[i] gives row i a check box,
    // checked[i] checks it (both optional).
    void setRows(QList<Rec> rows, QList<bool> boxes = {}, QList<bool> checked = {})
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_boxes = std::move(boxes);
        m_checked = std::move(checked);
        m_boxes.resize(m_rows.size());
        m_checked.resize(m_rows.size());
        m_shown.clear();
        m_sortColumn = -1;
        endResetModel();
    }
    void clear() { setRows({}); }
    // The records in the order shown.
    QList<Rec> rows() const
    {
        if (m_shown.empty())
            return m_rows;
        QList<Rec> shown;
        shown.reserve(m_rows.size());
        for (const qint32 i : m_shown)
            shown.append(m_rows[i]);
        return shown;
    }
    const Rec& record(int row) const { return m_rows[at(row)]; }
    bool isChecked(int row) const { return row >= 0 && row < m_rows.size() && m_checked[at(row)]; }
    void setChecked(int row, bool on)
    {
        if (row < 0 || row >= m_rows.size() || m_checked[at(row)] == on)
            return;
        m_checked[at(row)] = on;
        const QModelIndex i = index(row, 0);
        Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
    }

protected:
    QVariant cellCheck(const QModelIndex& index) const override
    {
        if (!checkSupport() || !m_boxes.value(at(index.row())) || index.column() != 0)
            return {};
        return m_checked.value(at(index.row())) ? Qt::Checked : Qt::Unchecked;
    }
    QString cellText(const QModelIndex& index) const override
    {
        return text(record(index.row()), index.column());
    }
    int cellImage(const QModelIndex& index) const override
    {
        return image(record(index.row()), index.column());
    }
    QVariant cellColor(const QModelIndex& index) const override
    {
        return color(record(index.row()));
    }
    // The record shown in a row: where it stands in m_rows.
    qsizetype at(int row) const { return m_shown.empty() ? row : m_shown[size_t(row)]; }

    virtual QString text(const Rec& r, int column) const = 0;
    virtual int image(const Rec&, int) const { return -1; }
    virtual QVariant color(const Rec&) const { return {}; }

    // The records, check boxes and checks, in the order they were given in.
    QList<Rec> m_rows;
    QList<bool> m_boxes;
    QList<bool> m_checked;
    // Row -> index in m_rows after a sort; empty: the same.
    std::vector<qint32> m_shown;
    // The order the rows are shown in: by this column (-1: as given).
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// Files of the selected folder, shown as they are given (setRows), or in
// the order of a column (sort, setRowsSorted). Ties keep the order shown.
class PortalFilesModel : public PortalListModel<TRecFile> {
public:
    explicit PortalFilesModel(QObject* parent);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Replaces every row in one reset, shown in the column's order. When the
    // rows shown are in that order already, those that come again (by id)
    // and still compare equal keep their places among each other; only the
    // new and changed rows are sorted, then merged in.
    void setRowsSorted(TRecFiles rows, int column, Qt::SortOrder order);
    // Negative, never 0 for different records, positive: a before, after b.
    static int compare(const TRecFile& a, const TRecFile& b, int column);

protected:
    QString text(const TRecFile& r, int column) const override;
    int image(const TRecFile& r, int column) const override;

private:
    PortalFilesSorter m_sorter;
};

class PortalGuestsModel : public PortalListModel<TRecGuest> {
public:
    explicit PortalGuestsModel(QObject* parent);

protected:
    QString text(const TRecGuest& r, int column) const override;
    int image(const TRecGuest& r, int column) const override;
};

class PortalSharesModel : public PortalListModel<TRecShare> {
public:
    PortalSharesModel(std::shared_ptr<PortalSession> session, QObject* parent);

protected:
    QString text(const TRecShare& r, int column) const override;
    int image(const TRecShare& r, int column) const override;
    QVariant color(const TRecShare& r) const override;

private:
    std::shared_ptr<PortalSession> m_session;
};

class PortalUsersModel : public PortalListModel<TRecUser> {
public:
    explicit PortalUsersModel(QObject* parent);

protected:
    QString text(const TRecUser& r, int column) const override;
};

class PortalItemsModel : public PortalListModel<TRecItem> {
public:
    explicit PortalItemsModel(QObject* parent);

protected:
    QString text(const TRecItem& r, int column) const override;
};

// The folder tree: nodes nest like the portal's folders and are created with
// a has-children mark, so a view offers to expand them before their children
// are fetched.
class PortalFoldersModel : public PortalModelBase {
public:
    explicit PortalFoldersModel(QObject* parent);
    ~PortalFoldersModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void clear();
    // Appends children under parent (invalid: the top level), each marked as
    // having children.
    void appendFolders(const QModelIndex& parent, const TRecFiles& folders);
    void removeChildren(const QModelIndex& parent);
    const TRecFile& record(const QModelIndex& index) const;
    void setRequestedChildern(const QModelIndex& index, bool value);
    void setHasChildrenMark(const QModelIndex& index, bool value);
    // The node after index in tree order (children included); invalid at the end.
    QModelIndex nextInTreeOrder(const QModelIndex& index) const;
    QModelIndex previousInTreeOrder(const QModelIndex& index) const;

protected:
    QString cellText(const QModelIndex& index) const override;
    int cellImage(const QModelIndex& index) const override;

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(Node* node) const;
    std::unique_ptr<Node> m_root;
};

} // namespace qs
