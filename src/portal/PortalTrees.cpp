/*
 * Builds the six models behind the portal's trees and lists, gives each one selection model that
 * outlives any view, and creates the QTreeViews placed over them. The views' selection changes,
 * left clicks, focus-outs, folder expansion and Files header clicks are routed to the Vst
 * handlers. Those handlers load folders or a guest's shares and report the change. Every accessor
 * here relies on createTrees having filled FFolders through FItems and FSelection.
 * FSelectingFolder lets SelectFolderNode replace the plain folder load a selection change would
 * start with its own forced one.
 */
#include "portal/PortalCore.h"

#include "frame/ui/AppCoreStyling.h"
#include "frame/ui/MyShellUtils.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QTreeView>

namespace qs {

namespace {

// Number of PortalTree slots; every per-tree array here is indexed 0 to 5.
constexpr int kTreeCount = 6;

// createTrees casts 0..5 back to PortalTree, so each enum value is also its index into kTreeNames
// and the per-tree arrays.
int slot(PortalTree which)
{
    return static_cast<int>(which);
}

// Object names shared by a slot's model and view, in PortalTree order.
const char* const kTreeNames[kTreeCount] = {"vstFolders", "vstFiles", "vstGuests",
                                            "vstShares",  "vstUsers", "vstItems"};

// Returns the column-0 selected index with the lowest row: with rows 4, 2 and 7 selected it
// returns row 2. It returns an invalid index when nothing is selected.
QModelIndex firstSelected(const QItemSelectionModel* sel)
{
    QModelIndex best;
    // Tree order for the flat lists is row order; the folder tree selects one node.
    for (const QModelIndex& i : sel->selectedIndexes())
        if (i.column() == 0 && (!best.isValid() || i.row() < best.row()))
            best = i;
    return best;
}

} // namespace

void TRaRavadu::createTrees()
{
    FFolders = new PortalFoldersModel(this);
    FFiles = new PortalFilesModel(this);
    FGuests = new PortalGuestsModel(this);
    // Only the shares model is given the session.
    FShares = new PortalSharesModel(FSession, this);
    FUsers = new PortalUsersModel(this);
    FItems = new PortalItemsModel(this);
    // Only the folder tree and the file list draw system icons.
    FFolders->setImageList(&GetSystemImageList());
    FFiles->setImageList(&GetSystemImageList());
    for (int i = 0; i < kTreeCount; ++i) {
        const auto which = static_cast<PortalTree>(i);
        PortalModelBase* m = model(which);
        m->setObjectName(QLatin1String(kTreeNames[i]));
        // Owned by this rather than by a view, so selection survives CreateTreeView replacing the
        // view.
        FSelection[size_t(i)] = new QItemSelectionModel(m, this);
        // A cleared selection reports an invalid index; VstChange then only fires the change.
        connect(FSelection[size_t(i)], &QItemSelectionModel::selectionChanged, this,
                [this, which] { VstChange(which, firstSelected(selectionModel(which))); });
    }
    // Only a change whose roles name CheckStateRole counts as a check. An empty roles list,
    // meaning every role, does not trigger VstChecked.
    connect(FGuests, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole))
                    VstChecked(topLeft);
            });
}

PortalModelBase* TRaRavadu::model(PortalTree which) const
{
    switch (which) {
    case PortalTree::Folders:
        return FFolders;
    case PortalTree::Files:
        return FFiles;
    case PortalTree::Guests:
        return FGuests;
    case PortalTree::Shares:
        return FShares;
    case PortalTree::Users:
        return FUsers;
    case PortalTree::Items:
        return FItems;
    }
    // Reached only for a value outside the six cases.
    return nullptr;
}

QItemSelectionModel* TRaRavadu::selectionModel(PortalTree which) const
{
    return FSelection[size_t(slot(which))];
}

QTreeView* TRaRavadu::view(PortalTree which) const
{
    return FViews[size_t(slot(which))].data();
}

void TRaRavadu::setTreePlaced(PortalTree which, bool placed)
{
    FPlaced[size_t(slot(which))] = placed;
}

bool TRaRavadu::isTreePlaced(PortalTree which) const
{
    // A tree counts as placed when flagged so, or when its view already has a parent widget.
    const QTreeView* v = view(which);
    return FPlaced[size_t(slot(which))] || (v && v->parentWidget());
}

QTreeView* TRaRavadu::CreateTreeView(PortalTree which, QWidget* parent)
{
    const int i = slot(which);
    // A view placed again (the next sign-in) keeps the widths the user gave it.
    QByteArray headerState;
    // Saves the old view's header state before deleting it, so the new view can restore it.
    if (QTreeView* old = FViews[size_t(i)].data()) {
        headerState = old->header()->saveState();
        // Our filter must not see a view that is half destroyed.
        old->removeEventFilter(this);
        old->viewport()->removeEventFilter(this);
        delete old;
    }
    auto* v = new QTreeView(parent);
    v->setObjectName(QLatin1String(kTreeNames[i]));
    PortalModelBase* m = model(which);
    v->setModel(m);
    // setModel gave the view a selection model of its own. It is swapped for the shared one and
    // deleted, because setSelectionModel leaves the old one alive.
    QItemSelectionModel* own = v->selectionModel();
    v->setSelectionModel(selectionModel(which));
    delete own;
    v->setUniformRowHeights(true);
    v->setSortingEnabled(false);
    // GetSelectedFiles and GetSelectedShares read several rows; the other trees allow one.
    const bool several = which == PortalTree::Files || which == PortalTree::Shares;
    v->setSelectionMode(several ? QAbstractItemView::ExtendedSelection
                                : QAbstractItemView::SingleSelection);
    // Whole-row selection lets selectedRows see the flat lists' picks; the folder tree selects the
    // single cell.
    v->setSelectionBehavior(which == PortalTree::Folders ? QAbstractItemView::SelectItems
                                                         : QAbstractItemView::SelectRows);
    if (which != PortalTree::Folders) {
        v->setRootIsDecorated(false);
        v->setIndentation(2);
    }
    v->setHeaderHidden(which == PortalTree::Folders || which == PortalTree::Items);
    v->header()->setStretchLastSection(which == PortalTree::Items || which == PortalTree::Folders);
    // Sorting is done by VstHeaderClick through the model, since the view's own sorting is off.
    if (which == PortalTree::Files) {
        v->header()->setSortIndicatorShown(true);
        v->header()->setSortIndicator(FFilesSortColumn, FFilesSortOrder);
        v->header()->setSectionsClickable(true);
        connect(v->header(), &QHeaderView::sectionClicked, this,
                [this](int column) { VstHeaderClick(column); });
    }
    // The selection looks the same with or without the focus.
    QPalette pal = v->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    v->setPalette(pal);
    for (int c = 0; c < m->columns().size(); ++c) {
        if (m->columns()[c].width > 0)
            v->setColumnWidth(c, m->columns()[c].width);
        if (m->columns()[c].stretch)
            v->header()->setSectionResizeMode(c, QHeaderView::Stretch);
    }
    // The account's names ("Current User") are never cut; the values take the rest.
    if (which == PortalTree::Items)
        v->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Restored after the model's default widths so the user's widths win.
    if (!headerState.isEmpty())
        v->header()->restoreState(headerState);
    FViews[size_t(i)] = v;
    // Runs after restoreState, so the model's hidden columns override hidden sections in the saved
    // state.
    syncColumns(which);
    // A column hidden in the model is hidden in the view at once.
    connect(m, &QAbstractItemModel::headerDataChanged, v, [this, which] { syncColumns(which); });
    ScaleVirtualTree(*v, 21);
    if (which == PortalTree::Folders)
        connect(v, &QTreeView::expanded, this,
                [this](const QModelIndex& node) { VstExpanding(node); });
    // Viewport releases feed VstNodeClick for every tree except Files and Shares.
    if (which != PortalTree::Files && which != PortalTree::Shares)
        v->viewport()->installEventFilter(this);
    // Focus-out matters only where VstExit acts, on Shares and Items.
    if (which == PortalTree::Shares || which == PortalTree::Items)
        v->installEventFilter(this);
    return v;
}

void TRaRavadu::syncColumns(PortalTree which)
{
    QTreeView* v = view(which);
    // Does nothing before the tree's view exists.
    if (!v)
        return;
    const PortalModelBase* m = model(which);
    for (int c = 0; c < m->columns().size(); ++c)
        v->setColumnHidden(c, m->isColumnHidden(c));
}

bool TRaRavadu::eventFilter(QObject* watched, QEvent* event)
{
    // Checks every live view, because one filter serves all six trees.
    for (int i = 0; i < kTreeCount; ++i) {
        QTreeView* v = FViews[size_t(i)].data();
        if (!v)
            continue;
        const auto which = static_cast<PortalTree>(i);
        if (watched == v && event->type() == QEvent::FocusOut)
            VstExit(which);
        else if (watched == v->viewport() && event->type() == QEvent::MouseButtonRelease) {
            const auto* me = static_cast<QMouseEvent*>(event);
            // indexAt gives an invalid index over empty space; for the folder tree that clears the
            // selection.
            if (me->button() == Qt::LeftButton)
                VstNodeClick(which, v->indexAt(me->position().toPoint()));
        }
    }
    // Never consumes the event; the view still handles it.
    return QObject::eventFilter(watched, event);
}

// ---- handlers -------------------------------------------------------------

void TRaRavadu::VstChange(PortalTree which, const QModelIndex& node)
{
    // A cleared selection loads nothing.
    if (node.isValid()) {
        // Skipped during SelectFolderNode, which runs a forced load itself.
        if (which == PortalTree::Folders && !FSelectingFolder)
            LoadFolders(node, false);
        else if (which == PortalTree::Guests)
            LoadSharesFromSelectedGuest(false);
    }
    FireChange(model(which));
}

void TRaRavadu::VstNodeClick(PortalTree which, const QModelIndex& hit)
{
    if (which == PortalTree::Folders) {
        const QModelIndex first = selectedFolderNode();
        // The press already selected the clicked folder, so a release on any folder row reloads it
        // unforced. Only a release on empty space reaches the clearing branch.
        if (hit.isValid() && first.isValid() && hit.siblingAtColumn(0) == first) {
            LoadFolders(first, false);
            return;
        }
        // With no folder chosen, the files and shares lists are emptied too.
        selectionModel(which)->clear();
        FFiles->clear();
        FShares->clear();
    } else if (which == PortalTree::Guests) {
        // Reloads only for a single selected guest.
        if (selectionModel(which)->selectedRows().size() == 1)
            LoadSharesFromSelectedGuest(false);
    }
}

void TRaRavadu::VstExpanding(const QModelIndex& node)
{
    LoadFolders(node, false);
}

void TRaRavadu::VstHeaderClick(int column)
{
    // Every click flips the order, even on a new column. For example, ascending on column 0, then
    // a click on column 2, gives descending on column 2.
    FFilesSortOrder =
        FFilesSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    FFilesSortColumn = column;
    FFiles->sort(column, FFilesSortOrder);
    if (QTreeView* v = view(PortalTree::Files))
        v->header()->setSortIndicator(column, FFilesSortOrder);
}

void TRaRavadu::VstExit(PortalTree which)
{
    // Items always loses its selection with the focus; Shares loses it only outside the main
    // window's instance.
    if (which == PortalTree::Items || (which == PortalTree::Shares && !FIsMain))
        selectionModel(which)->clear();
}

void TRaRavadu::VstChecked(const QModelIndex&)
{
    // Hands the whole guests model to the callback, not the changed index.
    if (OnChecked)
        OnChecked(FGuests);
}

// ---- filters -----------------------------------------------------------

void TRaRavadu::LoadFilteredFolders(const QString& AFilter)
{
    // Clearing first makes VstChange see an invalid node, so only the filtered reload from the
    // root loads folders.
    selectionModel(PortalTree::Folders)->clear();
    FFolderFilter = AFilter;
    LoadFolders({}, false);
}

void TRaRavadu::LoadFilteredGuests(const QString& AFilter)
{
    // The checked guests are kept as an ID string before being unchecked. That string goes to
    // LoadGuests once the new filter is set.
    const QString checked = GetCheckedGuestStr();
    UncheckAllGuests();
    selectionModel(PortalTree::Guests)->clear();
    // With the guest selection cleared, this call finds no guest selected.
    LoadSharesFromSelectedGuest(false);
    FGuestFilter = AFilter;
    LoadGuests(false, 0, checked);
}

// ---- selection -----------------------------------------------------------

template <class Model> int TRaRavadu::firstSelectedRow(PortalTree which, const Model*) const
{
    // The model pointer only picks the template; the row comes from the selection model.
    const QModelIndex i = firstSelected(selectionModel(which));
    return i.isValid() ? i.row() : -1;
}

QModelIndex TRaRavadu::selectedFolderNode() const
{
    return firstSelected(selectionModel(PortalTree::Folders));
}

TRecFile TRaRavadu::GetSelectedFolder() const
{
    const QModelIndex i = selectedFolderNode();
    return i.isValid() ? FFolders->record(i) : TRecFile{};
}

TRecFile TRaRavadu::GetSelectedFile() const
{
    const int r = firstSelectedRow(PortalTree::Files, FFiles);
    return r >= 0 ? FFiles->record(r) : TRecFile{};
}

TRecFiles TRaRavadu::GetSelectedFiles() const
{
    // selectedRows comes in selection order. Sorting by row returns files top to bottom, the order
    // DownloadFiles fetches them in.
    QModelIndexList rows = selectionModel(PortalTree::Files)->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    TRecFiles out;
    for (const QModelIndex& i : rows)
        out.append(FFiles->record(i.row()));
    return out;
}

TRecGuest TRaRavadu::GetSelectedGuest() const
{
    const int r = firstSelectedRow(PortalTree::Guests, FGuests);
    return r >= 0 ? FGuests->record(r) : TRecGuest{};
}

TRecShare TRaRavadu::GetSelectedShare() const
{
    const int r = firstSelectedRow(PortalTree::Shares, FShares);
    return r >= 0 ? FShares->record(r) : TRecShare{};
}

TRecShares TRaRavadu::GetSelectedShares() const
{
    QModelIndexList rows = selectionModel(PortalTree::Shares)->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    TRecShares out;
    for (const QModelIndex& i : rows)
        out.append(FShares->record(i.row()));
    return out;
}

TRecUser TRaRavadu::GetSelectedUser() const
{
    const int r = firstSelectedRow(PortalTree::Users, FUsers);
    return r >= 0 ? FUsers->record(r) : TRecUser{};
}

TRecGuests TRaRavadu::GetCheckedGuests() const
{
    TRecGuests out;
    for (int r = 0; r < FGuests->rowCount(); ++r)
        if (FGuests->isChecked(r))
            out.append(FGuests->record(r));
    return out;
}

QString TRaRavadu::GetCheckedGuestStr() const
{
    QString out;
    // Each ID is followed by '|'; for example, guests 3 and 8 give "3|8|". No checked guest gives
    // an empty string.
    for (const TRecGuest& g : GetCheckedGuests())
        out += QString::number(g.ID) + u'|';
    return out;
}

void TRaRavadu::UncheckAllGuests()
{
    for (int r = 0; r < FGuests->rowCount(); ++r)
        FGuests->setChecked(r, false);
}

void TRaRavadu::selectIndex(PortalTree which, const QModelIndex& index)
{
    QItemSelectionModel* sel = selectionModel(which);
    // Makes the row current and the only one selected, which emits selectionChanged and so reaches
    // VstChange.
    sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (QTreeView* v = view(which))
        v->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TRaRavadu::selectRow(PortalTree which, int row)
{
    selectIndex(which, model(which)->index(row, 0));
}

void TRaRavadu::SelectFolderNode(const QModelIndex& AParentNode, qint32 AFileID)
{
    for (int r = 0; r < FFolders->rowCount(AParentNode); ++r) {
        const QModelIndex i = FFolders->index(r, 0, AParentNode);
        if (FFolders->record(i).FileID != AFileID)
            continue;
        // The forced load below replaces the plain one a selection change starts.
        const QPersistentModelIndex node(i);
        // Set only around the selection so that VstChange skips its unforced load.
        FSelectingFolder = true;
        selectIndex(PortalTree::Folders, i);
        FSelectingFolder = false;
        LoadFolders(node, true);
        return;
    }
}

namespace {

// Returns the row holding id. When no row does, it falls back to row 0, so a missing ID still
// selects the first row; -1 comes only from an empty model.
template <class Model, class IdOf> int rowOfId(const Model* m, qint32 id, IdOf idOf)
{
    for (int r = 0; r < m->rowCount(); ++r)
        if (idOf(m->record(r)) == id)
            return r;
    return m->rowCount() > 0 ? 0 : -1;
}

// Returns the ID of the row below node, or the one above when node is last. For example, in five
// rows node row 4 gives row 3's ID. It returns 0 for an invalid node, one from another model, or a
// model of one row or none.
template <class Model, class IdOf> qint32 nextId(const Model* m, const QModelIndex& node, IdOf idOf)
{
    const int n = m->rowCount();
    if (!node.isValid() || node.model() != m || n <= 1)
        return 0;
    const int r = node.row();
    return idOf(m->record(r + 1 < n ? r + 1 : r - 1));
}

} // namespace

void TRaRavadu::SelectFileNode(qint32 AFileID)
{
    const int r = rowOfId(FFiles, AFileID, [](const TRecFile& f) { return f.FileID; });
    if (r >= 0)
        selectRow(PortalTree::Files, r);
}

void TRaRavadu::SelectGuestNode(qint32 AGuestID)
{
    const int r = rowOfId(FGuests, AGuestID, [](const TRecGuest& g) { return g.ID; });
    if (r >= 0)
        selectRow(PortalTree::Guests, r);
}

void TRaRavadu::SelectShareNode(qint32 AShareID)
{
    const int r = rowOfId(FShares, AShareID, [](const TRecShare& s) { return s.ID; });
    if (r >= 0)
        selectRow(PortalTree::Shares, r);
}

void TRaRavadu::SelectUserNode(qint32 AUserID)
{
    const int r = rowOfId(FUsers, AUserID, [](const TRecUser& u) { return u.ID; });
    if (r >= 0)
        selectRow(PortalTree::Users, r);
}

qint32 TRaRavadu::GetNextFileID(const QModelIndex& ANode) const
{
    return nextId(FFiles, ANode, [](const TRecFile& f) { return f.FileID; });
}

qint32 TRaRavadu::GetNextGuestID(const QModelIndex& ANode) const
{
    return nextId(FGuests, ANode, [](const TRecGuest& g) { return g.ID; });
}

qint32 TRaRavadu::GetNextShareID(const QModelIndex& ANode) const
{
    return nextId(FShares, ANode, [](const TRecShare& s) { return s.ID; });
}

qint32 TRaRavadu::GetNextUserID(const QModelIndex& ANode) const
{
    return nextId(FUsers, ANode, [](const TRecUser& u) { return u.ID; });
}

qint32 TRaRavadu::GetNextFolderID(const QModelIndex& ANode) const
{
    if (!ANode.isValid() || ANode.model() != FFolders)
        return 0;
    const QModelIndex node = ANode.siblingAtColumn(0);
    // Tree order is tried first; previousInTreeOrder is used only when the folder has nothing
    // after it. No other folder gives 0.
    QModelIndex other = FFolders->nextInTreeOrder(node);
    if (!other.isValid())
        other = FFolders->previousInTreeOrder(node);
    return other.isValid() ? FFolders->record(other).FileID : 0;
}

} // namespace qs
