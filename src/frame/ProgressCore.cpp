/*
 * Publishes progress to named shared blocks that a progress panel reads. TProgressMap opens or
 * creates one block the size of a TRecProgress per name and slot, and reads or writes it through
 * WithBlock with a 500 ms wait. TProgress owns two maps, the main block and the "_Ex" block. It
 * turns calls such as Process, Build or Scan into records and picks up the Cancelled byte that the
 * panel sets in the main block. GetProgress creates one process-wide TProgress on first use, and
 * FreeProgress, also registered as a cache reset, releases it.
 */
#include "frame/ProgressCore.h"

#include "frame/AppCore.h"
#include "frame/AppCoreEnvironment.h"
#include "platform/CacheReset.h"
#include "platform/Clock.h"

#include <cstring>

namespace qs {

namespace {

// The view is exactly one record long, so each offsetof value indexes PData directly.
constexpr int kRecordSize = int(sizeof(TRecProgress));
constexpr int kWaitMs = 500;

// Indexed by the engine number OCRProcess receives; a number outside these nine names gives an
// empty engine text.
const char* const kOcrEngines[] = {"Standard",         "OmniPage COM", "PaperPort",
                                   "Microsoft Office", "Advanced",     "Tracker",
                                   "OmniPage",         "Tesseract",    "Windows"};

// A percentage as the record's signed byte: -1 (none), else the value as it
// is while it fits (page 12 of 10 is 110; the panel shows at most 100).
qint8 posByte(int pos)
{
    return static_cast<qint8>(pos < 0 ? -1 : qMin(pos, 127));
}

qint8 slotByte(int index)
{
    // Slot numbers are clamped to the signed byte, e.g. 300 becomes 127, so the block name and the
    // record's AppIndex use the same value.
    return static_cast<qint8>(qBound(-128, index, 127));
}

QString fileNameOf(const QString& path)
{
    // The part after the last '/', or the whole path when it has none.
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

TRecProgress ZeroProgressRecord()
{
    return zeroedRecord<TRecProgress>();
}

TRecProgress ProgressRecordFromBytes(const void* bytes)
{
    return recordFromBytes<TRecProgress>(
        bytes, {offsetof(TRecProgress, IsEx), offsetof(TRecProgress, CanCancel),
                offsetof(TRecProgress, Clear), offsetof(TRecProgress, Cancelled)});
}

QString ProgressBlockName(const QString& AMapName, int AIndex)
{
    // Example: map name "Name" with index 3 gives "Name_3"; the "_Ex" block appends to the map
    // name before the index.
    return QStringLiteral("%1_%2").arg(AMapName).arg(AIndex);
}

// ---- TProgressMap -----------------------------------------------------------

TProgressMap::TProgressMap(const QString& AMapName, int AIndex, bool ACanCreate)
{
    CreateEx(ProgressBlockName(AMapName, AIndex), ACanCreate);
}

bool TProgressMap::OpenMap(bool ACanCreate)
{
    // Returns at once when the view is already mapped, so repeated calls do not take the lock.
    if (Mapped())
        return true;
    // Held across creation and the first record, so no other program sees
    // the block before it holds the initial record.
    MappedFileAccess access(*this, kWaitMs);
    // If access is not obtained within kWaitMs, the map stays unmapped and false is returned; a
    // later call can try again.
    if (!access)
        return false;
    bool created = false;
    PData = static_cast<unsigned char*>(OpenOrCreateView(ACanCreate, kRecordSize, created));
    if (PData && created) {
        TRecProgress initial = ZeroProgressRecord();
        // A new block starts with Pos -1 (no percentage) and AppIndex -1 rather than zeroes, which
        // would read as 0% from slot 0.
        initial.Pos = -1;
        initial.AppIndex = -1;
        std::memcpy(PData, &initial, sizeof initial);
    }
    return PData != nullptr;
}

void TProgressMap::SetData(const TRecProgress& AData)
{
    WithBlock(kWaitMs, [&] { std::memcpy(PData, &AData, sizeof AData); });
}

TRecProgress TProgressMap::GetData()
{
    TRecProgress r;
    ReadData(r);
    return r;
}

bool TProgressMap::ReadData(TRecProgress& AData)
{
    // Zeroed first, so when WithBlock fails the caller gets an all-zero record, not stale fields.
    AData = ZeroProgressRecord();
    return WithBlock(kWaitMs, [&] { AData = ProgressRecordFromBytes(PData); });
}

bool TProgressMap::ExchangeData(const TRecProgress& AData, bool& AWasCancelled)
{
    AWasCancelled = false;
    return WithBlock(kWaitMs, [&] {
        // The panel's Cancelled byte is read and the record overwritten in one locked step, so a
        // cancel set between a separate read and write cannot be lost.
        AWasCancelled = PData[offsetof(TRecProgress, Cancelled)] != 0;
        std::memcpy(PData, &AData, sizeof AData);
    });
}

bool TProgressMap::SetCancelledByte(bool ACancelled)
{
    return WithBlock(kWaitMs,
                     [&] { PData[offsetof(TRecProgress, Cancelled)] = ACancelled ? 1 : 0; });
}

bool TProgressMap::SetClearAndCancelledBytes(bool AClear, bool ACancelled)
{
    return WithBlock(kWaitMs, [&] {
        PData[offsetof(TRecProgress, Clear)] = AClear ? 1 : 0;
        PData[offsetof(TRecProgress, Cancelled)] = ACancelled ? 1 : 0;
    });
}

// ---- TProgress ----------------------------------------------------------------

TProgress::TProgress(const QString& AMapName, int AAppIndex)
    : FBlankInfo(ZeroProgressRecord()), FLastInfo(ZeroProgressRecord()),
      FAppIndex(slotByte(AAppIndex))
{
    // FBlankInfo is the template every NewInfo starts from: no position and Cancel allowed.
    OpenMaps(AMapName);
    FBlankInfo.Pos = -1;
    FBlankInfo.CanCancel = true;
    FLastInfo.CanCancel = true;
    FIsQuillstack = IsQuillstackApp();
    FIsVellConvert = IsVellConvertApp();
}

TProgress::~TProgress() = default;

void TProgress::OpenMaps(const QString& AMapName)
{
    FMap = std::make_unique<TProgressMap>(AMapName, FAppIndex, true);
    FMapEx = std::make_unique<TProgressMap>(AMapName + QStringLiteral("_Ex"), FAppIndex, true);
}

void TProgress::UpdateMap(int AAppIndex)
{
    FMap.reset();
    FMapEx.reset();
    FAppIndex = slotByte(AAppIndex);
    OpenMaps(AAppIndex == 0 ? kQuillstackProgressMap : kVellConvertProgressMap);
}

void TProgress::Show(TRecProgress AInfo, bool& ACancel)
{
    if (FPaused)
        return;
    // Cancelled is always written as false; a cancel arrives only when the panel sets the byte.
    // Slot and input fields come from this object, whatever the caller's record held.
    AInfo.Cancelled = false;
    AInfo.AppIndex = FAppIndex;
    AInfo.InputID = FInputID;
    AInfo.InputPath.set(FInputPath);
    AInfo.InputJobName.set(FInputJobName);
    if (FHideCancel)
        AInfo.CanCancel = false;

    if (AInfo.IsEx) {
        // Only the main block carries a Cancel; the secondary write leaves it.
        if (FMap->GetData().Cancelled)
            FCancelled = true;
        // The Ex path reads the main block only to see a cancel and does not update FLastInfo, so
        // Outlook keeps the last main-block position.
        ACancel = FCancelled;
        FMapEx->SetData(AInfo);
        if (auto* e = FMapEx->EventHandle())
            e->set();
        return;
    }
    bool wasCancelled = false;
    FMap->ExchangeData(AInfo, wasCancelled);
    if (wasCancelled)
        FCancelled = true;
    ACancel = FCancelled;
    if (auto* e = FMap->EventHandle())
        e->set();
    FLastInfo = AInfo;
}

void TProgress::Cancel()
{
    // While paused, neither Cancel nor Resume changes the cancelled state.
    if (!FPaused)
        FCancelled = true;
}

void TProgress::Resume()
{
    if (!FPaused)
        FCancelled = false;
}

int TProgress::GetPos(int I, int ACount)
{
    // Percentage of items done before item I, rounded half to even. Page 3 of 8 gives 200/8 = 25,
    // page 2 of 3 gives 33, and page 1 gives 0. A count below 1 is treated as 1, and a negative
    // result becomes 0.
    return qMax(0, roundHalfEven((qint64(I) - 1) * 100, qMax(1, ACount)));
}

TRecProgress TProgress::NewInfo(const QString& AMsg, int APos, bool ACanCancel, bool AIsEx) const
{
    TRecProgress r = FBlankInfo;
    r.Msg.set(AMsg);
    r.Pos = posByte(APos);
    r.CanCancel = ACanCancel;
    r.IsEx = AIsEx;
    return r;
}

void TProgress::Send(const TRecProgress& AInfo)
{
    bool cancel = false;
    Show(AInfo, cancel);
}

void TProgress::Default(const QString& AMsg, int APos, bool ACanCancel, bool& ACancel)
{
    Show(NewInfo(AMsg, APos, ACanCancel), ACancel);
}

void TProgress::Simple(const QString& AMsg, bool ACanCancel)
{
    Send(NewInfo(AMsg, -1, ACanCancel));
}

void TProgress::SimpleEx(const QString& AMsg, bool ACanCancel)
{
    Send(NewInfo(AMsg, -1, ACanCancel, true));
}

void TProgress::Outlook(const QString& AMsg, int APos)
{
    // A position of 0 or less reuses the last main-block position, which is already a byte and
    // passes through posByte unchanged.
    Send(NewInfo(AMsg, APos <= 0 ? FLastInfo.Pos : APos, true));
}

void TProgress::Clear()
{
    FSubMsg.clear();
    // FSubMsg is dropped even while paused, but nothing is sent then.
    if (FPaused)
        return;
    TRecProgress r = NewInfo(QString(), -1, true);
    r.Clear = true;
    Send(r);
    // Resetting FLastInfo makes the next Outlook fall back to no position.
    FLastInfo = FBlankInfo;
}

void TProgress::ClearEx()
{
    FSubMsg.clear();
    Send(NewInfo(QString(), -1, true, true));
}

void TProgress::Finished(int AWaitMS)
{
    // Sent without Cancel; after the optional pause, Clear empties the line.
    Send(NewInfo(QStringLiteral("Finished"), -1, false));
    if (AWaitMS > 0)
        clock().sleep(AWaitMS);
    Clear();
}

void TProgress::Process(int APage, int ACount, bool AIsEx, const QString& AFile)
{
    if (APage == 0)
        return;
    QString msg = QStringLiteral("Page %1 of %2").arg(qMin(APage, ACount)).arg(ACount);
    if (!AFile.trimmed().isEmpty())
        msg += QStringLiteral(" - ") + AFile;
    if (!FSubMsg.trimmed().isEmpty())
        msg += FSubMsg;
    if (FIsQuillstack && !FInputPath.trimmed().isEmpty())
        msg += QStringLiteral(" - ") + fileNameOf(FInputPath);
    // A single page shows 50 instead of GetPos's 0. Example: page 12 of 10 reads "Page 10 of 10"
    // but carries 110.
    Send(NewInfo(msg, ACount == 1 ? 50 : GetPos(APage, ACount), true, AIsEx));
}

void TProgress::OCRProcess(int APage, int ACount, int AEngine, bool DoProcess)
{
    if (APage == 0)
        return;
    const int engines = int(std::size(kOcrEngines));
    const QString engine =
        AEngine >= 0 && AEngine < engines ? QString::fromLatin1(kOcrEngines[AEngine]) : QString();
    // The engine line goes to the Ex block, then, when asked, the page progress goes to the main
    // block.
    SimpleEx(QStringLiteral("%1 OCR - %2 of %3").arg(engine).arg(qMin(APage, ACount)).arg(ACount),
             true);
    if (DoProcess)
        Process(APage, ACount, false, QString());
}

void TProgress::DoOnOCRProgress(int APage, int APos, const QString& AName, bool& ACancel)
{
    if (FMultiOCR) {
        // Several OCR runs share the line; only the main block's Cancel counts.
        ACancel = FMap->GetData().Cancelled;
        return;
    }
    const QString name = AName.isEmpty() ? QStringLiteral("Performing") : AName;
    // Unlike the shared multi-OCR case, this run writes its own Ex record, and a cancel is read
    // back through Show.
    Show(NewInfo(QStringLiteral("%1 OCR - Page %2").arg(name).arg(APage), APos, true, true),
         ACancel);
}

void TProgress::Build(int APage, int ACount)
{
    if (APage == 0)
        return;
    Send(NewInfo(QStringLiteral("Building Page %1 of %2").arg(qMin(APage, ACount)).arg(ACount),
                 GetPos(APage, ACount), true));
}

void TProgress::Route(int AItem, int ACount)
{
    if (AItem == 0)
        return;
    // Routing and separator counts are shown as given, without clamping to the count, and cannot
    // be cancelled.
    Send(NewInfo(QStringLiteral("Routing Document %1 of %2").arg(AItem).arg(ACount),
                 GetPos(AItem, ACount), false));
}

void TProgress::Separate(int AItem, int ACount)
{
    if (AItem == 0)
        return;
    Send(NewInfo(QStringLiteral("Processing Separators %1 of %2").arg(AItem).arg(ACount),
                 GetPos(AItem, ACount), false));
}

void TProgress::Scan(int APage)
{
    // Scan messages carry no percentage and no Cancel.
    Send(NewInfo(APage == 0 ? QStringLiteral("Initializing Scan...")
                            : QStringLiteral("Receiving Page %1").arg(APage),
                 -1, false));
}

void TProgress::ScanEx(int APage)
{
    Send(NewInfo(APage == 0 ? QStringLiteral("Processing Scan...")
                            : QStringLiteral("Processing Page %1").arg(APage),
                 -1, false));
}

void TProgress::SubExtract()
{
    // Each sub message is appended by every Process call until Clear or ClearEx drops it.
    FSubMsg = QStringLiteral(" - Extracting");
}

void TProgress::SubConvertToTIF()
{
    FSubMsg = QStringLiteral(" - Converting to TIF");
}

void TProgress::SubConvertToPDF()
{
    FSubMsg = QStringLiteral(" - Converting to PDF");
}

// ---- process-wide writer --------------------------------------------------------

namespace {

std::unique_ptr<TProgress>& instance()
{
    static std::unique_ptr<TProgress> progress;
    return progress;
}

} // namespace

TProgress& GetProgress()
{
    auto& p = instance();
    if (!p) {
        // Quillstack and its scanner write to the Quillstack map, and every other program to the
        // VellConvert map, at slot 0; UpdateMap can switch this later.
        const bool main = IsQuillstackApp() || IsQuillstackScannerApp();
        p = std::make_unique<TProgress>(main ? kQuillstackProgressMap : kVellConvertProgressMap, 0);
    }
    return *p;
}

void FreeProgress()
{
    instance().reset();
}

// A cache reset drops the writer; the next GetProgress opens fresh maps.
QS_REGISTER_CACHE_RESET(&FreeProgress);

} // namespace qs
