#pragma once

#include "platform/WindowDirectory.h"

// Shared between the directory files and the message transport.
namespace qs::win::detail {

// Frame types on the per-process socket.
enum FrameType : quint32 { FramePost = 1, FrameCopyData = 2, FrameShow = 3, FrameForeground = 4 };

struct Frame {
    quint32 type = 0;
    HWND handle = 0;
    quint32 msg = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;
    quint64 dwData = 0;
    QByteArray data;
};

QByteArray encodeFrame(const Frame& f);
// Takes one whole frame off the front of buffer; false when none is complete
// yet. A malformed frame sets *bad.
bool takeFrame(QByteArray& buffer, Frame* f, bool* bad);

// Directory entries (WindowDirectory.cpp).
HWND addEntry(const QString& className, const QString& socketPath, bool visible, bool minimized);
bool writeEntry(const WindowInfo& info);
void removeEntry(HWND handle);

// This process's windows and its socket (WindowMessaging.cpp).
QString attachEndpoint(WindowEndpoint* endpoint); // returns the socket path, empty on failure
void detachEndpoint(WindowEndpoint* endpoint);
WindowEndpoint* localEndpoint(HWND handle);

} // namespace qs::win::detail
