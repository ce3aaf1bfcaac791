/*
 * Runs a grid dialog where many guests are typed in or imported from a text file, checked all at
 * once, and returned as shares with options for folders and passwords. Rows travel as plain texts
 * per column through rows and setRows. Validate passes them to ValidateBulkRows, stores the
 * resulting shares, and marks failing cells with kBulkFailedRole; FailedCellDelegate draws those
 * marks in red, and the dataChanged handler clears a mark when its cell is edited. Import reads a
 * file into FLines and switches to the mapping page, where one combo per column picks a field.
 * ApplyImport then maps the lines into rows and returns to the grid. Column widths live in a
 * process-wide cache that a registered cache reset clears.
 */
#include "portal/ui/PortalAddMultiFrm.h"

#include "ui_PortalAddMultiFrm.h"

#include "frame/MyUtilsRegistry.h"
#include "platform/CacheReset.h"
#include "platform/MessageService.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace qs {

namespace {

const char* const kHeaders[kBulkColumnCount] = {"Name", "Email", "Password", "Root Folder",
                                                "Upload"};
// Widths at normal DPI, in kHeaders order; the cache scales them on first use.
constexpr int kDefaultWidths[kBulkColumnCount] = {180, 180, 100, 150, 60};

// The grid's column widths live as long as the process, so a user's widths
// come back with the next dialog.
struct ColumnWidths {
    bool set = false;
    std::array<int, kBulkColumnCount> width{};
};

ColumnWidths& columnWidths()
{
    // Scaling is done lazily, so a reset takes effect at the next call: forgetColumnWidths only
    // clears the flag, and the next dialog scales the defaults again and drops the user's widths.
    static ColumnWidths widths;
    if (!widths.set) {
        for (int c = 0; c < kBulkColumnCount; ++c)
            widths.width[c] = ScaleByDpi(kDefaultWidths[c]);
        widths.set = true;
    }
    return widths;
}

void forgetColumnWidths()
{
    columnWidths().set = false;
}
QS_REGISTER_CACHE_RESET(&forgetColumnWidths);

// Draws a failing cell's text in red, or "[X]" when the cell is blank, for
// as long as the cell carries its mark.
class FailedCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!index.data(kBulkFailedRole).toBool())
            return;
        // A failing blank cell would show nothing in red, so it shows a visible marker instead.
        if (option->text.trimmed().isEmpty())
            option->text = QStringLiteral("[X]");
        // The highlighted text is set to red as well, so a selected failing cell keeps its colour.
        option->palette.setColor(QPalette::Text, Qt::red);
        option->palette.setColor(QPalette::HighlightedText, Qt::red);
    }
};

void unmark(QTableWidgetItem& item)
{
    // Clears both the flag that the delegate reads and the reason shown as a tooltip.
    item.setData(kBulkFailedRole, false);
    item.setToolTip(QString());
}

// A cell that was never typed into has no item; one is created here so that text or a mark can be
// set on it.
QTableWidgetItem* cellItem(QTableWidget* grid, int row, int column)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

} // namespace

TfrmPortalAddMulti::TfrmPortalAddMulti(QWidget* AOwner, const TRecShares& AShares)
    : TEscForm(AOwner), ui(std::make_unique<Ui::PortalAddMultiFrm>()), FShares(AShares)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    QTableWidget* grid = ui->sgItems;
    grid->setItemDelegate(new FailedCellDelegate(grid));
    // Any edit trigger lets typing start editing a cell at once.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(false);
    ui->pcPages->setCurrentWidget(ui->tsGrid);

    // A mark stays on its cell until the cell's text changes.
    connect(grid->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles) {
                // Validate changes item data itself while it sets marks, so FValidate keeps those
                // changes from clearing the marks just made. Changes reported only for roles other
                // than display or edit text, such as the mark itself, are ignored. An empty roles
                // list means any role may have changed.
                if (FValidate || !(roles.isEmpty() || roles.contains(Qt::DisplayRole) ||
                                   roles.contains(Qt::EditRole)))
                    return;
                for (int r = tl.row(); r <= br.row(); ++r)
                    for (int c = tl.column(); c <= br.column(); ++c)
                        if (QTableWidgetItem* item = ui->sgItems->item(r, c);
                            item && item->data(kBulkFailedRole).toBool())
                            unmark(*item);
            });

    connect(ui->tbnItem_Add, &QToolButton::clicked, this, &TfrmPortalAddMulti::AddItem);
    connect(ui->tbnItem_Delete, &QToolButton::clicked, this, &TfrmPortalAddMulti::DeleteItem);
    connect(ui->tbnItem_Clear, &QToolButton::clicked, this, &TfrmPortalAddMulti::ClearList);
    connect(ui->btnValidate, &QPushButton::clicked, this, [this] { Validate(); });
    connect(ui->btnImport, &QPushButton::clicked, this, &TfrmPortalAddMulti::Import);
    connect(ui->btnApply, &QPushButton::clicked, this, &TfrmPortalAddMulti::ApplyImport);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmPortalAddMulti::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmPortalAddMulti::btnCancelClick);
    connect(ui->cbPassword, &QComboBox::currentIndexChanged, this,
            &TfrmPortalAddMulti::UpdateColums);
    connect(ui->cbxFolders, &QCheckBox::toggled, this, &TfrmPortalAddMulti::UpdateColums);
    connect(ui->cbxFirstRow, &QCheckBox::toggled, this, &TfrmPortalAddMulti::UpdateTotal);

    // Builds the columns and the first row on the first call, then hides columns to match the
    // current options.
    UpdateColums();
    // Given shares refill the grid with one row per share; Upload shows "True" when it is set and
    // stays blank otherwise.
    if (!AShares.isEmpty()) {
        BulkGuestRows rows;
        for (const TRecShare& s : AShares)
            rows.append({s.GuestName, s.Email, s.Password, s.FolderName,
                         s.Uploads ? QStringLiteral("True") : QString()});
        setRows(rows);
    }
    UpdateLabel();
}

TfrmPortalAddMulti::~TfrmPortalAddMulti()
{
    rememberWidths();
}

QTableWidget* TfrmPortalAddMulti::grid() const
{
    return ui->sgItems;
}

bool TfrmPortalAddMulti::createFolders() const
{
    return ui->cbxFolders->isChecked();
}

BulkPasswordOption TfrmPortalAddMulti::passwordOption() const
{
    // A combo with no selection gives -1, which is read as the first option.
    return BulkPasswordOption(std::max(0, ui->cbPassword->currentIndex()));
}

bool TfrmPortalAddMulti::onMappingPage() const
{
    return ui->pcPages->currentWidget() == ui->tsMap;
}

void TfrmPortalAddMulti::rememberWidths()
{
    // Only visible columns with a width above zero update the cache, so a hidden column keeps its
    // last width for when it shows again.
    for (int c = 0; c < kBulkColumnCount; ++c)
        if (!ui->sgItems->isColumnHidden(c) && ui->sgItems->columnWidth(c) > 0)
            columnWidths().width[c] = ui->sgItems->columnWidth(c);
}

void TfrmPortalAddMulti::UpdateColums()
{
    QTableWidget* grid = ui->sgItems;
    // On the first call only, the headers, the cached widths and a starter "New Name" row are set
    // up; FHasUpdated stops later calls from resetting the grid.
    if (!FHasUpdated) {
        grid->setColumnCount(kBulkColumnCount);
        QStringList headers;
        for (const char* h : kHeaders)
            headers.append(QString::fromLatin1(h));
        grid->setHorizontalHeaderLabels(headers);
        for (int c = 0; c < kBulkColumnCount; ++c)
            grid->setColumnWidth(c, columnWidths().width[c]);
        grid->setRowCount(1);
        cellItem(grid, 0, bcName)->setText(QStringLiteral("New Name"));
        setCurrent(0, bcName);
        FHasUpdated = true;
    }
    // Widths are saved before hiding, so a column about to hide keeps the width the user gave it.
    rememberWidths();
    const bool folders = ui->cbxFolders->isChecked();
    // The password column shows only for bpoISet, while the folder and upload columns follow the
    // create-folders box. Name and e-mail are never hidden.
    grid->setColumnHidden(bcPassword, passwordOption() != bpoISet);
    grid->setColumnHidden(bcFolder, !folders);
    grid->setColumnHidden(bcUpload, !folders);
    for (int c = 0; c < kBulkColumnCount; ++c)
        if (!grid->isColumnHidden(c))
            grid->setColumnWidth(c, columnWidths().width[c]);
    // Example: with bpoISet and folders off, the name, e-mail and password columns show, so
    // FColCountEx is 3.
    FColCountEx = int(visibleColumns().size());
    grid->setFocus();
}

QList<int> TfrmPortalAddMulti::visibleColumns() const
{
    QList<int> columns;
    for (int c = 0; c < kBulkColumnCount; ++c)
        if (!ui->sgItems->isColumnHidden(c))
            columns.append(c);
    return columns;
}

void TfrmPortalAddMulti::setCurrent(int row, int column)
{
    ui->sgItems->setCurrentCell(row, column);
}

void TfrmPortalAddMulti::UpdateLabel()
{
    ui->lblShares->setText(QStringLiteral("Guests: %1").arg(ui->sgItems->rowCount()));
}

void TfrmPortalAddMulti::UpdateTotal()
{
    ui->lblTotal->setText(QStringLiteral("Total Items: %1")
                              .arg(ImportTotal(int(FLines.size()), ui->cbxFirstRow->isChecked())));
}

void TfrmPortalAddMulti::AddItem()
{
    QTableWidget* grid = ui->sgItems;
    const int row = grid->rowCount();
    grid->insertRow(row);
    cellItem(grid, row, bcName)->setText(QStringLiteral("New Name"));
    setCurrent(row, bcName);
    UpdateLabel();
}

void TfrmPortalAddMulti::DeleteItem()
{
    QTableWidget* grid = ui->sgItems;
    const int row = grid->currentRow();
    if (row < 0)
        return;
    // Removing the only row would leave an empty grid, so clearing keeps one blank row instead.
    if (grid->rowCount() == 1) {
        ClearList();
        return;
    }
    grid->removeRow(row);
    // The cursor stays on the same row index, or moves to the new last row. For example, deleting
    // row 4, the last of five rows, gives min(4, 3), so the cursor lands on row 3.
    setCurrent(std::min(row, grid->rowCount() - 1), bcName);
    UpdateLabel();
}

void TfrmPortalAddMulti::ClearList()
{
    QTableWidget* grid = ui->sgItems;
    // Dropping to zero rows first deletes every item, so the single row that follows is empty.
    grid->setRowCount(0);
    grid->setRowCount(1);
    setCurrent(0, bcName);
    grid->setFocus();
    UpdateLabel();
}

BulkGuestRows TfrmPortalAddMulti::rows() const
{
    const QTableWidget* grid = ui->sgItems;
    // Every row gets every column, hidden ones included; a cell without an item stays an empty
    // string.
    BulkGuestRows result(grid->rowCount());
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < kBulkColumnCount; ++c)
            if (const QTableWidgetItem* item = grid->item(r, c))
                result[r][c] = item->text();
    return result;
}

void TfrmPortalAddMulti::setRows(const BulkGuestRows& ARows)
{
    QTableWidget* grid = ui->sgItems;
    grid->setUpdatesEnabled(false);
    // Emptying the grid first removes the old items, and at least one row remains even when ARows
    // is empty. Only non-empty texts get items, so blank cells stay without an item.
    grid->setRowCount(0);
    grid->setRowCount(int(std::max<qsizetype>(1, ARows.size())));
    for (int r = 0; r < ARows.size(); ++r)
        for (int c = 0; c < kBulkColumnCount; ++c)
            if (!ARows[r][c].isEmpty())
                grid->setItem(r, c, new QTableWidgetItem(ARows[r][c]));
    grid->setUpdatesEnabled(true);
    setCurrent(0, bcName);
    UpdateLabel();
}

bool TfrmPortalAddMulti::Validate()
{
    QTableWidget* grid = ui->sgItems;
    ui->lblValidateInfo->clear();
    FValidate = true;
    const BulkValidation v = ValidateBulkRows(rows(), !grid->isColumnHidden(bcPassword),
                                              !grid->isColumnHidden(bcFolder));
    FShares = v.shares;
    // A failing cell gets a mark, with an item created for a blank cell so the delegate can draw
    // "[X]". A cell that passes loses any earlier mark, so a second validation shows only the
    // current faults.
    for (int r = 0; r < v.failed.size(); ++r)
        for (int c = 0; c < kBulkColumnCount; ++c) {
            QTableWidgetItem* item = grid->item(r, c);
            if (v.failed[r][c]) {
                item = cellItem(grid, r, c);
                item->setData(kBulkFailedRole, true);
                // The red text says where; the hint says why.
                item->setToolTip(v.reasons[r][c]);
            } else if (item && item->data(kBulkFailedRole).toBool()) {
                unmark(*item);
            }
        }
    // Puts the cursor back on the name column of the current row, or on row 0 when no row is
    // current.
    setCurrent(std::max(0, grid->currentRow()), bcName);
    grid->viewport()->update();
    if (!v.ok)
        ui->lblValidateInfo->setText(QStringLiteral("Validation Failed"));
    FValidate = false;
    return v.ok;
}

void TfrmPortalAddMulti::btnOKClick()
{
    // OK always validates first, so when the dialog returns mrOk, FShares holds the shares of the
    // grid as it stands.
    if (Validate()) {
        const QString text = QStringLiteral("This action will add %1 new Guests to your portal.")
                                 .arg(ui->sgItems->rowCount()) +
                             QStringLiteral("\n\nAre you sure you want to continue?");
        if (showMessage(text, QStringLiteral("Confirm Add Guests"), MessageButtons::YesNo,
                        MessageIcon::Question, suiteMainWindow()) == IDYES)
            done(mrOk);
        return;
    }
    showMessage(QStringLiteral("Could not validate all the data. Please look at the items in red."),
                QStringLiteral("Validation Failed"), MessageButtons::OK, MessageIcon::Warning,
                this);
    // The red cells stay; only the label that Validate set is cleared, since the message box has
    // already said the same.
    ui->lblValidateInfo->clear();
}

void TfrmPortalAddMulti::btnCancelClick()
{
    // On the mapping page, Cancel leaves the import and returns to the grid instead of closing the
    // dialog.
    if (onMappingPage())
        showGridPage();
    else
        done(mrCancel);
}

void TfrmPortalAddMulti::showGridPage()
{
    // Turns back on what ImportFile disabled, since OK and Validate work on the grid only.
    ui->btnOK->setEnabled(true);
    ui->btnValidate->setEnabled(true);
    ui->pcPages->setCurrentWidget(ui->tsGrid);
}

void TfrmPortalAddMulti::Import()
{
    ResetExplorerPaneSizes();
    QFileDialog dialog(this, QStringLiteral("Select a File to Import"));
    dialog.setObjectName(QStringLiteral("dlgImportFile"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Text Files (*.txt *.csv *.TXT *.CSV)"));
    const int result = modalRunner().run(dialog);
    update();
    if (result != QDialog::Accepted)
        return;
    const QString path = dialog.selectedFiles().value(0);
    // A cancelled dialog, an empty selection, or a path that is not a regular file ends here with
    // nothing read.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    ImportFile(path);
}

bool TfrmPortalAddMulti::ImportFile(const QString& APath)
{
    // FLines takes whatever lines were read, even on error, and the mapping lists are refilled
    // from them before the message, so they never show fields from an earlier file.
    ImportResult read = ReadImportFile(APath);
    FLines = std::move(read.lines);
    if (read.error != ImportError::None) {
        fillMappingLists();
        showMessage(ImportErrorText(read.error), QStringLiteral("Import"), MessageButtons::OK,
                    MessageIcon::Warning, this);
        return false;
    }
    fillMappingLists();
    UpdateTotal();
    // OK and Validate stay off while the mapping page shows; showGridPage turns them on again.
    ui->btnOK->setEnabled(false);
    ui->btnValidate->setEnabled(false);
    ui->pcPages->setCurrentWidget(ui->tsMap);
    return true;
}

void TfrmPortalAddMulti::fillMappingLists()
{
    for (QComboBox* list :
         {ui->cmbName, ui->cmbEmail, ui->cmbPassword, ui->cmbFolder, ui->cmbUpload}) {
        list->clear();
        if (FLines.isEmpty())
            continue;
        // Index 0 is a blank entry meaning "no field", so each field's index is one more than its
        // position in the first line. For example, the third value of the first line is at index
        // 3.
        QStringList entries{QString()};
        for (const TRecLineItem& item : FLines.first().Items)
            entries.append(item.Value);
        list->addItems(entries);
        list->setCurrentIndex(0);
    }
}

ImportMapping TfrmPortalAddMulti::mapping() const
{
    ImportMapping m;
    const QComboBox* lists[kBulkColumnCount] = {ui->cmbName, ui->cmbEmail, ui->cmbPassword,
                                                ui->cmbFolder, ui->cmbUpload};
    for (int c = 0; c < kBulkColumnCount; ++c)
        m.field[c] = std::max(0, lists[c]->currentIndex());
    m.useFirstRow = ui->cbxFirstRow->isChecked();
    return m;
}

void TfrmPortalAddMulti::ApplyImport()
{
    showGridPage();
    // The grid is emptied before mapping, so a mapping with no field chosen leaves a single blank
    // row.
    ClearList();
    const ImportMapping m = mapping();
    if (!m.any())
        return;
    const ImportRows imported = MapImportLines(FLines, m);
    setRows(imported.rows);
    ui->sgItems->setFocus();
    // Skipped lines are reported once, after the rows that did map are shown.
    if (!imported.skipped.isEmpty())
        showMessage(SkippedLinesText(imported.skipped), QStringLiteral("Import"),
                    MessageButtons::OK, MessageIcon::Warning, this);
}

void TfrmPortalAddMulti::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    setCurrent(0, bcName);
    ui->sgItems->setFocus();
}

void TfrmPortalAddMulti::MoveToNextCell()
{
    const QList<int> columns = visibleColumns();
    const int row = std::max(0, ui->sgItems->currentRow());
    const qsizetype at = columns.indexOf(ui->sgItems->currentColumn());
    // Past the last visible column, the cursor wraps to the first visible column of the next row;
    // on the last row a new row is added instead. For example, with columns 0 to 2 visible and
    // three rows, Tab at row 2, column 2, adds row 3.
    if (at >= 0 && at + 1 < columns.size())
        setCurrent(row, columns[at + 1]);
    else if (row + 1 >= ui->sgItems->rowCount())
        AddItem();
    else
        setCurrent(row + 1, columns.first());
}

void TfrmPortalAddMulti::MoveToPrevCell()
{
    const QList<int> columns = visibleColumns();
    const int row = std::max(0, ui->sgItems->currentRow());
    const qsizetype at = columns.indexOf(ui->sgItems->currentColumn());
    // At the first visible column of row 0, nothing moves.
    if (at > 0)
        setCurrent(row, columns[at - 1]);
    else if (row > 0)
        setCurrent(row - 1, columns.last());
}

bool TfrmPortalAddMulti::sgItemsKeyDown(int key, Qt::KeyboardModifiers modifiers, bool inEditor)
{
    QTableWidget* grid = ui->sgItems;
    // last() needs at least one visible column, and UpdateColums never hides name or e-mail.
    const bool inLastColumn = grid->currentColumn() == visibleColumns().last();
    const bool inLastRow = grid->currentRow() == grid->rowCount() - 1;
    switch (key) {
    // Tab and Backtab are consumed here, so focus moves between cells instead of leaving the grid.
    case Qt::Key_Tab:
        if (modifiers & Qt::ShiftModifier)
            MoveToPrevCell();
        else
            MoveToNextCell();
        return true;
    case Qt::Key_Backtab:
        MoveToPrevCell();
        return true;
    case Qt::Key_Down:
        // Down from the bottom-right cell adds a row; anywhere else the grid handles the arrow
        // itself.
        if (inLastColumn && inLastRow) {
            AddItem();
            return true;
        }
        return false;
    case Qt::Key_Right:
        // The editor keeps the arrow for its caret; at the grid's right edge
        // there is nowhere to go.
        return inLastColumn && !inEditor;
    default:
        return false;
    }
}

bool TfrmPortalAddMulti::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Only key presses for the grid or a widget inside it are handled, and only while the
        // mapping page is not showing.
        if ((w == ui->sgItems || ui->sgItems->isAncestorOf(w)) && !onMappingPage()) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Any widget inside the grid other than its viewport is treated as a cell editor.
            const bool inEditor = w != ui->sgItems && w != ui->sgItems->viewport();
            if (sgItemsKeyDown(key->key(), key->modifiers(), inEditor))
                return true;
        }
    }
    return TEscForm::eventFilter(watched, event);
}

bool AddMultipleGuestsDialog(QWidget* AOwner, TRecShares& AShares, bool& ADoFolders,
                             bool& ADoShares, bool& ADoEnablePassword)
{
    TfrmPortalAddMulti dialog(AOwner, AShares);
    if (modalRunner().run(dialog) != mrOk)
        return false;
    AShares = dialog.shares();
    ADoFolders = dialog.createFolders();
    // Shares are made exactly when folders are, since both follow the same box.
    ADoShares = ADoFolders;
    // Passwords are enabled for every option except bpoNone.
    ADoEnablePassword = dialog.passwordOption() != bpoNone;
    return true;
}

} // namespace qs
