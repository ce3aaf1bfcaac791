#pragma once

#include "platform/WindowDirectory.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QObject;

// The suite's programs find each other's top-level windows by class name and
// talk to them with posted messages and WM_COPYDATA texts. The class table is
// the contract with the other programs: its order never changes.
namespace qs {

inline constexpr int ProgramWindowClassCount = 29;
extern const char* const ProgramWindowClasses[ProgramWindowClassCount];

// Indexes of the table that this program uses by name.
inline constexpr quint8 pwQuillstack = 6;       // the suite's main document program
inline constexpr quint8 pwQuillstackPortal = 9; // this program's main window
inline constexpr quint8 pwSAO = 16;             // the Save and Open dialog program
inline constexpr quint8 pwVellDebug = 24;       // the debug viewer

// How long one WM_COPYDATA call may wait for all its receivers together, so
// a hung program never freezes ours for longer.
inline constexpr int ProgramSendTimeoutMs = 2000;

// The class name of a table entry; "" for an index outside the table.
QString ProgramWindowClass(quint8 AIndex);

// This application's own top-level application window, sent as wParam with
// every WM_COPYDATA text; set by the program entry (0 before that).
void SetApplicationWindowHandle(HWND AHandle);
HWND ApplicationWindowHandle();

// The first window of the class (0 when none), and the one after AAfter.
// There is no window hierarchy here: AParent must be 0, else nothing is found.
HWND FindProgramWindow(quint8 AIndex);
HWND FindNextProgramWindow(HWND AParent, HWND AAfter, quint8 AIndex);
// Every window of the class, in the directory's order; returns the last one
// (0 when none).
HWND FindProgramWindows(quint8 AIndex, QList<HWND>& AHandles);

// Posts to every window of the class; the result of the last post, false
// when there is no window.
bool PostToProgramWindows(quint8 AIndex, quint32 AMsg, quintptr AWParam, qintptr ALParam);
// WM_COPYDATA (dwData 0, the bytes without a terminator) to every window of
// the class, one after the other, each handling it before the next gets it.
// ATimeoutMs bounds the whole call; windows not reached by then are skipped.
// Always returns 0.
int SendTextToProgramWindows(quint8 AIndex, const QByteArray& AText,
                             int ATimeoutMs = ProgramSendTimeoutMs);

// One trace line to the debug viewer; nothing happens when none runs.
// The text goes in the ANSI code page. Always returns 0.
int DebugTrace(const QByteArray& AText);
int DebugTrace(const QString& AText);

// Help files live in the install root's Help folder and open with the
// desktop's handler for them; a missing file, or one the desktop cannot
// open, gets a message box. AOwner is not used: the help never belongs to
// one of our windows.
void ShowHelpFile(QObject* AOwner, const QString& AHelpFile, const QString& ATopic);
// "quillstack.chm"; an empty topic opens "overview-welcome.htm".
void ShowHelpTopic(QObject* AOwner, const QString& ATopic);
// "vellconvert.chm"; an empty topic opens "overview-intro.htm".
void ShowConvertHelpTopic(QObject* AOwner, const QString& ATopic);

// Opens base + query ("?" put in front of a query that lacks it) in the
// user's browser. Only http and https pages are opened; false otherwise.
bool OpenWebPage(const QString& ABaseUrl, const QString& AQuery);

// Makes the suite's main program the user's Open-with choice for the file
// extension (AEnable), or gives the previous choice back.
void SetExplorerOpenWith(const QString& AExt, bool AEnable);

} // namespace qs
