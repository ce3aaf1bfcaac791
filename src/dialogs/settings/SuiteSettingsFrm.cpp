/*
 * One settings window per process holds a page for every tab type, all built once in the
 * constructor, and a list whose rows each carry a TSetsItemData naming the tab and whether it was
 * entered. ShowSuiteSettings reuses or makes the window. Initialize then applies policy locks,
 * fills the list for the group, takes a copy of the common settings and loads each listed page.
 * FormShow selects a tab before the dialog runs modally. OK validates every entered page before
 * saving any and then writes the common settings; after Cancel, RestoreCOMData puts back the copy
 * or reloads the settings file.
 */
#include "dialogs/settings/SuiteSettingsFrm.h"

#include "data/core/DataCore.h"
#include "data/settings/Settings.h"
#include "dialogs/SaveOutcomeBox.h"
#include "dialogs/settings/SettingsPage.h"
#include "frame/AppCore.h"
#include "frame/AppCorePrograms.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsSystem.h"
#include "frame/TalkCore.h"
#include "platform/CacheReset.h"
#include "platform/MessageService.h"

#include "ui_SuiteSettingsFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

namespace qs {

// Remembered across openings, reset to General by the cache reset, and used by FormShow except for
// the scan groups.
TSetsTabTypes LastSettingsTab = sttGeneral;

namespace {

// The one window of the process; it goes with its owner.
QPointer<TfrmSuiteSettings>& theWindow()
{
    // A QPointer clears itself when its window is destroyed, so ShowSuiteSettings then makes a new
    // window.
    static QPointer<TfrmSuiteSettings> window;
    return window;
}

void resetSettingsModule()
{
    // With no window, data() is null and the delete does nothing.
    delete theWindow().data();
    LastSettingsTab = sttGeneral;
}
QS_REGISTER_CACHE_RESET(&resetSettingsModule);

} // namespace

QString SetsTabHelpTopic(TSetsTabTypes ATabType)
{
    switch (ATabType) {
    case sttGeneral:
        return QStringLiteral("settings-general.htm");
    case sttHub:
        return QStringLiteral("settings-manage.htm");
    case sttDoc:
        return QStringLiteral("settings-pdf.htm");
    case sttSearch:
        return QStringLiteral("settings-search.htm");
    case sttIndexer:
        return QStringLiteral("settings-indexing.htm");
    case sttPreview:
        return QStringLiteral("settings-preview.htm");
    case sttScan:
        return QStringLiteral("settings-scan.htm");
    case sttBarCodes:
        return QStringLiteral("settings-barcodes.htm");
    case sttSAO:
        return QStringLiteral("settings-sao.htm");
    case sttSep:
        return QStringLiteral("settings-separator.htm");
    case sttOutlook:
        return QStringLiteral("settings-outlook.htm");
    case sttFormats:
        return QStringLiteral("settings-dates.htm");
    case sttMisc:
        return QStringLiteral("settings-misc.htm");
    case sttShared:
        return QStringLiteral("settings-shared.htm");
    case sttVellAgent:
        return QStringLiteral("settings-agent.htm");
    // The VellConvert tab maps to the general topic, but btnHelpClick sends it to the conversion
    // program's help.
    case sttVellConvert:
        return QStringLiteral("settings-general.htm");
    }
    // Reached only for a value outside the enum.
    return {};
}

TfrmSuiteSettings::TfrmSuiteSettings(QWidget* AOwner)
    : TEscForm(AOwner), ui(std::make_unique<Ui::SuiteSettingsFrm>())
{
    ui->setupUi(this);
    // Makes this the window that ShowSuiteSettings reuses until it is destroyed.
    theWindow() = this;
    QFont title = ui->lblTitle->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.2);
    ui->lblTitle->setFont(title);
    QPalette pal = ui->lblTitle->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::AlternateBase));
    ui->lblTitle->setPalette(pal);

    // Every tab type gets its page now, whether listed or not, so Page() can index FPages by type
    // at any time; the list decides which pages the user reaches.
    for (int i = 0; i < SetsTabCount; ++i) {
        TSettingsPage* page = CreateSettingsPage(*this, TSetsTabTypes(i));
        ui->pgcSettings->addWidget(page);
        FPages[size_t(i)] = page;
    }
    // The window opens as large as its largest page needs; the owner's
    // screen may cut that, and then a page taller than the room scrolls,
    // with Help, OK and Cancel below it in sight.
    QSize pages;
    for (const TSettingsPage* page : FPages)
        pages = pages.expandedTo(page->minimumSizeHint());
    // The scroll area holds the largest page's size only while the window is sized, then is
    // released so it can shrink and scroll.
    ui->sbxSettings->setMinimumSize(pages);
    resize(size().expandedTo(minimumSizeHint()));
    ui->sbxSettings->setMinimumSize(0, 0);
    // No page is current yet, so every page ignores size until SelectTab picks one.
    showPageSize(nullptr);
    // Reading order for Tab: the list, the shown page's controls, then Help,
    // OK, Cancel. The pages join the focus chain after the buttons, so the
    // list moves there too: Cancel, list, pages, and round to Help.
    QWidget::setTabOrder(ui->btnCancel, ui->lbItems);

    connect(ui->lbItems, &QListWidget::currentRowChanged, this, &TfrmSuiteSettings::lbItemsClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmSuiteSettings::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnHelp, &QPushButton::clicked, this, &TfrmSuiteSettings::btnHelpClick);
    // The focus entering the shown page marks it for saving.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        QWidget* page = ui->pgcSettings->currentWidget();
        if (FInitialized && now && page && page->isAncestorOf(now))
            PageEnter();
    });
}

QWidget* TfrmSuiteSettings::PageParent() const
{
    return ui ? ui->pgcSettings : nullptr;
}

TfrmSuiteSettings::~TfrmSuiteSettings()
{
    // Children go after ui: their focus and row changes must not reach us.
    disconnect(qApp, nullptr, this, nullptr);
    ui->lbItems->disconnect(this);
    // Each row owns a TSetsItemData that the list item only points to, so each one is freed here
    // by hand.
    for (int i = ui->lbItems->count() - 1; i >= 0; --i)
        delete GetItemData(i);
    // The shared pointer is cleared only if it still names this window.
    if (theWindow() == this)
        theWindow() = nullptr;
}

void TfrmSuiteSettings::Initialize(const TSetsRec& ASetsRec)
{
    // Clearing FInitialized first stops the focus handler from marking pages while they are
    // refilled and loaded.
    FInitialized = false;
    FSavePending = false;
    FRec = ASetsRec;
    if (GetDataModel().program() == ProgramKind::Agent)
        setWindowTitle(QStringLiteral("VellAgent"));
    // The read-only set is rebuilt from the current policy each time, because the window is reused
    // between openings.
    FSetOfReadOnlyTabs.clear();
    ApplyPolicyLocks();
    FillListBox();
    DebugTrace(QStringLiteral("SuiteSettings - Initialize - A"));
    // This copy is what RestoreCOMData puts back for admins and what ApplySettings compares the
    // PDF and TIF defaults against.
    FInitCOMData = GetCOMData();
    DebugTrace(QStringLiteral("SuiteSettings - Initialize - B"));
    LoadSettings();
    DebugTrace(QStringLiteral("SuiteSettings - Initialize - C"));
    ui->lblAdmin->setVisible(FRec.IsAdmin);
    SetRedControl(ui->lblAdmin, FRec.IsAdmin);
    DebugTrace(QStringLiteral("SuiteSettings - Initialize - D"));
    FInitialized = true;
}

void TfrmSuiteSettings::ReInitialize()
{
    // A copy is passed because Initialize assigns to FRec, which its parameter would otherwise
    // alias.
    const TSetsRec rec = FRec;
    Initialize(rec);
}

TSetsPolicy TfrmSuiteSettings::currentPolicy() const
{
    const TPOLData& pol = GetPOLData();
    TSetsPolicy policy;
    policy.DenyScanning = pol.DenyScanning;
    // The feature switches need the full data core: asked only when the
    // group has a page they decide on.
    const QList<TSetsTabTypes> pages = SetsGroupPages(FRec.GroupType);
    const auto has = [&pages](TSetsTabTypes t) { return pages.contains(t); };
    // Admins, and groups with none of these five pages, keep the default feature switches without
    // touching the data core.
    if (FRec.IsAdmin ||
        !(has(sttSep) || has(sttIndexer) || has(sttOutlook) || has(sttSearch) || has(sttPreview)))
        return policy;
    const TDataCore& core = GetDataCore();
    policy.AllowSeparators = core.AllowSeparators();
    policy.AllowDtSearch = core.AllowDtSearch();
    policy.AllowOutlook = core.AllowOutlook();
    policy.AllowSearch = core.AllowSearch();
    policy.AllowPreview = core.AllowPreview();
    return policy;
}

void TfrmSuiteSettings::ApplyPolicyLocks()
{
    // Pages are re-enabled first, since a reused window may still carry locks from an earlier
    // non-admin opening.
    for (TSettingsPage* page : FPages)
        page->setEnabled(true);
    if (FRec.IsAdmin)
        return;
    const TPOLData& pol = GetPOLData();
    if (pol.DenySAOSettingsEdit) {
        Page(sttSAO)->setEnabled(false);
        FSetOfReadOnlyTabs << sttSAO;
    }
    if (pol.DenySettingsEdit) {
        // Preview, and BarCodes in the main program, get the Read-Only title mark but are not
        // disabled here.
        for (TSetsTabTypes t : {sttGeneral, sttHub, sttSearch, sttIndexer})
            Page(t)->setEnabled(false);
        FSetOfReadOnlyTabs << sttGeneral << sttHub << sttSearch << sttIndexer << sttPreview;
        if (GetDataModel().program() == ProgramKind::Main)
            FSetOfReadOnlyTabs << sttBarCodes;
    }
}

void TfrmSuiteSettings::FillListBox()
{
    {
        // Signals are blocked so that removing rows does not select other tabs through
        // lbItemsClick.
        const QSignalBlocker block(ui->lbItems);
        for (int i = ui->lbItems->count() - 1; i >= 0; --i)
            RemoveTab(GetItemData(i)->TabType);
    }
    FTabSet.clear();
    // Outside the full list, pages not built yet are left out rather than
    // shown empty.
    for (TSetsTabTypes t : SetsListedPages(FRec, currentPolicy())) {
        // In sgtAll every listed page is added; other groups skip pages whose Built() is false.
        if (FRec.GroupType == sgtAll || Page(t)->Built())
            AddTab(t, -1);
    }
    // An empty list sets the Rejected result, and ShowSuiteSettings then returns false without
    // showing the window.
    if (ui->lbItems->count() == 0)
        setResult(QDialog::Rejected);
    const TPOLData& pol = GetPOLData();
    bool enabled = true;
    // For the Quillstack or SAO group, the whole page stack is disabled when policy denies a
    // non-admin editing it; other groups stay enabled.
    if (FRec.GroupType == sgtQuillstack)
        enabled = FRec.IsAdmin || !pol.DenySettingsEdit;
    else if (FRec.GroupType == sgtSAO)
        enabled = FRec.IsAdmin || !pol.DenySAOSettingsEdit;
    ui->pgcSettings->setEnabled(enabled);
}

QList<TSetsTabTypes> TfrmSuiteSettings::Tabs() const
{
    QList<TSetsTabTypes> out;
    for (int i = 0; i < ui->lbItems->count(); ++i)
        out << GetItemData(i)->TabType;
    return out;
}

int TfrmSuiteSettings::IndexOfTab(TSetsTabTypes ATabType) const
{
    for (int i = 0; i < ui->lbItems->count(); ++i) {
        if (GetItemData(i)->TabType == ATabType)
            return i;
    }
    return -1;
}

TSetsItemData* TfrmSuiteSettings::GetItemData(int AIndex) const
{
    QListWidgetItem* item = ui->lbItems->item(AIndex);
    // Rows carry their TSetsItemData as a raw pointer under UserRole, and an out-of-range index
    // gives null.
    return item ? static_cast<TSetsItemData*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void TfrmSuiteSettings::AddTab(TSetsTabTypes ATabType, int ARow)
{
    // A tab that is already listed is not added again.
    if (FTabSet.contains(ATabType))
        return;
    FTabSet << ATabType;
    auto* data = new TSetsItemData;
    data->TabType = ATabType;
    // The leading space indents the title in the list, and the title is worked out against the
    // group's pages.
    auto* item = new QListWidgetItem(u' ' + SetsTabTitle(ATabType, SetsGroupPages(FRec.GroupType)));
    item->setData(Qt::UserRole, QVariant::fromValue<void*>(data));
    item->setSizeHint(QSize(0, ScaleByDpi(25)));
    const QSignalBlocker block(ui->lbItems);
    // A row outside 0..count-1, such as -1, appends. With three rows, ARow 1 inserts between the
    // first two.
    if (ARow >= 0 && ARow < ui->lbItems->count())
        ui->lbItems->insertItem(ARow, item);
    else
        ui->lbItems->addItem(item);
}

void TfrmSuiteSettings::RemoveTab(TSetsTabTypes ATabType)
{
    const int row = IndexOfTab(ATabType);
    if (row >= 0) {
        // The row's data is freed before the item, which only holds a pointer to it.
        delete GetItemData(row);
        delete ui->lbItems->takeItem(row);
    }
    // The tab leaves FTabSet even when it was not listed, keeping the set and the list in step.
    FTabSet.remove(ATabType);
}

TSettingsPage* TfrmSuiteSettings::Page(TSetsTabTypes ATabType) const
{
    // Valid for every tab type, because the constructor filled each slot.
    return FPages[size_t(ATabType)];
}

TSetsTabTypes TfrmSuiteSettings::CurrentTab() const
{
    const TSetsItemData* data = GetItemData(ui->lbItems->currentRow());
    // With no current row, General is reported.
    return data ? data->TabType : sttGeneral;
}

void TfrmSuiteSettings::LoadSettings()
{
    // The Search page fills the DtSearch page too, which it can add later.
    static const TSetsTabTypes order[] = {sttGeneral, sttHub,    sttSearch,    sttIndexer,
                                          sttPreview, sttSAO,    sttOutlook,   sttFormats,
                                          sttMisc,    sttShared, sttDoc,       sttBarCodes,
                                          sttScan,    sttSep,    sttVellAgent, sttVellConvert};
    char step = 'A';
    for (TSetsTabTypes t : order) {
        // The Indexer page loads whenever Search is listed, even while Indexer is not, so it is
        // ready when the DtSearch box adds its tab.
        if (t == sttIndexer) {
            if (FTabSet.contains(sttSearch) || FTabSet.contains(sttIndexer))
                Page(t)->Load();
            continue;
        }
        if (FTabSet.contains(t))
            Page(t)->Load();
        DebugTrace(QStringLiteral("LoadSettings - %1").arg(QChar::fromLatin1(step)));
        // The trace letters run A to E and then skip to G. Loaded or not, each tab advances the
        // letter except Indexer, whose continue skips the trace.
        step = step == 'E' ? 'G' : char(step + 1);
    }
}

void TfrmSuiteSettings::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    // The list takes focus each time the window is shown.
    ui->lbItems->setFocus();
}

void TfrmSuiteSettings::FormShow()
{
    if (ui->lbItems->count() == 0)
        return;
    int row = 0;
    if (FRec.GroupType != sgtScan && FRec.GroupType != sgtScanAdv)
        row = std::max(0, IndexOfTab(LastSettingsTab));
    // The count is nonzero here, so row 0 exists and GetItemData does not return null.
    SelectTab(GetItemData(row)->TabType);
    ui->lbItems->setFocus();
}

void TfrmSuiteSettings::lbItemsClick()
{
    if (const TSetsItemData* data = GetItemData(ui->lbItems->currentRow()))
        SelectTab(data->TabType);
}

void TfrmSuiteSettings::SelectTab(TSetsTabTypes ATabType)
{
    const int row = IndexOfTab(ATabType);
    // Blocked so that setting the row does not re-enter lbItemsClick and with it SelectTab.
    if (row >= 0 && ui->lbItems->currentRow() != row) {
        const QSignalBlocker block(ui->lbItems);
        ui->lbItems->setCurrentRow(row);
    }
    // The title follows the listed tabs and gets a Read-Only mark for tabs locked by policy.
    QString title = QStringLiteral(" %1").arg(SetsTabTitle(ATabType, Tabs()));
    if (FSetOfReadOnlyTabs.contains(ATabType))
        title += QStringLiteral(" (Read-Only)");
    ui->lblTitle->setText(title);
    // Size policies are set before the switch, so the stack lays out the new page at its own size.
    showPageSize(Page(ATabType));
    ui->pgcSettings->setCurrentWidget(Page(ATabType));
    // Every selection updates LastSettingsTab, so the next opening returns to this tab.
    LastSettingsTab = ATabType;
    Page(ATabType)->Shown();
}

void TfrmSuiteSettings::showPageSize(TSettingsPage* APage)
{
    // The pages behind it take no room: a short page shows without
    // scrolling, whatever the longest one needs.
    for (TSettingsPage* page : FPages) {
        // Ignored pages add nothing to the stack's size, so only the shown page's needs count.
        const auto policy = page == APage ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
}

void TfrmSuiteSettings::PageEnter()
{
    MarkCurrentPageChanged();
}

void TfrmSuiteSettings::MarkCurrentPageChanged()
{
    // FStopMarkAsChanged suspends marking. Entering a page marks it, whether or not any value
    // changes.
    if (FStopMarkAsChanged)
        return;
    if (TSetsItemData* data = GetItemData(ui->lbItems->currentRow()))
        data->HasChanged = true;
}

void TfrmSuiteSettings::SaveSettings()
{
    FHasSaved = false;
    FHasValidated = true;
    FPagesNotSaved = false;
    // Every entered page is checked before any is stored, so a refusal
    // leaves the settings as they were.
    for (int i = 0; i < ui->lbItems->count(); ++i) {
        const TSetsItemData* data = GetItemData(i);
        // A refusal returns with FHasValidated false, which makes ApplySettings return false and
        // keeps the window open.
        if (data->HasChanged && !Page(data->TabType)->Validate()) {
            FHasValidated = false;
            return;
        }
    }
    for (int i = 0; i < ui->lbItems->count(); ++i) {
        TSetsItemData* data = GetItemData(i);
        if (!data->HasChanged)
            continue;
        TSettingsPage* page = Page(data->TabType);
        // FPageNotSaved is cleared before each page, so a flag set during Save belongs to that
        // page.
        FPageNotSaved = false;
        // Pages with no save step still get their mark cleared. FHasSaved tells ApplySettings
        // whether anything needs writing.
        if (page->HasSave()) {
            FHasSaved = true;
            page->Save();
            // Saving the Indexer page also refreshes the suite programs at once.
            if (data->TabType == sttIndexer)
                RefreshSuitePrograms(false, QString());
        }
        // A page that could not store everything is saved again on the
        // next OK.
        if (FPageNotSaved)
            FPagesNotSaved = true;
        else
            data->HasChanged = false;
    }
}

bool TfrmSuiteSettings::SaveCOMData()
{
    TSettings& settings = GetSettings();
    if (FRec.IsAdmin) {
        const SaveOutcome outcome = settings.SaveGroupCOMData(FRec.AdminGroupID);
        // The outcome's group name is used when it has one, and the group ID otherwise.
        const QString group = outcome.name.isEmpty()
                                  ? SuiteSettingsText::GroupByID.arg(FRec.AdminGroupID)
                                  : SuiteSettingsText::GroupByName.arg(outcome.name);
        return ReportSaveOutcome(outcome, this, group);
    }
    // A non-admin writes their own settings file. On failure the message names the file and is
    // worded differently when IsRefusedLink holds for it.
    if (settings.SaveSettings(itCOMData))
        return true;
    const QString file = settings.GetSettingsFileName(itCOMData);
    ShowMessageBox(
        (IsRefusedLink(file) ? SuiteSettingsText::RefusedLink : SuiteSettingsText::CouldNotSave)
            .arg(file),
        SuiteSettingsText::CouldNotSaveCaption, 0, this);
    return false;
}

bool TfrmSuiteSettings::ApplySettings()
{
    SaveSettings();
    if (!FHasValidated)
        return false;
    // When nothing was saved and no earlier write failed, OK closes without writing. FSavePending
    // carries a failed write over to the next OK even if no page changed again.
    if (!FHasSaved && !FSavePending)
        return true;
    // The window stays open with the values entered: OK again writes them,
    // Cancel drops them.
    FSavePending = !SaveCOMData();
    if (FSavePending)
        return false;
    const TCOMData& com = GetSettings().COMData;
    // File associations change only for defaults that differ from the copy taken at Initialize,
    // and .tif and .tiff both follow DefaultTIF.
    if (com.DefaultPDF != FInitCOMData.DefaultPDF)
        SetExplorerOpenWith(QStringLiteral(".pdf"), com.DefaultPDF);
    if (com.DefaultTIF != FInitCOMData.DefaultTIF) {
        SetExplorerOpenWith(QStringLiteral(".tif"), com.DefaultTIF);
        SetExplorerOpenWith(QStringLiteral(".tiff"), com.DefaultTIF);
    }
    // The written values become the new copy, which the next comparison and an admin's Cancel both
    // use.
    FInitCOMData = com;
    if (FRec.OnApplySettings)
        FRec.OnApplySettings();
    RefreshSuitePrograms(false, QString());
    // What the pages could not store keeps the window open; it was named.
    return FHasValidated && !FPagesNotSaved;
}

void TfrmSuiteSettings::RestoreCOMData()
{
    TSettings& settings = GetSettings();
    if (FRec.IsAdmin) {
        // An admin gets the copy back, with the group's stored data then loaded over it; others
        // reload their settings file.
        settings.COMData = FInitCOMData;
        settings.LoadGroupCOMData(FRec.AdminGroupID, nullptr);
    } else {
        settings.LoadSettings(itCOMData);
    }
}

void TfrmSuiteSettings::btnOKClick()
{
    if (ApplySettings())
        accept();
}

void TfrmSuiteSettings::btnHelpClick()
{
    const TSetsTabTypes tab = CurrentTab();
    const bool converter = GetDataModel().program() == ProgramKind::Converter;
    // The VellConvert tab, and the Separators tab inside the converter, use the conversion
    // program's help.
    if (tab == sttVellConvert || (tab == sttSep && converter))
        ShowConvertHelpTopic(this, SetsTabHelpTopic(tab));
    else
        ShowHelpTopic(this, SetsTabHelpTopic(tab));
}

void TfrmSuiteSettings::closeEvent(QCloseEvent* event)
{
    // The caller's OnCloseVellAgent hook runs with true on every close event, before the base
    // class handles it.
    if (FRec.OnCloseVellAgent)
        FRec.OnCloseVellAgent(true);
    TEscForm::closeEvent(event);
}

bool ShowSuiteSettings(QWidget* AOwner, const TSetsRec& ASetsRec)
{
    TfrmSuiteSettings* window = theWindow();
    // The window is made once and reused. Its pages and rows stay between openings, which is why
    // Initialize resets its state.
    if (!window)
        window = new TfrmSuiteSettings(AOwner);
    window->CenterOnOwner(AOwner);
    window->Initialize(ASetsRec);
    // Nothing the user may see: the window does not open.
    if (window->Tabs().isEmpty())
        return false;
    window->FormShow();
    const bool ok = modalRunner().run(*window) == QDialog::Accepted;
    // A closed window may leave page choices in the common settings.
    if (!ok)
        window->RestoreCOMData();
    // The tab that is current at close is remembered, however the window closed.
    LastSettingsTab = window->CurrentTab();
    return ok;
}

} // namespace qs
