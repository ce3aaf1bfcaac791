/*
 * Carries short notices between the suite's programs through one shared block per program and
 * slot, named from the program's code and process index. A sender opens a block with TTalkMap, ORs
 * a message bit into it, records its index and text, and sets the block's event, but only while
 * the owner has switched listening on. The owner reads the block and clears it with
 * GetDataAndClear. TTalker keeps one block open per program for the process. TRefresher debounces
 * reload notices on qs::clock() before fanning them out through TalkTo. GetTalker and GetRefresher
 * create their objects on first use, and FreeTalkCore frees both.
 */
#include "frame/TalkCore.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/AppCorePrograms.h"
#include "platform/CacheReset.h"
#include "platform/Clock.h"
#include "platform/WindowDirectory.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstring>

namespace qs {

namespace {

// How long each access to a block waits for it before the write or read is dropped.
constexpr int kWaitMs = 500;

// Indexed by int(TTalkApp), so this order must match the enum's order entry for entry.
const char* const kAppCodes[kTalkAppCount] = {"Quillstack",
                                              "VellAgent",
                                              "QuillstackAdmin",
                                              "QuillstackSAO",
                                              "QuillstackTrans",
                                              "QuillstackThumbs",
                                              "VellConvert",
                                              "VellConvertScheduler",
                                              "VellConvertAgent",
                                              "VellConvertAgentEx",
                                              "VellConvertService",
                                              "VellProcess",
                                              "VellOCR",
                                              "VellOCRThread",
                                              "Outlook",
                                              "Talker",
                                              "Listener"};

constexpr quint32 kRefreshMessage = WM_USER + 31;

} // namespace

TRecTalk ZeroTalkRecord()
{
    return zeroedRecord<TRecTalk>();
}

TRecTalk TalkRecordFromBytes(const void* bytes)
{
    // IsListening is the one Boolean byte the shared bytes carry, so it is the one listed for
    // normalising.
    return recordFromBytes<TRecTalk>(bytes, {offsetof(TRecTalk, IsListening)});
}

QString TalkAppCode(TTalkApp AApp)
{
    const int i = int(AApp);
    // An out-of-range value gives an empty code, so TalkBlockName would yield "Tavrel_App__0" for
    // slot 0.
    return i >= 0 && i < kTalkAppCount ? QString::fromLatin1(kAppCodes[i]) : QString();
}

QString TalkBlockName(TTalkApp AApp, int AProcessIndex)
{
    // For example, taVellAgent on slot 2 gives "Tavrel_App_VellAgent_2".
    return QStringLiteral("Tavrel_App_%1_%2").arg(TalkAppCode(AApp)).arg(AProcessIndex);
}

// ---- TTalkMap ---------------------------------------------------------------------

TTalkMap::TTalkMap(TTalkApp AApp, int AProcessIndex, bool AIsListener, bool ACanCreate)
    : FDefaultData(ZeroTalkRecord()), FIsListener(AIsListener), FProcessIndex(AProcessIndex)
{
    CreateEx(TalkBlockName(AApp, AProcessIndex), ACanCreate);
    FDefaultData.ProcessIndex = -1;
    // The owner switches listening on only after the block is open, which also drops messages left
    // from before it started.
    if (FIsListener)
        EnableListening(true);
}

TTalkMap::~TTalkMap()
{
    // Switching listening off here makes senders stop writing once the owner is gone.
    if (FIsListener)
        EnableListening(false);
}

bool TTalkMap::OpenMap(bool ACanCreate)
{
    if (Mapped())
        return true;
    // Guards the opening against other processes; the open fails when this access is not had
    // within kWaitMs.
    MappedFileAccess access(*this, kWaitMs);
    if (!access)
        return false;
    bool created = false;
    PData =
        static_cast<unsigned char*>(OpenOrCreateView(ACanCreate, int(sizeof(TRecTalk)), created));
    if (PData && created) {
        // A block a sender makes does not listen, so notices to a program
        // that is not running are dropped.
        const TRecTalk zero = ZeroTalkRecord();
        std::memcpy(PData, &zero, sizeof zero);
    }
    return PData != nullptr;
}

void TTalkMap::SetData(const TRecTalk& AData)
{
    WithBlock(kWaitMs, [&] { std::memcpy(PData, &AData, sizeof AData); });
}

void TTalkMap::EnableListening(bool AEnable)
{
    if (auto* e = EventHandle())
        e->reset();
    if (!FIsListener)
        return;
    WithBlock(kWaitMs, [&] {
        auto* rec = reinterpret_cast<TRecTalk*>(PData);
        rec->Messages = 0;
        rec->ProcessIndex = -1;
        PData[offsetof(TRecTalk, IsListening)] = AEnable ? 1 : 0;
    });
}

TRecTalk TTalkMap::GetDataAndClear()
{
    // Starts all zero, so a missing or busy block returns an empty record.
    TRecTalk result = ZeroTalkRecord();
    WithBlock(kWaitMs, [&] {
        result = TalkRecordFromBytes(PData);
        auto* rec = reinterpret_cast<TRecTalk*>(PData);
        rec->Messages = 0;
        rec->ProcessIndex = -1;
        // Only the length byte is reset, which empties the text.
        rec->Text.Length = 0;
    });
    return result;
}

bool TTalkMap::SendMessage(TTalkMsg AMsg, const QString& AText)
{
    // Keeps TalkMsgBit's shift inside the 32-bit mask: tmTest is 24.
    if (int(AMsg) < 0 || int(AMsg) > int(tmTest))
        return false;
    bool delivered = false;
    WithBlock(kWaitMs, [&] {
        if (PData[offsetof(TRecTalk, IsListening)] == 0)
            return;
        auto* rec = reinterpret_cast<TRecTalk*>(PData);
        // Bits accumulate until the listener clears them: tmRefreshData then tmCloseApp leaves 1 |
        // 16 = 17. Index and text, by contrast, keep only the latest send.
        rec->Messages |= TalkMsgBit(AMsg);
        rec->ProcessIndex = FProcessIndex;
        rec->Text.set(AText);
        delivered = true;
    });
    if (!delivered)
        return false;
    // The event is set only after the block is released, and only when the message was written.
    if (auto* e = EventHandle())
        e->set();
    return true;
}

// ---- TTalker ------------------------------------------------------------------------

TTalker::~TTalker() = default;

void TTalker::Talk(TTalkApp AApp, TTalkMsg AMsg, const QString& AText, int AProcessIndex,
                   bool ACanCreate)
{
    if (int(AApp) < 0 || int(AApp) >= kTalkAppCount)
        return;
    // Blocks are keyed by program alone, so a later call with another AProcessIndex reuses the
    // block opened first.
    auto it = FMaps.find(int(AApp));
    if (it == FMaps.end()) {
        // The agent's and the service's blocks come only from those programs.
        const bool canCreate =
            ACanCreate && AApp != taVellConvertAgent && AApp != taVellConvertService;
        it = FMaps
                 .emplace(int(AApp),
                          std::make_unique<TTalkMap>(AApp, AProcessIndex, false, canCreate))
                 .first;
    }
    // A notice that is not delivered is dropped, with no retry.
    it->second->SendMessage(AMsg, AText);
}

// ---- TRefresher ------------------------------------------------------------------------

TRefresher::TRefresher(QObject* parent) : QObject(parent)
{
    // The timer is a single shot; OnTimer decides whether to re-arm it.
    FTimer.setSingleShot(true);
    FTimer.setInterval(kDelayMs);
    connect(&FTimer, &QTimer::timeout, this, &TRefresher::OnTimer);
}

void TRefresher::Refresh(bool ADoSelf, const QString& AAppName)
{
    FDoSelf = ADoSelf;
    FAppName = AAppName;
    // Each call moves the due time forward, and the last call's ADoSelf and AAppName are the ones
    // used.
    FPending = true;
    FDueMs = clock().monotonicMs() + kDelayMs;
    FTimer.start(kDelayMs);
}

void TRefresher::OnTimer()
{
    FTimer.stop();
    if (!FPending)
        return;
    // With a clock running behind the timer, the wait is re-armed for what is left, capped at
    // kDelayMs: due at 1600 with the clock at 1000 waits 600 more.
    const qint64 left = FDueMs - clock().monotonicMs();
    if (left > 0) {
        FTimer.start(int(qMin<qint64>(left, kDelayMs)));
        return;
    }
    FPending = false;
    QString appName = FAppName.trimmed();
    // Without a given name, this process's executable name stands in for it.
    if (appName.isEmpty())
        appName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // A program is skipped only when it is the named one and ADoSelf is false.
    const auto skip = [&](const char* exeName) {
        return !FDoSelf && isProgramFileNamed(appName, QString::fromLatin1(exeName));
    };
    if (!skip("Quillstack.exe"))
        TalkTo(taQuillstack, tmRefreshData, 0, true);
    if (!skip("VellAgent.exe"))
        TalkTo(taVellAgent, tmRefreshData, 0, true);
    if (!skip("QuillstackAdmin.exe"))
        TalkTo(taQuillstackAdmin, tmRefreshData, 0, true);
    // SAO is reached by a window message posted to its windows, not through its block.
    if (!skip("QsSAO.exe"))
        PostToProgramWindows(pwSAO, kRefreshMessage, 0, 0);
    // Outlook is notified on every run, with no skip check.
    TalkTo(taOutlook, tmRefreshData, 0, true);
}

// ---- free functions and singletons --------------------------------------------------------

namespace {

std::unique_ptr<TTalker>& talker()
{
    // A function-local pointer, so FreeTalkCore can reset it and the next GetTalker makes a new
    // one.
    static std::unique_ptr<TTalker> t;
    return t;
}

std::unique_ptr<TRefresher>& refresher()
{
    static std::unique_ptr<TRefresher> r;
    return r;
}

} // namespace

TTalker& GetTalker()
{
    auto& t = talker();
    if (!t)
        t = std::make_unique<TTalker>();
    return *t;
}

TRefresher& GetRefresher()
{
    auto& r = refresher();
    if (!r)
        r = std::make_unique<TRefresher>();
    return *r;
}

void FreeTalkCore()
{
    refresher().reset();
    talker().reset();
}

// Registers FreeTalkCore so the cache reset frees both objects.
QS_REGISTER_CACHE_RESET(&FreeTalkCore);

void TalkTo(TTalkApp AApp, TTalkMsg AMsg, int AProcessIndex, bool ACanCreate)
{
    // Sends with empty text.
    GetTalker().Talk(AApp, AMsg, QString(), AProcessIndex, ACanCreate);
}

void NotifyInterceptsUpdated()
{
    TalkTo(taVellAgent, tmInterceptsUpdated, 0, true);
    // Quillstack is not notified of its own change when this process is Quillstack.
    if (!IsQuillstackApp())
        TalkTo(taQuillstack, tmInterceptsUpdated, 0, true);
}

void RefreshSuitePrograms(bool ADoSelf, const QString& AAppName)
{
    GetRefresher().Refresh(ADoSelf, AAppName);
}

} // namespace qs
