/*
 * Builds the agent page from the other pages and the agent's record: LoadPage hides the groups
 * whose tabs the form lacks and fills the labels, SyncLabels copies the indexer and Save/Open
 * status from their pages, and the buttons call callbacks in Rec() that are read at click time.
 */
#include "dialogs/settings/SettingsAgentPage.h"

#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsSystem.h"

#include "ui_SettingsAgentPage.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace qs {

QString QSInjectorMissingText()
{
    const QDir dir(GetAppDir());
    QString text;
    // The 32-bit injector is always checked, the 64-bit one only under IsWow64; trimmed drops the
    // leading newline when only the 64-bit one is missing.
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("QsInjector32.exe"))))
        text = QStringLiteral("QsInjector32.exe is missing.");
    if (IsWow64() && !QFileInfo::exists(dir.filePath(QStringLiteral("QsInjector64.exe"))))
        text += QStringLiteral("\nQsInjector64.exe is missing.");
    return text.trimmed();
}

void UpdateQSInjectorLabel(QLabel& ALabel)
{
    SetLabelTextColor(ALabel, Qt::red);
    ALabel.setText(QSInjectorMissingText());
}

TSettingsAgentPage::TSettingsAgentPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttVellAgent), ui(std::make_unique<Ui::SettingsAgentPage>())
{
    ui->setupUi(NewPanel());
    SetLabelTextColor(*ui->lblCannotInject, Qt::red);

    connect(ui->lblSAOLinks, &QLabel::linkActivated, this, [this] { showPage(sttSAO); });
    connect(ui->lblIndexLinks, &QLabel::linkActivated, this, [this] { showPage(sttIndexer); });
    // Each button does nothing while the agent has not given its callback.
    const auto call = [this](TProcOfObject TSetsRec::*ACallback) {
        return [this, ACallback] {
            // Rec() and the member are read at click time, so a callback the agent sets after
            // construction still runs.
            if (const TProcOfObject& f = Rec().*ACallback)
                f();
        };
    };
    connect(ui->btnRunIndexer, &QPushButton::clicked, this, call(&TSetsRec::OnRunAutoIndexer));
    connect(ui->btnSAOMonitor, &QPushButton::clicked, this, call(&TSetsRec::OnShowSAOMonitor));
    connect(ui->btnTransMonitor, &QPushButton::clicked, this, call(&TSetsRec::OnShowTransMonitor));
    connect(ui->btnShutDown, &QPushButton::clicked, this, [this] {
        if (Rec().OnCloseVellAgent)
            Rec().OnCloseVellAgent(false);
    });
}

TSettingsAgentPage::~TSettingsAgentPage() = default;

void TSettingsAgentPage::LoadPage()
{
    // The SAO and indexer groups show only when the form has their tabs.
    ui->gbSAO->setVisible(Form().IndexOfTab(sttSAO) >= 0);
    ui->gbIndexer->setVisible(Form().IndexOfTab(sttIndexer) >= 0);
    ui->lblCannotInject->setVisible(Rec().CannotInject);
    UpdateQSInjectorLabel(*ui->lblAgentInjector);
    SyncLabels();
}

void TSettingsAgentPage::SyncLabels()
{
    const auto copy = [this](TSetsTabTypes ATabType, QLabel& ATarget) {
        const TSettingsPage* page = Form().Page(ATabType);
        const QLabel* source = page ? page->StatusLabel() : nullptr;
        // A missing page or status label leaves the target label as it was.
        if (!source)
            return;
        ATarget.setText(source->text());
        SetLabelTextColor(ATarget, LabelTextColor(*source));
    };
    copy(sttSAO, *ui->lblAgentSAOStatus);
    copy(sttIndexer, *ui->lblAgentIndexStatus);

    QTime next(0, 0);
    if (Rec().OnUpdateNextIndexTime)
        Rec().OnUpdateNextIndexTime(next);
    // Relies on the copy above having run, since it reads the indexer status just copied.
    const bool indexing = ui->lblAgentIndexStatus->text().compare(QStringLiteral("Enabled"),
                                                                  Qt::CaseInsensitive) == 0;
    // The time shows only for the agent's group, with the indexer reading Enabled in any case and
    // a valid time; otherwise NA, for example when the indexer reads Disabled.
    if (Rec().GroupType == sgtVellAgent && indexing && next.isValid())
        ui->lblNextIndex->setText(QLocale().toString(next, QLocale::ShortFormat));
    else
        ui->lblNextIndex->setText(QStringLiteral("NA"));
}

void TSettingsAgentPage::showPage(TSetsTabTypes ATabType)
{
    if (Form().IndexOfTab(ATabType) >= 0)
        Form().SelectTab(ATabType);
}

} // namespace qs
