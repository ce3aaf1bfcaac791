#include "frame/MyUtilsShell.h"

#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace qs {

namespace {

bool entryExists(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool copyLink(const QString& from, const QString& to)
{
    // Keep the link as it is (relative targets stay relative).
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(from).constData(), target.data(), target.size());
    if (n < 0 || n >= target.size())
        return false;
    target.truncate(n);
    return ::symlink(target.constData(), QFile::encodeName(to).constData()) == 0;
}

// Copies a file, a link or a whole folder; special files are left out.
bool copyRecursive(const QString& from, const QString& to)
{
    const QFileInfo fi(from);
    if (fi.isSymLink())
        return copyLink(from, to);
    if (fi.isDir()) {
        if (!QDir().mkpath(to))
            return false;
        const QFileInfoList list = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : list) {
            if (!copyRecursive(e.filePath(), to + u'/' + e.fileName()))
                return false;
        }
        return true;
    }
    if (!fi.isFile())
        return true;
    return QFile::copy(from, to);
}

bool removePermanently(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isDir() && !fi.isSymLink())
        QDir(path).removeRecursively(); // does not follow links inside
    else
        QFile::remove(path);
    return !entryExists(path);
}

bool renamePath(const QString& from, const QString& to, bool& crossDevice)
{
    crossDevice = false;
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    crossDevice = errno == EXDEV;
    return false;
}

bool confirm(const QString& text, const QString& caption)
{
    return showMessage(text, caption, MessageButtons::YesNo, MessageIcon::Question) == IDYES;
}

bool isProgram(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isExecutable())
        return false;
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    for (const char* name :
         {"application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
          "application/x-shellscript", "application/vnd.appimage"}) {
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

bool ShellFileOperation(const QString& AFrom, const QString& ATo, int AFlags, int AOperation)
{
    const bool showErrors = !(AFlags & FOF_NOERRORUI);
    const bool askFirst = !(AFlags & FOF_NOCONFIRMATION);
    const auto fail = [&](const QString& text) {
        if (showErrors)
            showMessage(text, QStringLiteral("Error"), MessageButtons::OK, MessageIcon::Error);
        return false;
    };

    QString from = AFrom.trimmed();
    if ((AOperation == FO_MOVE || AOperation == FO_DELETE || AOperation == FO_RENAME) &&
        from.size() > 1)
        from = ExcludePathDelimiter(from);
    const QString to = ATo.trimmed();
    if (from.isEmpty())
        return fail(QStringLiteral("No file was given."));
    if (!entryExists(from))
        return fail(QStringLiteral("Cannot find '%1'.").arg(from));
    const bool fromIsDir = QFileInfo(from).isDir() && !QFileInfo(from).isSymLink();

    if (AOperation == FO_DELETE) {
        if (isProtectedPath(from))
            return fail(QStringLiteral("'%1' cannot be deleted.").arg(from));
        const bool toTrash = AFlags & FOF_ALLOWUNDO;
        if (askFirst &&
            !confirm(
                toTrash
                    ? QStringLiteral("Are you sure you want to move '%1' to the trash?").arg(from)
                    : QStringLiteral("Are you sure you want to permanently delete '%1'?").arg(from),
                fromIsDir ? QStringLiteral("Delete Folder") : QStringLiteral("Delete File")))
            return false;
        const bool ok = toTrash ? shell().moveToTrash(from) : removePermanently(from);
        return ok || fail(QStringLiteral("Cannot delete '%1'.").arg(from));
    }

    if (AOperation != FO_MOVE && AOperation != FO_COPY && AOperation != FO_RENAME)
        return fail(QStringLiteral("Unknown file operation."));
    if (to.isEmpty())
        return fail(QStringLiteral("No destination was given for '%1'.").arg(from));

    QString target = to;
    if (AOperation == FO_RENAME && !to.contains(u'/'))
        target = ExtractFilePath(from) + to;
    else if (AOperation != FO_RENAME && QFileInfo(to).isDir())
        target = IncludePathDelimiter(to) + QFileInfo(from).fileName();
    target = ExcludePathDelimiter(target);

    const QString absFrom = cleanAbsolute(from);
    const QString absTarget = cleanAbsolute(target);
    if (absFrom == absTarget)
        return fail(QStringLiteral("'%1' and its destination are the same.").arg(from));
    if (fromIsDir && absTarget.startsWith(absFrom + u'/'))
        return fail(QStringLiteral("Cannot put '%1' into itself.").arg(from));
    if (AOperation != FO_COPY && isProtectedPath(from))
        return fail(QStringLiteral("'%1' cannot be moved.").arg(from));

    if (entryExists(target)) {
        const QFileInfo t(target);
        // Files replace files; folders are never merged or replaced.
        if (fromIsDir || (t.isDir() && !t.isSymLink()))
            return fail(QStringLiteral("Cannot replace '%1'.").arg(target));
        if (askFirst &&
            !confirm(
                QStringLiteral("'%1' already exists.\n\nDo you want to replace it?").arg(target),
                QStringLiteral("Confirm Replace")))
            return false;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());

    if (AOperation == FO_COPY) {
        if (entryExists(target) && !QFile::remove(target))
            return fail(QStringLiteral("Cannot replace '%1'.").arg(target));
        if (!copyRecursive(from, target)) {
            removePermanently(target);
            return fail(QStringLiteral("Cannot copy '%1' to '%2'.").arg(from, target));
        }
        return true;
    }

    bool crossDevice = false;
    if (renamePath(from, target, crossDevice))
        return true;
    if (!crossDevice)
        return fail(QStringLiteral("Cannot move '%1' to '%2'.").arg(from, target));
    // Another file system: copy everything first, and remove the source only
    // when the copy is complete.
    if (entryExists(target) && !QFile::remove(target))
        return fail(QStringLiteral("Cannot replace '%1'.").arg(target));
    if (!copyRecursive(from, target)) {
        removePermanently(target);
        return fail(QStringLiteral("Cannot move '%1' to '%2'.").arg(from, target));
    }
    return removePermanently(from) ||
           fail(QStringLiteral("Cannot remove '%1' after copying it.").arg(from));
}

namespace {

int commonFlags(bool showErrors, bool showProgress, bool askFirst)
{
    int flags = FOF_NOCONFIRMMKDIR;
    if (!showErrors)
        flags |= FOF_NOERRORUI;
    if (!askFirst)
        flags |= FOF_NOCONFIRMATION;
    if (!showProgress)
        flags |= FOF_SILENT;
    return flags;
}

} // namespace

bool ShellMove(const QString& AFrom, const QString& ATo, bool AShowErrors, bool AShowProgress,
               bool AConfirm)
{
    return ShellFileOperation(AFrom, ATo,
                              commonFlags(AShowErrors, AShowProgress, AConfirm) | FOF_ALLOWUNDO |
                                  FOF_NOCOPYSECURITYATTRIBS,
                              FO_MOVE);
}

bool ShellMoveQuiet(const QString& AFrom, const QString& ATo, bool AShowErrors)
{
    return ShellMove(AFrom, ATo, AShowErrors, false, false);
}

bool ShellCopy(const QString& AFrom, const QString& ATo, bool AShowErrors, bool AShowProgress,
               bool AConfirm)
{
    return ShellFileOperation(
        AFrom, ATo, commonFlags(AShowErrors, AShowProgress, AConfirm) | FOF_ALLOWUNDO, FO_COPY);
}

bool ShellDelete(const QString& APath, bool AShowErrors, bool AShowProgress, bool APermanent,
                 bool AConfirm)
{
    int flags = commonFlags(AShowErrors, AShowProgress, AConfirm);
    if (!APermanent)
        flags |= FOF_ALLOWUNDO;
    return ShellFileOperation(APath, QString(), flags, FO_DELETE);
}

bool OpenFileWithShell(const QString& AFile, const QString& AFolder, const QString& AParams)
{
    const QString file = AFile.trimmed();
    const bool isWeb = file.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
                       file.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    bool ok = false;
    bool known = true;
    if (isWeb) {
        ok = shell().openDocument(file);
    } else if (!file.isEmpty()) {
        const QString path = (!IsFullPath(file) && !AFolder.isEmpty())
                                 ? IncludePathDelimiter(AFolder) + file
                                 : cleanAbsolute(file);
        if (entryExists(path)) {
            if (isProgram(path))
                ok = shell().runProgram(path, QProcess::splitCommand(AParams), AFolder);
            else
                ok = shell().openDocument(path);
            if (!ok)
                known = shell().hasApplicationFor(path);
        }
    }
    if (ok)
        return true;
    if (!known)
        showMessage(QStringLiteral("No application is specified to open this file."),
                    QStringLiteral("Unknown File Extension"));
    else
        showMessage(QStringLiteral("Unable to open '%1'.").arg(AFile),
                    QStringLiteral("Cannot Open"));
    return false;
}

bool RunElevated(QObject*, const QString& AFile, const QString& AParams)
{
    return shell().runProgram(AFile, QProcess::splitCommand(AParams), QString());
}

void ShowIndexingOptions(QObject*) {}

QString ResolveShortcut(const QString& ALinkFile)
{
    const QFileInfo fi(ALinkFile);
    if (!fi.isFile() || fi.suffix().compare(QStringLiteral("lnk"), Qt::CaseInsensitive) != 0)
        return {};
    return shell().resolveShortcut(ALinkFile);
}

void CreateShortcut(const QString& ALinkFile, const QString& ATarget)
{
    if (QFileInfo(ALinkFile).suffix().compare(QStringLiteral("lnk"), Qt::CaseInsensitive) == 0)
        shell().createShortcut(ALinkFile, ATarget);
}

} // namespace qs
