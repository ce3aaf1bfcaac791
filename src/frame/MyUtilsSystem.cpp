/*
 * Answers system questions for callers written against Windows names, using Qt, POSIX calls and
 * the host's folder service. The version checks return constants. The app-data lookups ask
 * sysfolders first and fall back to the value stored under the Shell Folders key, read through
 * RegReadString. Message boxes go through messageService, with a request built from a
 * Windows-style type code.
 */
#include "frame/MyUtilsSystem.h"

#include "frame/MyUtilsRegistry.h"
#include "platform/MessageService.h"
#include "platform/SystemFolders.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace qs {

namespace {

const QString kShellFolders =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

QString trimEnd(QString s)
{
    // Only trailing white space is dropped; leading blanks are kept.
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

bool IsVistaOrLater()
{
    return true;
}

bool IsWindows10OrLater()
{
    return true;
}

bool IsWow64()
{
    return false;
}

QString GetComputerNameStr()
{
    return QSysInfo::machineHostName();
}

QString GetWindowsUserName()
{
    // sysconf can report -1 when there is no fixed limit; 16384 bytes are used then. A buffer too
    // small makes getpwuid_r fail, which gives the empty result.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // The lookup uses the effective user id, so the answer is the account the process acts as.
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

QString GetMyDocumentsFolder()
{
    return trimEnd(sysfolders::documents());
}

QString GetCommonAppDataFolder()
{
    const QString dir = sysfolders::commonAppData();
    // The host's folder must exist as a directory. Otherwise the fallback is whatever
    // RegReadString leaves in stored.
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        return dir;
    QString stored;
    RegReadString(HKEY_LOCAL_MACHINE, kShellFolders, QStringLiteral("Common AppData"), stored,
                  IsWow64());
    return stored;
}

QString GetUserAppDataFolder()
{
    const QString dir = sysfolders::userAppData();
    // Here any non-empty text is accepted; unlike the common folder, its existence is not checked.
    if (!dir.isEmpty())
        return dir;
    QString stored;
    RegReadString(HKEY_CURRENT_USER, kShellFolders, QStringLiteral("AppData"), stored);
    return stored;
}

QString GetAppDataParentPath()
{
    return sysfolders::appDataParent();
}

QString GetEnvironmentVariableStr(const QString& name)
{
    // An empty name, or one holding '=', cannot name a variable, so it gives empty text before the
    // environment is read.
    if (name.isEmpty() || name.contains(u'='))
        return {};
    return sysfolders::envValue(name.toLocal8Bit().constData());
}

QString GetSystemDrive()
{
    return sysfolders::systemDrive();
}

bool IsCtrlKeyDown()
{
    // queryKeyboardModifiers needs a QGuiApplication. With none, or with only a core application,
    // the answer is false and the call is never made.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

int ShowMessageBox(const QVariant& message, const QString& caption, int type, QObject* owner)
{
    MessageRequest r;
    r.text = message.toString();
    r.caption = caption.isEmpty() ? QStringLiteral("Message") : caption;
    r.buttons = type == 1 ? MessageButtons::YesNoCancel
                          : type == 2 ? MessageButtons::YesNo : MessageButtons::OK;
    r.icon = MessageIcon::None;
    r.owner = owner;
    return messageService().show(r);
}

} // namespace qs
