/*
 * Implements the scan and OCR profile collections on one template. It covers loading, adding
 * copies, looking up a profile's data with a fall-back to a built-in standard profile, and sharing
 * a copy without its secrets. DataModel builds each collection on first access, and freeScanData
 * drops both. The remaining functions read and write the default OCR profile and the scan options
 * as text files under the data root, or under a given path.
 */
#include "data/jobs/ScanJobs.h"
#include "data/DataLog.h"

#include "data/jobs/ScanJobsLoads.h"
#include "data/store/DataUtils.h"
#include "frame/MyUtilsFiles.h"

#include <QFileInfo>

namespace qs {

template <class TItem> void TProfileItems<TItem>::LoadProfiles()
{
    // The order matters: a saved standard profile first replaces the built-in one, and AddStandard
    // then adds a built-in one only if no standard profile is there at all.
    LoadItems(MakeLoader<TItem>());
    PreferSavedStandard();
    AddStandard();
}

template <class TItem> TItem* TProfileItems<TItem>::AddProfile(const Record& ARec, bool AShared)
{
    auto item = std::make_unique<TItem>(this);
    item->Data() = ARec;
    // The ID is cleared so that the added item does not carry the ID of the record it copies.
    item->Data().ID = 0;
    item->Shared = AShared;
    return static_cast<TItem*>(AddNewItem(std::move(item), false, false));
}

template <class TItem>
typename TProfileItems<TItem>::Record
TProfileItems<TItem>::GetDefaultData(const QString& AName) const
{
    // Order of look-up: the named profile, then the standard one, then the empty record's data.
    if (const TItem* item = Profile(AName))
        return item->Data();
    if (const TItem* item = Profile(kStandardProfileName))
        return item->Data();
    return EmptyRecord();
}

template <class TItem> void TProfileItems<TItem>::AddStandard()
{
    if (Items.IndexOfName(kStandardProfileName) >= 0)
        return;
    auto item = std::make_unique<TItem>(this);
    item->Data() = EmptyRecord();
    item->Data().Name = kStandardProfileName;
    // IsTemp marks this item as the built-in standard, which PreferSavedStandard relies on.
    item->IsTemp = true;
    Items.Add(kStandardProfileName, std::move(item));
}

template <class TItem> void TProfileItems<TItem>::PreferSavedStandard()
{
    const qsizetype i = Items.IndexOfName(kStandardProfileName);
    const qsizetype t = TempItems.IndexOfName(kStandardProfileName);
    // Swaps only a built-in standard in Items for a saved one in TempItems. The built-in moves to
    // TempItems, so a second call finds no temp item in Items and does nothing.
    if (i < 0 || t < 0 || !Items.Item(i)->IsTemp || TempItems.Item(t)->IsTemp)
        return;
    std::unique_ptr<TDataItem> builtIn = Items.Take(i);
    const QString name = TempItems.Name(t);
    Items.Insert(i, name, TempItems.Take(t));
    TempItems.Add(kStandardProfileName, std::move(builtIn));
}

template <class TItem> bool TProfileItems<TItem>::ShareProfile(TItem* AItem)
{
    if (!AItem)
        return false;
    auto copy = std::make_unique<TItem>(this);
    copy->Data() = AItem->Data();
    // PDF passwords stay on this computer: the shared folder is read by
    // every user of the office.
    StripSecrets(copy->Data());
    copy->Shared = true;
    return ShareItem(AItem, std::move(copy));
}

// Explicit instantiations, since the template's member definitions are only in this file.
template class TProfileItems<TScanJob>;
template class TProfileItems<TOCRJob>;

// ---- scan profiles ----

TScanJobs::TScanJobs(DataModel& AModel) : TProfileItems(AModel, itScanJob) {}

TRecScanJob TScanJobs::EmptyRecord() const
{
    TRecScanJob rec;
    TDataUtils::TextToRecScanJob(QString(), rec, true);
    return rec;
}

TRecScanJob TScanJobs::GetDefaultData(const QString& AName) const
{
    TRecScanJob rec = TProfileItems::GetDefaultData(AName);
    // Defaults handed out for scan profiles never send to Word, whatever the stored profile says.
    rec.OCRJob.SendToWord = false;
    return rec;
}

// ---- OCR profiles ----

TOCRJobs::TOCRJobs(DataModel& AModel) : TProfileItems(AModel, itOCRJob) {}

TRecOCRJob TOCRJobs::EmptyRecord() const
{
    TRecOCRJob rec;
    TDataUtils::TextToRecOCRJob(QString(), rec, true, true);
    return rec;
}

TScanJobs& GetScanJobs()
{
    return GetDataModel().ScanJobs();
}

TOCRJobs& GetOCRJobs()
{
    return GetDataModel().OCRJobs();
}

TScanJobs& DataModel::ScanJobs()
{
    // Created on first access; freeScanData resets it, and the next call builds a new, unloaded
    // collection.
    if (!m_scanJobs)
        m_scanJobs = std::make_unique<TScanJobs>(*this);
    return *m_scanJobs;
}

TOCRJobs& DataModel::OCRJobs()
{
    if (!m_ocrJobs)
        m_ocrJobs = std::make_unique<TOCRJobs>(*this);
    return *m_ocrJobs;
}

void DataModel::freeScanData()
{
    m_ocrJobs.reset();
    m_scanJobs.reset();
}

void AddProfileCollectionLoads(std::vector<TDataCore::CollectionLoad>& ALoads)
{
    // The scan profiles' load is added before the OCR profiles' load.
    ALoads.push_back({QStringLiteral("H4"), [](DataModel& m) { m.ScanJobs().LoadScanJobs(); }});
    ALoads.push_back({QStringLiteral("H5"), [](DataModel& m) { m.OCRJobs().LoadOCRJobs(); }});
}

// ---- files ----

namespace {

const DataModel& modelOr(const DataModel* AModel)
{
    // A null model means the process's data model.
    return AModel ? *AModel : GetDataModel();
}

} // namespace

QString GetPathDefaultRecOCRJob(const DataModel* AModel)
{
    return modelOr(AModel).dataRoot() + QStringLiteral("/Settings/OCRJobs/OCRJob-ConvertToPDF.txt");
}

void DefaultRecOCRJobToTextFile(const TRecOCRJob& ARec, const DataModel* AModel)
{
    const QString file = GetPathDefaultRecOCRJob(AModel);
    // A failure is only logged; callers get no result to check.
    if (!ForceFolder(QFileInfo(file).absolutePath()) ||
        !TrySaveTextFile(file, TDataUtils::RecOCRJobToText(ARec)))
        qCWarning(lcData).noquote() << "Could not write the default OCR profile" << file;
}

TRecOCRJob TextFileToDefaultRecOCRJob(const DataModel* AModel)
{
    QString text;
    const QString file = GetPathDefaultRecOCRJob(AModel);
    // A missing file leaves the text empty, so the record gets whatever TextToRecOCRJob makes of
    // no text, as EmptyRecord does.
    if (QFileInfo(file).isFile())
        TryLoadTextFile(file, text);
    TRecOCRJob rec;
    TDataUtils::TextToRecOCRJob(text, rec, true, true);
    return rec;
}

QString GetPathDefaultScanOptions(const DataModel* AModel)
{
    return modelOr(AModel).dataRoot() + QStringLiteral("/Scans/ScanOptions.txt");
}

QString RecScanOptionsToTextFile(const TRecScanOptions& ARec, const QString& AFileName,
                                 const DataModel* AModel)
{
    // An empty name means the default path. The path is returned even when writing failed.
    const QString file = AFileName.isEmpty() ? GetPathDefaultScanOptions(AModel) : AFileName;
    if (!ForceFolder(QFileInfo(file).absolutePath()) ||
        !TrySaveTextFile(file, TDataUtils::RecScanOptionsToText(ARec, true)))
        qCWarning(lcData).noquote() << "Could not write the scan options" << file;
    return file;
}

TRecScanOptions TextFileToRecScanOptions(const QString& AFileName)
{
    TRecScanOptions rec;
    QString text;
    // A missing or unreadable file leaves the record as default-constructed, unparsed.
    if (QFileInfo(AFileName).isFile() && TryLoadTextFile(AFileName, text))
        TDataUtils::TextToRecScanOptions(text, rec, true);
    return rec;
}

} // namespace qs
