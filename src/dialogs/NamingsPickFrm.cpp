/*
 * Runs a two-tab picker whose left list (lvLists) chooses a source and whose right list (lvItems)
 * shows the names that source yields. A selection in the left list calls UpdateItems, which clears
 * the right list, fills it through one Evaluate method and selects the remembered row.
 * lvItemsChange then stores the chosen row back into that memory and enables Insert. The FFilling
 * flag and signal blockers keep refills from re-entering these handlers. Remembered tab and row
 * indexes live in globals that outlive each dialog; PickNamingOption builds the dialog, calls
 * prepare, runs it modally and reads back the result.
 */
#include "dialogs/NamingsPickFrm.h"

#include "data/core/DataModel.h"
#include "data/naming/CustomLists.h"
#include "data/settings/Settings.h"
#include "dialogs/CustomListsAddFrm.h"
#include "dialogs/NamingsAddFrm.h"
#include "dialogs/TextInsert.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/MyMRU.h"
#include "frame/MyUtilsStrings.h"
#include "frame/ui/AppCoreStyling.h"
#include "frame/ui/SuiteMessages.h"
#include "platform/CacheReset.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/TextCodec.h"

#include "ui_NamingsPickFrm.h"

#include <QSet>

#include <QKeyEvent>

namespace qs {

// Globals rather than members, so each new dialog starts where the last one left off: the free
// functions write the two skip flags, and the dialog writes the three indexes (tab in the
// destructor, list row in UpdateItems, date row in lvItemsChange).
bool ShowSkipConfirm = false;
bool SkipConfirmChecked = false;
int LastPickerTab = 0;
int LastListIndex = 0;
int LastDateIndex = 0;

namespace {

// Sets all five globals back to their starting values; it is registered with
// QS_REGISTER_CACHE_RESET on the next line.
void resetPickerModule()
{
    ShowSkipConfirm = false;
    SkipConfirmChecked = false;
    LastPickerTab = 0;
    LastListIndex = 0;
    LastDateIndex = 0;
}
QS_REGISTER_CACHE_RESET(&resetPickerModule);

// kKindRole holds a TLeftRow for left rows and -1 for right rows; kIndexRole holds the custom list
// index, the namings index for naming rows, or -1 for every other row.
constexpr int kKindRole = Qt::UserRole;      // left rows: what the row stands for
constexpr int kIndexRole = Qt::UserRole + 1; // collection index of a list or naming

// Returns -1 when nothing is selected; callers take -1 as "no choice".
int selectedRow(const QListWidget* AList)
{
    const QList<QListWidgetItem*> items = AList->selectedItems();
    return items.isEmpty() ? -1 : AList->row(items.first());
}

// Rows out of range are ignored and leave the list with no selection, e.g. a remembered
// LastDateIndex of 5 when only 3 date rows exist, or a stored index of -1.
void selectRow(QListWidget* AList, int ARow)
{
    if (ARow >= 0 && ARow < AList->count())
        AList->setCurrentRow(ARow, QItemSelectionModel::ClearAndSelect);
}

// Passing AList to the item's constructor appends the item and makes the list its owner.
void addRow(QListWidget* AList, const QString& ACaption, int AKind, int AIndex)
{
    auto* item = new QListWidgetItem(ACaption, AList);
    item->setData(kKindRole, AKind);
    item->setData(kIndexRole, AIndex);
}

} // namespace

TfrmNamingsPick::TfrmNamingsPick(QWidget* AOwner, const QString& ANameNoExt, const QString& AExt,
                                 const QString& ASourceDir, const QString& ATargetDir,
                                 const QString& ACabName, const QString& ADrawer,
                                 TNamingContext AContext, bool AIsExample, bool ABarCodeAndOCRZone)
    : TEscForm(AOwner), ui(std::make_unique<Ui::NamingsPickFrm>()), FSourceDir(ASourceDir),
      FTargetDir(ATargetDir), FExt(AExt), FNameNoExt(ANameNoExt), FCabName(ACabName),
      FDrawer(ADrawer), FContext(AContext), FIsExample(AIsExample),
      FBarCodeAndOCRZone(ABarCodeAndOCRZone)
{
    ui->setupUi(this);
    ui->tcTabs->addTab(QStringLiteral("Naming Options"));
    ui->tcTabs->addTab(QStringLiteral("Custom Lists"));
    ui->tcTabs->setExpanding(false);
    for (QFrame* panel : {ui->pnlTop, ui->pnlLists, ui->pnlName})
        StylePanel(*panel);
    StyleEdit(*ui->edtName);
    for (QToolButton* button : {ui->tbnNew, ui->tbnEdit}) {
        StyleToolButton(*button, true);
        // The coloured caption would otherwise hide that Edit is off.
        QPalette pal = button->palette();
        pal.setColor(QPalette::Disabled, QPalette::ButtonText,
                     pal.color(QPalette::Active, QPalette::Mid));
        button->setPalette(pal);
    }
    // The date picker starts on today's date from the data model's clock; evaluationDate pairs
    // whatever date it shows with the current time.
    ui->dtpDateTime->setDate(GetDataModel().clock().now().date());
    // A scratch naming with no owner, reused by EvaluateCustomList to evaluate each list line as a
    // naming expression.
    FNamingOpt = std::make_unique<TNaming>(nullptr);
    QFont linkFont = ui->lblClear->font();
    linkFont.setPointSizeF(font().pointSizeF());
    ui->lblClear->setFont(linkFont);
    ui->cbxSkipConfirm->hide();
    // The recent-names file sits under the data root and keeps at most MRULimit (20) entries.
    FMRU = std::make_unique<TMyMRU>(GetDataModel().dataRoot() + u'/' + NamingsPickText::MRUFileName,
                                    NamingsPickText::MRULimit, true);
    // Without a source folder there is nothing to evaluate naming options on.
    ui->tcTabs->setTabVisible(tabNamingOptions, !ASourceDir.isEmpty());

    // Key presses on both lists go through eventFilter to listKeyPress before the lists handle
    // them.
    ui->lvLists->installEventFilter(this);
    ui->lvItems->installEventFilter(this);
    connect(ui->tcTabs, &QTabBar::currentChanged, this, &TfrmNamingsPick::tcTabsChange);
    // UpdateItems sets FFilling while it clears and refills, so the selection signals fired by
    // that refill do not call it again; it calls lvItemsChange itself once the refill is done.
    connect(ui->lvLists, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FFilling)
            UpdateItems();
    });
    connect(ui->lvItems, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FFilling)
            lvItemsChange();
    });
    connect(ui->lvItems, &QListWidget::itemDoubleClicked, this, &TfrmNamingsPick::PickSelectedItem);
    connect(ui->dtpDateTime, &QDateEdit::dateChanged, this, &TfrmNamingsPick::UpdateItems);
    // prepare clears this flag after it sets the initial text, so only the user's typing leaves it
    // set.
    connect(ui->edtName, &QLineEdit::textChanged, this, [this] { FHasNameChanged = true; });
    connect(ui->lblClear, &QLabel::linkActivated, ui->edtName, &QLineEdit::clear);
    connect(ui->btnInsert, &QPushButton::clicked, this, &TfrmNamingsPick::InsertIntoName);
    connect(ui->tbnNew, &QToolButton::clicked, this, &TfrmNamingsPick::tbnNewClick);
    connect(ui->tbnEdit, &QToolButton::clicked, this, &TfrmNamingsPick::tbnEditClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmNamingsPick::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fills both lists for the current tab; the remembered tab is applied afterwards and, through
    // currentChanged, refills only when it differs from the current one.
    Initialize();
    // The first tab is skipped when it is hidden.
    const int tab = tabVisible(LastPickerTab) ? LastPickerTab : tabCustomLists;
    if (tab != ui->tcTabs->currentIndex())
        ui->tcTabs->setCurrentIndex(tab);
}

TfrmNamingsPick::~TfrmNamingsPick()
{
    {
        // Blocked so that clearing the lists runs no selection handler: clearing lvLists would
        // otherwise reach UpdateItems and overwrite LastListIndex with -1.
        const QSignalBlocker b1(ui->lvLists), b2(ui->lvItems);
        ui->lvLists->clear();
        ui->lvItems->clear();
    }
    TNamings& namings = GetNamings();
    // prepare reads this size back on the next opening.
    namings.SetHeight2(height());
    namings.SetWidth2(width());
    namings.SaveUserSettings();
    LastPickerTab = TabIndex();
    FMRU.reset(); // writes the file
    FNamingOpt.reset();
}

int TfrmNamingsPick::TabIndex() const
{
    return ui->tcTabs->currentIndex();
}

bool TfrmNamingsPick::tabVisible(int ATab) const
{
    // False for an index out of range as well, such as a LastPickerTab that no longer matches the
    // tab bar.
    return ATab >= 0 && ATab < ui->tcTabs->count() && ui->tcTabs->isTabVisible(ATab);
}

void TfrmNamingsPick::showEvent(QShowEvent* event)
{
    // prepare runs before the base class shows the window, so the name and the remembered size are
    // set first; focus then goes to the right list.
    prepare();
    TEscForm::showEvent(event);
    ui->lvItems->setFocus();
}

void TfrmNamingsPick::prepare()
{
    // PickNamingOption calls prepare before the modal run, and the first showEvent calls it again,
    // so the work is done only once.
    if (FPrepared)
        return;
    FPrepared = true;
    // Keeps only the part after the last '/', e.g. "a/b/report" gives "report"; with no '/',
    // lastIndexOf returns -1 and the whole name is kept.
    ui->edtName->setText(FNameNoExt.mid(FNameNoExt.lastIndexOf(u'/') + 1));
    ui->edtName->selectAll();
    if (ui->edtName->isVisibleTo(this))
        ui->edtName->setFocus();
    FHasNameChanged = false;
    const TNamings& namings = GetNamings();
    // A stored size of 0 or less means none was saved; width and height are applied separately.
    if (namings.Width2() > 0)
        resize(namings.Width2(), height());
    if (namings.Height2() > 0)
        resize(width(), namings.Height2());
}

void TfrmNamingsPick::Initialize()
{
    tcTabsChange();
}

void TfrmNamingsPick::tcTabsChange()
{
    // Refills the left list for the new tab, then shows the name panel and the left list only on
    // "Custom Lists" (index 1).
    FillLists();
    const bool customLists = TabIndex() == tabCustomLists;
    ui->pnlLists->setVisible(customLists);
    ui->lvLists->setVisible(customLists);
    ui->pnlName->setVisible(TabIndex() > 0);
    {
        // Blocked so that choosing the left row does not run UpdateItems on its own; it is called
        // once below. On "Naming Options" row 0 is "[Naming Options]", the first row FillLists
        // adds while that tab is visible.
        const QSignalBlocker block(ui->lvLists);
        ui->lvLists->clearSelection();
        selectRow(ui->lvLists, customLists ? LastListIndex : 0);
    }
    UpdateItems();
    if (!FHasNameChanged && ui->edtName->isVisible())
        ui->edtName->setFocus();
    if (customLists)
        ui->lvLists->setFocus();
    else
        ui->lvItems->setFocus();
}

void TfrmNamingsPick::FillLists()
{
    const QSignalBlocker block(ui->lvLists);
    ui->lvLists->clear();
    // On "Naming Options", or when not building an example, the rows are "[Naming Options]" (only
    // while that tab is visible) and "[Dates]", then "[Most Recent]", then one row for each custom
    // list. With AIsExample set on "Custom Lists" only "[Most Recent]" and the lists remain, so
    // LastListIndex, a row position, can point to a different row than before.
    if (TabIndex() == tabNamingOptions || !FIsExample) {
        if (tabVisible(tabNamingOptions))
            addRow(ui->lvLists, NamingsPickText::NamingOptionsRow, lrNamingOptions, -1);
        addRow(ui->lvLists, NamingsPickText::DatesRow, lrDates, -1);
    }
    addRow(ui->lvLists, NamingsPickText::MostRecentRow, lrMostRecent, -1);
    const TCustomLists& lists = GetCustomLists();
    for (qsizetype i = 0; i < lists.Count(); ++i)
        addRow(ui->lvLists, lists.CustomList(i)->Data().Name, lrCustomList, int(i));
}

TfrmNamingsPick::TLeftRow TfrmNamingsPick::selectedLeftRow() const
{
    const int row = selectedRow(ui->lvLists);
    if (row < 0)
        return lrNone;
    // The fixed rows are known by their captions.
    const QString caption = ui->lvLists->item(row)->text();
    // Any row whose caption matches a fixed caption, ignoring case, counts as that fixed row;
    // kKindRole is not read here.
    if (caption.compare(NamingsPickText::NamingOptionsRow, Qt::CaseInsensitive) == 0)
        return lrNamingOptions;
    if (caption.compare(NamingsPickText::DatesRow, Qt::CaseInsensitive) == 0)
        return lrDates;
    if (caption.compare(NamingsPickText::MostRecentRow, Qt::CaseInsensitive) == 0)
        return lrMostRecent;
    return lrCustomList;
}

TCustomList* TfrmNamingsPick::selectedCustomList() const
{
    const int row = selectedRow(ui->lvLists);
    if (row < 0 || selectedLeftRow() != lrCustomList)
        return nullptr;
    const QListWidgetItem* item = ui->lvLists->item(row);
    // The row keeps the list's collection index in kIndexRole; the name check below drops it when
    // that index now holds another list or none.
    TCustomList* list = GetCustomLists().CustomList(item->data(kIndexRole).toInt());
    // The row is only trusted while the collection still holds that list.
    return list && list->Data().Name == item->text() ? list : nullptr;
}

QDateTime TfrmNamingsPick::evaluationDate() const
{
    // Date from the picker, time of day taken from the clock at each call.
    return QDateTime(ui->dtpDateTime->date(), GetDataModel().clock().now().time());
}

void TfrmNamingsPick::UpdateItems()
{
    FFilling = true;
    ui->lvItems->clear();
    switch (selectedLeftRow()) {
    case lrNone:
        break;
    case lrNamingOptions:
        EvaluateNamings();
        break;
    case lrDates:
        EvaluateDates();
        break;
    case lrMostRecent:
        EvaluateMostRecent();
        break;
    case lrCustomList:
        EvaluateCustomList();
        break;
    }
    FFilling = false;
    const bool customLists = TabIndex() == tabCustomLists;
    // Only on "Custom Lists" is the left row the user's choice; on the other tab it is fixed at
    // row 0.
    if (customLists)
        LastListIndex = selectedRow(ui->lvLists);
    ui->tbnNew->setEnabled(true);
    // "[Dates]" leads to the date formats, so it can be edited as well.
    const TLeftRow left = selectedLeftRow();
    // On "Naming Options" Edit acts on the selected naming; on "Custom Lists" it is on only for a
    // custom list or "[Dates]".
    ui->tbnEdit->setEnabled(!customLists || left == lrCustomList || left == lrDates);
    // With no row chosen, none may look chosen: a list taking the focus
    // would otherwise mark its first row, and Enter or OK would then pick
    // nothing the user could see.
    if (selectedRow(ui->lvItems) < 0)
        ui->lvItems->setCurrentIndex(QModelIndex());
    // Records the selection into its remembered index and sets the Insert button for the new
    // contents.
    lvItemsChange();
}

void TfrmNamingsPick::EvaluateNamings()
{
    TNamings& namings = GetNamings();
    const QDateTime date = evaluationDate();
    for (qsizetype i = 0; i < namings.Count(); ++i) {
        TNaming* naming = namings.Naming(i);
        // Only namings that apply to this context, target folder and barcode/OCR setting are
        // listed.
        if (!naming->IsInContext(FContext, FTargetDir, FBarCodeAndOCRZone))
            continue;
        // The picker's date is set for this evaluation alone and cleared right after, so the
        // shared naming does not keep it.
        naming->SetNowDate(date);
        const QString value = naming
                                  ->EvaluateNaming(FNameNoExt, FExt, FSourceDir, FTargetDir,
                                                   FCabName, FDrawer, FIsExample)
                                  .trimmed();
        naming->SetNowDate(QDateTime());
        // Blank results are skipped, so row numbers can differ from collection indexes: with
        // namings 0, 1 and 2 and naming 1 left out, the rows hold indexes 0 and 2. kIndexRole
        // keeps the real index for SelectedNaming.
        if (!value.isEmpty())
            addRow(ui->lvItems, value, -1, int(i));
    }
    // LastIndex is a row position, as lvItemsChange stores it, not a collection index.
    selectRow(ui->lvItems, namings.LastIndex);
}

void TfrmNamingsPick::EvaluateDates()
{
    const QDateTime date = evaluationDate();
    // Formats that read alike on this date ("m-d-yyyy" and "mm-dd-yyyy" in
    // November) are offered once: the rows are what gets inserted.
    QSet<QString> seen;
    for (const QString& format : text::splitLines(GetCOMData().DateFormatsText)) {
        if (format.isEmpty())
            continue;
        const QString example = FormatDateTimeDashed(format, true, date);
        if (!seen.contains(example)) {
            seen.insert(example);
            addRow(ui->lvItems, example, -1, -1);
        }
    }
    // The remembered date row is a position among the deduplicated rows, so on another date it may
    // stand for a different format.
    selectRow(ui->lvItems, LastDateIndex);
}

void TfrmNamingsPick::EvaluateMostRecent()
{
    // Recent names in their stored order; no row is preselected.
    for (const QString& entry : FMRU->List().lines())
        addRow(ui->lvItems, entry, -1, -1);
}

void TfrmNamingsPick::EvaluateCustomList()
{
    TCustomList* list = selectedCustomList();
    if (!list)
        return;
    const QDateTime date = evaluationDate();
    for (const QString& line : text::splitLines(list->ListText())) {
        // Each line is evaluated as a naming expression; empty results are skipped, so rows need
        // not match line numbers, and unlike naming options the values are not trimmed.
        FNamingOpt->Data().Name = line;
        FNamingOpt->SetNowDate(date);
        const QString value = FNamingOpt->EvaluateNaming(FNameNoExt, FExt, FSourceDir, FTargetDir,
                                                         FCabName, FDrawer, FIsExample);
        FNamingOpt->SetNowDate(QDateTime());
        if (!value.isEmpty())
            addRow(ui->lvItems, value, -1, -1);
    }
    selectRow(ui->lvItems, list->LastIndex);
}

void TfrmNamingsPick::lvItemsChange()
{
    // With no row selected every remembered index stays as it was.
    const int row = selectedRow(ui->lvItems);
    if (row >= 0) {
        switch (selectedLeftRow()) {
        case lrCustomList:
            if (TCustomList* list = selectedCustomList())
                list->LastIndex = row;
            break;
        case lrDates:
            LastDateIndex = row;
            break;
        case lrNamingOptions:
            GetNamings().LastIndex = row;
            break;
        // Recent names have no remembered row.
        case lrMostRecent:
        case lrNone:
            break;
        }
    }
    ui->btnInsert->setEnabled(row >= 0);
}

TNaming* TfrmNamingsPick::SelectedNaming() const
{
    const int row = selectedRow(ui->lvItems);
    if (row < 0)
        return nullptr;
    // Goes through kIndexRole, since skipped namings make row numbers differ from collection
    // indexes.
    return GetNamings().Naming(ui->lvItems->item(row)->data(kIndexRole).toInt());
}

QString TfrmNamingsPick::NameText() const
{
    return ui->edtName->text();
}

bool TfrmNamingsPick::SkipConfirm() const
{
    return ui->cbxSkipConfirm->isChecked();
}

void TfrmNamingsPick::PickSelectedItem()
{
    // Enter or a double-click closes the dialog through OK on "Naming Options"; on "Custom Lists"
    // it adds the row's text to the name box instead.
    if (TabIndex() == tabNamingOptions)
        ui->btnOK->click();
    else
        InsertIntoName();
}

void TfrmNamingsPick::InsertIntoName()
{
    const int row = selectedRow(ui->lvItems);
    if (row < 0)
        return;
    QLineEdit* box = ui->edtName;
    const bool selected = box->hasSelectedText();
    // With a selection, its start and length are passed so the inserted text replaces it;
    // otherwise the caret position and a length of 0.
    const int caret = selected ? box->selectionStart() : box->cursorPosition();
    const int selLength = selected ? int(box->selectedText().size()) : 0;
    const TTextInsert r =
        InsertIntoText(box->text(), caret, selLength, ui->lvItems->item(row)->text(), false);
    // setText moves the caret to the end, so the caret InsertIntoText returns is put back
    // afterwards.
    box->setText(r.Text);
    box->setFocus();
    box->deselect();
    box->setCursorPosition(r.Caret);
}

void TfrmNamingsPick::IndexOfCaption(QListWidget* AList, const QString& AText)
{
    // Selects the first row whose caption equals AText, ignoring case, or row 0 when none matches
    // or AText is empty, and gives that list focus. Nothing happens when the list is empty, hidden
    // or disabled.
    int found = -1;
    if (!AText.isEmpty())
        for (int i = 0; i < AList->count() && found < 0; ++i)
            if (AList->item(i)->text().compare(AText, Qt::CaseInsensitive) == 0)
                found = i;
    if (found < 0 && AList->count() > 0)
        found = 0;
    if (found < 0 || !AList->isVisible() || !AList->isEnabled())
        return;
    selectRow(AList, found);
    AList->setFocus();
    AList->viewport()->update();
}

void TfrmNamingsPick::tbnNewClick()
{
    if (TabIndex() == tabNamingOptions) {
        // A local naming with no owner; ShowAddNamingOption fills it, and on OK the stored copy is
        // looked up by its expression.
        TNaming naming(nullptr);
        if (!ShowAddNamingOption(this, &naming))
            return;
        // The refill evaluates every naming again, which sets the LastValue that is matched
        // against the row captions.
        Initialize();
        // The stored naming was just evaluated with the others.
        const TNaming* stored = GetNamings().GetNamingOption(naming.Data().Name);
        IndexOfCaption(ui->lvItems, stored ? stored->LastValue() : naming.LastValue());
        return;
    }
    // On "Custom Lists" New always adds a custom list, whichever left row is selected, and then
    // selects it by name.
    QString name;
    if (!ShowAddCustomList(this, false, name))
        return;
    Initialize();
    IndexOfCaption(ui->lvLists, name);
}

void TfrmNamingsPick::tbnEditClick()
{
    switch (selectedLeftRow()) {
    // Recent names have nothing to edit.
    case lrMostRecent:
        return;
    case lrDates: {
        // The date formats are edited on their page of the settings window.
        TSetsRec rec;
        rec.GroupType = sgtFormats;
        // The date rows are rebuilt only when the settings window returns true.
        if (ShowSuiteSettings(this, rec))
            UpdateItems();
        return;
    }
    case lrCustomList: {
        TCustomList* list = selectedCustomList();
        if (!list)
            return;
        QString name = list->Data().Name;
        const bool saved = ShowEditCustomList(this, false, name);
        // The rows show what is stored: an edit cancelled after another
        // program deleted the list leaves it in no file.
        GetCustomLists().LoadCustomLists();
        Initialize();
        if (saved)
            IndexOfCaption(ui->lvLists, name);
        return;
    }
    case lrNamingOptions:
    case lrNone:
        break;
    }
    // Reached on "Naming Options": the selected right row gives the naming, and its expression is
    // the key that ShowEditNamingOption edits and returns.
    const TNaming* naming = SelectedNaming();
    if (!naming)
        return;
    QString expression = naming->Data().Name;
    const bool saved = ShowEditNamingOption(this, expression);
    // The rows show what is stored, as after a list's edit.
    GetNamings().LoadNamings();
    Initialize();
    if (!saved)
        return;
    const TNaming* edited = GetNamings().GetNamingOption(expression);
    // The edited naming is found by the expression as saved, and its row by the value the refill
    // just evaluated; an empty caption selects row 0.
    IndexOfCaption(ui->lvItems, edited ? edited->LastValue() : QString());
}

void TfrmNamingsPick::btnOKClick()
{
    if (TabIndex() == tabCustomLists) {
        // A name of only spaces is refused; otherwise the name goes into the recent names as
        // typed, untrimmed, before the dialog closes.
        if (ui->edtName->text().trimmed().isEmpty()) {
            GetSuiteMessage().NameRequired(this);
            ui->edtName->setFocus();
            return;
        }
        FMRU->AddMRU(ui->edtName->text());
    }
    // On "Naming Options" OK closes even with no row selected; PickNamingOption then hands back
    // nullptr.
    accept();
}

bool TfrmNamingsPick::previewKeyPress(QKeyEvent* event)
{
    // Only Ctrl with no other modifier; Ctrl+L and Ctrl+N switch only to a visible tab, and every
    // key left unhandled goes on to TEscForm.
    if (event->modifiers() == Qt::ControlModifier) {
        bool handled = false;
        switch (event->key()) {
        case Qt::Key_L:
            if (tabVisible(tabCustomLists)) {
                ui->tcTabs->setCurrentIndex(tabCustomLists);
                handled = true;
            }
            break;
        case Qt::Key_N:
            if (tabVisible(tabNamingOptions)) {
                ui->tcTabs->setCurrentIndex(tabNamingOptions);
                handled = true;
            }
            break;
        case Qt::Key_I:
            if (TabIndex() == tabCustomLists) {
                InsertIntoName();
                handled = true;
            }
            break;
        default:
            break;
        }
        if (handled)
            return true;
    }
    return TEscForm::previewKeyPress(event);
}

bool TfrmNamingsPick::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own keys come first.
    if (TEscForm::eventFilter(watched, event))
        return true;
    // Only key presses on the two lists reach listKeyPress; everything else goes on unhandled.
    if (event->type() == QEvent::KeyPress && (watched == ui->lvItems || watched == ui->lvLists))
        return listKeyPress(watched, static_cast<QKeyEvent*>(event));
    return false;
}

bool TfrmNamingsPick::listKeyPress(QObject* AList, QKeyEvent* AEvent)
{
    bool handled = false;
    const bool customLists = TabIndex() == tabCustomLists;
    if (AList == ui->lvItems) {
        // Enter on the right list picks its row; Left and Right move focus between the lists only
        // on "Custom Lists", where the left list is visible. Other keys return false and the list
        // handles them as usual.
        if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
            PickSelectedItem();
            handled = true;
        } else if (AEvent->key() == Qt::Key_Left && customLists) {
            ui->lvLists->setFocus();
            handled = true;
        }
    } else if (AEvent->key() == Qt::Key_Right && customLists) {
        ui->lvItems->setFocus();
        handled = true;
    }
    return handled;
}

bool PickNamingOption(QWidget* AOwner, const QString& ANameNoExt, const QString& AExt,
                      const QString& ASourceDir, const QString& ATargetDir, const QString& ACabName,
                      const QString& ADrawer, TNamingContext AContext, TNaming*& ANaming,
                      QString& AText, bool AIsExample, bool ABarCodeAndOCRZone)
{
    TfrmNamingsPick dialog(AOwner, ANameNoExt, AExt, ASourceDir, ATargetDir, ACabName, ADrawer,
                           AContext, AIsExample, ABarCodeAndOCRZone);
    // The checkbox is reached by its object name; its visibility and state come from the globals
    // for this run.
    auto* skip = dialog.findChild<QCheckBox*>(QStringLiteral("cbxSkipConfirm"));
    skip->setVisible(ShowSkipConfirm);
    skip->setChecked(SkipConfirmChecked);
    // Called before the modal run so the name box and the remembered size are set before the first
    // showing.
    dialog.prepare();
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    // The result is read before the dialog is destroyed at the end of this function, which saves
    // the window size and the tab.
    if (dialog.TabIndex() == TfrmNamingsPick::tabCustomLists) {
        ANaming = nullptr;
        AText = dialog.NameText();
    } else {
        ANaming = dialog.SelectedNaming();
        if (ANaming)
            AText = AIsExample ? ANaming->LastExample() : ANaming->LastValue();
    }
    // The checkbox state is kept only when it was shown.
    if (ShowSkipConfirm)
        SkipConfirmChecked = dialog.SkipConfirm();
    return true;
}

bool ShowNamingPicker(QWidget* AOwner, const QString& ANameNoExt, const QString& AExt,
                      const QString& ASourceDir, const QString& ATargetDir, const QString& ACabName,
                      const QString& ADrawer, TNamingContext AContext, TNaming*& ANaming,
                      QString& AText, bool AIsExample, bool ABarCodeAndOCRZone)
{
    // Clearing the flag hides the checkbox and leaves SkipConfirmChecked untouched; the flag stays
    // false for later calls until something sets it again.
    ShowSkipConfirm = false;
    return PickNamingOption(AOwner, ANameNoExt, AExt, ASourceDir, ATargetDir, ACabName, ADrawer,
                            AContext, ANaming, AText, AIsExample, ABarCodeAndOCRZone);
}

} // namespace qs
