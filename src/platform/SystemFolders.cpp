/*
 * Finds the host's folders, each from an override environment variable, then an XDG variable or
 * desktop setting, then a fixed default below the home folder. Every path is returned without
 * trailing slashes. temp() and runtimeDir() also create their folder owner-only through
 * ensurePrivateFolder().
 */
#include "platform/SystemFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace qs::sysfolders {

namespace {

QString stripSlash(QString p)
{
    // Trims trailing slashes but keeps the root: "/tmp//" gives "/tmp", "/" stays "/".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString homeDir()
{
    return QDir::homePath();
}

} // namespace

QString envValue(const char* name)
{
    QString v = qEnvironmentVariable(name);
    // A value made only of blanks counts as unset.
    while (!v.isEmpty() && v.back().isSpace())
        v.chop(1);
    return v;
}

bool ensurePrivateFolder(const QString& path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow links, so a link at path, even to a private folder, is refused; the
    // folder must belong to the effective user.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // chmod runs only when the permission bits differ, such as 0755 becoming 0700.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString userAppData()
{
    QString v = envValue("QS_USER_APPDATA");
    if (v.isEmpty())
        v = envValue("XDG_DATA_HOME");
    if (v.isEmpty())
        v = homeDir() + QStringLiteral("/.local/share");
    return stripSlash(v);
}

QString commonAppData()
{
    QString v = envValue("QS_COMMON_APPDATA");
    if (!v.isEmpty())
        return stripSlash(v);
    // access() tests the process's real user, not its effective one.
    if (::access("/var/lib", W_OK) == 0)
        return QStringLiteral("/var/lib");
    return userAppData();
}

QString appDataParent()
{
    // The text before the last slash: "/home/u/.local/share" gives "/home/u/.local".
    QString p = QFileInfo(userAppData()).path();
    return stripSlash(p);
}

QString documents()
{
    QString v = envValue("QS_DOCUMENTS");
    if (v.isEmpty())
        v = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (v.isEmpty())
        v = homeDir() + QStringLiteral("/Documents");
    return stripSlash(v);
}

QString temp()
{
    QString v = envValue("QS_TEMP");
    if (v.isEmpty())
        v = QDir::tempPath() + QStringLiteral("/quillstack-") + QString::number(::geteuid());
    v = stripSlash(v);
    // The path is returned whether or not the folder could be made private.
    ensurePrivateFolder(v);
    return v;
}

QString programFolder()
{
    QString v = envValue("QS_PROGRAM_DIR");
    if (v.isEmpty() && QCoreApplication::instance())
        v = QCoreApplication::applicationDirPath();
    return stripSlash(v);
}

QString systemDrive()
{
    // The root becomes "" so that systemDrive() + "/" + name still gives "/name"; "/mnt/c/" gives
    // "/mnt/c", and unset gives "".
    return stripSlash(envValue("QS_SYSTEM_DRIVE")) == QStringLiteral("/")
               ? QString()
               : stripSlash(envValue("QS_SYSTEM_DRIVE"));
}

QString configHome()
{
    QString v = envValue("QS_CONFIG_HOME");
    if (v.isEmpty())
        v = envValue("XDG_CONFIG_HOME");
    if (v.isEmpty())
        v = homeDir() + QStringLiteral("/.config");
    return stripSlash(v);
}

QString runtimeDir()
{
    QString v = envValue("QS_RUNTIME_DIR");
    if (v.isEmpty())
        v = envValue("XDG_RUNTIME_DIR");
    if (v.isEmpty())
        v = temp() + QStringLiteral("/run");
    v = stripSlash(v);
    ensurePrivateFolder(v);
    return v;
}

} // namespace qs::sysfolders
