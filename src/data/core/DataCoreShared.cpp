#include "data/core/DataCore.h"

#include "data/DataLog.h"
#include "data/core/DataCorePaths.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsShell.h"
#include "frame/MyUtilsSystem.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// The change notices computers leave each other in the shared folder, and
// the local copy of the shared folders.
namespace qs {

using datacore::joinPath;

namespace {

// Names that other computers' notices take first before this one gives up.
constexpr int kNoticeNameAttempts = 16;
// Far more than a notice's one line.
constexpr qint64 kNoticeMax = 64 * 1024;

// Deletes every entry inside AFolder, never the folder itself; failures are ignored.
void clearFolder(const QString& AFolder)
{
    if (!FolderExists(AFolder))
        return;
    const QStringList entries = QDir(AFolder).entryList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        DeleteFileOrFolder(joinPath(AFolder, name), true);
}

} // namespace

// ---- change notices ----------------------------------------------------------------------

void TDataCore::PostTransactionUpdateMessage(const QString& APath)
{
    QString folder = APath;
    if (folder.isEmpty()) {
        const QString transactions = SharedDirTransactions();
        if (transactions.isEmpty())
            return;
        folder = transactions + QStringLiteral("/Local");
    }
    if (!FolderExists(folder))
        return;
    const QString stamp = FModel.clock().now().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    const QString first =
        joinPath(folder, QStringLiteral("UPDATE-") + stamp + QStringLiteral("-001.txt"));
    // Written by an XML writer: names may hold "&", "<" or quotes.
    QString line;
    QXmlStreamWriter xml(&line);
    xml.writeStartElement(QStringLiteral("QSUpdate"));
    xml.writeAttribute(QStringLiteral("Computer"), GetComputerNameStr());
    xml.writeAttribute(QStringLiteral("Username"), FModel.userName());
    xml.writeAttribute(QStringLiteral("Application"), ApplicationName);
    xml.writeEndElement();
    const QByteArray bytes = text::toAnsi(line.trimmed());
    // Another computer reads a notice as soon as it has its name: it gets
    // the name only complete, and never one that another computer's notice
    // took meanwhile (that one moves on to the next free name). Nobody waits
    // for a notice, so a failed one is only logged: the other computers
    // miss this change until the next.
    const ConfinedFolder dir(folder);
    QString name = GetUniqueFileName(first);
    QString error;
    for (int attempt = 0; attempt < kNoticeNameAttempts; ++attempt) {
        switch (dir.createFile(QFileInfo(name).fileName(), bytes, {}, nullptr, &error)) {
        case ConfinedFolder::Create::Created:
            return;
        case ConfinedFolder::Create::NameTaken:
            name = GetUniqueFileName(first);
            continue;
        case ConfinedFolder::Create::Failed:
            break;
        }
        break;
    }
    qCWarning(lcData) << "Change notice not written:" << name << error;
}

bool TDataCore::ReadTransactionUpdateMessage(const QString& AFileName, TRecTransaction& ARec)
{
    // Notices lie where other computers and users write: only a regular
    // file of a notice's size is read, and nothing else is waited on.
    const QFileInfo fi(AFileName);
    QByteArray bytes;
    if (ConfinedFolder(fi.absolutePath()).readRegular(fi.fileName(), kNoticeMax, &bytes) !=
        ConfinedFolder::Read::Ok)
        return false;
    QXmlStreamReader xml(text::fromAnsi(bytes));
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // No document type: nothing to declare or expand entities with.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return false;
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes a = xml.attributes();
            ARec.Computer = a.value(QStringLiteral("Computer")).toString();
            ARec.Username = a.value(QStringLiteral("Username")).toString();
            ARec.Application = a.value(QStringLiteral("Application")).toString();
            return true;
        }
    }
    return false;
}

void TDataCore::ClearTransactionsFolders()
{
    clearFolder(FModel.dataRoot() + QStringLiteral("/Transactions"));
    const QString shared = SharedDirTransactions();
    if (!shared.isEmpty())
        clearFolder(shared);
}

// ---- local copy of the shared folders ----------------------------------------------------

void TDataCore::CopySharedFolder(const QString& AFolder)
{
    // A name, never a path: the copy goes below <data>/Shared only.
    if (AFolder.isEmpty() || AFolder.contains(u'/') || AFolder == u'.' ||
        AFolder == QLatin1String(".."))
        return;
    const QString localRoot = FModel.dataRoot() + QStringLiteral("/Shared");
    const QString local = joinPath(localRoot, AFolder);
    const QString shared = GetSharedDir().trimmed();
    if (shared.isEmpty()) {
        DeleteFileOrFolder(local, true);
        return;
    }
    if (!FolderExists(shared))
        return;
    // Everything below happens in the local copies' folder as opened and as
    // it really lies, so a name on the way swapped for a link meanwhile
    // moves no copy, rename or delete elsewhere.
    const ConfinedFolder root = ConfinedFolder::openMaking(localRoot);
    const QString base = root.realPath();
    if (base.isEmpty())
        return;
    const QString here = joinPath(base, AFolder);
    const QString source = joinPath(shared, AFolder);
    if (!FolderExists(source)) {
        DeleteFileOrFolder(here, true);
        return;
    }
    // Copied beside the old copy first: a share that drops mid-copy must not
    // leave us without the copy we fall back on.
    const QString fresh = GetUniqueFolderName(here + QStringLiteral(".new"));
    const int flags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
    if (!ShellFileOperation(source, fresh, flags, FO_COPY)) {
        DeleteFileOrFolder(fresh, true);
        return;
    }
    const QString old = GetUniqueFolderName(here + QStringLiteral(".old"));
    const QString freshName = QFileInfo(fresh).fileName();
    const QString oldName = QFileInfo(old).fileName();
    if (FolderExists(here) && !root.rename(AFolder, oldName)) {
        DeleteFileOrFolder(fresh, true);
        return;
    }
    if (!root.rename(freshName, AFolder)) {
        root.rename(oldName, AFolder);
        DeleteFileOrFolder(fresh, true);
        return;
    }
    DeleteFileOrFolder(old, true);
}

void TDataCore::CopySharedFolders()
{
    if (GetSharedDisabled() || GetSharedDir().trimmed().isEmpty() || !CanAccessSharedDir())
        return;
    for (const char* folder : {"Forms", "Stamps", "Settings"})
        CopySharedFolder(QString::fromLatin1(folder));
    CopySharedStamps();
}

void TDataCore::CleanPIDsFolder()
{
    DeleteOldFiles(FModel.dataRoot() + QStringLiteral("/PIDs"), QStringLiteral(".txt"), 2);
}

} // namespace qs
