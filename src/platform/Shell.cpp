/*
 * Carries out the Shell operations on a Linux desktop through Qt and the xdg-mime tool, and holds
 * the process-wide Shell choice. openDocument() sends every request through urlForDocument(), so
 * only absolute local paths, local file URLs and http or https pages reach QDesktopServices.
 * createShortcut() and resolveShortcut() wrap the static shortcutBytes() and shortcutTarget() with
 * a file write and a size-capped read.
 */
#include "platform/Shell.h"

#include "platform/AtomicFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qs {

namespace {

// The first line of every shortcut file; shortcutTarget() compares the trimmed first line to it
// exactly.
const char kShortcutHeader[] = "[QuillstackShortcut]";

// Not owned; null makes shell() return its own fallback.
Shell* g_shell = nullptr;

} // namespace

QString LinuxShell::urlForDocument(const QString& pathOrUrl)
{
    // Surrounding blanks are dropped first, so a path pasted with a trailing newline still opens.
    const QString s = pathOrUrl.trimmed();
    if (s.isEmpty())
        return {};
    if (s.startsWith(u'/'))
        return QUrl::fromLocalFile(QDir::cleanPath(s)).toString(QUrl::FullyEncoded);
    // StrictMode marks malformed escapes and illegal characters invalid instead of repairing them,
    // so they are refused here.
    const QUrl url(s, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        if (url.host().isEmpty())
            return {};
        return url.toString(QUrl::FullyEncoded);
    }
    if (scheme == u"file") {
        // Only local files: a file URL with a host would reach out to the network.
        if (!url.host().isEmpty() && url.host() != u"localhost")
            return {};
        // Rebuilt from its local path only, so any query or fragment is dropped.
        return QUrl::fromLocalFile(url.toLocalFile()).toString(QUrl::FullyEncoded);
    }
    // Relative paths and other schemes (javascript:, ftp:, smb:, ...) are refused.
    return {};
}

bool LinuxShell::openDocument(const QString& pathOrUrl)
{
    const QString url = urlForDocument(pathOrUrl);
    if (url.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

bool LinuxShell::hasApplicationFor(const QString& fileName)
{
    // xdg-mime knows the desktop's default handlers; without it we cannot tell.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Unknown counts as yes, so callers hold back only when a handler is known to be missing.
    if (xdgMime.isEmpty())
        return true;
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), contentTypeOf(fileName)});
    // A hang past three seconds or a crash counts like a missing tool: the process is killed,
    // reaped for up to a second, and the answer is yes.
    if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    // Empty output means no default handler is set for that type.
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

bool LinuxShell::runProgram(const QString& program, const QStringList& args,
                            const QString& workingDir)
{
    if (program.trimmed().isEmpty())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    return p.startDetached();
}

bool LinuxShell::moveToTrash(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFile::moveToTrash(path);
}

QString LinuxShell::browseForFolder(QObject*, const QString&, const QString&)
{
    // Without a dialog this always answers as if cancelled.
    return {};
}

QByteArray LinuxShell::shortcutBytes(const QString& target)
{
    // A line break would end the Target= line and let the rest pose as another key, so such
    // targets get no shortcut.
    if (target.isEmpty() || target.contains(u'\n') || target.contains(u'\r'))
        return {};
    // A relative target is made absolute against the current folder: "a.txt" run from /home/u
    // gives Target=/home/u/a.txt and WorkingDir=/home/u.
    const QString absTarget = QFileInfo(target).absoluteFilePath();
    QByteArray body(kShortcutHeader);
    body += "\nTarget=" + absTarget.toUtf8();
    body += "\nWorkingDir=" + QFileInfo(absTarget).path().toUtf8() + "\n";
    return body;
}

QString LinuxShell::shortcutTarget(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != kShortcutHeader)
        return {};
    // The first Target= line wins, after a CR from CR LF endings is cut; its value is returned
    // unchecked.
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.startsWith("Target="))
            return QString::fromUtf8(line.mid(7));
    }
    return {};
}

bool LinuxShell::createShortcut(const QString& linkFile, const QString& target)
{
    const QByteArray body = shortcutBytes(target);
    return !linkFile.isEmpty() && !body.isEmpty() && saveFileAtomically(linkFile, body);
}

QString LinuxShell::resolveShortcut(const QString& linkFile)
{
    // Nothing that blocks: a FIFO swapped in after a look would wait for a
    // writer.
    QByteArray bytes;
    if (ConfinedFolder::readRegularPath(linkFile, kMaxShortcutBytes, &bytes) !=
        ConfinedFolder::Read::Ok)
        return {};
    return shortcutTarget(bytes);
}

QString LinuxShell::contentTypeOf(const QString& fileName)
{
    // Built once; MatchExtension decides by the name alone, so the file is never opened and need
    // not exist.
    static const QMimeDatabase db;
    return db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
}

Shell& shell()
{
    static LinuxShell fallback;
    return g_shell ? *g_shell : fallback;
}

void setShell(Shell* s)
{
    g_shell = s;
}

} // namespace qs
