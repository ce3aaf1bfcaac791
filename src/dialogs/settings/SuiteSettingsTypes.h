#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>

// The request to the settings window and the vocabulary of its pages.
namespace qs {

using TProcOfObject = std::function<void()>;
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TProcCloseVellAgent = std::function<void(bool AHardClose)>;
using TProcRebuildOutlook = std::function<void(bool APublic)>;
using TProcManangeOutlook = std::function<void(const QString& ACabName)>;
using TOnUpdateNextIndexTime = std::function<void(QTime& ATime)>;
using TProcManageProfiles = std::function<void(bool AIsOCR, QString& AName)>;

// Which pages the caller wants.
enum TSetsGroupTypes {
    sgtAll,
    sgtQuillstack,
    sgtVellAgent,
    sgtVellConvert,
    sgtIndexer,
    sgtOutlook,
    sgtPreview,
    sgtScan,
    sgtScanAdv,
    sgtSAO,
    sgtFormats,
};

// The pages, in the order of their titles.
enum TSetsTabTypes {
    sttGeneral,
    sttHub,
    sttDoc,
    sttSearch,
    sttIndexer,
    sttPreview,
    sttScan,
    sttBarCodes,
    sttSAO,
    sttSep,
    sttOutlook,
    sttFormats,
    sttMisc,
    sttShared,
    sttVellAgent,
    sttVellConvert,
};
inline constexpr int SetsTabCount = sttVellConvert + 1;

// Every callback may be unset: the window then hides or skips what needs it.
struct TSetsRec {
    bool IsAdmin = false; // editing a group's forced settings
    int AdminGroupID = 0;
    TSetsGroupTypes GroupType = sgtAll;
    TProcOfObject OnApplySettings;
    TProcCloseVellAgent OnCloseVellAgent;
    TProcOfObject OnShowSAOMonitor;
    TProcOfObject OnShowTransMonitor;
    TProcOfObject OnRunAutoIndexer;
    TProcOfObject OnEditConvertJobs;
    TNotifyEvent OnEditSeparators;
    TProcOfObject OnUpdateIntercepts;
    TProcRebuildOutlook OnRebuildOutlook;
    TProcManangeOutlook OnManageOutlook;
    TProcOfObject OnEditAppBar;
    TOnUpdateNextIndexTime OnUpdateNextIndexTime;
    TProcManageProfiles OnManageProfiles;
    bool HasText = false;
    bool CannotInject = false;
};

// The switches that take pages out of the list for a non-administrator.
struct TSetsPolicy {
    bool DenyScanning = false;
    bool AllowSeparators = true;
    bool AllowDtSearch = true;
    bool AllowOutlook = true;
    bool AllowSearch = true;
    bool AllowPreview = true;
};

// The title in the page list and the page header.
QString SetsTabTitle(TSetsTabTypes ATabType);
// The title in a list of APages: the converter's "General" page is named
// after its program where the suite's own "General" page is listed too.
QString SetsTabTitle(TSetsTabTypes ATabType, const QList<TSetsTabTypes>& APages);
// The group's pages in list order.
QList<TSetsTabTypes> SetsGroupPages(TSetsGroupTypes AGroupType);
// The group's pages less those the policy, the group or the administrator
// case take away.
QList<TSetsTabTypes> SetsListedPages(const TSetsRec& ARec, const TSetsPolicy& APolicy);

} // namespace qs
