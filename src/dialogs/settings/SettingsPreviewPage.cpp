/*
 * Builds the preview page. The table binds the location and format radio rows and the excludes
 * text. LoadPage fills the PDF and main viewer lists by hand with only the viewers the data core
 * allows, and each row carries its enumerated value as item data, so the stored number does not
 * depend on which rows are listed. The excludes box and its label are enabled only while the main
 * viewer is Windows.
 */
#include "dialogs/settings/SettingsPreviewPage.h"

#include "data/core/DataCore.h"
#include "data/settings/Settings.h"

#include "ui_SettingsPreviewPage.h"

#include <algorithm>

namespace qs {

namespace {

// Listed false leaves the row out of the list.
struct TViewerRow {
    QString Caption;
    int Value;
    bool Listed;
};

void fill(QComboBox* AList, const QList<TViewerRow>& ARows, int AStored)
{
    AList->clear();
    for (const TViewerRow& r : ARows) {
        if (r.Listed)
            AList->addItem(r.Caption, r.Value);
    }
    // findData gives -1 when the stored viewer is not listed, so the first row is selected. For
    // example, a stored pvAdobe without the Adobe viewer shows Default.
    AList->setCurrentIndex(std::max(0, AList->findData(AStored)));
}

} // namespace

TSettingsPreviewPage::TSettingsPreviewPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttPreview), ui(std::make_unique<Ui::SettingsPreviewPage>())
{
    ui->setupUi(NewPanel());

    using B = TSettingsBinding;
    FBindings = {
        B::row({QStringLiteral("rbPreviewLoc0"), QStringLiteral("rbPreviewLoc1"),
                QStringLiteral("rbPreviewLoc2")},
               comInt(&TCOMData::ViewerLoc)),
        B::row({QStringLiteral("rbViewerFormat0"), QStringLiteral("rbViewerFormat1"),
                QStringLiteral("rbViewerFormat2")},
               comInt(&TCOMData::ViewerFormat)),
        B::text(QStringLiteral("edtViewerExcludes"), comText(&TCOMData::ViewerExcludes)),
    };

    // Fires when the user picks a row and also while fill rebuilds the list.
    connect(ui->cbViewerMain, &QComboBox::currentIndexChanged, this,
            &TSettingsPreviewPage::updateExcludes);
}

TSettingsPreviewPage::~TSettingsPreviewPage() = default;

int TSettingsPreviewPage::SelectedValue(const QComboBox& AList)
{
    bool ok = false;
    // An empty list has no current data, so toInt fails and the result is -1.
    const int value = AList.currentData().toInt(&ok);
    return ok ? value : -1;
}

void TSettingsPreviewPage::LoadPage()
{
    const TDataCore& core = GetDataCore();
    const TCOMData& com = GetCOMData();
    const bool windows = core.AllowJAMViewer();
    const bool oracle = core.AllowOutsideInViewer();
    const bool text = core.AllowDtSearchViewer();
    fill(ui->cbPDFViewer,
         {{QStringLiteral("Default"), pvDefault, true},
          {QStringLiteral("Windows"), pvWindows, windows},
          {QStringLiteral("Adobe"), pvAdobe, core.AllowAdobeViewer()},
          {QStringLiteral("Oracle"), pvOracle, oracle}},
         com.ViewerPDF);
    fill(ui->cbViewerMain,
         {{QStringLiteral("Windows"), mvWindows, windows},
          {QStringLiteral("Oracle"), mvOracle, oracle},
          {QStringLiteral("Text"), mvText, text}},
         com.ViewerMain);
    ui->pnlViewerMain->setVisible(windows || oracle);
    ui->rgViewerFormat->setVisible(text);
    // Called explicitly because fill may leave the index where the first addItem put it, in which
    // case no change signal arrives for the final selection.
    updateExcludes();
}

void TSettingsPreviewPage::SavePage()
{
    TCOMData& com = GetCOMData();
    const int pdf = SelectedValue(*ui->cbPDFViewer);
    // Only a list with nothing selected gives -1, and then pvDefault is stored.
    com.ViewerPDF = pdf < 0 ? int(pvDefault) : pdf;
    // An empty main list stores 0, which is mvWindows.
    com.ViewerMain = std::max(0, SelectedValue(*ui->cbViewerMain));
}

void TSettingsPreviewPage::updateExcludes()
{
    const bool windows = SelectedValue(*ui->cbViewerMain) == mvWindows;
    ui->edtViewerExcludes->setEnabled(windows);
    ui->lblViewerExcludes->setEnabled(windows);
}

} // namespace qs
