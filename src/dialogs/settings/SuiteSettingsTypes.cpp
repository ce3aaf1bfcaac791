/*
 * Turns the page and group enums into what the settings window shows: each page's title, each
 * group's pages, and the pages a given request lists. SetsListedPages starts from SetsGroupPages
 * and removes pages by policy switches for a non-administrator, then by the administrator case.
 * removeAll does nothing when a page is absent, so the removals can overlap safely.
 */
#include "dialogs/settings/SuiteSettingsTypes.h"

namespace qs {

QString SetsTabTitle(TSetsTabTypes ATabType)
{
    switch (ATabType) {
    case sttGeneral:
        return QStringLiteral("General");
    case sttHub:
        return QStringLiteral("Manage Files");
    case sttDoc:
        return QStringLiteral("PDF");
    case sttSearch:
        return QStringLiteral("Search");
    case sttIndexer:
        return QStringLiteral("DtSearch");
    case sttPreview:
        return QStringLiteral("Preview");
    case sttScan:
        return QStringLiteral("Scan & OCR");
    case sttBarCodes:
        return QStringLiteral("Barcodes");
    case sttSAO:
        return QStringLiteral("Save/Open Dialogs");
    case sttSep:
        return QStringLiteral("Separators");
    case sttOutlook:
        return QStringLiteral("Outlook");
    case sttFormats:
        return QStringLiteral("Date Formats");
    case sttMisc:
        return QStringLiteral("Miscellaneous");
    case sttShared:
        return QStringLiteral("Shared Settings");
    case sttVellAgent:
        return QStringLiteral("VellAgent");
    // The converter's page has the same title as sttGeneral; the two-argument overload renames it
    // when both pages are listed together.
    case sttVellConvert:
        return QStringLiteral("General");
    }
    // Reached only for a value outside the enum, and then the title is an empty string.
    return {};
}

QString SetsTabTitle(TSetsTabTypes ATabType, const QList<TSetsTabTypes>& APages)
{
    if (ATabType == sttVellConvert && APages.contains(sttGeneral))
        return QStringLiteral("VellConvert");
    return SetsTabTitle(ATabType);
}

QList<TSetsTabTypes> SetsGroupPages(TSetsGroupTypes AGroupType)
{
    switch (AGroupType) {
    case sgtAll:
        return {sttGeneral, sttHub,      sttDoc,         sttSearch,   sttIndexer, sttPreview,
                sttScan,    sttBarCodes, sttSAO,         sttSep,      sttOutlook, sttFormats,
                sttMisc,    sttShared,   sttVellConvert, sttVellAgent};
    case sgtQuillstack:
        return {sttGeneral, sttHub,     sttScan,    sttSearch,   sttIndexer, sttPreview, sttSAO,
                sttSep,     sttOutlook, sttFormats, sttBarCodes, sttMisc,    sttShared};
    case sgtVellAgent:
        return {sttVellAgent, sttSAO, sttSearch, sttIndexer};
    case sgtVellConvert:
        return {sttVellConvert, sttSep, sttFormats, sttBarCodes};
    case sgtIndexer:
        return {sttIndexer};
    case sgtOutlook:
        return {sttOutlook};
    case sgtPreview:
        return {sttPreview};
    case sgtScan:
    // Both scan groups list the same two pages.
    case sgtScanAdv:
        return {sttScan, sttBarCodes};
    case sgtSAO:
        return {sttSAO};
    case sgtFormats:
        return {sttFormats};
    }
    return {};
}

QList<TSetsTabTypes> SetsListedPages(const TSetsRec& ARec, const TSetsPolicy& APolicy)
{
    // Example: a non-administrator with sgtQuillstack and DenyScanning starts with 13 pages, and
    // the scan and separator pages are removed, leaving 11.
    QList<TSetsTabTypes> pages = SetsGroupPages(ARec.GroupType);
    if (!ARec.IsAdmin) {
        if (APolicy.DenyScanning) {
            pages.removeAll(sttScan);
            pages.removeAll(sttSep);
        }
        // The separator page goes when either DenyScanning or this switch says so.
        if (!APolicy.AllowSeparators)
            pages.removeAll(sttSep);
        if (!APolicy.AllowDtSearch)
            pages.removeAll(sttIndexer);
        if (!APolicy.AllowOutlook)
            pages.removeAll(sttOutlook);
        if (!APolicy.AllowSearch)
            pages.removeAll(sttSearch);
        if (!APolicy.AllowPreview)
            pages.removeAll(sttPreview);
    }
    if (ARec.GroupType == sgtVellConvert)
        pages.removeAll(sttScan);
    // The policy is not consulted for an administrator, but these three pages are removed whatever
    // the group is. sgtAll goes from 16 pages to 13.
    if (ARec.IsAdmin) {
        pages.removeAll(sttScan);
        pages.removeAll(sttSAO);
        pages.removeAll(sttShared);
    }
    return pages;
}

} // namespace qs
