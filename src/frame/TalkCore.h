#pragma once

#include "frame/AnsiShortString.h"
#include "frame/MappedFile.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <map>
#include <memory>

namespace qs {

// The record of every notification block, shared with the suite's other
// programs: 268 bytes at fixed offsets.
struct TRecTalk {
    quint32 Messages;    // bit n set: message value n is pending
    qint32 ProcessIndex; // of the addressed program at the latest send; -1 = none
    TShortString Text;   // text of the latest message
    bool IsListening;    // senders write only while it is set
    quint8 Reserved[3];
};
static_assert(offsetof(TRecTalk, Messages) == 0);
static_assert(offsetof(TRecTalk, ProcessIndex) == 4);
static_assert(offsetof(TRecTalk, Text) == 8);
static_assert(offsetof(TRecTalk, IsListening) == 264);
static_assert(offsetof(TRecTalk, Reserved) == 265);
static_assert(sizeof(TRecTalk) == 268);

TRecTalk ZeroTalkRecord();
TRecTalk TalkRecordFromBytes(const void* bytes);

enum TTalkApp {
    taQuillstack = 0,
    taVellAgent,
    taQuillstackAdmin,
    taQuillstackSAO,
    taQuillstackTrans,
    taQuillstackThumbs,
    taVellConvert,
    taVellConvertScheduler,
    taVellConvertAgent,
    taVellConvertAgentEx,
    taVellConvertService,
    taVellProcess,
    taVellOCR,
    taVellOCRThread,
    taOutlook,
    taTalker,
    taListener,
};
constexpr int kTalkAppCount = int(taListener) + 1;

enum TTalkMsg {
    tmRefreshData = 0,
    tmInterceptsUpdated,
    tmApplicationActivate,
    tmApplicationDeactivate,
    tmCloseApp,
    tmProgressCancelled,
    tmVellProcessUpdated,
    tmOutlookSecurityEnable,
    tmOutlookSecurityDisable,
    tmConvertAgentUserEnable,
    tmConvertAgentUserDisable,
    tmConvertAgentSysEnable,
    tmConvertAgentSysDisable,
    tmConvertAgentShow,
    tmConvertAgentStatus,
    tmConvertSchedulerShow,
    tmQuillstackTransHide,
    tmQuillstackTransShow,
    tmPreviewerPause,
    tmPreviewerUnpause,
    tmTestSend,
    tmTestReceive,
    tmUpdateThumb,
    tmGetText,
    tmTest,
};

// The program's code in block names ("Quillstack", "VellAgent", ...).
QString TalkAppCode(TTalkApp AApp);
// "Tavrel_App_%s_%d".
QString TalkBlockName(TTalkApp AApp, int AProcessIndex);
constexpr quint32 TalkMsgBit(TTalkMsg AMsg)
{
    return quint32(1) << int(AMsg);
}

// One program's notification block. Senders only add to it; the listener
// (its owner) takes what arrived and clears it.
class TTalkMap : public TMappedFile {
public:
    TTalkMap(TTalkApp AApp, int AProcessIndex, bool AIsListener, bool ACanCreate);
    ~TTalkMap() override;

    void SetData(const TRecTalk& AData);
    // Resets the event; a listener then clears the pending messages and
    // switches listening on or off (the text stays).
    void EnableListening(bool AEnable);
    // The listener's read: a copy, after which messages, index and text are cleared.
    TRecTalk GetDataAndClear();
    // Adds the message's bit, index and text and sets the event; nothing
    // when the owner does not listen or the block is missing or busy.
    // True when the message was written.
    bool SendMessage(TTalkMsg AMsg, const QString& AText);

    bool IsListener() const { return FIsListener; }
    int ProcessIndex() const { return FProcessIndex; }

protected:
    bool OpenMap(bool ACanCreate) override;

private:
    unsigned char* PData = nullptr;
    TRecTalk FDefaultData;
    bool FIsListener = false;
    int FProcessIndex = 0;
};

// Sends notices; keeps one block per program, opened on its first notice.
class TTalker {
public:
    TTalker() = default;
    ~TTalker();
    TTalker(const TTalker&) = delete;
    TTalker& operator=(const TTalker&) = delete;

    void Talk(TTalkApp AApp, TTalkMsg AMsg, const QString& AText, int AProcessIndex,
              bool ACanCreate);

private:
    std::map<int, std::unique_ptr<TTalkMap>> FMaps;
};

// Sends the reload notice to the suite's other programs one second after
// the last change, so a burst of changes gives one set of notices. The
// second is counted on qs::clock(); the timer only wakes the refresher to
// look at it, so tests move the delay on without waiting for it.
class TRefresher : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 1000;

    explicit TRefresher(QObject* parent = nullptr);

    void Refresh(bool ADoSelf, const QString& AAppName);
    // What the timer runs: the notices once the delay is over, else a
    // wake-up for the time that is left.
    void OnTimer();

    QTimer* Timer() { return &FTimer; }

private:
    bool FDoSelf = false;
    QString FAppName;
    bool FPending = false;
    qint64 FDueMs = 0; // on the clock's monotonic count
    QTimer FTimer;
};

void TalkTo(TTalkApp AApp, TTalkMsg AMsg, int AProcessIndex, bool ACanCreate);
void NotifyInterceptsUpdated();
void RefreshSuitePrograms(bool ADoSelf, const QString& AAppName);

// The process-wide sender and refresher, created on first use.
TTalker& GetTalker();
TRefresher& GetRefresher();
// Frees both (shut-down; tests through the cache reset).
void FreeTalkCore();

} // namespace qs
