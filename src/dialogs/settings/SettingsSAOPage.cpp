/*
 * Builds the page that controls which programs SAO intercepts. An enable check box and a three-row
 * level group map to one TSAOIntercepts level through InterceptLevelOf and InterceptControlsOf.
 * The list of programs with check marks is live only at the "some" level. FIntercepts is created
 * on the first load and re-read on later loads. Check marks travel back into its InterceptList
 * before the widget is cleared, before a browse, and on save. FLoading keeps the page's own
 * refills from marking the page as changed.
 */
#include "dialogs/settings/SettingsSAOPage.h"

#include "data/settings/Settings.h"
#include "dialogs/settings/SettingsAgentPage.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCore.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/InstalledComponents.h"
#include "frame/MyUtilsRegistry.h"
#include "frame/MyUtilsSystem.h"
#include "frame/TalkCore.h"
#include "frame/ui/IconCache.h"
#include "frame/ui/MyShellUtils.h"
#include "platform/MessageService.h"
#include "platform/StringList.h"

#include "ui_SettingsSAOPage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace qs {

namespace {

// Where a row keeps whether its program's path is known.
constexpr int KnownPathRole = Qt::UserRole;

// The synchronisation row and its two fields.
int syncRowOf(const TCOMData& ACom)
{
    // SaoSyncLoc wins when both flags are set, so that case shows row 2; SavePage then sets at
    // most one of them.
    if (ACom.SaoSyncLoc)
        return 2;
    return ACom.SaoIgnoreLoc ? 1 : 0;
}

} // namespace

TSAOInterceptLevel InterceptLevelOf(bool AEnabled, int ARow)
{
    // A disabled box gives ilNone whatever the row; rows 1 and 2 give ilSome and ilQuillstack, and
    // any other row, including 0 or -1, gives ilAll.
    if (!AEnabled)
        return ilNone;
    switch (ARow) {
    case 1:
        return ilSome;
    case 2:
        return ilQuillstack;
    default:
        return ilAll;
    }
}

void InterceptControlsOf(TSAOInterceptLevel ALevel, bool& AEnabled, int& ARow)
{
    // The inverse of InterceptLevelOf: ilNone and ilAll both show row 0, told apart only by the
    // check box.
    AEnabled = ALevel != ilNone;
    ARow = ALevel == ilSome ? 1 : ALevel == ilQuillstack ? 2 : 0;
}

TSettingsSAOPage::TSettingsSAOPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttSAO), ui(std::make_unique<Ui::SettingsSAOPage>())
{
    ui->setupUi(NewPanel());
    ui->lvIntercepts->setIconSize(QSize(ScaleByDpi(16), ScaleByDpi(16)));

    FBindings = {
        TSettingsBinding::check(QStringLiteral("cbxAllowThumbs"),
                                comBool(&TCOMData::SaoAllowThumbsEn)),
        TSettingsBinding::check(QStringLiteral("cbxUseThread"), comBool(&TCOMData::SaoUseThread)),
    };

    // clicked comes only from the user, not from setChecked, so loading the box does not mark the
    // page as changed.
    connect(ui->cbxSAOEnabled, &QCheckBox::clicked, this, &TSettingsSAOPage::cbxSAOEnabledClick);
    for (QRadioButton* rb : {ui->rbInterceptAll, ui->rbInterceptSome, ui->rbInterceptQuillstack}) {
        connect(rb, &QRadioButton::clicked, this, [this] {
            levelRule();
            Form().MarkCurrentPageChanged();
        });
    }
    connect(ui->btnSelectAll, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(ui->btnDeselectAll, &QPushButton::clicked, this, [this] { checkAll(false); });
    connect(ui->btnAddApp, &QPushButton::clicked, this, &TSettingsSAOPage::addAppClick);
    connect(ui->btnRestoreDefaults, &QPushButton::clicked, this,
            &TSettingsSAOPage::RestoreDefaults);
    // itemChanged also fires when check states are set in code, so the page's own refills guard it
    // with FLoading.
    connect(ui->lvIntercepts, &QListWidget::itemChanged, this, [this] {
        if (!FLoading)
            Form().MarkCurrentPageChanged();
    });
}

TSettingsSAOPage::~TSettingsSAOPage() = default;

QLabel* TSettingsSAOPage::StatusLabel() const
{
    return ui->lblSAOStatus;
}

void TSettingsSAOPage::LoadPage()
{
    ui->cbSynchronize->setCurrentIndex(syncRowOf(GetCOMData()));
    // Later loads re-read the general settings and the intercept list into the existing object
    // rather than replacing it.
    if (!FIntercepts) {
        FIntercepts = std::make_unique<TSAOIntercepts>();
    } else {
        FIntercepts->LoadGeneral();
        FIntercepts->LoadIntercepts();
    }
    // The page's own refill is no change by the user.
    Form().SetStopMarkAsChanged(true);
    InitInterceptControls();
    Form().SetStopMarkAsChanged(false);
    UpdateQSInjectorLabel(*ui->lblSAOInjector);
}

void TSettingsSAOPage::InitInterceptControls()
{
    bool enabled = false;
    int row = 0;
    InterceptControlsOf(FIntercepts->InterceptLevel(), enabled, row);
    ui->cbxSAOEnabled->setChecked(enabled);
    QRadioButton* rows[] = {ui->rbInterceptAll, ui->rbInterceptSome, ui->rbInterceptQuillstack};
    rows[row]->setChecked(true);
    // The list is cleared before levelRule; otherwise, at a level other than "some", levelRule
    // would copy the previous request's marks into the freshly loaded list.
    ui->lvIntercepts->clear();
    SetLabel(ui->lblSAOStatus, enabled);
    ui->rgInterceptLevel->setEnabled(enabled);
    levelRule();
}

TSAOInterceptLevel TSettingsSAOPage::levelOfControls() const
{
    // The All button is not read, so no checked button also counts as row 0.
    const int row = ui->rbInterceptSome->isChecked()         ? 1
                    : ui->rbInterceptQuillstack->isChecked() ? 2
                                                             : 0;
    return InterceptLevelOf(ui->cbxSAOEnabled->isChecked(), row);
}

void TSettingsSAOPage::cbxSAOEnabledClick()
{
    const bool enabled = ui->cbxSAOEnabled->isChecked();
    SetLabel(ui->lblSAOStatus, enabled);
    ui->rgInterceptLevel->setEnabled(enabled);
    levelRule();
    Form().MarkCurrentPageChanged();
}

void TSettingsSAOPage::levelRule()
{
    // Outside the "some" level the list and its buttons are disabled. The current marks are copied
    // into FIntercepts before the rows are removed, and entering "some" rebuilds the rows from it.
    const bool some = levelOfControls() == ilSome;
    for (QWidget* w :
         {static_cast<QWidget*>(ui->lvIntercepts), static_cast<QWidget*>(ui->btnSelectAll),
          static_cast<QWidget*>(ui->btnDeselectAll), static_cast<QWidget*>(ui->btnAddApp),
          static_cast<QWidget*>(ui->lblSupportedApps)})
        w->setEnabled(some);
    if (some) {
        FillInterceptList();
    } else if (ui->lvIntercepts->count() > 0) {
        // The marks stay with the window for a later re-enable.
        UpdateInterceptList();
        ui->lvIntercepts->clear();
    }
}

void TSettingsSAOPage::addRow(const QString& AName, bool AChecked, const QString& APath)
{
    auto* item = new QListWidgetItem(AName);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    // KnownPathRole records only whether a path was found; an icon is set only when the system
    // image list yields a non-negative index.
    item->setData(KnownPathRole, !APath.isEmpty());
    if (!APath.isEmpty()) {
        const int icon = GetSmallIconIndex(APath);
        if (icon >= 0)
            item->setIcon(GetSystemImageList().icon(icon));
    }
    ui->lvIntercepts->addItem(item);
}

void TSettingsSAOPage::FillInterceptList()
{
    // paths holds name=path lines: registered programs first, then the agent, then Quillstack when
    // it is installed, then the user's added programs. The rows themselves come from
    // InterceptList, and a row is checked when its value is "1".
    StringList paths;
    ListRegisteredApplications(paths);
    const QDir main(GetMainInstallPath());
    paths.append(QStringLiteral("vellagent.exe=") + main.filePath(QStringLiteral("vellagent.exe")));
    if (IsQuillstackInstalled())
        paths.append(QStringLiteral("quillstack.exe=") +
                     main.filePath(QStringLiteral("quillstack.exe")));
    for (const QString& line : FIntercepts->UserInterceptList().lines())
        paths.append(line);

    FLoading = true;
    ui->lvIntercepts->clear();
    const TSortedNameList& list = FIntercepts->InterceptList();
    for (qsizetype i = 0; i < list.count(); ++i) {
        const QString name = list.nameAt(i);
        const qsizetype known = paths.indexOfName(name);
        addRow(name, list.valueAt(i) == QStringLiteral("1"),
               known >= 0 ? paths.valueAt(known) : QString());
    }
    FLoading = false;
}

void TSettingsSAOPage::UpdateInterceptList()
{
    TSortedNameList& list = FIntercepts->InterceptList();
    for (int r = 0; r < ui->lvIntercepts->count(); ++r) {
        const QListWidgetItem* item = ui->lvIntercepts->item(r);
        // Rows whose name is not in the list are ignored; the others store "1" or "0".
        const qsizetype i = list.indexOfName(item->text());
        if (i >= 0)
            list.setValueAt(i, item->checkState() == Qt::Checked ? QStringLiteral("1")
                                                                 : QStringLiteral("0"));
    }
}

void TSettingsSAOPage::checkAll(bool AChecked)
{
    for (int r = 0; r < ui->lvIntercepts->count(); ++r)
        ui->lvIntercepts->item(r)->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    // Marks the page once more after the loop; the itemChanged handler has already marked it for
    // each row.
    Form().MarkCurrentPageChanged();
}

bool TSettingsSAOPage::BrowseForIntercept()
{
    ResetExplorerPaneSizes();
    QFileDialog dialog(this, SAOText::AddAppTitle);
    dialog.setObjectName(QStringLiteral("dlgSelectApplication"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Applications (*.exe)"));
    dialog.selectFile(QStringLiteral("*.exe"));
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    const QString path = dialog.selectedFiles().value(0);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    // The file name is lower-cased and gets ".exe" when it has no suffix, so "Tool" becomes
    // "tool.exe".
    QString name = info.fileName().toLower();
    if (info.suffix().isEmpty())
        name += QStringLiteral(".exe");

    // Current marks are stored first, because FillInterceptList at the end rebuilds every row from
    // the list.
    UpdateInterceptList();
    FLoading = true;
    addRow(name, true, path);
    FLoading = false;
    // A program already listed is switched on rather than listed twice.
    TSortedNameList& list = FIntercepts->InterceptList();
    if (const qsizetype i = list.indexOfName(name); i >= 0)
        list.setValueAt(i, QStringLiteral("1"));
    else
        list.add(name + QStringLiteral("=1"));
    TSortedNameList& user = FIntercepts->UserInterceptList();
    // Any earlier path for the same name is removed, so the user list keeps one line per program
    // with the latest path.
    if (const qsizetype i = user.indexOfName(name); i >= 0)
        user.removeAt(i);
    user.add(name + u'=' + path);
    FillInterceptList();
    return true;
}

void TSettingsSAOPage::addAppClick()
{
    // The page is marked as changed only when a program was actually added.
    if (BrowseForIntercept())
        Form().MarkCurrentPageChanged();
}

void TSettingsSAOPage::RestoreDefaults()
{
    // Only a Yes answer resets the lists; levelRule then rebuilds the rows from the restored data
    // when the level is "some".
    if (ShowMessageBox(SAOText::RestoreQuestion, SAOText::RestoreCaption, 2, this) != IDYES)
        return;
    FIntercepts->RestoreDefaults();
    levelRule();
}

void TSettingsSAOPage::SavePage()
{
    TCOMData& com = GetCOMData();
    // Row 0 clears both flags, row 1 sets only ignore, and row 2 sets only sync.
    const int sync = ui->cbSynchronize->currentIndex();
    com.SaoIgnoreLoc = sync == 1;
    com.SaoSyncLoc = sync == 2;

    FIntercepts->SetInterceptLevel(levelOfControls());
    FIntercepts->SaveGeneral();
    // Marks edited since the last fill live only in the widget, so they are copied into the list
    // before it is written.
    UpdateInterceptList();
    FIntercepts->SaveIntercepts();
    FIntercepts->SaveUserIntercepts();
    // The record's callback runs only when one is set, after all the intercept data has been
    // written.
    if (Rec().OnUpdateIntercepts)
        Rec().OnUpdateIntercepts();
    NotifyInterceptsUpdated();
}

} // namespace qs
