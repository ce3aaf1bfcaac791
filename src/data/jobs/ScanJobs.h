#pragma once

#include "data/jobs/ScanJobsRecord.h"
#include "data/store/DataItems.h"

#include <QString>

#include <memory>

// Scan and OCR profiles: items of the store with one collection each and a
// built-in "Standard Profile" that no file backs. The scanning and
// recognition programs that consume them are separate; here they are data.
namespace qs {

inline const QString kStandardProfileName = QStringLiteral("Standard Profile");

class TScanJob : public TDataItemOf<TRecScanJob> {
public:
    explicit TScanJob(TDataItems* AOwner) : TDataItemOf(AOwner) {}
};

class TOCRJob : public TDataItemOf<TRecOCRJob> {
public:
    explicit TOCRJob(TDataItems* AOwner) : TDataItemOf(AOwner) {}
};

// What the two profile collections share; TItem is TScanJob or TOCRJob.
template <class TItem> class TProfileItems : public TDataItems {
public:
    using Record = std::remove_cvref_t<decltype(std::declval<TItem&>().Data())>;

    TProfileItems(DataModel& AModel, TItemType AType) : TDataItems(AModel, AType) {}

    // Loads the items, then adds "Standard Profile" when none has that name.
    void LoadProfiles();
    // A new local or shared item with a copy of ARec, stored under the next ID.
    TItem* AddProfile(const Record& ARec, bool AShared);
    // The record of AName, else of "Standard Profile", else the defaults of
    // an empty text.
    Record GetDefaultData(const QString& AName) const;
    // "Standard Profile" with the defaults of an empty text, local and
    // unsaved, when no item has that name (letter case ignored). It is a
    // temporary item: a reload never frees it under its holders.
    void AddStandard();
    // Hands a shared copy to the store; the copy carries no PDF passwords.
    bool ShareProfile(TItem* AItem);

    TItem* Profile(qsizetype AIndex) const { return static_cast<TItem*>(GetItem(AIndex)); }
    TItem* Profile(const QString& AName) const { return static_cast<TItem*>(GetItem(AName)); }

protected:
    // The defaults of an empty text.
    virtual Record EmptyRecord() const = 0;
    virtual void StripSecrets(Record& ARec) const = 0;

private:
    // A file-backed "Standard Profile" that waits behind the built-in one
    // takes its line; the built-in one waits instead (it is never freed).
    void PreferSavedStandard();
};

class TScanJobs : public TProfileItems<TScanJob> {
public:
    explicit TScanJobs(DataModel& AModel);
    void LoadScanJobs() { LoadProfiles(); }
    TScanJob* AddScanJob(const TRecScanJob& ARec, bool AShared)
    {
        return AddProfile(ARec, AShared);
    }
    bool ShareScanJob(TScanJob* AItem) { return ShareProfile(AItem); }
    // The base's, with the OCR part's SendToWord off.
    TRecScanJob GetDefaultData(const QString& AName) const;

protected:
    TRecScanJob EmptyRecord() const override;
    void StripSecrets(TRecScanJob& ARec) const override { ARec.OCRJob.Passwords.clear(); }
};

class TOCRJobs : public TProfileItems<TOCRJob> {
public:
    explicit TOCRJobs(DataModel& AModel);
    void LoadOCRJobs() { LoadProfiles(); }
    TOCRJob* AddOCRJob(const TRecOCRJob& ARec, bool AShared) { return AddProfile(ARec, AShared); }
    bool ShareOCRJob(TOCRJob* AItem) { return ShareProfile(AItem); }

protected:
    TRecOCRJob EmptyRecord() const override;
    void StripSecrets(TRecOCRJob& ARec) const override { ARec.Passwords.clear(); }
};

extern template class TProfileItems<TScanJob>;
extern template class TProfileItems<TOCRJob>;

// The process's collections (its data model's).
TScanJobs& GetScanJobs();
TOCRJobs& GetOCRJobs();

// ---- files ----
// Without a model the process's data model gives the data folder.

// <data>/Settings/OCRJobs/OCRJob-ConvertToPDF.txt
QString GetPathDefaultRecOCRJob(const DataModel* AModel = nullptr);
// Creates the folder and writes the profile's text; errors are ignored.
void DefaultRecOCRJobToTextFile(const TRecOCRJob& ARec, const DataModel* AModel = nullptr);
// The file's profile read stand-alone; the defaults of an empty text when
// it is missing or unreadable.
TRecOCRJob TextFileToDefaultRecOCRJob(const DataModel* AModel = nullptr);
// <data>/Scans/ScanOptions.txt
QString GetPathDefaultScanOptions(const DataModel* AModel = nullptr);
// Writes the [ScanOptions] block only to AFileName (empty: the default
// file), creating its folder; errors are ignored. Returns the file name used.
QString RecScanOptionsToTextFile(const TRecScanOptions& ARec, const QString& AFileName,
                                 const DataModel* AModel = nullptr);
// All-zero options, or the file's text read with "new" when it exists.
TRecScanOptions TextFileToRecScanOptions(const QString& AFileName);

} // namespace qs
