/*
 * Shows and edits the drawer list of one cabinet, looked up by name, in a tree fed by THubDrawers.
 * When the cabinet's IsOutlook is true, the list is filled from contacts read through the mail
 * namespace. Rows are then hidden by the checked categories and by whether their drawer folder
 * exists, and the chosen rows go to the confirm dialog for folder creation. BuildDrawers is the
 * central pass: it reads contacts when needed, rebuilds the model, refills the category list and
 * hides rows, with UpdateUserInterface before and after to sync toolbars, labels and buttons. The
 * first build waits for Prepare, which is guarded by FRanOnce so it runs once. A locate box, moved
 * between the two toolbars, selects rows by name as the user types, and its key handling hands
 * navigation keys to the tree.
 */
#include "dialogs/DrawersFrm.h"

#include "data/cabinets/Cabinets.h"
#include "data/outlook/OutlookCore.h"
#include "dialogs/Drawers.h"
#include "dialogs/DrawersConfirmFrm.h"
#include "frame/AppCorePrograms.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsSystem.h"
#include "frame/TalkCore.h"
#include "frame/ui/AppCoreStyling.h"
#include "frame/ui/ProgressControl.h"
#include "platform/MessageService.h"

#include "ui_DrawersFrm.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

namespace qs {

TfrmDrawers::TfrmDrawers(QWidget* AOwner, MailNameSpace* ANamespace, const QString& ACabName)
    : TEscForm(AOwner), ui(std::make_unique<Ui::DrawersFrm>())
{
    ui->setupUi(this);
    FSelCab = GetCabinets().Get_Item(ACabName);
    FNamespace = ANamespace;
    FDrawersCore = std::make_unique<THubDrawers>(ui->vstDrawers, true);
    // A contact row is greyed when its drawer folder already exists, but only while "show
    // existing" is checked; when it is unchecked, FilterOutlookContacts hides such rows instead.
    FDrawersCore->Model()->SetGreyed([this](const TRecDrawer& ARec) {
        return isContactKind() && ui->cbxShowExisting->isChecked() &&
               FolderExists(ARec.Path.trimmed());
    });
    // Starting widths only; for a contact cabinet UpdateUserInterface later stretches column 0
    // over the whole tree and hides column 1.
    ui->vstDrawers->header()->resizeSection(0, 200);
    ui->vstDrawers->header()->resizeSection(1, 330);
    // Stays hidden until Prepare; while it is hidden, UpdateUserInterface skips the column-1
    // resize that depends on the tree's real width.
    ui->vstDrawers->hide();
    // FLocate is a QPointer, so once the box is destroyed eventFilter no longer matches it.
    FLocate = ui->edtLocate;
    ui->edtLocate->clear();
    // Sets the title, labels and toolbar choice and places the locate box before any list exists;
    // it returns at once when no cabinet of that name was found.
    UpdateUserInterface();
    const std::pair<QAction*, QStyle::StandardPixmap> icons[] = {
        {ui->tbnAdd, QStyle::SP_FileDialogNewFolder},
        {ui->tbnEdit, QStyle::SP_FileDialogDetailedView},
        {ui->tbnRemove, QStyle::SP_TrashIcon},
        {ui->tbnRemoveAll, QStyle::SP_DialogDiscardButton},
        {ui->tbnRefresh, QStyle::SP_BrowserReload},
        {ui->tbnSelectAll, QStyle::SP_DialogApplyButton},
        {ui->tbnCreateDrawer, QStyle::SP_FileDialogNewFolder},
        {ui->tbnRefreshContacts, QStyle::SP_BrowserReload},
    };
    for (const auto& [action, icon] : icons)
        action->setIcon(style()->standardIcon(icon));
    for (QToolBar* bar : {ui->tbToolbar, ui->tbToolbarOutlook}) {
        StyleToolbar(*bar, false);
        // The list takes the height, not the tool bars.
        bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    ui->clCategories->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #7a7a7a; }"));

    // Each selection change reruns UpdateUserInterface, so Edit, Remove and Create Drawer follow
    // the number of selected rows.
    connect(ui->vstDrawers->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmDrawers::UpdateUserInterface);
    // Double-click edits only when Edit is enabled: an advanced, editable cabinet with exactly one
    // row selected.
    connect(ui->vstDrawers, &QTreeView::doubleClicked, this, [this] {
        if (ui->tbnEdit->isEnabled()) {
            FDrawersCore->EditDrawer(this, false);
            UpdateUserInterface();
        }
    });
    connect(ui->tbnAdd, &QAction::triggered, this, [this] {
        FDrawersCore->AddDrawer(this);
        UpdateUserInterface();
    });
    connect(ui->tbnEdit, &QAction::triggered, this, [this] {
        FDrawersCore->EditDrawer(this, false);
        UpdateUserInterface();
    });
    connect(ui->tbnRemove, &QAction::triggered, this, &TfrmDrawers::tbnRemoveClick);
    connect(ui->tbnRemoveAll, &QAction::triggered, this, &TfrmDrawers::tbnRemoveAllClick);
    connect(ui->tbnRefresh, &QAction::triggered, this, &TfrmDrawers::RefreshDrawers);
    // Forces a new contact read even when the cabinet already has a list; every other rebuild
    // passes false and reuses that list.
    connect(ui->tbnRefreshContacts, &QAction::triggered, this,
            [this] { BuildDrawers(FSelCab, true); });
    connect(ui->tbnSelectAll, &QAction::triggered, this, &TfrmDrawers::SelectAll);
    connect(ui->tbnCreateDrawer, &QAction::triggered, this, &TfrmDrawers::CreateDrawer);
    // Both filters rebuild the list; the rebuild captures the current category checks again
    // through UpdateOutlookContacts.
    connect(ui->cbxShowExisting, &QCheckBox::toggled, this,
            [this] { BuildDrawers(FSelCab, false); });
    connect(ui->clCategories, &QListWidget::itemChanged, this,
            [this] { BuildDrawers(FSelCab, false); });
    connect(ui->urlUncheckAll, &QPushButton::clicked, this, [this] {
        // The blocker stops each setCheckState from emitting itemChanged and starting its own
        // rebuild; one rebuild follows the loop.
        const QSignalBlocker block(ui->clCategories);
        for (int i = 0; i < ui->clCategories->count(); ++i)
            ui->clCategories->item(i)->setCheckState(Qt::Unchecked);
        BuildDrawers(FSelCab, false);
    });
    connect(ui->edtLocate, &QLineEdit::textChanged, this, &TfrmDrawers::locateChanged);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnHelp, &QPushButton::clicked, this, [this] {
        ShowHelpTopic(this, FSelCab && FSelCab->IsAdvanced() ? DrawersFrmText::AdvancedHelp
                                                             : DrawersFrmText::ContactsHelp);
    });
}

TfrmDrawers::~TfrmDrawers() = default;

// The contact mode; false when the named cabinet was not found.
bool TfrmDrawers::isContactKind() const
{
    return FSelCab && FSelCab->IsOutlook();
}

void TfrmDrawers::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    Prepare();
}

// The tree is shown and built here, once; later calls, such as showEvent after ManageDrawersDialog
// already ran it, return at once.
void TfrmDrawers::Prepare()
{
    if (FRanOnce)
        return;
    FRanOnce = true;
    ui->vstDrawers->show();
    BuildDrawers(FSelCab, false);
}

void TfrmDrawers::BuildDrawers(TCabinet* ACabinet, bool AForce)
{
    // Skipped while tbnRemoveClick or tbnRemoveAllClick runs a removal, as both set FIsRemoving
    // around their call.
    if (FIsRemoving)
        return;
    FSelCab = ACabinet;
    UpdateUserInterface();
    ui->pnlProgress->hide();
    // Runs before the category refill, because it records the checked categories that
    // UpdateOutlookCategories restores after clearing the list.
    UpdateOutlookContacts(AForce);
    FDrawersCore->BuildDrawers(FSelCab, QString());
    // The category list comes from the freshly built model, so it must follow the build; filtering
    // comes last, as it needs both rows and FCheckedList.
    UpdateOutlookCategories();
    FilterOutlookContacts();
    UpdateUserInterface();
}

void TfrmDrawers::RefreshDrawers()
{
    // The selected name is taken before the rebuild and selected again afterwards, so the
    // selection survives a refresh.
    const QString name = FDrawersCore->GetName();
    BuildDrawers(FSelCab, false);
    FDrawersCore->SelectNode(name);
    ui->vstDrawers->setFocus();
}

void TfrmDrawers::placeLocateBox(bool AContacts)
{
    QToolBar* target = AContacts ? ui->tbToolbarOutlook : ui->tbToolbar;
    // Nothing to do when the box already sits in the wanted toolbar; otherwise the action holding
    // it in the other toolbar is removed and deleted first, so only one toolbar carries it.
    if (FFindInToolbar && FFindInToolbar->parent() == target)
        return;
    if (FFindInToolbar) {
        QToolBar* old = AContacts ? ui->tbToolbar : ui->tbToolbarOutlook;
        old->removeAction(FFindInToolbar);
        delete FFindInToolbar;
    }
    FFindInToolbar = target->addWidget(ui->pnlFind);
    ui->pnlFind->show();
}

// Counts top-level rows not hidden by the filters; with 10 rows and 3 hidden it returns 7, the
// figure shown as the drawer count.
int TfrmDrawers::VisibleCount() const
{
    const QAbstractItemModel* m = ui->vstDrawers->model();
    int n = 0;
    for (int row = 0; row < m->rowCount(); ++row)
        if (!ui->vstDrawers->isRowHidden(row, QModelIndex()))
            ++n;
    return n;
}

void TfrmDrawers::UpdateUserInterface()
{
    if (!FSelCab)
        return;
    setWindowTitle(QStringLiteral("Manage Drawers - %1").arg(FSelCab->Name()));
    ui->lblCabName->setText(QStringLiteral("Cabinet Name:   %1").arg(FSelCab->Name()));
    ui->lblCabPath->setText(QStringLiteral("Cabinet Path:     %1").arg(FSelCab->Path()));
    // A shared cabinet denying edits disables the whole main panel, and the same flag gates Add,
    // Edit, Remove and Create Drawer below.
    const bool mainEnabled = !FSelCab->SharedDenyEdit();
    ui->pnlMain->setEnabled(mainEnabled);

    const bool contacts = isContactKind();
    ui->tbToolbar->setVisible(!contacts);
    ui->tbToolbarOutlook->setVisible(contacts);
    ui->lblOutlookDirections->setVisible(contacts);
    ui->spnlFilters->setVisible(contacts);
    placeLocateBox(contacts);
    QTreeView* tree = ui->vstDrawers;
    if (contacts) {
        FDrawersCore->Model()->SetHeader(0, DrawersFrmText::ContactColumn);
        tree->setColumnHidden(1, true);
        // The single contact column fills the tree less 20 pixels, never below 100: a 520-pixel
        // tree gives 500.
        tree->header()->resizeSection(0, std::max(100, tree->width() - 20));
    } else if (tree->isVisible()) {
        // Column 1 takes what column 0 leaves: a 600-pixel tree with column 0 at 200 gives 380.
        tree->header()->resizeSection(1, std::max(100, tree->width() - tree->columnWidth(0) - 20));
    }

    ui->lblTitle->setText(
        QStringLiteral("Drawer Count: %1").arg(QLocale().toString(VisibleCount())));
    // Edit needs exactly one selected row; Remove and Create Drawer need at least one.
    const int selected = int(FDrawersCore->GetSelNodes().size());
    const bool canAdd = mainEnabled && FSelCab->IsAdvanced();
    ui->tbnAdd->setEnabled(canAdd);
    ui->tbnEdit->setEnabled(canAdd && selected == 1);
    ui->tbnRemove->setEnabled(canAdd && selected >= 1);
    ui->tbnCreateDrawer->setEnabled(mainEnabled && contacts && selected >= 1);
}

void TfrmDrawers::UpdateOutlookContacts(bool AForce)
{
    if (!isContactKind())
        return;
    // The progress control is created on the first contact read and kept for later ones.
    if (!fmeProgress)
        fmeProgress =
            std::make_unique<TProgressControl>(ui->pnlProgress, kQuillstackProgressMap, 0, true);
    // Runs even when no read follows, so every rebuild picks up the current category checks.
    UpdateCheckedCategories();
    // Without AForce, a cabinet that already holds drawers keeps them; an empty list is always
    // read.
    if (!AForce && !FSelCab->Drawers().isEmpty())
        return;
    // The toolbar, panel and buttons are disabled for the read and enabled again whatever its
    // result.
    ui->tbToolbarOutlook->hide();
    ui->pnlProgress->show();
    ui->pnlMain->setEnabled(false);
    ui->btnOK->setEnabled(false);
    ui->btnHelp->setEnabled(false);
    // The contacts stand in for the list in memory only; a failed read
    // keeps the list as it was.
    TRecDrawers contacts;
    if (FindOutlookContacts(FNamespace, FSelCab, contacts))
        FSelCab->Drawers() = contacts;
    ui->tbToolbarOutlook->show();
    ui->pnlProgress->hide();
    ui->pnlMain->setEnabled(true);
    ui->btnOK->setEnabled(true);
    ui->btnHelp->setEnabled(true);
}

void TfrmDrawers::UpdateCheckedCategories()
{
    FCheckedList.clear();
    for (int i = 0; i < ui->clCategories->count(); ++i) {
        const QListWidgetItem* item = ui->clCategories->item(i);
        // Case-insensitive, so "Work" and "work" both checked give one entry.
        if (item->checkState() == Qt::Checked &&
            !FCheckedList.contains(item->text(), Qt::CaseInsensitive))
            FCheckedList.append(item->text());
    }
}

void TfrmDrawers::UpdateOutlookCategories()
{
    if (!isContactKind())
        return;
    // Refilling would otherwise emit itemChanged, which is connected to BuildDrawers.
    const QSignalBlocker block(ui->clCategories);
    ui->clCategories->clear();
    for (const QString& category : FDrawersCore->Categories()) {
        auto* item = new QListWidgetItem(category, ui->clCategories);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Checks are restored from FCheckedList ignoring case, so a category keeps its check
        // across rebuilds.
        item->setCheckState(FCheckedList.contains(category, Qt::CaseInsensitive) ? Qt::Checked
                                                                                 : Qt::Unchecked);
    }
}

bool TfrmDrawers::IsValidOutlookCategory(const QString& ACategories) const
{
    // No checked category means no category filter: every row passes.
    if (FCheckedList.isEmpty())
        return true;
    // ACategories is a comma list: "Work, Family" passes when "family" is checked; an empty string
    // passes only when nothing is checked.
    for (const QString& piece : ACategories.split(u',')) {
        const QString category = piece.trimmed();
        if (!category.isEmpty() && FCheckedList.contains(category, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool TfrmDrawers::folderExists(int ARow) const
{
    const TRecDrawer* d = FDrawersCore->GetDrawerNodeData(ui->vstDrawers->model()->index(ARow, 0));
    // A row without drawer data counts as having no folder.
    return d && FolderExists(d->Path.trimmed());
}

void TfrmDrawers::FilterOutlookContacts()
{
    if (!isContactKind())
        return;
    const bool showExisting = ui->cbxShowExisting->isChecked();
    const QAbstractItemModel* m = ui->vstDrawers->model();
    for (int row = 0; row < m->rowCount(); ++row) {
        const TRecDrawer* d = FDrawersCore->GetDrawerNodeData(m->index(row, 0));
        // Hidden when its categories miss every checked one, or when existing folders are not
        // shown and this row's folder exists.
        const bool hidden =
            !IsValidOutlookCategory(d->Categories) || (!showExisting && folderExists(row));
        ui->vstDrawers->setRowHidden(row, QModelIndex(), hidden);
    }
}

void TfrmDrawers::CreateDrawer()
{
    QStringList names;
    FDrawersCore->CreateDrawerList(names);
    // Nothing happens when no names came back or the confirm dialog reports no drawer created.
    if (names.isEmpty() || !ConfirmDrawersDialog(this, FSelCab, names))
        return;
    // Rebuilt so newly created folders grey or hide their rows; the first created name is then
    // selected.
    BuildDrawers(FSelCab, false);
    FDrawersCore->SelectNode(names.first());
}

void TfrmDrawers::SelectAll()
{
    // Only what the filters show: hidden rows are not the user's choice.
    const QAbstractItemModel* m = ui->vstDrawers->model();
    QItemSelection all;
    for (int row = 0; row < m->rowCount(); ++row)
        if (!ui->vstDrawers->isRowHidden(row, QModelIndex()))
            all.select(m->index(row, 0), m->index(row, m->columnCount() - 1));
    ui->vstDrawers->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

void TfrmDrawers::UnselectAll()
{
    ui->vstDrawers->selectionModel()->clearSelection();
}

void TfrmDrawers::SelectDrawer(const QString& ADrawerName, bool CheckSub)
{
    // Blank text leaves the selection as it was.
    const QString text = ADrawerName.trimmed();
    if (text.isEmpty())
        return;
    const QAbstractItemModel* m = ui->vstDrawers->model();
    QList<QModelIndex> rows;
    for (int row = 0; row < m->rowCount(); ++row)
        if (!ui->vstDrawers->isRowHidden(row, QModelIndex()))
            rows.append(m->index(row, 0));
    // Searches only visible rows, in row order, and selects the first hit as the current row.
    auto pick = [&](bool ASubstring) {
        for (const QModelIndex& i : std::as_const(rows)) {
            const QString name = FDrawersCore->GetDrawerNodeData(i)->Name;
            const bool hit = ASubstring ? name.contains(text, Qt::CaseInsensitive)
                                        : name.startsWith(text, Qt::CaseInsensitive);
            if (hit) {
                ui->vstDrawers->selectionModel()->setCurrentIndex(
                    i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                ui->vstDrawers->scrollTo(i);
                return true;
            }
        }
        return false;
    };
    // A prefix match wins over a substring: "son" picks "Sonia" by prefix, and "Jackson" only in
    // the second pass when CheckSub is set.
    if (!pick(false) && CheckSub)
        pick(true);
}

void TfrmDrawers::locateChanged()
{
    // Not while the window sets the box up.
    if (!FRanOnce)
        return;
    // Focus and the caret return to the end of the box so typing continues after the tree
    // selection moves.
    SelectDrawer(ui->edtLocate->text(), true);
    ui->edtLocate->setFocus();
    ui->edtLocate->setCursorPosition(int(ui->edtLocate->text().size()));
}

bool TfrmDrawers::eventFilter(QObject* watched, QEvent* event)
{
    if (FLocate && watched == FLocate) {
        if (event->type() == QEvent::FocusIn) {
            // Entering the box starts a new search; coming back from another
            // window keeps it.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Window activation and popup closing keep the search text; any other focus-in clears
            // it.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                FLocate->clear();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Escape goes on to TEscForm so the form still handles it; for other keys, true from
            // locateKeyPress swallows the key.
            if (key->key() != Qt::Key_Escape)
                return locateKeyPress(key);
        }
    }
    return TEscForm::eventFilter(watched, event);
}

bool TfrmDrawers::locateKeyPress(QKeyEvent* AEvent)
{
    const int key = AEvent->key();
    QTreeView* tree = ui->vstDrawers;
    // Return and Enter only pass focus to the tree; Up and Down first add one more row to the
    // selection.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down) {
        const QModelIndex first = FDrawersCore->GetSelNode();
        if (first.isValid() && key != Qt::Key_Return && key != Qt::Key_Enter) {
            // Adds the row before (Up) or after (Down) the first selected one.
            const int step = key == Qt::Key_Up ? -1 : 1;
            int row = first.row() + step;
            // Hidden rows are skipped: with row 4 first selected and rows 5 and 6 hidden, Down
            // adds row 7; past either end nothing is added.
            while (row >= 0 && row < tree->model()->rowCount() &&
                   tree->isRowHidden(row, QModelIndex()))
                row += step;
            if (row >= 0 && row < tree->model()->rowCount())
                tree->selectionModel()->select(tree->model()->index(row, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
        }
        tree->setFocus();
        const QModelIndex focused = FDrawersCore->GetSelNode();
        if (focused.isValid())
            tree->selectionModel()->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
        return true;
    }
    // The box only takes typed characters; its own keys (Delete, arrows,
    // Home, End) stay unused, as the list has the keyboard.
    const QString text = AEvent->text();
    // Printable text, Backspace and Control combinations reach the box (false); every other key,
    // including any without text, is swallowed.
    const bool typed = !text.isEmpty() && (text.at(0).isPrint() || key == Qt::Key_Backspace ||
                                           AEvent->modifiers().testFlag(Qt::ControlModifier));
    return !typed;
}

void TfrmDrawers::tbnRemoveClick()
{
    FIsRemoving = true;
    FDrawersCore->RemoveSelDrawers(true);
    FIsRemoving = false;
    UpdateUserInterface();
}

void TfrmDrawers::tbnRemoveAllClick()
{
    // Only a Yes answer removes anything.
    if (ShowMessageBox(DrawersFrmText::RemoveAll, DrawersFrmText::RemoveAllCaption, 1, this) !=
        IDYES)
        return;
    FIsRemoving = true;
    FDrawersCore->RemoveAllDrawers(this);
    FIsRemoving = false;
    UpdateUserInterface();
}

bool ManageDrawersDialog(QWidget* AOwner, const QString& ACabName, const QString& ADrawerName,
                         MailNameSpace* ANamespace)
{
    // Prepare runs before the modal run because SelectNode needs the built list; the later
    // showEvent then finds FRanOnce set.
    TfrmDrawers dialog(AOwner, ANamespace, ACabName);
    // The list exists only after its first build, so the drawer is selected after it.
    dialog.Prepare();
    dialog.DrawersCore()->SelectNode(ADrawerName);
    const bool ok = modalRunner().run(dialog) == QDialog::Accepted;
    // Other programs are refreshed when drawers changed, whether the window closed with OK or not.
    if (dialog.DrawersCore()->HasChanged() && dialog.SelCab())
        RefreshSuitePrograms(false, QString());
    return ok;
}

} // namespace qs
