/*
 * Edits one drawer's name and folder in a modal dialog. OK closes it only when ValidateDrawer
 * passes, and that check creates a missing folder. AddDrawerDialog and EditDrawerDialog differ
 * only in the caption. Both copy the trimmed boxes back only when the dialog is accepted.
 */
#include "dialogs/DrawersAddFrm.h"

#include "data/cabinets/Cabinets.h"
#include "frame/AppCorePrograms.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"

#include "ui_DrawersAddFrm.h"

namespace qs {

TfrmDrawersAdd::TfrmDrawersAdd(QWidget* AOwner, TCabinet* ACabinet, const QString& AName,
                               const QString& APath)
    : TEscForm(AOwner), ui(std::make_unique<Ui::DrawersAddFrm>()), FInitDwrName(AName),
      FCabinet(ACabinet)
{
    ui->setupUi(this);
    ui->edtName->setText(AName.trimmed());
    ui->edtPath->setText(APath.trimmed());
    // This title holds only until runDrawerDialog sets the caption.
    setWindowTitle(AName);
    connect(ui->btnOK, &QPushButton::clicked, this, [this] {
        if (ValidateDrawer())
            accept();
    });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnBrowse, &QPushButton::clicked, this, &TfrmDrawersAdd::btnBrowseClick);
    connect(ui->btnHelp, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(this, QStringLiteral("cabinets-advanced-drawer.htm")); });
}

TfrmDrawersAdd::~TfrmDrawersAdd() = default;

void TfrmDrawersAdd::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    // Only the first time: a message box re-activates the dialog.
    if (FRanOnce)
        return;
    FRanOnce = true;
    // OK takes focus first, so focus has a place to go when the name box is disabled.
    ui->btnOK->setFocus();
    if (ui->edtName->isEnabled())
        ui->edtName->setFocus();
}

QString TfrmDrawersAdd::DrawerName() const
{
    return ui->edtName->text().trimmed();
}

QString TfrmDrawersAdd::DrawerPath() const
{
    return ui->edtPath->text().trimmed();
}

void TfrmDrawersAdd::refuse(const QString& AText, const QString& ACaption, bool AFocusName)
{
    ShowMessageBox(AText, ACaption, 0, this);
    if (AFocusName)
        ui->edtName->setFocus();
}

bool TfrmDrawersAdd::ValidateDrawer()
{
    const QString name = DrawerName();
    const QString path = DrawerPath();
    // "|" ends the name in the cabinet file's drawer line, which has no escape.
    if (name.isEmpty() || name.contains(u'|')) {
        refuse(DrawersAddText::InvalidName, DrawersAddText::InvalidNameCaption, true);
        return false;
    }
    // The drawer's own first name is not a clash, even in another case: editing "Mail" to "mail"
    // passes.
    if (name.compare(FInitDwrName, Qt::CaseInsensitive) != 0 && FCabinet &&
        FCabinet->IndexOfDrawerName(name) >= 0) {
        refuse(DrawersAddText::NameTaken.arg(name), DrawersAddText::NameTakenCaption, true);
        return false;
    }
    // A drawer's folder is named in full; a relative one would depend on
    // the working folder of whichever program reads it.
    if (!IsFullPath(path)) {
        refuse(DrawersAddText::LocationRequired, DrawersAddText::LocationRequiredCaption, false);
        return false;
    }
    // The folder is made during validation, so it exists by the time the dialog is accepted.
    if (!ForceFolder(path)) {
        refuse(DrawersAddText::CannotCreate.arg(path), DrawersAddText::CannotCreateCaption, false);
        return false;
    }
    return true;
}

void TfrmDrawersAdd::btnBrowseClick()
{
    const QString folder =
        shell().browseForFolder(this, DrawersAddText::BrowseTitle, ui->edtPath->text());
    // An empty result (a cancelled browse) or a missing folder leaves the box as it was.
    if (!folder.isEmpty() && FolderExists(folder))
        ui->edtPath->setText(folder);
    ui->btnOK->setFocus();
}

namespace {

bool runDrawerDialog(QWidget* AOwner, TCabinet* ACabinet, QString& AName, QString& APath,
                     const QString& ACaption)
{
    TfrmDrawersAdd dialog(AOwner, ACabinet, AName, APath);
    dialog.setWindowTitle(ACaption);
    // When the dialog is not accepted, AName and APath keep the caller's values.
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    AName = dialog.DrawerName();
    APath = dialog.DrawerPath();
    return true;
}

} // namespace

bool AddDrawerDialog(QWidget* AOwner, TCabinet* ACabinet, QString& AName, QString& APath)
{
    return runDrawerDialog(AOwner, ACabinet, AName, APath, DrawersAddText::AddCaption);
}

bool EditDrawerDialog(QWidget* AOwner, TCabinet* ACabinet, QString& AName, QString& APath)
{
    return runDrawerDialog(AOwner, ACabinet, AName, APath, DrawersAddText::EditCaption);
}

} // namespace qs
