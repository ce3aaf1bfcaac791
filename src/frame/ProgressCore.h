#pragma once

#include "frame/AnsiShortString.h"
#include "frame/MappedFile.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace qs {

// The record of every progress block, shared with the suite's other
// programs: 780 bytes at fixed offsets.
struct TRecProgress {
    TShortString Msg;
    qint8 Pos;      // percent 0..100; -1 = no percentage
    bool IsEx;      // meant for the secondary block
    bool CanCancel; // the reader shows the Cancel link
    bool Clear;     // the reader hides the panel
    qint8 AppIndex; // the writer's slot; -1 = nothing written yet
    bool Cancelled; // the reader's user asked to cancel
    quint8 Reserved[2];
    qint32 InputID; // -1 when none
    TShortString InputPath;
    TShortString InputJobName;
};
static_assert(sizeof(bool) == 1);
static_assert(offsetof(TRecProgress, Msg) == 0);
static_assert(offsetof(TRecProgress, Pos) == 256);
static_assert(offsetof(TRecProgress, IsEx) == 257);
static_assert(offsetof(TRecProgress, CanCancel) == 258);
static_assert(offsetof(TRecProgress, Clear) == 259);
static_assert(offsetof(TRecProgress, AppIndex) == 260);
static_assert(offsetof(TRecProgress, Cancelled) == 261);
static_assert(offsetof(TRecProgress, Reserved) == 262);
static_assert(offsetof(TRecProgress, InputID) == 264);
static_assert(offsetof(TRecProgress, InputPath) == 268);
static_assert(offsetof(TRecProgress, InputJobName) == 524);
static_assert(sizeof(TRecProgress) == 780);

// All bytes zero.
TRecProgress ZeroProgressRecord();
// A record read from shared bytes: Boolean bytes made 0 or 1.
TRecProgress ProgressRecordFromBytes(const void* bytes);

// The map bases: the suite's main and scanner programs, every other program.
inline const QString kQuillstackProgressMap = QStringLiteral("Quillstack_Progress_Map");
inline const QString kVellConvertProgressMap = QStringLiteral("VellConvert_Progress_Map");

// "%s_%d": the block of a base and slot.
QString ProgressBlockName(const QString& AMapName, int AIndex);

// One progress block.
class TProgressMap : public TMappedFile {
public:
    TProgressMap(const QString& AMapName, int AIndex, bool ACanCreate);

    // Copies the record in (no event); dropped when the block is missing or
    // the mutex is not had within 500 ms.
    void SetData(const TRecProgress& AData);
    // A copy of the block; all zero when it is missing or busy.
    TRecProgress GetData();
    // The same, telling whether the block could be read.
    bool ReadData(TRecProgress& AData);

    // The writer's step: reads the block's Cancelled and writes the new
    // record in one hold of the mutex, so a Cancel set in between is never
    // overwritten unseen. False when nothing was written.
    bool ExchangeData(const TRecProgress& AData, bool& AWasCancelled);
    // The reader's write-backs change single bytes only, never a record the
    // writer has put there since the reader read it.
    bool SetCancelledByte(bool ACancelled);
    bool SetClearAndCancelledBytes(bool AClear, bool ACancelled);

protected:
    bool OpenMap(bool ACanCreate) override;

private:
    unsigned char* PData = nullptr;
};

using TOnProgress = std::function<void(const QString& AMsg, bool& ACancel, bool AResetCancel)>;

// The progress writer of this process.
class TProgress {
public:
    TProgress(const QString& AMapName, int AAppIndex);
    ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // Reopens both blocks on the slot's base: the suite's main base for
    // slot 0, the conversion base for any other.
    void UpdateMap(int AAppIndex);
    // The one writing step; every message method builds a record and calls it.
    void Show(TRecProgress AInfo, bool& ACancel);

    void Cancel();
    void Resume();
    // The percentage of item I of ACount, never below 0; beyond the count it
    // goes past 100 (the record's byte keeps it up to 127).
    static int GetPos(int I, int ACount);

    void Default(const QString& AMsg, int APos, bool ACanCancel, bool& ACancel);
    void Simple(const QString& AMsg, bool ACanCancel);
    void SimpleEx(const QString& AMsg, bool ACanCancel);
    void Outlook(const QString& AMsg, int APos);
    void Clear();
    void ClearEx();
    void Finished(int AWaitMS);
    void Process(int APage, int ACount, bool AIsEx, const QString& AFile);
    void OCRProcess(int APage, int ACount, int AEngine, bool DoProcess);
    void DoOnOCRProgress(int APage, int APos, const QString& AName, bool& ACancel);
    void Build(int APage, int ACount);
    void Route(int AItem, int ACount);
    void Separate(int AItem, int ACount);
    void Scan(int APage);
    void ScanEx(int APage);
    void SubExtract();
    void SubConvertToTIF();
    void SubConvertToPDF();

    bool Paused() const { return FPaused; }
    void SetPaused(bool v) { FPaused = v; }
    const TRecProgress& LastInfo() const { return FLastInfo; }
    int AppIndex() const { return FAppIndex; }
    int InputID() const { return FInputID; }
    void SetInputID(int v) { FInputID = v; }
    QString InputPath() const { return FInputPath; }
    void SetInputPath(const QString& v) { FInputPath = v; }
    QString InputJobName() const { return FInputJobName; }
    void SetInputJobName(const QString& v) { FInputJobName = v; }
    QString SubMsg() const { return FSubMsg; }
    void SetSubMsg(const QString& v) { FSubMsg = v; }
    bool Cancelled() const { return FCancelled; }
    void SetCancelled(bool v) { FCancelled = v; }
    bool HideCancel() const { return FHideCancel; }
    void SetHideCancel(bool v) { FHideCancel = v; }
    bool MultiOCR() const { return FMultiOCR; }
    void SetMultiOCR(bool v) { FMultiOCR = v; }
    const TOnProgress& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TOnProgress v) { FOnProgress = std::move(v); }

    TProgressMap* Map() const { return FMap.get(); }
    TProgressMap* MapEx() const { return FMapEx.get(); }

private:
    void OpenMaps(const QString& AMapName);
    TRecProgress NewInfo(const QString& AMsg, int APos, bool ACanCancel, bool AIsEx = false) const;
    void Send(const TRecProgress& AInfo);

    std::unique_ptr<TProgressMap> FMap;
    std::unique_ptr<TProgressMap> FMapEx;
    TRecProgress FBlankInfo;
    TRecProgress FLastInfo;
    TOnProgress FOnProgress;
    bool FMultiOCR = false;
    bool FPaused = false;
    bool FCancelled = false;
    qint8 FAppIndex = 0;
    bool FHideCancel = false;
    bool FIsQuillstack = false;
    bool FIsVellConvert = false;
    int FInputID = -1;
    QString FInputPath;
    QString FInputJobName;
    QString FSubMsg;
};

// The process's writer, created on first use on slot 0 of the main base
// (the suite's main and scanner programs) or the conversion base.
TProgress& GetProgress();
// Frees it (shut-down; tests through the cache reset).
void FreeProgress();

} // namespace qs
