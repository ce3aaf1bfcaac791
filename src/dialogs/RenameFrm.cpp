#include "dialogs/RenameFrm.h"

#include "data/naming/Namings.h"
#include "data/settings/Settings.h"
#include "dialogs/NamingsPickFrm.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsShell.h"
#include "frame/MyUtilsStrings.h"
#include "frame/ui/SuiteMessages.h"
#include "platform/CacheReset.h"
#include "platform/MessageService.h"

#include "ui_RenameFrm.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

namespace qs {

bool ConvertToJPGMode = false;
bool DuplicateMode = false;
bool ClipboardSaveAsMode = false;
int SaveAsExtIndex = 0;
QString NamingCabinetName;
QString NamingDrawerName;

namespace {

void resetRenameModule()
{
    ConvertToJPGMode = false;
    DuplicateMode = false;
    ClipboardSaveAsMode = false;
    SaveAsExtIndex = 0;
    NamingCabinetName.clear();
    NamingDrawerName.clear();
}
QS_REGISTER_CACHE_RESET(&resetRenameModule);

QString namePart(const QString& APath)
{
    return APath.mid(APath.lastIndexOf(u'/') + 1);
}

bool fileExists(const QString& APath)
{
    return !APath.isEmpty() && QFileInfo(APath).isFile();
}

// Tabs, line breaks and the other control characters: no service takes
// them in a name, and a pasted one is easily missed in the box.
bool hasControlChar(const QString& AName)
{
    return std::any_of(AName.begin(), AName.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

TfrmRename::TfrmRename(QWidget* AOwner, const QString& AFilePath, bool ADoRename, bool AReadOnlyExt,
                       bool ABarCodeAndOCRZone, TNotifyEvent AOnBeforeRename, TRenameItem AItem)
    : TEscForm(AOwner), ui(std::make_unique<Ui::RenameFrm>()), FItem(AItem)
{
    ui->setupUi(this);
    ui->cbName->setCompleter(nullptr);
    // The box (its width set by a number of characters in the layout) and
    // its list never grow with a long name or naming result: the dialog
    // would leave the screen. The list elides in the middle and shows the
    // whole entry as a tooltip; the box scrolls.
    ui->cbName->view()->setTextElideMode(Qt::ElideMiddle);
    // A bare name never stands for a file on this disk.
    FDoRename = ADoRename && AItem == riPath && fileExists(AFilePath);
    FReadOnlyExt = AReadOnlyExt;
    FFilePath = AFilePath;
    FBarCodeAndOCRZone = ABarCodeAndOCRZone;
    FOnBeforeRename = std::move(AOnBeforeRename);
    FFileName = AItem == riPath ? namePart(AFilePath) : AFilePath;

    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmRename::btnOkClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnName, &QToolButton::clicked, this, &TfrmRename::btnNameClick);
    connect(ui->cbExt, &QComboBox::currentIndexChanged, this, &TfrmRename::cbExtChange);
    connect(ui->cbName->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (ui->cbName->currentIndex() < 0)
            FHasChangedName = true;
    });
}

TfrmRename::~TfrmRename() = default;

void TfrmRename::showEvent(QShowEvent* event)
{
    prepare();
    TEscForm::showEvent(event);
    raise();
    activateWindow();
}

void TfrmRename::prepare()
{
    if (FPrepared)
        return;
    FPrepared = true;
    Initialize();
}

void TfrmRename::Initialize()
{
    FPrepared = true;
    FTimes = 1;
    QString itemName;
    if (FItem == riPath) {
        FSelFolder = ExtractFilePath(FFilePath);
        itemName = namePart(FFilePath);
    } else {
        FSelFolder.clear();
        itemName = FFilePath;
    }
    // A folder from a service keeps its whole name: "Q1.2017" has no extension.
    const qsizetype dot = FItem == riBareFolder ? -1 : itemName.lastIndexOf(u'.');
    FExt = dot < 0 ? QString() : itemName.mid(dot);
    FExtLen = int(FExt.size());
    FItemNoExt = itemName.left(itemName.size() - FExtLen);
    if (FExtLen > 0)
        FExt.remove(0, 1);

    ui->cbExt->hide();
    ui->pnlDuplicate->setVisible(DuplicateMode);

    if (ConvertToJPGMode) {
        setWindowTitle(QStringLiteral("Convert Copy to JPG"));
        ui->lblPrompt->setText(QStringLiteral("You are about to convert the following file:"));
        setNameLabel(QStringLiteral("Name: "),
                     FFileName.left(FFileName.size() - FExtLen) + QStringLiteral(".tif"));
        ui->lblName->setText(QStringLiteral("Save As:"));
    } else if (DuplicateMode) {
        setWindowTitle(QStringLiteral("Duplicate File"));
        ui->lblPrompt->setText(QStringLiteral("You are about to duplicate the following file:"));
        setNameLabel(QString(), FFileName);
        ui->lblName->setText(QStringLiteral("New Name:"));
        FItemNoExt = ExtractFileNameOnly(GetNextNumberedName(
            FFilePath, IncrementDigits, IncrementFillGaps, IncrementUnderscore, false, 1));
    } else if (ClipboardSaveAsMode) {
        setWindowTitle(QStringLiteral("Save As"));
        ui->lblPrompt->setText(QStringLiteral("Enter the name and file type for the new file to be "
                                              "created from the image on the clipboard."));
        ui->lblSubPrompt->clear();
        ui->lblSubPrompt->setToolTip(QString());
        ui->lblName->setText(QStringLiteral("Save As:"));
        const QSignalBlocker block(ui->cbExt);
        ui->cbExt->show();
        ui->cbExt->setCurrentIndex(SaveAsExtIndex);
    } else if (FExtLen > 0) {
        setWindowTitle(QStringLiteral("Rename File"));
        ui->lblPrompt->setText(QStringLiteral("You are about to rename the following file:"));
        setNameLabel(QStringLiteral("Old Name:    "), FFileName);
        ui->lblName->setText(QStringLiteral("New Name:"));
    } else {
        setWindowTitle(QStringLiteral("Rename"));
        ui->lblPrompt->setText(QStringLiteral("You are about to rename the following item:"));
        setNameLabel(QStringLiteral("Old Name:    "), FFileName);
        ui->lblName->setText(QStringLiteral("New Name:"));
    }

    ui->edtExt->setReadOnly(FReadOnlyExt);
    if (FReadOnlyExt) {
        // Greyed like a disabled box, but its text can still be selected.
        QPalette palette = ui->edtExt->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        ui->edtExt->setPalette(palette);
    }
    // The first list is evaluated with the item's own name.
    ui->cbName->setEditText(FItemNoExt);
    PopulateNamingList(false);
    ui->cbName->setCurrentIndex(-1);
    ui->cbName->setEditText(FItemNoExt);
    ui->edtExt->setText(FExt);
    FHasChangedName = false;
    // In save-as mode the extension combo stands where the box would.
    ui->edtExt->setVisible(FExtLen > 0 && !ClipboardSaveAsMode);
    ui->lblDot->setVisible(FExtLen > 0);

    ComputeNewPath(false);
    ui->cbName->lineEdit()->selectAll();
    ui->cbName->setFocus();
}

int TfrmRename::widthBound() const
{
    // The work area of the owner's screen (the dialog is placed there),
    // less room for the window frame and the dialog's margins.
    const QWidget* anchor = owner() ? owner()->window() : nullptr;
    const QScreen* screen = anchor ? anchor->screen() : this->screen();
    const int area = screen ? screen->availableGeometry().width() : 1024;
    return std::max(200, area - 60);
}

void TfrmRename::setNameLabel(const QString& APrefix, const QString& AName)
{
    // A plain label: "&" shows as it is. A name too long for the screen is
    // cut in the middle, where the telling start and the extension survive.
    const QFontMetrics fm(ui->lblSubPrompt->font());
    const int room =
        std::min(widthBound(), fm.averageCharWidth() * 100) - fm.horizontalAdvance(APrefix);
    const QString shown =
        fm.elidedText(AName, Qt::ElideMiddle, std::max(room, fm.averageCharWidth() * 10));
    ui->lblSubPrompt->setText(APrefix + shown);
    ui->lblSubPrompt->setToolTip(shown == AName ? QString() : AName);
}

void TfrmRename::ComputeNewPath(bool AValidating)
{
    QString name = ui->cbName->currentText().trimmed();
    if (FExtLen != 0) {
        const QString ext = ui->edtExt->text().trimmed();
        // A name typed with the fixed extension does not get it twice.
        const QString tail = u'.' + ext;
        if (FReadOnlyExt && !ext.isEmpty() && name.size() > tail.size() &&
            name.endsWith(tail, Qt::CaseInsensitive))
            name.chop(tail.size());
        FNewName = QStringLiteral("%1.%2").arg(name, ext);
    } else {
        FNewName = name;
    }
    if (FItem != riPath) {
        FNewPath = FNewName;
        return;
    }
    const QString folder = ExtractFilePath(FFilePath);
    FNewPath = !folder.isEmpty() && QFileInfo(folder).isDir()
                   ? IncludePathDelimiter(folder) + FNewName
                   : FNewName;
    if (AValidating || !fileExists(FNewPath))
        return;
    const QString numbered = GetNextNumberedName(FNewPath, IncrementDigits, IncrementFillGaps,
                                                 IncrementUnderscore, false, 1);
    // Without an extension box the whole name goes back into the box, so a
    // dot in it cannot be taken for an extension and the chain ends.
    ui->cbName->setEditText(FExtLen != 0 ? ExtractFileNameOnly(numbered) : namePart(numbered));
    if (numbered.compare(FNewPath, Qt::CaseInsensitive) != 0)
        ComputeNewPath(false);
}

void TfrmRename::PopulateNamingList(bool AIsPopup)
{
    if (GetPOLData().DenyNamingOptions)
        return;
    const QString name = ui->cbName->currentText().trimmed();
    const QString ext = u'.' + FExt.trimmed();
    const TNamingContext context = FExtLen == 0 ? ncFolder : ncFile;
    if (!AIsPopup) {
        TNamingRows rows;
        GetNamings().EvaluateNamings(&rows, name, ext, FSelFolder, FSelFolder, NamingCabinetName,
                                     NamingDrawerName, context, false, FBarCodeAndOCRZone);
        // Refilling keeps the box's text.
        const QString text = ui->cbName->currentText();
        const QSignalBlocker block(ui->cbName);
        ui->cbName->clear();
        for (const TNamingRow& row : std::as_const(rows)) {
            ui->cbName->addItem(row.Text);
            ui->cbName->setItemData(ui->cbName->count() - 1, row.Text, Qt::ToolTipRole);
        }
        ui->cbName->setCurrentIndex(-1);
        ui->cbName->setEditText(text);
        return;
    }
    TNaming* naming = nullptr;
    QString text;
    const bool picked =
        ShowNamingPicker(this, name, ext, FSelFolder, FSelFolder, NamingCabinetName,
                         NamingDrawerName, context, naming, text, false, FBarCodeAndOCRZone);
    // An empty result keeps what the box holds.
    if (picked && !text.isEmpty())
        ui->cbName->setEditText(text);
    ui->cbName->setFocus();
    ui->cbName->lineEdit()->deselect();
    ui->cbName->lineEdit()->end(false);
}

void TfrmRename::btnNameClick()
{
    PopulateNamingList(true);
}

void TfrmRename::cbExtChange(int AIndex)
{
    if (!FPrepared || !ClipboardSaveAsMode || AIndex < 0)
        return;
    FExt = ui->cbExt->itemText(AIndex);
    ui->edtExt->setText(FExt);
    if (ui->cbName->currentIndex() < 0 && !FHasChangedName)
        ui->cbName->setEditText(FItemNoExt);
    ComputeNewPath(false);
    PopulateNamingList(false);
}

void TfrmRename::refuse(const QString& AText, const QString& ACaption, bool AFocusName)
{
    GetSuiteMessage().Default(this, AText, ACaption, btOK);
    if (AFocusName)
        ui->cbName->setFocus();
}

bool TfrmRename::Validate()
{
    ComputeNewPath(true);
    if (DuplicateMode && FNewPath.compare(FFilePath, Qt::CaseInsensitive) == 0) {
        refuse(RenameText::SameName, RenameText::SameNameCaption, false);
        return false;
    }
    if (ui->cbName->currentText().trimmed().isEmpty()) {
        refuse(RenameText::NameMissing, RenameText::NameMissingCaption, true);
        return false;
    }
    if (FItem == riPath && fileExists(FNewPath)) {
        refuse(RenameText::FileExists.arg(FNewName), RenameText::FileExistsCaption, true);
        return false;
    }
    if (!IsValidName(FNewName, false)) {
        refuse(RenameText::InvalidName, RenameText::InvalidNameCaption, true);
        return false;
    }
    if (hasControlChar(FNewName)) {
        refuse(RenameText::ControlChar, RenameText::InvalidNameCaption, true);
        return false;
    }
    return true;
}

void TfrmRename::btnOkClick()
{
    if (!Validate())
        return;
    // The result is set before hiding: hiding ends the modal loop.
    setResult(QDialog::Accepted);
    hide();
    if (FNewPath.compare(FFilePath, Qt::CaseInsensitive) != 0) {
        if (DuplicateMode) {
            FTimes = ui->edtTimes->value();
        } else if (FDoRename && fileExists(FFilePath)) {
            if (FOnBeforeRename)
                FOnBeforeRename(this);
            if (!ShellMoveQuiet(FFilePath, FNewPath, true))
                FNewPath = FFilePath;
        }
    }
    done(QDialog::Accepted);
}

bool ShowRenameDialog(QWidget* AOwner, QString& APath, bool ADoRename, bool AReadOnlyExt,
                      bool ABarCodeAndOCRZone, TNotifyEvent AOnBeforeRename, TRenameItem AItem)
{
    ConvertToJPGMode = false;
    DuplicateMode = false;
    ClipboardSaveAsMode = false;
    TfrmRename dialog(AOwner, APath, ADoRename, AReadOnlyExt, ABarCodeAndOCRZone,
                      std::move(AOnBeforeRename), AItem);
    dialog.Initialize();
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    APath = dialog.NewPath();
    return true;
}

} // namespace qs
