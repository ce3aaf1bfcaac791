/*
 * Adds or edits a naming option: an expression of typed text and inserted field tokens, with a
 * live example, a file-or-folder context and an optional folder filter. Edits go to a scratch
 * naming, FWork, which GetNamings().CreateTemp() creates and the destructor frees. The caller's
 * TNaming receives the record only in btnOKClick and gets its old record back when the save fails
 * without a reread. The field-kind radio buttons drive ResetFieldOptions, which fills the option
 * list and notes. InsertSelectedField turns the chosen option into a token at the caret, and
 * UpdateExample recomputes the example from FWork after each expression change. Zone and barcode
 * fields are offered only when an OCR zone callback is given.
 */
#include "dialogs/NamingsAddFrm.h"

#include "data/core/DataModel.h"
#include "data/naming/Namings.h"
#include "data/settings/Settings.h"
#include "dialogs/SaveOutcomeBox.h"
#include "dialogs/TextInsert.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCorePrograms.h"
#include "frame/MyUtilsPaths.h"
#include "frame/TalkCore.h"
#include "frame/ui/SuiteMessages.h"
#include "platform/MessageService.h"

#include "ui_NamingsAddFrm.h"

#include <QRegularExpression>

namespace qs {

namespace NamingsAddText {
// Notes shown under the option list for each field kind; ResetFieldOptions joins DateGuide with
// newlines.
const QString General = QStringLiteral("When you are renaming a file or saving a file with a new "
                                       "name, you can use the original file name as part of a "
                                       "naming option.\n\nFor example, if a file is named "
                                       "\"C:\\Files\\Resume.doc\", the original file name value is "
                                       "\"Resume\".");
const QString Folder = QStringLiteral(
    "Folder names come from the location you have selected in Quillstack. You can use the Drawer "
    "name or the name of "
    "a Folder, referred to in either of these ways:\n\nDrawer\\Level1\\Level2\\Level3\\File.doc\n\n"
    "Drawer\\Parent3\\Parent2\\Parent1\\File.doc");
const QString Increment = QStringLiteral("Use an increment when you will have many files with the "
                                         "same name in the same folder. Using an Auto Increment "
                                         "in the naming option will automatically add an increment "
                                         "to the end of the file name.\n\nFor example, if a "
                                         "folder will contain many files called \"Report.xls\", "
                                         "using an increment will automatically name them "
                                         "\"Report 01.xls\", \"Report 02.xls\", etc.");
const QStringList DateGuide = {
    QStringLiteral("You can come up with your own Date and Time formats using these options:"),
    QString(),
    QStringLiteral("d - Day of month without a leading 0"),
    QStringLiteral("dd - Day of month with a leading 0"),
    QStringLiteral("m - Month number without a leading 0"),
    QStringLiteral("mm - Month number with a leading 0"),
    QStringLiteral("mmm - Abbreviated month name"),
    QStringLiteral("mmmm - Full month name"),
    QStringLiteral("yy - Two-digit year"),
    QStringLiteral("yyyy - Four-digit year"),
    QStringLiteral("h - Displays the hour without a leading zero (0-23)"),
    QStringLiteral("hh - Displays the hour with a leading zero (00-23)"),
    QStringLiteral("n - Displays the minute without a leading zero (0-59)"),
    QStringLiteral("nn - Displays the minute with a leading zero (00-59)"),
    QStringLiteral("s - Displays the second without a leading zero (0-59)"),
    QStringLiteral("ss - Displays the second with a leading zero (00-59)"),
    QStringLiteral("z - Displays the millisecond without a leading zero (0-999)"),
    QStringLiteral("zzz - Displays the millisecond with a leading zero (000-999)"),
    QStringLiteral("am/pm - Uses the 12-hour clock for the preceding h or hh specifier, and "
                   "displays \"am\" for any "
                   "hour before noon, and \"pm\" for any hour after noon. The am/pm specifier can "
                   "use lower, upper, "
                   "or mixed case, and the result is displayed accordingly."),
};
} // namespace NamingsAddText

namespace {

QStringList dateFormats()
{
    // Splits on any line-ending style and drops empty lines, so "dd/mm\r\n\r\nyyyy" gives two
    // formats.
    QStringList lines =
        GetCOMData().DateFormatsText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    lines.removeAll(QString());
    return lines;
}

} // namespace

TfrmNamingsAdd::TfrmNamingsAdd(QWidget* AOwner, TNaming* ASelNaming, TNamingOptionDlg ADlgType,
                               TOnOCRZoneDlg AOnOCRZoneDlg, bool AIsExpBuilder)
    : TEscForm(AOwner), ui(std::make_unique<Ui::NamingsAddFrm>()), FSelNaming(ASelNaming),
      FWork(GetNamings().CreateTemp()), FRecInitData(ASelNaming->Data()), FDlgType(ADlgType),
      FIsExpBuilder(AIsExpBuilder), FOnOCRZoneDlg(std::move(AOnOCRZoneDlg))
{
    ui->setupUi(this);
    // FWork starts as a copy of the record at opening, and its Shared flag follows the caller's
    // naming.
    FWork->Data() = FRecInitData;
    FWork->Shared = ASelNaming->Shared;
    for (QRadioButton* rb : {ui->rbGeneral, ui->rbFolder, ui->rbToday, ui->rbCreated,
                             ui->rbModified, ui->rbIncr, ui->rbZone, ui->rbBarcode})
        connect(rb, &QRadioButton::clicked, this, &TfrmNamingsAdd::ResetFieldOptions);
    // Increment styles 1 to 6 sit at indexes 0 to 5, so IncrementID n shows FIncList[n-1], and
    // InsertSelectedField maps back with indexOf + 1.
    for (int i = 1; i <= 6; ++i)
        FIncList << IncrementStyleText(i);
    ResetFieldOptions();
    UpdateFieldKinds();

    {
        // Blocked so loading the boxes does not run UpdateExample, which would replace the stored
        // example with a recomputed one.
        const QSignalBlocker b1(ui->edtExpression), b2(ui->edtIncrement);
        ui->rbAppliesToFolders->setChecked(FRecInitData.ContextID == ncFolder);
        ui->memFolders->setPlainText(FRecInitData.FoldersText);
        // In add mode the expression, example and increment boxes start empty, even though FWork
        // holds the caller's record.
        if (FDlgType != nodAdd) {
            ui->edtExpression->setText(FRecInitData.Name);
            ui->edtExample->setText(FRecInitData.Example);
            // An IncrementID outside 1 to 6, such as 0, leaves the increment box empty.
            if (FRecInitData.IncrementID >= 1 && FRecInitData.IncrementID <= 6)
                ui->edtIncrement->setText(FIncList[FRecInitData.IncrementID - 1]);
        }
    }
    // Snapshot of the loaded values; btnOKClick skips saving an edit when none of them changed.
    FInitExpression = ui->edtExpression->text();
    FInitExample = ui->edtExample->text();
    FInitContextID = ui->rbAppliesToFolders->isChecked() ? 1 : 0;
    FInitFolders = ui->memFolders->toPlainText();

    // A non-admin editing a shared option cannot change the expression, context or fields; OK and
    // the folder filter stay usable.
    if (FDlgType == nodEdit && ASelNaming->Shared && !GetDataModel().dataCore().IsAdmin()) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui->edtExpression, ui->lblClearExpression, ui->lblClearIncrement,
                 ui->rbAppliesToFiles, ui->rbAppliesToFolders, ui->pnlFieldTypes,
                 ui->lbFieldOptions, ui->bbnInsertField})
            w->setEnabled(false);
    }
    ui->btnZone->setVisible(bool(FOnOCRZoneDlg));
    ui->rbZone->setVisible(bool(FOnOCRZoneDlg));
    ui->rbBarcode->setVisible(bool(FOnOCRZoneDlg));
    // The expression builder shows the notes panel; other modes show the folder filter memo.
    if (FIsExpBuilder) {
        ui->lblTips->setText(QStringLiteral("Tips:"));
        ui->stkTips->setCurrentWidget(ui->memNotes);
    } else {
        ui->lblTips->setText(QStringLiteral("Filter on Folders:"));
        ui->stkTips->setCurrentWidget(ui->memFolders);
    }

    connect(ui->edtExpression, &QLineEdit::textChanged, this, &TfrmNamingsAdd::UpdateExample);
    connect(ui->edtIncrement, &QLineEdit::textChanged, this, &TfrmNamingsAdd::UpdateExample);
    connect(ui->rbAppliesToFiles, &QRadioButton::clicked, this, &TfrmNamingsAdd::UpdateFieldKinds);
    connect(ui->rbAppliesToFolders, &QRadioButton::clicked, this, [this] {
        // Switching to folders forces Today, because UpdateFieldKinds leaves only Today and
        // Increment enabled in folder context.
        ui->rbToday->setChecked(true);
        ResetFieldOptions();
        UpdateFieldKinds();
    });
    connect(ui->lbFieldOptions, &QListWidget::itemDoubleClicked, this,
            &TfrmNamingsAdd::InsertSelectedField);
    connect(ui->bbnInsertField, &QPushButton::clicked, this, &TfrmNamingsAdd::InsertSelectedField);
    connect(ui->lblEditDates, &QLabel::linkActivated, this, [this] {
        TSetsRec rec;
        rec.GroupType = sgtFormats;
        // The date list is rebuilt only when the settings dialog reports success.
        if (ShowSuiteSettings(this, rec))
            ResetFieldOptions();
    });
    connect(ui->lblClearIncrement, &QLabel::linkActivated, this, [this] {
        // Clearing the increment also resets IncrementID to 0, so the example drops it.
        FWork->Data().IncrementID = 0;
        ui->edtIncrement->clear();
        UpdateExample();
    });
    connect(ui->lblClearExpression, &QLabel::linkActivated, this, [this] {
        FWork->Data().IncrementID = 0;
        ui->edtExpression->clear();
        ui->edtIncrement->clear();
        // Cleared last, so the example stays empty even after the expression change has run
        // UpdateExample.
        ui->edtExample->clear();
    });
    connect(ui->btnZone, &QPushButton::clicked, this, [this] {
        if (!FOnOCRZoneDlg)
            return;
        // The dialog starts from the current spin box values; they change only when the callback
        // sets ok, and the page becomes at least 1.
        TRecNamingZone rec = GetZoneRect();
        bool ok = false;
        FOnOCRZoneDlg(rec, ok);
        if (!ok)
            return;
        ui->edtZoneLeft->setValue(rec.Left);
        ui->edtZoneTop->setValue(rec.Top);
        ui->edtZoneRight->setValue(rec.Right);
        ui->edtZoneBottom->setValue(rec.Bottom);
        ui->edtZonePage->setValue(qMax(1, rec.Page));
    });
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmNamingsAdd::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnHelp, &QPushButton::clicked, this, [this] {
        // Every program but the converter uses the suite's help, as the
        // other dialogs do: Help is never silent.
        if (GetDataModel().program() == ProgramKind::Converter)
            ShowConvertHelpTopic(this, QStringLiteral("naming-add.htm"));
        else
            ShowHelpTopic(this, QStringLiteral("tools-naming-add.htm"));
    });
}

// Frees FWork whether the dialog was accepted or not.
TfrmNamingsAdd::~TfrmNamingsAdd()
{
    // The scratch copy would otherwise live as long as the collection.
    GetNamings().FreeTemp(FWork);
}

const TRecNaming& TfrmNamingsAdd::WorkData() const
{
    return FWork->Data();
}

void TfrmNamingsAdd::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    if (FRanOnce)
        return;
    FRanOnce = true;
    // Focus goes to the expression on the first showing only, and not when it is disabled.
    if (ui->edtExpression->isEnabled())
        ui->edtExpression->setFocus();
}

void TfrmNamingsAdd::UpdateFieldKinds()
{
    const bool files = ui->rbAppliesToFiles->isChecked();
    for (QRadioButton* rb :
         {ui->rbGeneral, ui->rbFolder, ui->rbCreated, ui->rbModified, ui->rbZone, ui->rbBarcode})
        rb->setEnabled(files);
}

void TfrmNamingsAdd::ResetFieldOptions()
{
    ui->lbFieldOptions->setEnabled(true);
    ui->lbFieldOptions->clear();
    ui->stkOptions->setCurrentWidget(ui->lbFieldOptions);
    ui->memNotes->clear();
    // Today, Created and Modified share the date format list and notes; only they show the link to
    // edit date formats.
    const bool dates =
        ui->rbToday->isChecked() || ui->rbCreated->isChecked() || ui->rbModified->isChecked();
    if (ui->rbGeneral->isChecked()) {
        ui->lbFieldOptions->addItems({QStringLiteral("ORIGINAL Name"), QStringLiteral("USER Name"),
                                      QStringLiteral("COMPUTER Name")});
        ui->memNotes->setPlainText(NamingsAddText::General);
    } else if (ui->rbFolder->isChecked()) {
        // The expression builder gets only the Parent 1 to 3 folder options, without Drawer or
        // Level.
        if (FDlgType != nodExpBuilder) {
            ui->lbFieldOptions->addItem(QStringLiteral("FOLDER Drawer"));
            for (int i = 1; i <= 3; ++i)
                ui->lbFieldOptions->addItem(QStringLiteral("FOLDER Level %1").arg(i));
        }
        for (int i = 1; i <= 3; ++i)
            ui->lbFieldOptions->addItem(QStringLiteral("FOLDER Parent %1").arg(i));
        ui->memNotes->setPlainText(NamingsAddText::Folder);
    } else if (dates) {
        ui->lbFieldOptions->addItems(dateFormats());
        ui->memNotes->setPlainText(NamingsAddText::DateGuide.join(u'\n'));
    } else if (ui->rbIncr->isChecked()) {
        ui->lbFieldOptions->addItems(FIncList);
        ui->memNotes->setPlainText(NamingsAddText::Increment);
    } else if (ui->rbZone->isChecked()) {
        // Zone and barcode show their own input panel instead of the option list.
        ui->stkOptions->setCurrentWidget(ui->pnlZone);
    } else if (ui->rbBarcode->isChecked()) {
        ui->stkOptions->setCurrentWidget(ui->pnlBarCode);
    } else {
        // With no kind checked the option list stays empty and disabled.
        ui->lbFieldOptions->setEnabled(false);
    }
    if (ui->lbFieldOptions->count() > 0)
        ui->lbFieldOptions->setCurrentRow(0);
    ui->lblEditDates->setVisible(dates);
}

void TfrmNamingsAdd::UpdateExample()
{
    TRecNaming& rec = FWork->Data();
    static const QRegularExpression leading(QStringLiteral("^\\s+"));
    // Only leading whitespace is stripped: "  Report " is stored as "Report ".
    rec.Name = ui->edtExpression->text().remove(leading);
    rec.Example = FWork->GetExample();
    ui->edtExample->setText(rec.Example);
}

void TfrmNamingsAdd::InsertToken(const QString& AText)
{
    QLineEdit* box = ui->edtExpression;
    // InsertTokenIntoText returns the new text and the caret position after the token; focus
    // returns to the box with that caret and no selection.
    const TTextInsert r = InsertTokenIntoText(box->text(), box->cursorPosition(), AText);
    box->setText(r.Text);
    box->setFocus();
    box->deselect();
    box->setCursorPosition(r.Caret);
}

void TfrmNamingsAdd::appendBlank()
{
    if (!ui->edtExpression->text().endsWith(u' '))
        ui->edtExpression->setText(ui->edtExpression->text() + u' ');
}

TRecNamingZone TfrmNamingsAdd::GetZoneRect() const
{
    TRecNamingZone z;
    z.Left = ui->edtZoneLeft->value();
    z.Top = ui->edtZoneTop->value();
    z.Right = ui->edtZoneRight->value();
    z.Bottom = ui->edtZoneBottom->value();
    z.Page = ui->edtZonePage->value();
    return z;
}

// Zone and barcode tokens come from the spin boxes; every other kind needs a current option in the
// list.
void TfrmNamingsAdd::InsertSelectedField()
{
    if (ui->rbZone->isChecked()) {
        InsertToken(QStringLiteral("ZONE ") + ZoneFieldText(GetZoneRect()));
        return;
    }
    if (ui->rbBarcode->isChecked()) {
        InsertToken(QStringLiteral("BARCODE ") +
                    BarCodeFieldText(ui->edtBarCodeNumber->value(), ui->edtBarCodePage->value()));
        return;
    }
    QListWidgetItem* item = ui->lbFieldOptions->currentItem();
    if (!item)
        return;
    const QString option = item->text();
    // General and folder options are inserted as listed; date options get their prefix, so "dd"
    // under Created becomes "DATE CREATED dd".
    if (ui->rbGeneral->isChecked() || ui->rbFolder->isChecked())
        InsertToken(option);
    else if (ui->rbToday->isChecked())
        InsertToken(QStringLiteral("DATE ") + option);
    else if (ui->rbCreated->isChecked())
        InsertToken(QStringLiteral("DATE CREATED ") + option);
    else if (ui->rbModified->isChecked())
        InsertToken(QStringLiteral("DATE MODIFIED ") + option);
    else if (ui->rbIncr->isChecked()) {
        // An increment is no token: it sets IncrementID (the third style gives 3), shows the style
        // and makes sure the expression ends with a blank.
        appendBlank();
        FWork->Data().IncrementID = int(FIncList.indexOf(option)) + 1;
        ui->edtIncrement->setText(option);
        UpdateExample();
    } else {
        return;
    }
    // When FWork->VersioningExpression accepts the expression, a blank is appended and the caret
    // goes to the end.
    if (FWork->VersioningExpression(ui->edtExpression->text(), 0)) {
        appendBlank();
        ui->edtExpression->end(false);
    }
}

bool TfrmNamingsAdd::ExpressionTaken() const
{
    // The expression builder never reports a taken name.
    if (FDlgType == nodExpBuilder)
        return false;
    static const QRegularExpression leading(QStringLiteral("^\\s+"));
    const QString expr = ui->edtExpression->text().remove(leading);
    // Asks the folders too: a rule another program saved since the last
    // load would hide this one, or this one it.
    return GetNamings().NameTaken(expr, FDlgType == nodEdit ? FSelNaming : nullptr);
}

// Checks in order: a non-blank expression, no other option with it, then the text without tokens
// as a file name (file context) or through IsValidName (folder context); the first failure shows
// its message.
bool TfrmNamingsAdd::ValidateNaming()
{
    const QString trimmed = ui->edtExpression->text().trimmed();
    if (trimmed.isEmpty()) {
        GetSuiteMessage().NameRequired(this);
        return false;
    }
    if (ExpressionTaken()) {
        GetSuiteMessage().ItemExists(this, trimmed);
        return false;
    }
    const QString plain = RemoveNamingTokens(ui->edtExpression->text());
    const bool ok =
        ui->rbAppliesToFiles->isChecked() ? IsValidFileName(plain) : IsValidName(plain, true);
    if (!ok) {
        GetSuiteMessage().InvalidName(this, false);
        return false;
    }
    return true;
}

void TfrmNamingsAdd::btnOKClick()
{
    if (!ValidateNaming())
        return;
    TRecNaming& rec = FWork->Data();
    static const QRegularExpression leading(QStringLiteral("^\\s+"));
    rec.ContextID = ui->rbAppliesToFolders->isChecked() ? ncFolder : ncFile;
    rec.Name = ui->edtExpression->text().remove(leading);
    rec.Example = FWork->GetExample();
    // A folder filter of only whitespace is stored as empty; any other text is kept untrimmed.
    rec.FoldersText = ui->memFolders->toPlainText().trimmed().isEmpty()
                          ? QString()
                          : ui->memFolders->toPlainText();
    // The caller's naming takes the edited record only now.
    const TRecNaming before = FSelNaming->Data();
    FSelNaming->Data() = rec;
    SaveOutcome outcome;
    if (FDlgType == nodAdd) {
        GetNamings().AddNamingEx(rec, FSelNaming->Shared, &outcome);
    } else if (FDlgType == nodEdit) {
        // An edit with the same example, expression, context and folder text as at opening is not
        // saved again.
        const bool unchanged = rec.Example == FInitExample && rec.Name == FInitExpression &&
                               (ui->rbAppliesToFolders->isChecked() ? 1 : 0) == FInitContextID &&
                               ui->memFolders->toPlainText() == FInitFolders;
        if (!unchanged)
            outcome = GetNamings().AddUpdateNaming(FSelNaming);
    }
    if (!ReportSaveOutcome(outcome, this)) {
        // Not stored: the rule stays as its file has it (read again when
        // another program changed it), and the dialog stays open with the
        // edit for another try or Cancel.
        if (!outcome.reread()) {
            FSelNaming->Data() = before;
            if (FDlgType == nodEdit)
                GetNamings().AddUpdateItem(FSelNaming, true, true);
        }
        return;
    }
    // Only after a reported success are other programs refreshed and the dialog closed.
    RefreshSuitePrograms(false, QString());
    accept();
}

bool ShowAddNamingOption(QWidget* AOwner, TNaming* ANaming, TOnOCRZoneDlg AOnOCRZoneDlg)
{
    // No dialog without a naming to fill.
    if (!ANaming)
        return false;
    TfrmNamingsAdd dialog(AOwner, ANaming, nodAdd, std::move(AOnOCRZoneDlg), false);
    dialog.setWindowTitle(QStringLiteral("Add Naming Option"));
    return modalRunner().run(dialog) == QDialog::Accepted;
}

bool ShowEditNamingOption(QWidget* AOwner, QString& AName, TOnOCRZoneDlg AOnOCRZoneDlg)
{
    TNaming* naming = GetNamings().GetNamingOption(AName);
    if (!naming)
        return false;
    TfrmNamingsAdd dialog(AOwner, naming, nodEdit, std::move(AOnOCRZoneDlg), false);
    dialog.setWindowTitle(QStringLiteral("Edit Naming Option"));
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    // An edit may rename the option, so AName gets the saved name, only when the dialog closed
    // with OK.
    AName = naming->Data().Name;
    return true;
}

} // namespace qs
