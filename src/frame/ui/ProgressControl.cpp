/*
 * Shows a slot's progress, read from two shared blocks (the main one and one whose name ends in
 * "_Ex"), in a panel built from the ProgressControl form. A TProgressControlThread waits on both
 * blocks' events in 50 ms slices. When either event is signalled, it resets them and emits one
 * queued UpdateRequested at a time. The GUI thread clears the pending flag and calls
 * UpdateProgress, which reads both records and sets the labels, bars and visibility. Cancel and
 * clear go back the other way: UpdateProgress writes the local flags into the main block. The
 * destructor stops and joins the thread before the blocks go, because the thread holds their event
 * pointers.
 */
#include "frame/ui/ProgressControl.h"

#include "ui_ProgressControl.h"

#include "frame/AppCore.h"
#include "frame/MyLogFile.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <exception>

namespace qs {

namespace {

// How long one wait on the main event lasts before the secondary event and
// the stop request are looked at.
constexpr int kWaitSliceMs = 50;

// Clamps a position to the bar's 0–100 range: -1 shows as 0 and 140 shows as 100.
int percent(int pos)
{
    return qBound(0, pos, 100);
}

} // namespace

// ---- TProgressControlThread -------------------------------------------------------

TProgressControlThread::TProgressControlThread(kobj::NamedEvent* AMainEvent,
                                               kobj::NamedEvent* AExEvent)
    : m_mainEvent(AMainEvent), m_exEvent(AExEvent)
{
}

// Joins the loop after asking it to end; with no event set, the wait returns within one 50 ms
// slice.
TProgressControlThread::~TProgressControlThread()
{
    Terminate();
    wait();
}

void TProgressControlThread::run()
{
    while (!m_terminated) {
        bool signalled = false;
        // With no main event the loop only sleeps between polls, so then only the secondary event
        // can start an update.
        if (m_mainEvent)
            signalled = m_mainEvent->wait(kWaitSliceMs);
        else
            QThread::msleep(kWaitSliceMs);
        // The secondary event is polled, not waited on, and only after the main wait has timed
        // out.
        if (!signalled && m_exEvent)
            signalled = m_exEvent->isSet();
        if (!signalled)
            continue;
        // Both events are reset before the update is requested, so a write that lands after the
        // reset sets its event again and is caught on the next pass.
        if (m_exEvent)
            m_exEvent->reset();
        if (m_mainEvent)
            m_mainEvent->reset();
        // The destructor sets the main event right after Terminate to wake the wait early; that
        // wake must not produce an update.
        if (m_terminated)
            break;
        // One update waiting on the GUI thread is enough: it reads the
        // latest records.
        if (!m_pending.exchange(true))
            emit UpdateRequested();
    }
}

// ---- TProgressControl ---------------------------------------------------------------

TProgressControl::TProgressControl(QWidget* AParent, const QString& AMapName, int AIndex,
                                   bool AResumeOnCreate)
    : QObject(AParent), FIndex(AIndex), FParent(AParent),
      ui(std::make_unique<Ui::ProgressControl>())
{
    // Readers never create a block: it appears when a writer makes it.
    FMap = std::make_unique<TProgressMap>(AMapName, AIndex, false);
    // The extra block uses the same slot index under the map name with "_Ex" appended.
    FMapEx = std::make_unique<TProgressMap>(AMapName + QStringLiteral("_Ex"), AIndex, false);
    // The thread checks each of these handles for null before using it.
    FEventHandles[0] = FMap->EventHandle();
    FEventHandles[1] = FMapEx->EventHandle();

    // The panel is a child of AParent, so AParent's deletion destroys it too; pnlShell is a
    // QPointer and turns null then, which UpdateProgress and the destructor check.
    auto* shell = new QWidget(AParent);
    ui->setupUi(shell);
    pnlShell = shell;
    pnlTop = ui->pnlTop;
    pnlMain = ui->pnlMain;
    pnlMsgMain = ui->pnlMsgMain;
    pnlMsg = ui->pnlMsg;
    pnlCancel = ui->pnlCancel;
    pnlPos = ui->pnlPos;
    pnlMsgExMain = ui->pnlMsgExMain;
    pnlMsgEx = ui->pnlMsgEx;
    pnlPosEx = ui->pnlPosEx;
    pbPos = ui->pbPos;
    pbPosEx = ui->pbPosEx;
    urlCancel = ui->urlCancel;

    pnlTop->setFixedHeight(ScaleByDpi(14));
    // The job line is shown only for slot indices above 0, and UpdateProgress writes it only while
    // it is shown.
    pnlTop->setVisible(AIndex > 0);
    pnlPos->setFixedWidth(ScaleByDpi(60));
    pnlMsgExMain->setFixedWidth(ScaleByDpi(250));
    pnlCancel->setFixedWidth(ScaleByDpi(45));
    pnlPosEx->setFixedWidth(ScaleByDpi(50));
    connect(urlCancel, &QLabel::linkActivated, this, [this](const QString&) { CancelClicked(); });

    if (AParent) {
        if (QLayout* layout = AParent->layout()) {
            layout->addWidget(shell);
        } else {
            // When AParent has no layout, a margin-free vertical layout is made so that the panel
            // fills it.
            auto* fill = new QVBoxLayout(AParent);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(shell);
        }
    }
    // FIsProgressHidden starts false, so this call takes effect: it hides the panel and lowers
    // AParent.
    SetProgressHidden(true);

    FThread = std::make_unique<TProgressControlThread>(FEventHandles[0], FEventHandles[1]);
    connect(
        FThread.get(), &TProgressControlThread::UpdateRequested, this,
        [this] {
            // Clearing the pending flag before reading lets a write that arrives during this
            // update queue the next one.
            FThread->UpdateTaken();
            UpdateProgress();
        },
        Qt::QueuedConnection);
    // Until the thread is started through Thread(), no updates come from it; UpdateProgress can
    // still be called directly.
    if (AResumeOnCreate)
        FThread->start();
}

TProgressControl::~TProgressControl()
{
    FThread->Terminate();
    // Wakes the thread now rather than at the end of its wait slice.
    if (FEventHandles[0])
        FEventHandles[0]->set();
    FThread.reset(); // waits for it
    // Deletes the panel only if AParent has not already done so; the thread is gone by now.
    delete pnlShell.data();
    FMap.reset();
    FMapEx.reset();
}

void TProgressControl::SetProgressHidden(bool AHidden)
{
    if (FIsProgressHidden == AHidden)
        return;
    FIsProgressHidden = AHidden;
    if (pnlShell)
        pnlShell->setVisible(!AHidden);
    // AParent is raised while progress shows and lowered when it hides.
    if (FParent) {
        if (AHidden)
            FParent->lower();
        else
            FParent->raise();
    }
}

void TProgressControl::CancelClicked()
{
    // Only recorded here; the next UpdateProgress writes it into the main block.
    FCancelProgress = true;
}

void TProgressControl::ClearProgress()
{
    // The flag makes the next read treat the record as cleared, even if the block does not say so.
    FClearProgress = true;
    UpdateProgress();
}

void TProgressControl::UpdateProgress()
{
    if (FIsUpdating || !FParent || !pnlShell)
        return;
    // Nothing is done while AParent is explicitly hidden. When it is not visible for another
    // reason, the update still runs, but only if the main block is not mapped.
    if (FParent->isHidden() || !(FParent->isVisible() || !FMap->Mapped()))
        return;
    FIsUpdating = true;
    // Names the last stage reached, so the log line tells where an exception came from.
    const char* step = "A";
    try {
        // A main block that is missing or busy shows nothing: its all-zero
        // stand-in would look like a record of slot 0.
        TRecProgress info;
        const bool readable = FMap->ReadData(info);
        // The extra record is used without a readability check; its Pos alone decides whether its
        // bar shows.
        const TRecProgress infoEx = FMapEx->GetData();
        // A record whose AppIndex is -1 is skipped, just like an unreadable one.
        if (readable && info.AppIndex != -1) {
            step = "B";
            if (FClearProgress)
                info.Clear = true;
            // A clear drops both local flags, writes Clear true and Cancelled false back to the
            // block, and hides the panel.
            if (info.Clear) {
                FCancelProgress = false;
                FClearProgress = false;
                info.Cancelled = false;
                FMap->SetClearAndCancelledBytes(true, false);
                SetProgressHidden(true);
            } else {
                SetProgressHidden(false);
            }
            step = "C";
            // While the message reads "Finished" (in any case), the position panel keeps its last
            // visibility; otherwise it shows only for Pos >= 0.
            if (info.Msg.text().compare(QStringLiteral("Finished"), Qt::CaseInsensitive) != 0)
                pnlPos->setVisible(info.Pos >= 0);
            pnlCancel->setVisible(info.CanCancel);
            step = "D";
            pnlMsg->setText(info.Msg.text());
            step = "D1";
            pbPos->setValue(percent(info.Pos));
            step = "E";
            pnlMsgEx->setText(infoEx.Msg.text());
            step = "E1";
            pbPosEx->setValue(percent(infoEx.Pos));
            step = "F";
            // The extra bar shows only for a position in 0–100; -1 or 101 hides it.
            const bool showEx = infoEx.Pos >= 0 && infoEx.Pos <= 100;
            pbPosEx->setVisible(showEx);
            step = "F1";
            pnlPosEx->setVisible(showEx);
            step = "G";
            if (!pnlTop->isHidden())
                pnlTop->setText(
                    QStringLiteral("Job: %1 %2 %3")
                        .arg(info.InputJobName.text(), QStringLiteral("|"), info.InputPath.text()));
            step = "H";
            // The cancel is written again on each update until a clear resets FCancelProgress.
            if (FCancelProgress)
                FMap->SetCancelledByte(true);
        }
    } catch (const std::exception&) {
        // Only std::exception is caught; the step letter locates the failure.
        GetLogFile().ConvertErrorsWrite(QStringLiteral("ERROR: UPDATE PROGRESS - ") +
                                        QString::fromLatin1(step));
    }
    FIsUpdating = false;
}

} // namespace qs
