#pragma once

#include "platform/ProcessInfo.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <sys/types.h>

namespace qs {

// Top-level windows of the suite's programs, found by class name and
// reached with window messages. The directory lives in the user's private
// runtime folder: one file per registered window (handle, class, owner
// process with its start time, visible and minimised state) and one local
// socket per process through which its windows receive messages.
//
// Handles count up under a lock, are never 0 and are not handed out again
// until the counter wraps, so a handle someone kept never names a later
// window. Both ends of a connection check the other's user (SO_PEERCRED).
// A sender keeps one connection per peer process, so posts arrive in the
// order they were posted.
using HWND = quint32;

// Windows message numbers, kept as they are.
constexpr quint32 WM_ENDSESSION = 22;
constexpr quint32 WM_COPYDATA = 74;
constexpr quint32 WM_USER = 1024;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// One registered top-level window. Messages for it arrive on its signals in
// the owner's event loop. Registration ends with the object.
class WindowEndpoint : public QObject {
    Q_OBJECT
public:
    explicit WindowEndpoint(const QString& className, QObject* parent = nullptr);
    ~WindowEndpoint() override;

    // 0 when the window could not be registered.
    HWND handle() const { return m_handle; }
    QString className() const { return m_className; }
    bool isVisible() const { return m_visible; }
    bool isMinimized() const { return m_minimized; }
    // Publishes the state that other programs see (IsWindowVisible, IsIconic).
    void setState(bool visible, bool minimized);

Q_SIGNALS:
    void messageReceived(quint32 msg, quintptr wParam, qintptr lParam);
    // WM_COPYDATA: the sender's window in wParam, dwData and the bytes.
    void copyDataReceived(quintptr wParam, quintptr dwData, const QByteArray& data);
    void showWindowRequested(int command);
    void foregroundRequested();

private:
    HWND m_handle = 0;
    QString m_className;
    bool m_visible = false;
    bool m_minimized = false;
};

namespace win {

// A window's entry as other programs see it.
struct WindowInfo {
    HWND handle = 0;
    QString className;
    proc::ProcessId owner;
    bool visible = false;
    bool minimized = false;
    quint64 order = 0; // registration sequence; newer windows come first
    QString socketPath;
};

// The folder of the directory (created private on demand).
QString directoryPath();

// Live windows, newest first, optionally of one class only. Entries of dead
// owners are removed on the way.
QList<WindowInfo> windows(const QString& className = {});
bool windowInfo(HWND handle, WindowInfo* info);

// FindWindow / FindWindowEx: the first window of the class, and the one
// after 'after' (0 = from the start); 0 when there is none.
HWND findWindow(const QString& className);
HWND findWindowEx(HWND after, const QString& className);

bool isWindow(HWND handle);
bool isIconic(HWND handle);
bool isWindowVisible(HWND handle);
QString windowClassName(HWND handle);

// Queues a message for the window; False when it is no window or its owner
// cannot be reached.
bool postMessage(HWND handle, quint32 msg, quintptr wParam, qintptr lParam);
// WM_COPYDATA: waits until the owner has handled it, at most timeoutMs.
// False on time-out or when the window does not exist.
bool sendCopyData(HWND handle, quintptr wParam, quintptr dwData, const QByteArray& data,
                  int timeoutMs = 2000);
// ShowWindow and SetForegroundWindow, carried out by the window's owner.
bool showWindow(HWND handle, int command);
bool setForegroundWindow(HWND handle);

// Closes the connections kept to other programs; called once at shutdown,
// while the application object still exists.
void closeConnections();

// Only processes of our own user may talk to our windows.
bool peerUidAllowed(uid_t peerUid);
// The check on a connected local socket (SO_PEERCRED).
bool socketPeerAllowed(int socketFd);

} // namespace win
} // namespace qs
