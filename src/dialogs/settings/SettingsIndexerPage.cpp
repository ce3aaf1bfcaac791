/*
 * Settings page for the indexer, covering the auto-index switch, its hourly or daily schedule,
 * which cabinets are auto-indexed, and the local and network index roots. Radio rows and root or
 * exclude texts go through the bindings built in the constructor; the switch, interval, time and
 * cabinet list are copied by hand in LoadPage and SavePage. LoadPage must run before the enable
 * helpers, since they read the widgets it fills. Choosing a new root with Browse writes it to the
 * COM data and saves at once, outside the page's normal save. Validate_Indexer insists on a local
 * root that exists, is the default indexes path, or can be created.
 */
#include "dialogs/settings/SettingsIndexerPage.h"

#include "data/cabinets/Cabinets.h"
#include "data/core/DataCore.h"
#include "data/settings/Settings.h"
#include "dialogs/SaveOutcomeBox.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsSystem.h"
#include "frame/ui/SuiteMessages.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"

#include "ui_SettingsIndexerPage.h"

#include <algorithm>

namespace qs {

namespace {

// Hour limits for the interval box, applied by intervalEdited and stepInterval: typing 0 becomes 1
// and 99 becomes 48.
constexpr int MinInterval = 1;
constexpr int MaxInterval = 48;
// Tried first by ParseIndexTime; the other formats there accept 24-hour and hour-only texts.
const QString TimeFormat = QStringLiteral("h:mm AP");

} // namespace

TSettingsIndexerPage::TSettingsIndexerPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttIndexer), ui(std::make_unique<Ui::SettingsIndexerPage>())
{
    // Kept so LoadPage can disable the whole page when indexing is not allowed.
    FPanel = NewPanel();
    ui->setupUi(FPanel);

    using B = TSettingsBinding;
    // The switch, interval, time and cabinet rows are not bound here; LoadPage and SavePage copy
    // them directly.
    FBindings = {
        B::row({QStringLiteral("rbIndexAutoOption0"), QStringLiteral("rbIndexAutoOption1")},
               comInt(&TCOMData::IndexAutoOption)),
        B::text(QStringLiteral("edtIndexRootPath"), comText(&TCOMData::IndexRootPath)),
        B::text(QStringLiteral("edtIndexNetworkRootPath"), comText(&TCOMData::IndexNetworkRootPath))
            .forced(&TCOMData::ForceIndexNetworkRootPath,
                    {QStringLiteral("lblIndexNetworkRootPath"),
                     QStringLiteral("btnBrowseIndexNetworkRoot")})
            .whileEnabled(),
        B::text(QStringLiteral("edtIndexExcludes"), comText(&TCOMData::IndexExcludes))
            .forced(&TCOMData::ForceIndexExcludes, {QStringLiteral("lblIndexExcludes")})
            .whileEnabled(),
        B::row({QStringLiteral("rbSearchPDFHits0"), QStringLiteral("rbSearchPDFHits1")},
               comInt(&TCOMData::SearchPDFHits)),
    };

    // Connected to clicked, not toggled, so setChecked in LoadPage does not run the handler;
    // LoadPage calls it itself.
    connect(ui->cbxAutoIndexEnabled, &QCheckBox::clicked, this,
            &TSettingsIndexerPage::cbxAutoIndexEnabledClick);
    // toggled fires when option 0 is checked and when it is unchecked, so this one connection sees
    // a switch either way as long as the two buttons are exclusive.
    connect(ui->rbIndexAutoOption0, &QRadioButton::toggled, this,
            &TSettingsIndexerPage::updateSchedule);
    // Also fires on setText from LoadPage, stepInterval and intervalEdited itself; intervalEdited
    // only writes when the text differs, which ends the chain.
    connect(ui->edtIndexInterval, &QLineEdit::textChanged, this,
            &TSettingsIndexerPage::intervalEdited);
    connect(ui->btnIndexIntervalUp, &QToolButton::clicked, this, [this] { stepInterval(1); });
    connect(ui->btnIndexIntervalDown, &QToolButton::clicked, this, [this] { stepInterval(-1); });
    connect(ui->lblCheckAll, &QLabel::linkActivated, this, [this] { setAllCabinets(true); });
    connect(ui->lblUncheckAll, &QLabel::linkActivated, this, [this] { setAllCabinets(false); });
    connect(ui->btnBrowseIndexRoot, &QPushButton::clicked, this, [this] { browseRoot(false); });
    connect(ui->btnBrowseIndexNetworkRoot, &QPushButton::clicked, this,
            [this] { browseRoot(true); });
}

TSettingsIndexerPage::~TSettingsIndexerPage() = default;

QLabel* TSettingsIndexerPage::StatusLabel() const
{
    return ui->lblIndexStatus;
}

// Text is trimmed and upper-cased so "2:30 pm" matches the AP formats. Formats are tried in order
// and the first valid one wins, e.g. "14:05" fails both AP formats and matches "H:mm".
QTime TSettingsIndexerPage::ParseIndexTime(const QString& AText)
{
    const QString text = AText.trimmed().toUpper();
    for (const QString& format :
         {TimeFormat, QStringLiteral("h:mm:ss AP"), QStringLiteral("H:mm"),
          QStringLiteral("H:mm:ss"), QStringLiteral("hAP"), QStringLiteral("h AP")}) {
        const QTime t = QTime::fromString(text, format);
        if (t.isValid())
            return t;
    }
    // Anything no format accepts, including an empty text, becomes 2:00.
    return QTime(2, 0);
}

int TSettingsIndexerPage::IndexInterval() const
{
    bool ok = false;
    const int n = ui->edtIndexInterval->text().trimmed().toInt(&ok);
    // No clamping here: a non-number gives 2, and range is kept by intervalEdited on the box's
    // text.
    return ok ? n : 2;
}

void TSettingsIndexerPage::LoadPage()
{
    const TCOMData& com = GetCOMData();
    FAllowIndexing = GetDataCore().AllowIndexing();
    // Administrators may change indexing even when the data core does not allow it.
    const bool mayIndex = IsAdmin() || FAllowIndexing;

    // The box is unchecked whenever this user may not index, whatever the stored flag says.
    ui->cbxAutoIndexEnabled->setChecked(!com.IndexAutoDisabled && mayIndex);
    ui->edtIndexInterval->setText(QString::number(com.IndexInterval));
    // The time is stored as text, so it is parsed back here; SavePage writes the edit's displayed
    // text.
    ui->dtedtIndexTime->setTime(ParseIndexTime(com.IndexTime));

    // The bindings may have enabled the network root for a forced value.
    if (!FAllowIndexing) {
        for (QWidget* w : {static_cast<QWidget*>(ui->edtIndexNetworkRootPath),
                           static_cast<QWidget*>(ui->btnBrowseIndexNetworkRoot),
                           static_cast<QWidget*>(ui->lblIndexNetworkRootPath)})
            w->setEnabled(false);
    }
    // The local root and the schedule group follow the same permission as the switch.
    for (QWidget* w :
         {static_cast<QWidget*>(ui->edtIndexRootPath),
          static_cast<QWidget*>(ui->btnBrowseIndexRoot),
          static_cast<QWidget*>(ui->lblIndexRootPath), static_cast<QWidget*>(ui->grpAutoIndexer)})
        w->setEnabled(mayIndex);
    // Disabling the panel greys every child, whatever the loops above set.
    FPanel->setEnabled(mayIndex);

    fillCabinets();
    // Called directly so the cabinet rows, status label and schedule controls match the loaded
    // switch.
    cbxAutoIndexEnabledClick();
}

void TSettingsIndexerPage::SavePage()
{
    TCOMData& com = GetCOMData();
    com.IndexAutoDisabled = !ui->cbxAutoIndexEnabled->isChecked();
    com.IndexInterval = IndexInterval();
    com.IndexTime = ui->dtedtIndexTime->text();

    TCabinets& cabinets = GetCabinets();
    // Rows are matched to cabinets by name; only cabinets whose AutoIndex differs from the row are
    // written.
    for (int i = 0; i < ui->lbAutoCabinets->count(); ++i) {
        const QListWidgetItem* row = ui->lbAutoCabinets->item(i);
        // A name no longer found gives null, and that row is skipped.
        TCabinet* cab = cabinets.Get_Item(row->text());
        const bool checked = row->checkState() == Qt::Checked;
        if (cab && cab->Data().AutoIndex != checked) {
            cab->Data().AutoIndex = checked;
            const SaveOutcome outcome = cabinets.AddUpdateCabinet(cab);
            if (!outcome.stored()) {
                // The cabinet stays as its file has it (read again when
                // another program changed it); the row keeps the choice for
                // the next OK.
                if (!outcome.reread())
                    cab->Data().AutoIndex = !checked;
                Form().PageNotSaved();
            }
            // Each written cabinet's outcome is reported, whether or not it was stored.
            ReportSaveOutcome(outcome, this);
        }
    }
}

void TSettingsIndexerPage::fillCabinets()
{
    // Rows follow the cabinets' order and carry the cabinet name, which SavePage uses to find them
    // again.
    ui->lbAutoCabinets->clear();
    const TCabinets& cabinets = GetCabinets();
    for (int i = 0; i < cabinets.Count(); ++i) {
        const TCabinet* cab = cabinets.Get_Item(i);
        if (!cab)
            continue;
        // Constructed with the list as parent, so the list widget owns and later deletes the item.
        auto* row = new QListWidgetItem(cab->Data().Name, ui->lbAutoCabinets);
        row->setCheckState(cab->Data().AutoIndex ? Qt::Checked : Qt::Unchecked);
        // Shared cabinets and indexes another computer owns are not ours to schedule.
        row->setData(Qt::UserRole, !cab->Shared && cab->CanIndex());
    }
    // Applies the switch's state to the new rows; the UserRole flag alone does not enable them.
    updateCabinetRows();
}

// Rows stay checkable and selectable but are enabled only when auto-indexing is on and the row's
// UserRole flag says the cabinet may be scheduled.
void TSettingsIndexerPage::updateCabinetRows()
{
    const bool on = ui->cbxAutoIndexEnabled->isChecked();
    for (int i = 0; i < ui->lbAutoCabinets->count(); ++i) {
        QListWidgetItem* row = ui->lbAutoCabinets->item(i);
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        if (on && row->data(Qt::UserRole).toBool())
            flags |= Qt::ItemIsEnabled;
        row->setFlags(flags);
    }
}

// Sets every row, including rows updateCabinetRows left disabled.
void TSettingsIndexerPage::setAllCabinets(bool AChecked)
{
    for (int i = 0; i < ui->lbAutoCabinets->count(); ++i)
        ui->lbAutoCabinets->item(i)->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
}

void TSettingsIndexerPage::cbxAutoIndexEnabledClick()
{
    const bool on = ui->cbxAutoIndexEnabled->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(ui->rgIndexAutoOption), static_cast<QWidget*>(ui->lbAutoCabinets),
          static_cast<QWidget*>(ui->lblAutoCabinets), static_cast<QWidget*>(ui->lblCheckAll),
          static_cast<QWidget*>(ui->lblUncheckAll)})
        w->setEnabled(on);
    updateCabinetRows();
    // The status label follows the switch; the agent page copies this label through StatusLabel.
    SetLabel(ui->lblIndexStatus, on);
    updateSchedule();
}

void TSettingsIndexerPage::updateSchedule()
{
    const bool on = ui->cbxAutoIndexEnabled->isChecked();
    // With the switch off both are false, so the hourly and the daily controls are all disabled.
    const bool hours = on && ui->rbIndexAutoOption0->isChecked();
    const bool daily = on && ui->rbIndexAutoOption1->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(ui->lblRunEvery), static_cast<QWidget*>(ui->edtIndexInterval),
          static_cast<QWidget*>(ui->btnIndexIntervalUp),
          static_cast<QWidget*>(ui->btnIndexIntervalDown), static_cast<QWidget*>(ui->lblHours)})
        w->setEnabled(hours);
    for (QWidget* w :
         {static_cast<QWidget*>(ui->lblRunAfter), static_cast<QWidget*>(ui->dtedtIndexTime),
          static_cast<QWidget*>(ui->lblDaily)})
        w->setEnabled(daily);
}

// Rewrites the box to a valid number: "0" becomes "1", "99" becomes "48", "abc" or an empty box
// becomes "3", and " 5" becomes "5".
void TSettingsIndexerPage::intervalEdited()
{
    bool ok = false;
    const int n = ui->edtIndexInterval->text().trimmed().toInt(&ok);
    const QString text = QString::number(ok ? std::clamp(n, MinInterval, MaxInterval) : 3);
    // The comparison stops the loop, since setText fires textChanged again.
    if (ui->edtIndexInterval->text() != text)
        ui->edtIndexInterval->setText(text);
}

void TSettingsIndexerPage::stepInterval(int ADelta)
{
    // E.g. 48 plus 1 stays 48; a non-number counts as 2, so Up gives 3.
    ui->edtIndexInterval->setText(
        QString::number(std::clamp(IndexInterval() + ADelta, MinInterval, MaxInterval)));
}

void TSettingsIndexerPage::browseRoot(bool ANetwork)
{
    const TCOMData& current = GetCOMData();
    // The dialog starts at the stored root, not at the edit's text.
    const QString folder =
        shell().browseForFolder(this, IndexerText::BrowseTitle,
                                ANetwork ? current.IndexNetworkRootPath : current.IndexRootPath);
    // Cancel, or a folder that does not exist, changes nothing.
    if (folder.isEmpty() || !FolderExists(folder))
        return;
    TCOMData& com = GetCOMData();
    // A reference into the COM data, so the assignment below changes the stored root directly.
    QString& stored = ANetwork ? com.IndexNetworkRootPath : com.IndexRootPath;
    // Picking the current root again, ignoring case, asks nothing.
    if (folder.compare(stored, Qt::CaseInsensitive) == 0)
        return;
    const int answer = GetSuiteMessage().Default(this, IndexerText::ChangeRoot,
                                                 IndexerText::ChangeRootCaption, btYesNoCancel);
    // Only Yes and No go on; Cancel or closing the box leaves root and indexes untouched.
    if (answer != IDYES && answer != IDNO)
        return;
    // Yes deletes all existing index folders before the root changes; No keeps them.
    if (answer == IDYES)
        GetCabinets().DeleteAllIndexDirs();
    (ANetwork ? ui->edtIndexNetworkRootPath : ui->edtIndexRootPath)->setText(folder);
    // Stored at once, and kept even when the window is cancelled: the old
    // indexes may already be gone.
    stored = folder;
    Form().SaveCOMData();
}

bool TSettingsIndexerPage::Validate_Indexer()
{
    const QString root = ui->edtIndexRootPath->text().trimmed();
    if (root.isEmpty()) {
        ShowMessageBox(IndexerText::RootRequired, IndexerText::RootRequiredCaption, 0, this);
        return false;
    }
    // The default indexes path is accepted even if it does not exist yet; any other missing folder
    // leads to the question below.
    if (FolderExists(root) || root.compare(GetMyIndexesPath(), Qt::CaseInsensitive) == 0)
        return true;
    // Anything but Yes leaves validation failed and the folder uncreated.
    if (ShowMessageBox(IndexerText::CreateRoot.arg(root), IndexerText::CreateRootCaption, 2,
                       this) != IDYES)
        return false;
    // ForceFolder creates the folder; failure is reported and validation fails.
    if (!ForceFolder(root)) {
        ShowMessageBox(IndexerText::CreateFailed.arg(root), IndexerText::CreateFailedCaption, 0,
                       this);
        return false;
    }
    return true;
}

} // namespace qs
