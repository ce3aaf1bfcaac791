/*
 * A modal dialog asks for an item's new name. When the extension is kept, it is split off, shown
 * read-only beside the box, and appended again to whatever is typed. OK is enabled only for a
 * non-blank name that passes IsValidFolderName, and AskPortalNewName repeats those checks after
 * the dialog closes.
 */
#include "portal/ui/PortalNameDialog.h"

#include "frame/MyUtilsPaths.h"
#include "platform/MessageService.h"
#include "portal/PortalText.h"

#include "ui_PortalNameDialog.h"

#include <QPushButton>

namespace qs {

PortalNameDialog::PortalNameDialog(QWidget* AOwner, const QString& ACaption, const QString& AOldName,
                                   bool AKeepExtension)
    : TEscForm(AOwner), ui(std::make_unique<Ui::PortalNameDialog>())
{
    ui->setupUi(this);
    setWindowTitle(ACaption);
    QString base = AOldName;
    if (AKeepExtension) {
        FExt = ExtractFileExt(AOldName);
        // The base name loses exactly the extension's length from its end, so only the stem is
        // offered for editing.
        base.chop(FExt.size());
    }
    ui->edtName->setText(base);
    ui->edtName->selectAll();
    ui->edtExt->setText(FExt);
    ui->edtExt->setVisible(!FExt.isEmpty());
    connect(ui->edtName, &QLineEdit::textChanged, this, &PortalNameDialog::updateOK);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    updateOK();
}

PortalNameDialog::~PortalNameDialog() = default;

QString PortalNameDialog::newName() const
{
    return ui->edtName->text().trimmed() + FExt;
}

void PortalNameDialog::updateOK()
{
    const QString name = newName();
    ui->btnOK->setEnabled(!ui->edtName->text().trimmed().isEmpty() && IsValidFolderName(name));
}

bool AskPortalNewName(QWidget* AOwner, const QString& ACaption, const QString& AOldName, QString& ANewName,
                      bool AKeepExtension)
{
    PortalNameDialog dialog(AOwner, ACaption, AOldName, AKeepExtension);
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    // A scripted or keyboard OK may come while the button is disabled.
    const QString name = dialog.newName();
    // An unchanged name also returns false, so the caller sees no rename to perform.
    if (name.trimmed().isEmpty() || !IsValidFolderName(name) || name == AOldName)
        return false;
    ANewName = name;
    return true;
}

} // namespace qs
