/*
 * Edits the date-format list held as CRLF-separated text in the COM data. LoadPage fills the list,
 * putting back the defaults when the stored text is blank, and keeps that text in
 * FInitDateFormats; the buttons change only the list, and SavePage writes it back. Adding goes
 * through ValidateAddFormat, and Validate refuses an empty list.
 */
#include "dialogs/settings/SettingsFormatsPage.h"

#include "data/settings/Settings.h"
#include "data/settings/SettingsText.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCore.h"
#include "frame/MyUtilsSystem.h"

#include "ui_SettingsFormatsPage.h"

#include <QKeyEvent>
#include <QRegularExpression>

namespace qs {

namespace {

// What a date format may be written with (either case).
const QString FormatChars = QStringLiteral("ymdhnszap -,_");

// Splits on CRLF, LF or CR and drops empty lines, so a trailing line end adds no format.
QStringList linesOf(const QString& AText)
{
    QStringList lines = AText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    lines.removeAll(QString());
    return lines;
}

} // namespace

TSettingsFormatsPage::TSettingsFormatsPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttFormats), ui(std::make_unique<Ui::SettingsFormatsPage>())
{
    FPanel = NewPanel();
    ui->setupUi(FPanel);
    ui->lbDateFormats->setUniformItemSizes(true);
    // Both the stylesheet and each item's size hint in insertFormat use the same scaled height, so
    // rows stay even.
    ui->lbDateFormats->setStyleSheet(
        QStringLiteral("QListWidget::item { height: %1px; }").arg(ScaleByDpi(19)));

    connect(ui->btnAdd, &QPushButton::clicked, this, &TSettingsFormatsPage::btnAddClick);
    ui->edtDate->installEventFilter(this);
    connect(ui->btnRemove, &QPushButton::clicked, this, &TSettingsFormatsPage::btnRemoveClick);
    connect(ui->btnClear, &QPushButton::clicked, this, &TSettingsFormatsPage::btnClearClick);
    connect(ui->btnUp, &QPushButton::clicked, this, &TSettingsFormatsPage::btnUpClick);
    connect(ui->btnDown, &QPushButton::clicked, this, &TSettingsFormatsPage::btnDownClick);
    connect(ui->btnReset, &QPushButton::clicked, this, &TSettingsFormatsPage::btnResetClick);
}

TSettingsFormatsPage::~TSettingsFormatsPage() = default;

QStringList TSettingsFormatsPage::Formats() const
{
    QStringList out;
    for (int i = 0; i < ui->lbDateFormats->count(); ++i)
        out << ui->lbDateFormats->item(i)->text();
    return out;
}

void TSettingsFormatsPage::insertFormat(int ARow, const QString& AFormat)
{
    auto* item = new QListWidgetItem(AFormat);
    item->setSizeHint(QSize(0, ScaleByDpi(19)));
    ui->lbDateFormats->insertItem(ARow, item);
}

void TSettingsFormatsPage::fill(const QString& AText)
{
    ui->lbDateFormats->clear();
    for (const QString& format : linesOf(AText))
        insertFormat(ui->lbDateFormats->count(), format);
}

void TSettingsFormatsPage::LoadPage()
{
    TCOMData& com = GetCOMData();
    // A text of blanks counts as empty; the defaults are written into the COM data, so
    // FInitDateFormats holds them too.
    if (com.DateFormatsText.trimmed().isEmpty())
        com.DateFormatsText = DefaultDateFormats();
    FInitDateFormats = com.DateFormatsText;
    fill(com.DateFormatsText);
    ui->edtDate->clear();
    for (QWidget* w :
         {static_cast<QWidget*>(ui->lblDateFormats), static_cast<QWidget*>(ui->lbDateFormats),
          static_cast<QWidget*>(ui->edtDate)})
        SetRedControl(w, IsAdmin());
    // Only an administrator editing a group may change what the group forces.
    FPanel->setEnabled(IsAdmin() || !com.ForceDateFormats);
}

void TSettingsFormatsPage::SavePage()
{
    GetCOMData().DateFormatsText = Formats().join(QStringLiteral("\r\n")).trimmed();
}

bool TSettingsFormatsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the entry box adds what was typed; left to the window, it
    // would press OK and drop the typed format. With nothing typed there is
    // nothing to add, and Enter presses the window's default button.
    if (watched == ui->edtDate && event->type() == QEvent::KeyPress &&
        !ui->edtDate->text().trimmed().isEmpty()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnAddClick();
            return true;
        }
    }
    return TSettingsPage::eventFilter(watched, event);
}

bool TSettingsFormatsPage::ValidateAddFormat()
{
    // Lowered here because FormatChars is lower case, so "DD-MM-YYYY" passes the character test as
    // "dd-mm-yyyy".
    const QString entry = ui->edtDate->text().trimmed().toLower();
    // Duplicates are tested first, so an entry that is both present and illegal gets the Exists
    // message.
    for (const QString& format : Formats()) {
        if (format.compare(entry, Qt::CaseInsensitive) == 0) {
            ShowMessageBox(FormatsText::Exists, FormatsText::ExistsCaption, 0, this);
            return false;
        }
    }
    // An empty entry fails here, since no stored format is empty; "dd/mm/yyyy" fails on the slash.
    const bool legal = !entry.isEmpty() && std::all_of(entry.begin(), entry.end(), [](QChar c) {
        return FormatChars.contains(c);
    });
    if (!legal) {
        ShowMessageBox(FormatsText::Illegal, FormatsText::IllegalCaption, 0, this);
        return false;
    }
    return true;
}

bool TSettingsFormatsPage::Validate_Formats()
{
    if (ui->lbDateFormats->count() > 0)
        return true;
    ShowMessageBox(FormatsText::Empty, FormatsText::EmptyCaption, 0, this);
    return false;
}

void TSettingsFormatsPage::btnAddClick()
{
    if (!ValidateAddFormat())
        return;
    // The typed case is kept; the new format goes to the top and becomes current.
    insertFormat(0, ui->edtDate->text().trimmed());
    ui->lbDateFormats->setCurrentRow(0);
    ui->edtDate->clear();
}

namespace {

// The first selected item's row, or -1 when nothing is selected.
int selectedRow(const QListWidget& AList)
{
    const QList<QListWidgetItem*> items = AList.selectedItems();
    return items.isEmpty() ? -1 : AList.row(items.first());
}

} // namespace

void TSettingsFormatsPage::btnRemoveClick()
{
    QListWidget* list = ui->lbDateFormats;
    const int row = selectedRow(*list);
    if (row < 0)
        return;
    // takeItem hands the item over without deleting it, so it is deleted here.
    delete list->takeItem(row);
    // The selection moves to the item that took the removed row; after removing the last item
    // nothing is selected.
    if (row < list->count()) {
        list->setCurrentRow(row);
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

void TSettingsFormatsPage::btnClearClick()
{
    // Clearing needs no confirmation; Validate refuses the empty list later.
    ui->lbDateFormats->clear();
}

void TSettingsFormatsPage::moveSelected(int ADelta)
{
    QListWidget* list = ui->lbDateFormats;
    const int row = selectedRow(*list);
    const int target = row + ADelta;
    // From row 0, Up gives target -1, and from the last row Down gives count, so both do nothing.
    if (row < 0 || target < 0 || target >= list->count())
        return;
    list->insertItem(target, list->takeItem(row));
    list->setCurrentRow(target);
}

void TSettingsFormatsPage::btnUpClick()
{
    moveSelected(-1);
}

void TSettingsFormatsPage::btnDownClick()
{
    moveSelected(1);
}

void TSettingsFormatsPage::btnResetClick()
{
    // Reset changes only the list; SavePage stores it.
    fill(DefaultDateFormats());
}

} // namespace qs
