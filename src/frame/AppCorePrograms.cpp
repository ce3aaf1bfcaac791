/*
 * Helps the suite's programs find and message each other's top-level windows, open help files and
 * web pages, and set the user's Open-with choice. A window class is named by its index in a fixed
 * table. FindProgramWindow and FindNextProgramWindow walk the windows of one class, and the
 * posting and sending functions build on that walk. The application window handle is kept in one
 * module-level variable and goes along as the sender of each WM_COPYDATA text. The Open-with
 * functions write the user's registry hive and keep the previous choice in "LastUserChoice" so
 * that disabling can restore it.
 */
#include "frame/AppCorePrograms.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsRegistry.h"
#include "frame/MyUtilsShell.h"
#include "frame/MyUtilsSystem.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"
#include "platform/TextCodec.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QUrl>

namespace qs {

// The index comments must agree with the pw constants in the header, which pick entries by number.
const char* const ProgramWindowClasses[ProgramWindowClassCount] = {
    "TfrmVellProcess",           // 0
    "TfrmVellOCR",               // 1
    "TfrmDocVW",                 // 2
    "TfrmProgressVW",            // 3
    "TfrmQuillstackProgressVW",  // 4
    "TfrmVellConvertProgressVW", // 5
    "TfrmQuillstack",            // 6
    "TfrmQuillstackAdmin",       // 7
    "TfrmQuillstackScanner",     // 8
    "TfrmQuillstackPortal",      // 9
    "TfrmSAOMonitor",            // 10
    "TfrmHub",                   // 11
    "TfrmVellPDF",               // 12
    "TfrmFind",                  // 13
    "TfrmIdx",                   // 14
    "TfrmVellConvert",           // 15
    "TfrmSAO",                   // 16
    "TfrmQuillstackSAO",         // 17
    "TfrmWatch",                 // 18
    "TfrmAddDestination",        // 19
    "TfrmVellConvertAgent",      // 20
    "TfrmVellConvertAgentEx",    // 21
    "TfrmVellConvertScheduler",  // 22
    "TfrmConvertAgent",          // 23
    "TfrmVellDebug",             // 24
    "TQuillstackAddin",          // 25
    "TQSOutsideIn",              // 26
    "TfrmQuillstackThumbs",      // 27
    "TfrmAgent",                 // 28
};

namespace {

// Stays 0 until SetApplicationWindowHandle runs, and texts sent before then carry 0 as their
// sender.
HWND g_appWindow = 0;

const QString kOpenWithProgram = QStringLiteral("Quillstack.exe");

QString fileExtsKey(const QString& ext)
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\%1")
        .arg(ext);
}

QString readHKCU(const QString& key, const QString& name)
{
    QString value;
    if (!RegReadString(HKEY_CURRENT_USER, key, name, value))
        return {};
    return value;
}

// Step one of the Open-with choice: our program in the extension's list.
void addToOpenWithList(const QString& listKey)
{
    // The first letter already holding our program ends the search. Otherwise the first free
    // letter takes it. When all 26 letters are taken, nothing is written.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const QString name(QChar::fromLatin1(letter));
        QString value;
        if (RegReadString(HKEY_CURRENT_USER, listKey, name, value)) {
            if (value.compare(kOpenWithProgram, Qt::CaseInsensitive) == 0)
                return;
            continue;
        }
        // A value of another type still takes the letter.
        if (RegValueExists(HKEY_CURRENT_USER, listKey, name))
            continue;
        RegWriteString(HKEY_CURRENT_USER, listKey, name, kOpenWithProgram);
        // A new letter goes at the end of MRUList: with "ab" and new letter "c" it becomes "abc".
        QString mru = readHKCU(listKey, QStringLiteral("MRUList"));
        if (!mru.contains(name)) {
            mru += name;
            RegWriteString(HKEY_CURRENT_USER, listKey, QStringLiteral("MRUList"), mru);
        }
        return;
    }
}

} // namespace

QString ProgramWindowClass(quint8 AIndex)
{
    // Indexes 29 to 255 give "", which makes the find functions return 0.
    if (AIndex >= ProgramWindowClassCount)
        return {};
    return QString::fromLatin1(ProgramWindowClasses[AIndex]);
}

void SetApplicationWindowHandle(HWND AHandle)
{
    g_appWindow = AHandle;
}

HWND ApplicationWindowHandle()
{
    return g_appWindow;
}

HWND FindProgramWindow(quint8 AIndex)
{
    const QString cls = ProgramWindowClass(AIndex);
    return cls.isEmpty() ? 0 : win::findWindow(cls);
}

HWND FindNextProgramWindow(HWND AParent, HWND AAfter, quint8 AIndex)
{
    const QString cls = ProgramWindowClass(AIndex);
    // Any non-zero parent ends the walk at once, because the directory has no child windows.
    if (AParent != 0 || cls.isEmpty())
        return 0;
    return win::findWindowEx(AAfter, cls);
}

HWND FindProgramWindows(quint8 AIndex, QList<HWND>& AHandles)
{
    AHandles.clear();
    HWND last = 0;
    // The walk ends when the directory returns 0 after the last window of the class.
    for (HWND h = FindProgramWindow(AIndex); h; h = FindNextProgramWindow(0, h, AIndex)) {
        AHandles.append(h);
        last = h;
    }
    return last;
}

bool PostToProgramWindows(quint8 AIndex, quint32 AMsg, quintptr AWParam, qintptr ALParam)
{
    QList<HWND> handles;
    FindProgramWindows(AIndex, handles);
    bool result = false;
    // Each post overwrites result, so an earlier failure is hidden by a later success.
    for (HWND h : handles)
        result = win::postMessage(h, AMsg, AWParam, ALParam);
    return result;
}

int SendTextToProgramWindows(quint8 AIndex, const QByteArray& AText, int ATimeoutMs)
{
    QList<HWND> handles;
    FindProgramWindows(AIndex, handles);
    // One deadline covers all receivers. With 2000 ms, a first window taking 1500 ms leaves the
    // second 500 ms, and a later one none.
    const QDeadlineTimer deadline(ATimeoutMs);
    for (HWND h : handles) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        win::sendCopyData(h, ApplicationWindowHandle(), 0, AText, int(left));
    }
    return 0;
}

int DebugTrace(const QByteArray& AText)
{
    return SendTextToProgramWindows(pwVellDebug, AText);
}

int DebugTrace(const QString& AText)
{
    // Converted to the ANSI code page before it is sent.
    return DebugTrace(text::toAnsi(AText));
}

void ShowHelpFile(QObject*, const QString& AHelpFile, const QString& ATopic)
{
    const QString path = IncludePathDelimiter(GetHelpPath()) + AHelpFile;
    if (!QFileInfo(path).isFile()) {
        showMessage(QStringLiteral("Cannot find help file: '%1'.").arg(path),
                    QStringLiteral("Help File Not Found"), MessageButtons::OK);
        return;
    }
    // The desktop opens the file with its help viewer at the file's start
    // page: a document handler takes no topic, so ATopic cannot go along.
    Q_UNUSED(ATopic);
    // A file the desktop cannot open goes through OpenFileWithShell, which reports why.
    if (shell().openDocument(path))
        return;
    // One more try that tells the user why it failed.
    OpenFileWithShell(path);
}

void ShowHelpTopic(QObject* AOwner, const QString& ATopic)
{
    const QString topic = ATopic.trimmed();
    ShowHelpFile(AOwner, QStringLiteral("quillstack.chm"),
                 topic.isEmpty() ? QStringLiteral("overview-welcome.htm") : topic);
}

void ShowConvertHelpTopic(QObject* AOwner, const QString& ATopic)
{
    const QString topic = ATopic.trimmed();
    ShowHelpFile(AOwner, QStringLiteral("vellconvert.chm"),
                 topic.isEmpty() ? QStringLiteral("overview-intro.htm") : topic);
}

bool OpenWebPage(const QString& ABaseUrl, const QString& AQuery)
{
    QString query = AQuery;
    // "id=5" becomes "?id=5", "?id=5" is left as it is, and an empty query adds nothing.
    if (!query.isEmpty() && !query.startsWith(u'?'))
        query.prepend(u'?');
    const QString address = ABaseUrl + query;
    // Links may come from settings files and servers: never hand a file,
    // script or other scheme to the desktop as a "web page".
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Mailto links and hostless addresses such as "http:foo" are refused along with other schemes.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return false;
    return OpenFileWithShell(address);
}

void SetExplorerOpenWith(const QString& AExt, bool AEnable)
{
    const QString ext = fileExtsKey(AExt);
    const QString list = ext + QStringLiteral("\\OpenWithList");
    const QString choice = ext + QStringLiteral("\\UserChoice");
    const QString lastChoice = QStringLiteral("LastUserChoice");
    const QString progId = QStringLiteral("Progid");
    const QString application = QStringLiteral("Application");

    // Our program is put in the extension's Open-with list whether enabling or disabling.
    addToOpenWithList(list);
    const QString saved = readHKCU(ext, lastChoice);
    // A blank saved choice means no earlier choice has been stored. Enabling stores one only then,
    // so a second enable cannot save our own choice over it.
    const bool savedBlank = saved.trimmed().isEmpty();

    // Vista and later keep the choice as the UserChoice key's Progid; the key is deleted and
    // written again instead of changed in place.
    if (AEnable && IsVistaOrLater()) {
        if (savedBlank)
            RegWriteString(HKEY_CURRENT_USER, ext, lastChoice, readHKCU(choice, progId));
        if (RegKeyExists(HKEY_CURRENT_USER, choice))
            RegDeleteKey(HKEY_CURRENT_USER, choice);
        RegWriteString(HKEY_CURRENT_USER, choice, progId,
                       QStringLiteral("Applications\\%1").arg(kOpenWithProgram));
    } else if (AEnable) {
        if (savedBlank)
            RegWriteString(HKEY_CURRENT_USER, ext, lastChoice, readHKCU(ext, application));
        RegWriteString(HKEY_CURRENT_USER, ext, application, kOpenWithProgram);
    } else if (IsVistaOrLater()) {
        // Nothing is undone unless the current choice is ours.
        if (!readHKCU(choice, progId).contains(kOpenWithProgram, Qt::CaseInsensitive))
            return;
        if (RegKeyExists(HKEY_CURRENT_USER, choice))
            RegDeleteKey(HKEY_CURRENT_USER, choice);
        // With no saved choice the UserChoice key is just removed, leaving the system default.
        if (!savedBlank) {
            RegWriteString(HKEY_CURRENT_USER, choice, progId, saved);
            RegDeleteValue(HKEY_CURRENT_USER, ext, lastChoice);
        }
    } else {
        if (!readHKCU(ext, application).contains(kOpenWithProgram, Qt::CaseInsensitive))
            return;
        // When the delete fails, the saved choice is neither restored nor cleared.
        if (!RegDeleteValue(HKEY_CURRENT_USER, ext, application))
            return;
        if (!savedBlank) {
            RegWriteString(HKEY_CURRENT_USER, ext, application, saved);
            RegDeleteValue(HKEY_CURRENT_USER, ext, lastChoice);
        }
    }
}

} // namespace qs
