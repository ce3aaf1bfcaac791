/*
 * Qt item models for the portal client's folder tree and its flat lists of files, guests, shares,
 * users and items. PortalModelBase answers every data role by calling the virtual cellText,
 * cellImage, cellColor and cellCheck hooks. The list models resolve a row to its record through
 * at() and m_shown, so a sort only rewrites m_shown and never moves a record. The files model
 * either re-sorts in place, remapping persistent indexes, or, in setRowsSorted, keeps the previous
 * order for records that are unchanged and merges the new ones in. The folder model owns a tree of
 * nodes whose addresses serve as the index internal pointers.
 */
#include "portal/PortalModels.h"

#include "frame/ImageList.h"
#include "portal/PortalNames.h"
#include "portal/PortalSession.h"
#include "portal/PortalText.h"
#include "portal/net/PortalTime.h"

#include <QLocale>

#include <algorithm>

namespace qs {

// ---- base ---------------------------------------------------------------

PortalModelBase::PortalModelBase(PortalTree which, QList<PortalColumn> columns, QObject* parent)
    : QAbstractItemModel(parent), m_which(which), m_columns(std::move(columns))
{
}

bool PortalModelBase::isColumnHidden(int column) const
{
    // Out-of-range columns count as shown.
    return column >= 0 && column < m_columns.size() && m_columns[column].hidden;
}

void PortalModelBase::setColumnHidden(int column, bool hidden)
{
    // An unchanged value or a bad column sends no header signal.
    if (column < 0 || column >= m_columns.size() || m_columns[column].hidden == hidden)
        return;
    m_columns[column].hidden = hidden;
    // The client's views follow this (see TRaRavadu::CreateTreeView).
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void PortalModelBase::setImageList(const ImageList* images)
{
    m_images = images;
    // The signal is sent only when there are rows, because index(0, 0) on an empty model is
    // invalid. Without a parent, rowCount() counts top-level rows, and only DecorationRole is
    // named, since the texts stay the same.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::DecorationRole});
}

void PortalModelBase::setCheckSupport(bool on)
{
    // Skipping the reset when the setting is unchanged keeps views from dropping their selection
    // and scroll state.
    if (m_checkSupport == on)
        return;
    // Flags change with it; a reset tells views to ask again.
    beginResetModel();
    m_checkSupport = on;
    endResetModel();
}

int PortalModelBase::columnCount(const QModelIndex& parent) const
{
    // Only column 0 items can parent further columns, which matches how the tree model builds its
    // indexes.
    return parent.isValid() && parent.column() != 0 ? 0 : static_cast<int>(m_columns.size());
}

QVariant PortalModelBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and unknown sections return a null variant, so the view draws its own
    // default.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    return {};
}

QVariant PortalModelBase::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ShownName(cellText(index));
    case Qt::ToolTipRole: {
        // The whole text where the column cuts it, as the cell shows it.
        const QString shown = ShownName(cellText(index));
        // An empty cell gives no tooltip instead of an empty one.
        return shown.isEmpty() ? QVariant() : QVariant(PlainToolTip(shown));
    }
    case ImageIndexRole:
        return cellImage(index);
    case Qt::DecorationRole: {
        const int i = cellImage(index);
        // An index of -1, a missing image list or an index past the list's end all draw no icon.
        if (i < 0 || !m_images || i >= m_images->count())
            return {};
        return m_images->icon(i);
    }
    case Qt::ForegroundRole:
        return cellColor(index);
    case Qt::CheckStateRole:
        return cellCheck(index);
    default:
        return {};
    }
}

// ---- files --------------------------------------------------------------

namespace {

int sign(qint64 v)
{
    // Reduces a difference to -1, 0 or 1 so it fits in an int compare result.
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int compareNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// Equal sizes or dates are ordered by name, then id, so no two different
// records ever compare equal.
int tieBreak(const TRecFile& a, const TRecFile& b)
{
    if (const int c = compareNoCase(a.Name, b.Name))
        return c;
    // Widening to 64 bits before subtracting keeps the difference of any two 32-bit ids from
    // wrapping.
    return sign(qint64(a.FileID) - qint64(b.FileID));
}

// How far ahead a refill asks for the texts it compares.
constexpr qsizetype kPrefetchAhead = 8;

// The fields a column's order reads are the same, so a record sorts where
// it did; the exact texts spare the comparison without case.
bool sameKey(const TRecFile& a, const TRecFile& b, int column)
{
    // Column 3 keys on the uploader; every other column keys on the name. Size and date are also
    // checked for their own columns, and the id always must match. For example, "Report" against
    // "report" in column 0 with the same id counts as the same key.
    const QString& x = column == 3 ? a.UploadedName : a.Name;
    const QString& y = column == 3 ? b.UploadedName : b.Name;
    if ((column == 1 && a.Size != b.Size) || (column == 2 && a.LastModified != b.LastModified) ||
        a.FileID != b.FileID)
        return false;
    // The exact comparison runs first, so the case-insensitive compare is paid for only when the
    // texts differ.
    return x == y || compareNoCase(x, y) == 0;
}

QString localDate(qint64 ms)
{
    // The millisecond timestamp becomes a short local date; the time of day is dropped.
    return QLocale().toString(UnixMsToDateTime(ms).date(), QLocale::ShortFormat);
}

} // namespace

// Each column is given as {title, width, hidden, stretch}; Name takes the free width.
PortalFilesModel::PortalFilesModel(QObject* parent)
    : PortalListModel(PortalTree::Files,
                      {{QStringLiteral("Name"), -1, false, true},
                       {QStringLiteral("Size"), 65},
                       {QStringLiteral("Last Modified"), 100},
                       {QStringLiteral("Uploaded By"), 150}},
                      parent)
{
}

// Sizes and dates compare by value and fall back to tieBreak; names and uploaders compare only
// their text without case.
int PortalFilesModel::compare(const TRecFile& a, const TRecFile& b, int column)
{
    switch (column) {
    case 1:
        // Comparing explicitly avoids subtracting two sizes, which could overflow an int result.
        if (a.Size != b.Size)
            return a.Size > b.Size ? 1 : -1;
        return tieBreak(a, b);
    case 2:
        if (a.LastModified != b.LastModified)
            return a.LastModified > b.LastModified ? 1 : -1;
        return tieBreak(a, b);
    case 3:
        return compareNoCase(a.UploadedName, b.UploadedName);
    default:
        return compareNoCase(a.Name, b.Name);
    }
}

void PortalFilesModel::sort(int column, Qt::SortOrder order)
{
    // Only the order shown changes: the records stay where they are, so a
    // sort moves no record, however long the list.
    std::vector<qint32>& sorted = m_sorter.order(m_rows, m_shown, column, order);
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes are read before m_shown changes, because at() has to map them through
    // the old order.
    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        // This inverts the sorter's result, which maps new row to record. For example, sorted
        // {2,0,1} gives newRowOf {1,2,0}, and an index at old row r moves to newRowOf[at(r)].
        std::vector<int> newRowOf(static_cast<size_t>(m_rows.size())); // index in m_rows -> row
        for (size_t to = 0; to < sorted.size(); ++to)
            newRowOf[size_t(sorted[to])] = static_cast<int>(to);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& i : before)
            after.append(createIndex(newRowOf[size_t(at(i.row()))], i.column()));
        changePersistentIndexList(before, after);
    }
    // The swap leaves the old order in the vector that order() returned, so nothing is copied.
    m_shown.swap(sorted);
    m_sortColumn = column;
    m_sortOrder = order;
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void PortalFilesModel::setRowsSorted(TRecFiles rows, int column, Qt::SortOrder order)
{
    std::vector<qint32> shown;
    // The merge path is only used when the rows shown are already in the requested column and
    // direction; otherwise the whole listing is sorted.
    if (m_sortColumn == column && m_sortOrder == order && !m_rows.isEmpty()) {
        // Where each record is shown now.
        const size_t count = size_t(m_rows.size());
        // This inverts at(): it maps each record index to the row it is shown on now.
        std::vector<qint32> rowOfRecord(count);
        for (size_t row = 0; row < count; ++row)
            rowOfRecord[size_t(at(int(row)))] = qint32(row);
        // Each row's record of the last listing: a listing mostly comes in
        // the order of the one before, so the next record is tried first;
        // only past a gap are the records not yet passed looked up by id
        // (the first, should a listing repeat an id).
        QHash<qint32, qint32> recordOf;
        size_t next = 0;    // the record the walk expects next
        size_t indexed = 0; // records from here on are in recordOf
        // For example, old ids [10,20,30,40] and new ids [10,30,20,40]: 10 matches next; 30
        // misses, so the hash is built over records 1 to 3 and 30 is found at 2, setting next to
        // 3; 20 is found at 1; 40 matches next again.
        const auto recordOfRow = [&](const TRecFile& r) -> qsizetype {
            if (next < count && m_rows[qsizetype(next)].FileID == r.FileID)
                return qsizetype(next++);
            // The hash is built at most once per call, because indexed jumps to count afterwards.
            // Records already passed by next are never added.
            if (indexed < count) {
                recordOf.reserve(qsizetype(count - next));
                // Walking downward makes the lowest index win, since QHash::insert replaces an
                // earlier value for the same id.
                for (size_t i = count; i-- > next;)
                    recordOf.insert(m_rows[qsizetype(i)].FileID, qint32(i));
                indexed = count;
            }
            const auto it = recordOf.constFind(r.FileID);
            // An id that was not in the old listing marks a new record.
            if (it == recordOf.cend())
                return -1;
            // next never moves backward, so a later record after a reordered one can still take
            // the fast path.
            next = std::max(next, size_t(*it) + 1);
            return *it;
        };
        std::vector<qint32> keptAt(count, -1); // row shown -> index in rows
        TRecFiles placed;                      // new and changed
        std::vector<qint32> placedAt;          // their indexes in rows
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The texts lie all over the heap; each is read once.
            if (i + kPrefetchAhead < rows.size()) {
                // __builtin_prefetch is only a hint to the cache; it changes no result.
                __builtin_prefetch(rows[i + kPrefetchAhead].Name.constData());
                if (next + kPrefetchAhead < count)
                    __builtin_prefetch(m_rows[qsizetype(next + kPrefetchAhead)].Name.constData());
            }
            const qsizetype record = recordOfRow(rows[i]);
            // count acts as an out-of-range row, so a new record fails the test below.
            const size_t row = record < 0 ? count : size_t(rowOfRecord[size_t(record)]);
            // keptAt[row] < 0 sends a repeated id to placed instead of letting two new rows claim
            // one old place.
            if (row < count && keptAt[row] < 0 && sameKey(m_rows[record], rows[i], column)) {
                keptAt[row] = qint32(i);
            } else {
                placed.append(rows[i]);
                placedAt.push_back(qint32(i));
            }
        }
        std::vector<qint32> kept;
        kept.reserve(count);
        // Compacting in the old shown order leaves kept sorted, because the old order was sorted
        // and the keys of kept records are unchanged.
        for (const qint32 i : keptAt)
            if (i >= 0)
                kept.push_back(i);
        // Only the new and changed rows are sorted; sorted indexes into placed, and placedAt maps
        // each back to its index in rows.
        const std::vector<qint32>& sorted = m_sorter.order(placed, {}, column, order);
        const bool descending = order == Qt::DescendingOrder;
        // A strict ordering on indexes into rows, reversed for descending order, as
        // std::upper_bound needs.
        const auto before = [&](qint32 a, qint32 b) {
            const int c = compare(rows[a], rows[b], column);
            return descending ? c > 0 : c < 0;
        };
        // Each new row goes before the first kept row it sorts before (after
        // those it ties with), found by galloping from the last one's place:
        // a few new rows cost a few comparisons each, and all of them
        // together no more than a merge.
        shown.reserve(size_t(rows.size()));
        size_t from = 0;
        for (const qint32 s : sorted) {
            const qint32 row = placedAt[size_t(s)];
            size_t low = from, high = from, step = 1;
            // The probes fall at from, from+1, from+2, from+4, from+8 and so on, until a kept row
            // sorts after the new one. For example, with kept keys [1,3,5,7,9] from from and new
            // key 6, the probes stop at 9 and the search range is the single 7.
            while (high < kept.size() && !before(row, kept[high])) {
                low = high + 1;
                high = from + step;
                step *= 2;
            }
            // A gallop that runs past the end is clamped so the search stays inside kept.
            high = std::min(high, kept.size());
            // upper_bound returns the first kept row the new row sorts before, so equal kept rows
            // stay ahead of it.
            const auto place = std::upper_bound(kept.begin() + qsizetype(low),
                                                kept.begin() + qsizetype(high), row, before);
            shown.insert(shown.end(), kept.begin() + qsizetype(from), place);
            shown.push_back(row);
            // The new rows arrive in sorted order, so from only moves forward and each kept row is
            // copied once.
            from = size_t(place - kept.begin());
        }
        shown.insert(shown.end(), kept.begin() + qsizetype(from), kept.end());
    } else if (!rows.isEmpty()) {
        // The sorter's vector is swapped out instead of copied.
        shown.swap(m_sorter.order(rows, {}, column, order));
    }
    beginResetModel();
    m_rows = std::move(rows);
    // Every row, kept or new, loses its check box and check here.
    m_boxes.fill(false, m_rows.size());
    m_checked.fill(false, m_rows.size());
    // shown holds indexes into the new rows, which now become m_rows.
    m_shown.swap(shown);
    m_sortColumn = column;
    m_sortOrder = order;
    endResetModel();
}

QString PortalFilesModel::text(const TRecFile& r, int column) const
{
    switch (column) {
    case 0:
        return r.Name;
    case 1:
        // FormatFileSize turns the size into text; sorting still uses the raw number in compare.
        return FormatFileSize(r.Size);
    case 2:
        return localDate(r.LastModified);
    case 3:
        return r.UploadedName;
    default:
        return {};
    }
}

int PortalFilesModel::image(const TRecFile& r, int column) const
{
    // Only the name column shows an icon, and that icon comes from the record itself.
    return column == 0 ? r.ImageIndex : -1;
}

// ---- guests, shares, users, items --------------------------------------

PortalGuestsModel::PortalGuestsModel(QObject* parent)
    : PortalListModel(PortalTree::Guests,
                      {{QStringLiteral("Name"), 150},
                       {QStringLiteral("Email"), -1, false, true},
                       {QStringLiteral("Pwd"), 50}},
                      parent)
{
}

QString PortalGuestsModel::text(const TRecGuest& r, int column) const
{
    switch (column) {
    case 0:
        return r.Name;
    case 1:
        return r.Email;
    case 2:
        return r.PasswordEnabled ? QStringLiteral("Yes") : QStringLiteral("-");
    default:
        return {};
    }
}

int PortalGuestsModel::image(const TRecGuest&, int column) const
{
    // Every guest shows image 1 in the name column.
    return column == 0 ? 1 : -1;
}

// text looks each share's guest up through the session, so the model holds a shared reference to
// it.
PortalSharesModel::PortalSharesModel(std::shared_ptr<PortalSession> session, QObject* parent)
    : PortalListModel(PortalTree::Shares,
                      {{QStringLiteral("ID"), 50},
                       {QStringLiteral("Guest"), 140, false, true},
                       {QStringLiteral("Email"), 180},
                       {QStringLiteral("Folder"), -1, false, true},
                       {QStringLiteral("Pwd"), 50},
                       {QStringLiteral("Upload"), 50},
                       {QStringLiteral("Expires"), 100},
                       {QStringLiteral("Created By"), 80}},
                      parent),
      m_session(std::move(session))
{
}

QString PortalSharesModel::text(const TRecShare& r, int column) const
{
    switch (column) {
    case 0:
        return QString::number(r.ID);
    case 1:
        return m_session->GetGuestOfShare(r).Name;
    case 2:
        return r.Email;
    case 3:
        return r.FolderName;
    case 4:
        // A guest password takes precedence over the folder's own; otherwise the share's password
        // decides between "Folder" and "None".
        if (m_session->GetGuestOfShare(r).PasswordEnabled)
            return QStringLiteral("Guest");
        return r.Password.isEmpty() ? QStringLiteral("None") : QStringLiteral("Folder");
    case 5:
        return r.Uploads ? QStringLiteral("Yes") : QStringLiteral("-");
    case 6:
        // Expired takes precedence over any date, and a DateExpire of 0 shows as "-".
        if (r.Expired)
            return QStringLiteral("Expired");
        if (r.DateExpire != 0)
            return QLocale().toString(UnixMsToDateTime(r.DateExpire), QLocale::ShortFormat);
        return QStringLiteral("-");
    case 7:
        return r.User;
    default:
        return {};
    }
}

int PortalSharesModel::image(const TRecShare& r, int column) const
{
    if (column == 1)
        return r.IsInherited ? 2 : 1;
    return column == 3 ? 0 : -1;
}

QVariant PortalSharesModel::color(const TRecShare& r) const
{
    // A null variant lets the view's default colour apply to shares that are not inherited.
    return r.IsInherited ? QVariant(QColor(128, 128, 128)) : QVariant();
}

PortalUsersModel::PortalUsersModel(QObject* parent)
    : PortalListModel(PortalTree::Users,
                      {{QStringLiteral("Name"), -1, false, true},
                       {QStringLiteral("Email"), -1, false, true},
                       {QStringLiteral("Admin"), 80}},
                      parent)
{
}

QString PortalUsersModel::text(const TRecUser& r, int column) const
{
    switch (column) {
    case 0:
        return r.Name;
    case 1:
        return r.Email;
    case 2:
        // The creator shows "Yes*" whatever IsAdmin holds.
        return r.IsCreator ? QStringLiteral("Yes*")
                           : (r.IsAdmin ? QStringLiteral("Yes") : QStringLiteral("No"));
    default:
        return {};
    }
}

PortalItemsModel::PortalItemsModel(QObject* parent)
    : PortalListModel(PortalTree::Items,
                      {{QStringLiteral("Name"), 70}, {QStringLiteral("Value"), 100}}, parent)
{
}

QString PortalItemsModel::text(const TRecItem& r, int column) const
{
    return column == 0 ? r.Name : (column == 1 ? r.Value : QString());
}

// ---- folders ------------------------------------------------------------

struct PortalFoldersModel::Node {
    TRecFile rec;
    // Not owning; the parent's children vector owns this node.
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // Makes hasChildren report true before any children are loaded.
    bool hasChildrenMark = false;
    // A linear search through the parent's children, so parent(), indexOf() and the tree walks
    // cost time in proportion to the number of siblings. The root answers 0.
    int row() const
    {
        if (!parent)
            return 0;
        const auto& s = parent->children;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i].get() == this)
                return static_cast<int>(i);
        return 0;
    }
};

PortalFoldersModel::PortalFoldersModel(QObject* parent)
    : PortalModelBase(PortalTree::Folders, {{QStringLiteral("Folder")}}, parent),
      m_root(std::make_unique<Node>())
{
}

PortalFoldersModel::~PortalFoldersModel() = default;

PortalFoldersModel::Node* PortalFoldersModel::nodeOf(const QModelIndex& index) const
{
    // A valid index carries its Node in the internal pointer set by createIndex.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

QModelIndex PortalFoldersModel::indexOf(Node* node) const
{
    // Mapping the root to an invalid index makes parent() of a top-level node invalid, as Qt
    // expects.
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row(), 0, node);
}

QModelIndex PortalFoldersModel::index(int row, int column, const QModelIndex& parent) const
{
    // An index from another model would carry a pointer that is not a Node.
    if (parent.isValid() && parent.model() != this)
        return {};
    Node* p = nodeOf(parent);
    if (row < 0 || row >= int(p->children.size()) || column != 0)
        return {};
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex PortalFoldersModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int PortalFoldersModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

bool PortalFoldersModel::hasChildren(const QModelIndex& parent) const
{
    const Node* n = nodeOf(parent);
    // The root reports only real children, while a node reports children until its mark is
    // cleared.
    return !n->children.empty() || (parent.isValid() && n->hasChildrenMark);
}

Qt::ItemFlags PortalFoldersModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void PortalFoldersModel::clear()
{
    beginResetModel();
    // Destroying the nodes inside a reset means no view keeps an index that points at them.
    m_root->children.clear();
    endResetModel();
}

void PortalFoldersModel::appendFolders(const QModelIndex& parent, const TRecFiles& folders)
{
    if (folders.isEmpty())
        return;
    Node* p = nodeOf(parent);
    // New folders go at the end. For example, with 3 existing children, 2 folders become rows 3
    // and 4.
    const int first = static_cast<int>(p->children.size());
    beginInsertRows(parent, first, first + int(folders.size()) - 1);
    for (const TRecFile& f : folders) {
        auto n = std::make_unique<Node>();
        n->rec = f;
        n->parent = p;
        n->hasChildrenMark = true;
        p->children.push_back(std::move(n));
    }
    endInsertRows();
}

void PortalFoldersModel::removeChildren(const QModelIndex& parent)
{
    Node* p = nodeOf(parent);
    if (p->children.empty())
        return;
    // The whole subtree is destroyed between the begin and end calls.
    beginRemoveRows(parent, 0, int(p->children.size()) - 1);
    p->children.clear();
    endRemoveRows();
}

const TRecFile& PortalFoldersModel::record(const QModelIndex& index) const
{
    // An invalid index yields the root's empty record.
    return nodeOf(index)->rec;
}

void PortalFoldersModel::setRequestedChildern(const QModelIndex& index, bool value)
{
    if (index.isValid())
        nodeOf(index)->rec.RequestedChildern = value;
}

void PortalFoldersModel::setHasChildrenMark(const QModelIndex& index, bool value)
{
    if (!index.isValid())
        return;
    nodeOf(index)->hasChildrenMark = value;
    Q_EMIT dataChanged(index, index);
}

QModelIndex PortalFoldersModel::nextInTreeOrder(const QModelIndex& index) const
{
    const Node* n = nodeOf(index);
    // This is a pre-order walk: first child, else the next sibling of the node or of its nearest
    // ancestor. An invalid index starts at the root, giving the first top-level folder.
    if (!n->children.empty())
        return createIndex(0, 0, n->children.front().get());
    while (n && n != m_root.get()) {
        const Node* p = n->parent;
        const size_t r = size_t(n->row());
        if (r + 1 < p->children.size())
            return createIndex(int(r + 1), 0, p->children[r + 1].get());
        n = p;
    }
    return {};
}

QModelIndex PortalFoldersModel::previousInTreeOrder(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const Node* n = nodeOf(index);
    const int r = n->row();
    // A first child steps back to its parent, or to an invalid index at the top level.
    if (r == 0)
        return indexOf(n->parent);
    const Node* prev = n->parent->children[size_t(r - 1)].get();
    // Otherwise the walk descends to the last node beneath the previous sibling.
    while (!prev->children.empty())
        prev = prev->children.back().get();
    return indexOf(const_cast<Node*>(prev));
}

QString PortalFoldersModel::cellText(const QModelIndex& index) const
{
    return index.column() == 0 ? nodeOf(index)->rec.Name : QString();
}

int PortalFoldersModel::cellImage(const QModelIndex& index) const
{
    // Every folder uses image 0.
    return index.column() == 0 ? 0 : -1;
}

} // namespace qs
