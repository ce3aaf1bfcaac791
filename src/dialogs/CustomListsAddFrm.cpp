/*
 * Adds or edits a named custom list: one value per line, into which field tokens picked from a
 * drop-down are inserted at the caret. The constructor loads the list found by name and fills the
 * drop-down with fixed FOLDER tokens plus one DATE entry per configured date format. The event
 * filter keeps the caret position in FSelStart, which the drop-down, AddField and the OK path all
 * rely on. OK checks the name, then adds or updates through the custom-lists store, and runEditor
 * runs the dialog modally and hands back the trimmed name.
 */
#include "dialogs/CustomListsAddFrm.h"

#include "data/naming/CustomLists.h"
#include "data/settings/Settings.h"
#include "dialogs/SaveOutcomeBox.h"
#include "dialogs/TextInsert.h"
#include "frame/AppCorePrograms.h"
#include "frame/ui/SuiteMessages.h"
#include "platform/MessageService.h"

#include "ui_CustomListsAddFrm.h"

#include <QCollator>
#include <QEvent>
#include <QRegularExpression>

#include <algorithm>

namespace qs {

TfrmCustomListsAdd::TfrmCustomListsAdd(QWidget* AOwner, const QString& AName, bool AIsAdd,
                                       bool AIsAdmin)
    : TEscForm(AOwner), ui(std::make_unique<Ui::CustomListsAddFrm>()), FIsAdmin(AIsAdmin),
      FIsAdd(AIsAdd)
{
    ui->setupUi(this);
    // An empty name skips the lookup, so an add starts with no list; an unknown name also leaves
    // FSelList null, and runEditor refuses to edit then.
    FSelList = AName.isEmpty() ? nullptr : GetCustomLists().GetCustomList(AName);
    if (FSelList) {
        FInitName = FSelList->Data().Name;
        // The stored text uses CRLF line breaks; the editor gets LF, and btnOKClick turns them
        // back into CRLF.
        ui->memListText->setPlainText(
            FSelList->ListText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    ui->edtName->setText(FInitName);
    ui->cbFields->addItems({QStringLiteral(" "), QStringLiteral("FOLDER Parent 1"),
                            QStringLiteral("FOLDER Parent 2"), QStringLiteral("FOLDER Drawer"),
                            QStringLiteral("FOLDER Level 1"), QStringLiteral("FOLDER Level 2")});
    // Any line-break style splits the formats, and empty lines give no entry: "dd/mm\r\nyyyy\r\n"
    // yields "DATE dd/mm" and "DATE yyyy" only.
    const QStringList formats =
        GetCOMData().DateFormatsText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& format : formats)
        if (!format.isEmpty())
            ui->cbFields->addItem(QStringLiteral("DATE ") + format);
    ui->cbFields->setCurrentIndex(0);
    ui->memListText->installEventFilter(this);

    // Picking from the drop-down takes the focus, so it is handed back to the values box with the
    // caret at FSelStart, clamped to the current text length in case the text shrank since.
    connect(ui->cbFields, &QComboBox::activated, this, [this] {
        ui->memListText->setFocus();
        QTextCursor c = ui->memListText->textCursor();
        c.setPosition(qBound(0, FSelStart, int(ui->memListText->toPlainText().size())));
        ui->memListText->setTextCursor(c);
    });
    connect(ui->btnAdd, &QPushButton::clicked, this, [this] {
        if (ui->cbFields->currentIndex() >= 0)
            AddField(ui->cbFields->currentText());
    });
    connect(ui->btnSort, &QPushButton::clicked, this, &TfrmCustomListsAdd::SortText);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmCustomListsAdd::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnHelp, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(this, QStringLiteral("tools-lists-add.htm")); });
}

TfrmCustomListsAdd::~TfrmCustomListsAdd() = default;

void TfrmCustomListsAdd::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    if (FRanOnce)
        return;
    FRanOnce = true;
    ui->edtName->setFocus();
}

bool TfrmCustomListsAdd::eventFilter(QObject* watched, QEvent* event)
{
    // The caret is remembered when the values box loses the focus, so a
    // field picked from the drop-down goes where the user left off.
    if (watched == ui->memListText && event->type() == QEvent::FocusOut)
        FSelStart = ui->memListText->textCursor().position();
    return TEscForm::eventFilter(watched, event);
}

void TfrmCustomListsAdd::AddField(const QString& AName)
{
    // The helper returns the new text and caret; keeping the caret in FSelStart makes a second
    // insert follow the first rather than land at the old spot.
    const TTextInsert r = InsertTokenIntoText(ui->memListText->toPlainText(), FSelStart, AName);
    ui->memListText->setPlainText(r.Text);
    ui->memListText->setFocus();
    QTextCursor c = ui->memListText->textCursor();
    c.setPosition(r.Caret);
    ui->memListText->setTextCursor(c);
    FSelStart = r.Caret;
}

void TfrmCustomListsAdd::SortText()
{
    // Lines equal apart from letter case keep their order (stable sort); empty lines sort first,
    // and the final trimmed() drops them along with any trailing blanks.
    QStringList lines = ui->memListText->toPlainText().split(u'\n');
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(lines.begin(), lines.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    ui->memListText->setPlainText(lines.join(u'\n').trimmed());
    ui->btnOK->setFocus();
}

bool TfrmCustomListsAdd::NameTaken() const
{
    // The edited list may keep its own name in any letter case. The folders
    // are asked too: a list another program saved since the last load
    // would hide this one, or this one it.
    return GetCustomLists().NameTaken(ui->edtName->text().trimmed(), FIsAdd ? nullptr : FSelList);
}

// The name must be non-empty after trimming and not held by another list; the message shows the
// name as typed, untrimmed.
bool TfrmCustomListsAdd::ValidateList()
{
    if (ui->edtName->text().trimmed().isEmpty()) {
        GetSuiteMessage().NameRequired(this);
        return false;
    }
    if (NameTaken()) {
        GetSuiteMessage().ItemExists(this, ui->edtName->text());
        return false;
    }
    return true;
}

void TfrmCustomListsAdd::btnOKClick()
{
    if (!ValidateList())
        return;
    const QString name = ui->edtName->text().trimmed();
    // Trimmed, then converted to the CRLF breaks the stored text uses.
    const QString values =
        ui->memListText->toPlainText().trimmed().replace(u'\n', QStringLiteral("\r\n"));
    TCustomLists& lists = GetCustomLists();
    SaveOutcome outcome;
    // A failed add leaves FSelList as it was; outcome carries the reason to the report below.
    if (FIsAdd) {
        if (TCustomList* added = lists.AddCustomList(name, values, FIsAdmin, &outcome))
            FSelList = added;
    } else {
        const TRecCustomList before = FSelList->Data();
        FSelList->Data().ListText = values;
        FSelList->Data().Name = name;
        outcome = lists.AddUpdateCustomList(FSelList);
        // A reread already reloaded the list from its file, so only a plain failure restores the
        // snapshot taken before the edit.
        if (!outcome.stored() && !outcome.reread()) {
            // The list stays as its file has it.
            FSelList->Data() = before;
            lists.AddUpdateItem(FSelList, true, true);
        }
    }
    // Not stored: the dialog stays open with the edit for another try.
    if (!ReportSaveOutcome(outcome, this))
        return;
    accept();
}

namespace {

bool runEditor(QWidget* AOwner, bool AIsAdmin, QString& AName, bool AIsAdd)
{
    TfrmCustomListsAdd dialog(AOwner, AName, AIsAdd, AIsAdmin);
    // An edit of a name with no list returns false without showing the dialog.
    if (!AIsAdd && !dialog.HasList())
        return false;
    dialog.setWindowTitle(AIsAdd ? QStringLiteral("Add Custom List")
                                 : QStringLiteral("Edit Custom List"));
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    // The name comes from the line edit, found by object name, trimmed the same way btnOKClick
    // saved it.
    AName = dialog.findChild<QLineEdit*>(QStringLiteral("edtName"))->text().trimmed();
    return true;
}

} // namespace

bool ShowAddCustomList(QWidget* AOwner, bool AIsAdmin, QString& AName)
{
    return runEditor(AOwner, AIsAdmin, AName, true);
}

bool ShowEditCustomList(QWidget* AOwner, bool AIsAdmin, QString& AName)
{
    return runEditor(AOwner, AIsAdmin, AName, false);
}

} // namespace qs
