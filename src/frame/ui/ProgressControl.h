#pragma once

#include "frame/ProgressCore.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QWidget;

namespace Ui {
class ProgressControl;
}

namespace qs {

class TProgressControl;

// Waits on the two blocks' events and asks the GUI thread to update the
// panel. The hand-over is a queued signal, never a blocking call, so the
// GUI thread can always wait for this thread to end.
class TProgressControlThread : public QThread {
    Q_OBJECT
public:
    TProgressControlThread(kobj::NamedEvent* AMainEvent, kobj::NamedEvent* AExEvent);
    ~TProgressControlThread() override;

    // Asks the loop to end; it notices within one wait slice.
    void Terminate() { m_terminated = true; }
    // The GUI thread took the pending update.
    void UpdateTaken() { m_pending = false; }

signals:
    void UpdateRequested();

protected:
    void run() override;

private:
    kobj::NamedEvent* m_mainEvent;
    kobj::NamedEvent* m_exEvent;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_pending{false};
};

// A panel that shows the progress any suite program writes to a slot, and
// hands the user's Cancel back to that program. It fills AParent and lives
// no longer than AParent (it is its child).
class TProgressControl : public QObject {
    Q_OBJECT
public:
    TProgressControl(QWidget* AParent, const QString& AMapName, int AIndex, bool AResumeOnCreate);
    ~TProgressControl() override;

    // Reads both blocks and refreshes the panel; GUI thread only.
    void UpdateProgress();
    // Hides the panel and acknowledges the clear to the block.
    void ClearProgress();

    TProgressMap* Map() const { return FMap.get(); }
    TProgressMap* MapEx() const { return FMapEx.get(); }
    kobj::NamedEvent* const* EventHandles() const { return FEventHandles; }
    TProgressControlThread* Thread() const { return FThread.get(); }
    bool IsProgressHidden() const { return FIsProgressHidden; }
    QWidget* Shell() const { return pnlShell; }

private:
    void SetProgressHidden(bool AHidden);
    void CancelClicked();

    int FIndex;
    std::unique_ptr<TProgressMap> FMap;
    std::unique_ptr<TProgressMap> FMapEx;
    kobj::NamedEvent* FEventHandles[2] = {nullptr, nullptr};
    std::unique_ptr<TProgressControlThread> FThread;
    bool FCancelProgress = false;
    bool FClearProgress = false;
    QPointer<QWidget> FParent;
    bool FIsProgressHidden = false;
    std::unique_ptr<Ui::ProgressControl> ui;
    QPointer<QWidget> pnlShell;
    QLabel* pnlTop = nullptr;
    QWidget* pnlMain = nullptr;
    QWidget* pnlMsgMain = nullptr;
    QLabel* pnlMsg = nullptr;
    QWidget* pnlCancel = nullptr;
    QWidget* pnlPos = nullptr;
    QWidget* pnlMsgExMain = nullptr;
    QLabel* pnlMsgEx = nullptr;
    QWidget* pnlPosEx = nullptr;
    QProgressBar* pbPos = nullptr;
    QProgressBar* pbPosEx = nullptr;
    QLabel* urlCancel = nullptr;
    bool FIsUpdating = false;
};

} // namespace qs
