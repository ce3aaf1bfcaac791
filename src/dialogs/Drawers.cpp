/*
 * Shows one cabinet's drawers in a tree view and carries out adding, editing and removing them.
 * TDrawersModel holds copies of the cabinet's drawer records, and THubDrawers puts it behind a
 * case-insensitive sorting proxy that the tree shows. Every change goes through TCabinet calls and
 * then BuildDrawers, which reloads the rows from the cabinet and selects a drawer again. Selection
 * and lookups use proxy indexes, which GetDrawerNodeData maps back to a model row. The path
 * helpers below change only the model's copies and signal RowsChanged; a stored change ends in
 * SaveCabinetChanges.
 */
#include "dialogs/Drawers.h"

#include "data/cabinets/Cabinets.h"
#include "data/cabinets/TemplatesTree.h"
#include "dialogs/DrawersAddFrm.h"
#include "dialogs/SaveOutcomeBox.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "frame/TalkCore.h"
#include "platform/MessageService.h"

#include <QColor>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace qs {

// ---- TDrawersModel ----

TDrawersModel::TDrawersModel(QObject* parent)
    : QAbstractTableModel(parent), FHeaders{QStringLiteral("Drawer"), QStringLiteral("Location")}
{
}

int TDrawersModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows, so views show a flat list.
    return parent.isValid() ? 0 : int(FRows.size());
}

int TDrawersModel::columnCount(const QModelIndex& parent) const
{
    // The column count follows the header list, two unless more headers are put in.
    return parent.isValid() ? 0 : int(FHeaders.size());
}

QVariant TDrawersModel::data(const QModelIndex& index, int role) const
{
    // The row check turns an index that outlived a reset into an empty value.
    if (!index.isValid() || index.row() >= FRows.size())
        return {};
    const TRecDrawer& d = FRows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return d.Name;
        // GetPathNodeText reads this shown text, so a drawer without a path gives "[..]" there.
        if (index.column() == 1)
            return d.Path.isEmpty() ? DrawersText::NoPath : d.Path;
        return QString();
    case Qt::DecorationRole:
        // Only column 0 carries the icon, and only once SetIcon was called; the hub sets it only
        // for admins.
        if (index.column() == 0 && !FIcon.isNull())
            return FIcon;
        return {};
    case Qt::ForegroundRole:
        // With no predicate set, no row is greyed.
        if (FGreyed && FGreyed(d))
            return QColor(192, 192, 192);
        return {};
    default:
        return {};
    }
}

QVariant TDrawersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < FHeaders.size())
        return FHeaders[section];
    return {};
}

void TDrawersModel::SetRows(const TRecDrawers& ARows)
{
    // A reset makes the views drop every index and selection, which is why BuildDrawers selects a
    // drawer again afterwards.
    beginResetModel();
    FRows = ARows;
    endResetModel();
}

TRecDrawer* TDrawersModel::Row(int ARow)
{
    // Returns null outside the rows. The pointer is writable so the hub can change a row's path in
    // place.
    return ARow >= 0 && ARow < FRows.size() ? &FRows[ARow] : nullptr;
}

void TDrawersModel::RowsChanged()
{
    // With no rows there is no valid range to report, so nothing is emitted.
    if (!FRows.isEmpty())
        emit dataChanged(index(0, 0), index(int(FRows.size()) - 1, columnCount() - 1));
}

void TDrawersModel::SetHeader(int AColumn, const QString& AText)
{
    if (AColumn < 0 || AColumn >= FHeaders.size())
        return;
    FHeaders[AColumn] = AText;
    // Out-of-range columns were turned away above, so only real headers are renamed.
    emit headerDataChanged(Qt::Horizontal, AColumn, AColumn);
}

void TDrawersModel::SetGreyed(std::function<bool(const TRecDrawer&)> AGreyed)
{
    FGreyed = std::move(AGreyed);
    // Repaints every row so the new greyed rule shows at once.
    RowsChanged();
}

// ---- THubDrawers ----

THubDrawers::THubDrawers(QTreeView* ATree, bool AIsAdmin) : FIsAdmin(AIsAdmin), FTree(ATree)
{
    // Both the model and the proxy are children of the tree, which owns them; the hub keeps plain
    // pointers.
    FModel = new TDrawersModel(ATree);
    FSorted = new QSortFilterProxyModel(ATree);
    FSorted->setSourceModel(FModel);
    FSorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    // Dynamic sorting keeps the rows ordered by name after each reset or in-place change.
    FSorted->setDynamicSortFilter(true);
    FSorted->sort(0, Qt::AscendingOrder);
    ATree->setModel(FSorted);
    if (AIsAdmin)
        FModel->SetIcon(ATree->style()->standardIcon(QStyle::SP_DirIcon));
    ATree->setRootIsDecorated(false);
    // Several rows may be selected, which RemoveSelDrawers and CreateDrawerList rely on.
    ATree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ATree->setSelectionBehavior(QAbstractItemView::SelectRows);
}

THubDrawers::~THubDrawers() = default;

void THubDrawers::message(const QString& AText, const QString& ACaption) const
{
    ShowMessageBox(AText, ACaption, 0, FTree.data());
}

void THubDrawers::notSaved(const SaveOutcome& AOutcome, const QString& ARefused,
                           const QString& ACaption) const
{
    // A save that failed names the cabinet's file; a change refused because
    // another program changed or deleted the cabinet, before the save or
    // by it (the cabinet is then read again), asks for a refresh.
    if (AOutcome.kind == SaveOutcome::Kind::Failed)
        ReportSaveOutcome(AOutcome, FTree.data());
    else
        message(ARefused, ACaption);
}

QModelIndex THubDrawers::node(const QModelIndex& ANode) const
{
    // A valid index from any column is moved to column 0, so a click on the path column still
    // names its drawer; an invalid one stands for the first selected row.
    return ANode.isValid() ? ANode.siblingAtColumn(0) : GetSelNode();
}

void THubDrawers::BuildDrawers(TCabinet* ACabinet, const QString& ADrawerName)
{
    // For a refresh of the same cabinet with no name given, the selected drawer's name is read
    // before the reset clears the selection. Example: "Mail" selected and BuildDrawers(cab, "")
    // reselects "Mail".
    QString name = ADrawerName;
    if (name.isEmpty() && ACabinet && ACabinet == FCabinet)
        name = GetName();
    // Categories are collected again from scratch, so none from an earlier cabinet remain.
    FCategories.clear();
    FCabinet = ACabinet;
    FModel->SetRows(ACabinet ? ACabinet->Drawers() : TRecDrawers());
    if (!ACabinet)
        return;
    for (const TRecDrawer& d : ACabinet->Drawers())
        AddCategories(d.Categories);
    // Only advanced cabinets get the selection back here.
    if (ACabinet->IsAdvanced())
        SelectNode(name);
    FLastCabinetName = ACabinet->Name();
    if (FTree)
        FTree->viewport()->update();
}

QModelIndex THubDrawers::GetDrawerNode(const QString& ADwrName) const
{
    const QString name = ADwrName.trimmed();
    if (name.isEmpty())
        return {};
    // A linear search over the sorted rows. Only the argument is trimmed, and the match ignores
    // case, so " mail " finds "Mail". The result is a proxy index.
    for (int row = 0; row < FSorted->rowCount(); ++row) {
        const QModelIndex i = FSorted->index(row, 0);
        const TRecDrawer* d = GetDrawerNodeData(i);
        if (d && d->Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return {};
}

void THubDrawers::SelectNode(const QString& ADwrName)
{
    const QModelIndex i = GetDrawerNode(ADwrName);
    if (!i.isValid() || !FTree)
        return;
    QItemSelectionModel* sel = FTree->selectionModel();
    // ClearAndSelect with Rows selects the whole row and makes it current.
    sel->clearSelection();
    sel->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FTree->scrollTo(i);
    // Focus is taken only when the tree can accept it.
    if (FTree->isVisible() && FTree->isEnabled() && FTree->focusPolicy() != Qt::NoFocus)
        FTree->setFocus();
}

QList<QModelIndex> THubDrawers::GetSelNodes() const
{
    if (!FTree || !FTree->selectionModel())
        return {};
    // selectedRows gives one index per fully selected row, in the order of selection; sorting by
    // row gives top-to-bottom order.
    QList<QModelIndex> rows = FTree->selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return rows;
}

QModelIndex THubDrawers::GetSelNode() const
{
    const QList<QModelIndex> rows = GetSelNodes();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

TRecDrawer* THubDrawers::GetDrawerNodeData(const QModelIndex& ANode) const
{
    // Only proxy indexes are accepted, since mapToSource needs one; a model index gives null.
    if (!ANode.isValid() || ANode.model() != FSorted)
        return nullptr;
    return FModel->Row(FSorted->mapToSource(ANode).row());
}

QString THubDrawers::GetName(const QModelIndex& ANode) const
{
    const TRecDrawer* d = GetDrawerNodeData(node(ANode));
    return d ? d->Name.trimmed() : QString();
}

QString THubDrawers::GetPath(const QModelIndex& ANode) const
{
    const TRecDrawer* d = GetDrawerNodeData(node(ANode));
    if (!d)
        return {};
    QString result = d->Path.trimmed();
    // An empty stored path falls back to an existing folder under the cabinet: first one named by
    // AppID, then one named by the drawer. Example: cabinet folder C:/Cab/, drawer "Mail" with no
    // AppID, and C:/Cab/Mail present gives C:/Cab/Mail; without that folder the result stays "".
    if (result.isEmpty() && FCabinet && !FCabinet->Path().isEmpty()) {
        // Only a single valid name may pick a folder below the cabinet.
        const QString folder = IncludePathDelimiter(FCabinet->Path());
        if (!d->AppID.isEmpty() && IsOnePathName(d->AppID) && FolderExists(folder + d->AppID))
            result = folder + d->AppID;
        else if (IsOnePathName(d->Name) && FolderExists(folder + d->Name))
            result = folder + d->Name;
    }
    return result;
}

QString THubDrawers::GetSuggestedPath(const QModelIndex& ANode) const
{
    const TRecDrawer* d = GetDrawerNodeData(node(ANode));
    if (!d || !FCabinet)
        return {};
    // Unlike GetPath, this checks neither that the folder exists nor that the name is one valid
    // path name.
    return IncludePathDelimiter(FCabinet->Path()) + d->Name;
}

QString THubDrawers::GetPathNodeText(const QModelIndex& ANode) const
{
    const QModelIndex i = node(ANode);
    // This reads the shown text, so an empty path gives "[..]".
    if (!i.isValid() || FSorted->columnCount() < 2)
        return {};
    return i.siblingAtColumn(1).data().toString();
}

QString THubDrawers::AddDrawer(QWidget* AOwner)
{
    if (!FCabinet)
        return {};
    QString name;
    QString path;
    // The dialog has already checked the name and made the folder.
    if (!AddDrawerDialog(AOwner, FCabinet, name, path))
        return {};
    // Refused when another program changed the cabinet meanwhile.
    SaveOutcome outcome;
    if (!FCabinet->AddDrawer(name, path, false, &outcome)) {
        notSaved(outcome, DrawersText::CouldNotAdd.arg(name), DrawersText::CouldNotAddCaption);
        return {};
    }
    ReportSaveOutcome(outcome, FTree.data());
    // The new drawer is selected even in a cabinet that is not advanced, where BuildDrawers would
    // not select it.
    BuildDrawers(FCabinet, name);
    SelectNode(name);
    SaveCabinetChanges();
    return name;
}

void THubDrawers::EditDrawer(QWidget* AOwner, bool DoSave, const QModelIndex& ANode)
{
    // DoSave has no effect; the change is stored in any case.
    Q_UNUSED(DoSave);
    if (!FCabinet)
        return;
    const TRecDrawer* row = GetDrawerNodeData(node(ANode));
    if (!row)
        return;
    // The record is copied, since BuildDrawers will replace the model's rows. The index is looked
    // up under the old name, so a rename from "Mail" to "Post" updates the drawer at Mail's place.
    TRecDrawer rec = *row;
    const int index = FCabinet->IndexOfDrawerName(rec.Name);
    QString name = rec.Name;
    QString path = rec.Path;
    if (!EditDrawerDialog(AOwner, FCabinet, name, path))
        return;
    rec.Name = name;
    rec.Path = path;
    SaveOutcome outcome;
    if (!FCabinet->AddUpdateDrawer(rec, index, &outcome)) {
        notSaved(outcome, DrawersText::CouldNotEdit.arg(name), DrawersText::CouldNotEditCaption);
        return;
    }
    ReportSaveOutcome(outcome, FTree.data());
    BuildDrawers(FCabinet, name);
    SelectNode(name);
    SaveCabinetChanges();
}

void THubDrawers::RemoveSelDrawers(bool AConfirm)
{
    if (!FCabinet)
        return;
    const QList<QModelIndex> selected = GetSelNodes();
    if (selected.isEmpty())
        return;
    const QString question = selected.size() == 1
                                 ? DrawersText::RemoveOne.arg(GetName(selected.first()))
                                 : DrawersText::RemoveSelected;
    // Anything but IDYES leaves the drawers as they are.
    if (AConfirm && ShowMessageBox(question, DrawersText::RemoveCaption, 2, FTree.data()) != IDYES)
        return;
    const int first = selected.first().row();
    // The drawer to select afterwards is in the row below the first selected one, or the row above
    // when that is the last row. Example: five rows with row 4 selected gives row 3; a single row
    // gives -1 and no name.
    const int next = first + 1 < FSorted->rowCount() ? first + 1 : first - 1;
    const QString selectAfter = next >= 0 ? GetName(FSorted->index(next, 0)) : QString();
    QStringList names;
    // Names are copied before anything is removed, so the loop holds no model rows while the
    // cabinet changes.
    for (const QModelIndex& i : selected)
        names.append(GetDrawerNodeData(i)->Name);
    for (const QString& name : std::as_const(names)) {
        SaveOutcome outcome;
        // Stops at the first drawer that could not be removed; the message asks for a refresh.
        if (!FCabinet->RemoveDrawer(name, &outcome)) {
            notSaved(outcome, DrawersText::CouldNotRemove.arg(name),
                     DrawersText::CouldNotRemoveCaption);
            return;
        }
        ReportSaveOutcome(outcome, FTree.data());
    }
    BuildDrawers(FCabinet, selectAfter);
    SelectNode(selectAfter);
    SaveCabinetChanges();
}

bool THubDrawers::RemoveAllDrawers(QWidget* AOwner)
{
    if (!FCabinet)
        return false;
    // The question is always asked here, whatever the caller passes.
    if (ShowMessageBox(DrawersText::RemoveAll, DrawersText::RemoveAllCaption, 2, AOwner) != IDYES)
        return false;
    SaveOutcome outcome;
    if (!FCabinet->RemoveAllDrawers(&outcome)) {
        notSaved(outcome, DrawersText::CouldNotRemoveAll, DrawersText::CouldNotRemoveAllCaption);
        return false;
    }
    ReportSaveOutcome(outcome, AOwner);
    // The list is now empty, so no drawer is selected afterwards.
    BuildDrawers(FCabinet, QString());
    SaveCabinetChanges();
    return true;
}

void THubDrawers::SaveCabinetChanges()
{
    // FHasChanged lets the owner see that something was stored.
    FHasChanged = true;
    // The drawers window tells the other programs once, when it closes.
    if (!FIsAdmin)
        RefreshSuitePrograms(false, QString());
}

void THubDrawers::ShowDefaultPaths()
{
    if (!FCabinet)
        return;
    // The default folder is written only into the model's copy; the cabinet is not changed here.
    // Example: an empty path, cabinet folder C:/Cab/ and drawer "Mail" show C:/Cab/Mail.
    for (const QModelIndex& i : GetSelNodes()) {
        TRecDrawer* d = GetDrawerNodeData(i);
        if (d && d->Path.isEmpty())
            d->Path = IncludePathDelimiter(FCabinet->Path()) + d->Name;
    }
    FModel->RowsChanged();
}

void THubDrawers::ClearPath(const QModelIndex& ANode)
{
    // With no drawer found nothing is cleared, but the rows are still repainted.
    if (TRecDrawer* d = GetDrawerNodeData(node(ANode)))
        d->Path.clear();
    FModel->RowsChanged();
}

void THubDrawers::ClearAllPaths()
{
    // Clears every row, selected or not, and only in the model's copies.
    for (int row = 0; row < FModel->rowCount(); ++row)
        FModel->Row(row)->Path.clear();
    FModel->RowsChanged();
}

void THubDrawers::CreateDrawerList(QStringList& ADrawerList) const
{
    // Appends to ADrawerList without clearing it, in tree order.
    for (const QModelIndex& i : GetSelNodes())
        ADrawerList.append(GetDrawerNodeData(i)->Name);
}

void THubDrawers::AddCategories(const QString& ACategories)
{
    QString text = ACategories.trimmed();
    // Commas and newlines both separate categories. Example: " a, B ,,b\nc" gives a, B and c; "b"
    // matches B when case is ignored and is skipped.
    text.replace(u',', u'\n');
    for (const QString& line : text.split(u'\n')) {
        const QString category = line.trimmed();
        // An empty piece ("a,,b") is no category.
        if (!category.isEmpty() && !FCategories.contains(category, Qt::CaseInsensitive))
            FCategories.append(category);
    }
}

} // namespace qs
