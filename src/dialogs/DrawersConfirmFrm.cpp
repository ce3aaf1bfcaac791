/*
 * Creates the folders for a list of drawer names under the cabinet's folder, after showing each as
 * already there or still to do. The first OK press creates every missing folder and writes each
 * row's result. After that press, OK, Cancel or Escape all end the dialog as accepted. The dialog
 * closes by itself when nothing failed; otherwise it stays open with Cancel relabelled so the
 * results can be read.
 */
#include "dialogs/DrawersConfirmFrm.h"

#include "data/cabinets/Cabinets.h"
#include "frame/AppCorePrograms.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/MessageService.h"

#include "ui_DrawersConfirmFrm.h"

#include <QApplication>
#include <QStyle>

namespace qs {

namespace {

// Image 0: done or already there; image 1: still to do or failed.
QIcon rowIcon(int AIndex)
{
    return QApplication::style()->standardIcon(AIndex == 0 ? QStyle::SP_DialogApplyButton
                                                           : QStyle::SP_MessageBoxWarning);
}

} // namespace

TfrmDrawersConfirm::TfrmDrawersConfirm(QWidget* AOwner, TCabinet* ACabinet,
                                       const QStringList& ADrawerList)
    : TEscForm(AOwner), ui(std::make_unique<Ui::DrawersConfirmFrm>()), FDrawerList(ADrawerList),
      FCabinet(ACabinet)
{
    ui->setupUi(this);
    ui->lvDrawers->setColumnWidth(0, 200);
    UpdateDrawers();
    ui->btnOK->setText(FDrawerList.size() == 1 ? DrawersConfirmText::CreateOne
                                               : DrawersConfirmText::CreateMany);
    const QString cabName = FCabinet ? FCabinet->Name() : QString();
    const QString cabPath = FCabinet ? FCabinet->Path() : QString();
    ui->lblCabName->setText(QStringLiteral("Cabinet Name:   %1").arg(cabName));
    ui->lblCabPath->setText(QStringLiteral("Cabinet Path:     %1").arg(cabPath));
    setWindowTitle(QStringLiteral("Drawer Creation - %1").arg(cabName));
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmDrawersConfirm::CreateDrawers);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmDrawersConfirm::reject);
    connect(ui->btnHelp, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(this, QStringLiteral("cabinets-outlook-drawer.htm")); });
}

TfrmDrawersConfirm::~TfrmDrawersConfirm() = default;

QString TfrmDrawersConfirm::folderOf(const QString& AName) const
{
    // A name that IsValidName refuses gives no folder. Such a row shows as still to do, and
    // creation marks it invalid.
    if (!FCabinet || !IsValidName(AName, false))
        return {};
    return IncludePathDelimiter(FCabinet->Path()) + AName;
}

void TfrmDrawersConfirm::UpdateDrawers()
{
    ui->lvDrawers->clear();
    // FCount counts folders still missing. Example: three names, two of them present, give 1 and
    // OK stays enabled; with all present OK is disabled.
    FCount = 0;
    for (const QString& name : std::as_const(FDrawerList)) {
        auto* row = new QTreeWidgetItem(ui->lvDrawers, {name});
        const QString folder = folderOf(name);
        const bool exists = !folder.isEmpty() && FolderExists(folder);
        row->setText(1, exists ? DrawersConfirmText::Exists : DrawersConfirmText::Pending);
        row->setIcon(0, rowIcon(exists ? 0 : 1));
        if (!exists)
            ++FCount;
    }
    ui->btnOK->setEnabled(FCount > 0);
}

void TfrmDrawersConfirm::CreateDrawers()
{
    // A second OK, after some row failed, just accepts.
    if (FHasCreatedDrawers) {
        done(QDialog::Accepted);
        return;
    }
    FHasCreatedDrawers = true;
    // OK is disabled while creation runs, so one press cannot start it twice.
    ui->btnOK->setEnabled(false);
    bool failed = false;
    for (int i = 0; i < ui->lvDrawers->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ui->lvDrawers->topLevelItem(i);
        const QString folder = folderOf(row->text(0));
        QString result;
        int image = 0;
        // Rows are checked again at creation time, so a folder made meanwhile shows as skipped,
        // not failed.
        if (folder.isEmpty()) {
            result = DrawersConfirmText::InvalidName;
            image = 1;
        } else if (FolderExists(folder)) {
            result = DrawersConfirmText::Skipped;
        } else if (ForceFolder(folder)) {
            result = DrawersConfirmText::Created;
        } else {
            result = DrawersConfirmText::Failed;
            image = 1;
        }
        // One failed or invalid row keeps the dialog open.
        failed = failed || image == 1;
        row->setText(1, result);
        row->setIcon(0, rowIcon(image));
        ui->lvDrawers->scrollToItem(row);
    }
    ui->lvDrawers->clearSelection();
    ui->lvDrawers->viewport()->update();
    ui->lvDrawers->setFocus();
    ui->btnCancel->setText(DrawersConfirmText::Done);
    // With no failures the dialog closes as accepted at once.
    if (!failed)
        done(QDialog::Accepted);
}

void TfrmDrawersConfirm::reject()
{
    // Once creation has run, any close counts as accepted, since folders may have been made.
    if (FHasCreatedDrawers)
        done(QDialog::Accepted);
    else
        TEscForm::reject();
}

bool ConfirmDrawersDialog(QWidget* AOwner, TCabinet* ACabinet, const QStringList& ADrawerList)
{
    TfrmDrawersConfirm dialog(AOwner, ACabinet, ADrawerList);
    // The form must hold a widget of this name, as the pointer is used unchecked; it is hidden for
    // this caller.
    dialog.findChild<QWidget*>(QStringLiteral("cbxGoToQuillstack"))->hide();
    return modalRunner().run(dialog) == QDialog::Accepted;
}

} // namespace qs
