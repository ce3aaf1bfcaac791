// Upload and download: the client's two main transfers.
#include "portal/PortalCore.h"

#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "platform/TextCodec.h"
#include "portal/PortalNames.h"
#include "portal/PortalPump.h"
#include "portal/net/PortalDownloadFile.h"
#include "portal/net/PortalUploadNotes.h"
#include "portal/net/PortalUrls.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace qs {

Q_LOGGING_CATEGORY(lcTransfer, "qs.portal.transfer")

namespace {

// The closing status stays up this long before the panel hides.
constexpr int kEndStatusMs = 200;

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Room a local name must leave for ".10000.qsportal.part" (and "_10000" on
// commit) within the file system's limit of 255 bytes.
constexpr int kMaxLocalNameBytes = 255 - 20;

// Cuts the name (from the end of its stem, keeping the extension) until its
// UTF-8 form fits maxBytes.
QString fitNameLength(const QString& name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    QString ext = dot > 0 ? name.mid(dot) : QString();
    if (ext.toUtf8().size() > maxBytes / 2)
        ext.clear();
    QString stem = ext.isEmpty() ? name : name.left(dot);
    const qsizetype room = maxBytes - ext.toUtf8().size();
    while (!stem.isEmpty() && stem.toUtf8().size() > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + ext;
}

bool isControlChar(QChar c)
{
    return c.unicode() < 0x20 || c.category() == QChar::Other_Control;
}

// Marks a run of transfers for the length of the scope, or until end().
class BatchScope {
public:
    BatchScope(bool& inBatch, bool& signInUsed) : m_inBatch(inBatch)
    {
        m_inBatch = true;
        signInUsed = false;
    }
    ~BatchScope() { end(); }
    void end() { m_inBatch = false; }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

private:
    bool& m_inBatch;
};

// The lines of a batch's box below the names: the reasons of the files that
// failed on the network or at the service, after the usual guess when a
// file failed here.
QStringList reasonLines(const QStringList& reasons, bool localFailure, const QString& guess)
{
    QStringList lines = reasons;
    if (localFailure)
        lines.prepend(guess);
    return lines;
}

// The one box of a batch that ended signed out: every file that did not get
// through, those that failed before it included, with the reasons of those
// that failed for their own. Either the sign-in failed, or it worked and the
// service refused its token before any file went.
// cause: why the sign-in could not reach the service (a refused certificate
// or proxy), when that is known.
void showSignInFailed(const QStringList& names, const QStringList& lines, bool signInWorked,
                      const QString& cause, const QString& verb, const QString& caption,
                      QObject* owner)
{
    const QString what = signInWorked
                             ? QStringLiteral("The Portal refused the new sign-in at once.")
                             : QStringLiteral("Signing in to the Portal again failed.") +
                                   (cause.isEmpty() ? QString() : u' ' + cause);
    ShowMessageBox(what + QStringLiteral(" These files were not ") + verb +
                       QStringLiteral(":\n\n") + names.join(u'\n') +
                       (lines.isEmpty() ? QString() : QStringLiteral("\n\n") + lines.join(u'\n')),
                   caption, 0, owner);
}

const QString kUploadGuess = QStringLiteral("Files may be locked or in use.");
const QString kDownloadGuess = QStringLiteral("Check the permissions on the destination folder.");

} // namespace

QString TRaRavadu::LocalDownloadName(const QString& AName)
{
    // Both separators count: the name may come from a Windows client.
    const qsizetype cut = std::max(AName.lastIndexOf(u'/'), AName.lastIndexOf(u'\\'));
    QString name = AName.mid(cut + 1);
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : name)
        if (forbidden.contains(c) || isControlChar(c))
            c = u'_';
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QString(std::max<qsizetype>(name.size(), 1), u'_');
    return fitNameLength(name, kMaxLocalNameBytes);
}

void TRaRavadu::noteUploadError(const QString& AText)
{
    if (FUploadReason.isEmpty())
        FUploadReason = AText.trimmed();
}

void TRaRavadu::CancelTransfer()
{
    FCancel = true;
    FTransport->cancel();
}

TRaRavadu::BatchFile TRaRavadu::transferBatchFile(const std::function<bool()>& ATry)
{
    for (int tries = 1;; ++tries) {
        // A token refused since the last file: sign in again first.
        signInAgainIfTokenRefused();
        if (batchSignInFailed())
            return BatchFile::BatchEnded;
        const int refusals = FTokenRefusals;
        FLeftOnService = false;
        if (ATry()) {
            // The token works: a later refusal may sign in again.
            FBatchSignInUsed = false;
            return BatchFile::Done;
        }
        // A file that met an expired token did not fail for itself, unless
        // its try left what a second one would double.
        if (FTokenRefusals == refusals || FCancel || FLeftOnService)
            return BatchFile::Failed;
        if (tries > 1)
            return BatchFile::Refused;
    }
}

void TRaRavadu::UploadFiles()
{
    if (isTransferring())
        return;
    QString folder;
    QString filesText;
    FireGetInfo(folder, filesText);
    QStringList files;
    for (const QString& line : text::splitLines(filesText))
        if (!line.trimmed().isEmpty())
            files.append(line.trimmed());
    if (files.isEmpty())
        return;
    const QPersistentModelIndex folderNode = selectedFolderNode();
    if (!folderNode.isValid()) {
        ShowMessageBox(QStringLiteral("You must select a Folder before uploading."),
                       QStringLiteral("Folder Not Selected"), 0, FMessageOwner);
        return;
    }

    FTakenNames.clear();
    noteListedNames(FFolders->record(folderNode).FileID);
    FCancel = false;
    FireProgress(QString(), FCancel, true);
    FIsUploading = true;
    BatchScope batch(FInBatch, FBatchSignInUsed);
    QStringList failed;
    // One line per file that the network or the service failed, with its reason.
    QStringList reasons;
    bool localFailure = false;
    FUploadFolderGone = false;
    int succeeded = 0;
    bool stopped = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        const QString name = fileNameOf(path);
        bool gone = false;
        FRefusedEntry = RefusedEntry{};
        const BatchFile outcome = transferBatchFile([&] {
            FUploadReason.clear();
            FTransferAborted = false;
            // Gone since it was chosen: the user hears of it.
            gone = !QFileInfo(path).isFile();
            if (gone)
                return false;
            FireProgress(QStringLiteral("Uploading ") + name + QStringLiteral(" ..."));
            return RequestUploadFile(path, name);
        });
        if (outcome == BatchFile::BatchEnded) {
            for (qsizetype j = i; j < files.size(); ++j)
                failed.append(fileNameOf(files[j]));
            break;
        }
        if (outcome == BatchFile::Done) {
            ++succeeded;
        } else if (gone) {
            failed.append(name);
            localFailure = true;
        } else if (!FTransferAborted) {
            failed.append(name);
            // Refused with the batch's last token, it needs no line: the
            // batch's box says why.
            if (outcome == BatchFile::Failed && FUploadReason.isEmpty())
                localFailure = true;
            else if (outcome == BatchFile::Failed)
                reasons.append(name + QStringLiteral(": ") + FUploadReason);
        }
        ProcessPendingMessages();
        if (FCancel) {
            stopped = true;
            break;
        }
    }
    FRefusedEntry = RefusedEntry{};
    FTakenNames.clear();

    if (batchSignInFailed()) {
        // Signed out: nothing more goes to the service within the batch.
        FireProgress();
        FIsUploading = false;
        showSignInFailed(failed, reasonLines(reasons, localFailure, kUploadGuess),
                         FSession->PortalSignInFailure == SignInFailure::None,
                         FSession->PortalSignInRefusal, QStringLiteral("uploaded"),
                         QStringLiteral("Upload Problems"), FMessageOwner);
        // What did arrive belongs in the list. After the batch a sign-in may
        // be tried once more, as any later look at the folder would, but not
        // with a password refused just now (a service locks the account after
        // a few); without one the folder is fetched at its next look.
        const QPersistentModelIndex node =
            FUploadFolderGone ? folderNode.parent() : QModelIndex(folderNode);
        if (succeeded > 0) {
            batch.end();
            if (FSession->PortalSignInFailure != SignInFailure::Rejected)
                Initialize();
            if (FSession->PortalInitialized) {
                LoadFolders(node, true);
                // The sign-in read the quota again; the account rows show it.
                LoadItems(false);
            } else if (node.isValid()) {
                FFolders->setRequestedChildern(node, false);
            }
        }
        return;
    }
    // The folder the upload went to, even when the user picked another
    // meanwhile; when it is gone, the level that held it (its own reload
    // could only fail, a second box for the same cause).
    if (FUploadFolderGone)
        LoadFolders(folderNode.parent(), true);
    else if (folderNode.isValid())
        LoadFolders(folderNode, true);
    // The account's storage figure follows what the batch stored.
    if (succeeded > 0)
        LoadItems(true);
    FireProgress(stopped ? QStringLiteral("Uploading Stopped")
                         : QStringLiteral("Successfully Uploaded Files"));
    WaitProcessingMessages(kEndStatusMs);
    if (FSession->PortalSettings.UploadEmail && succeeded > 0 && !stopped)
        ResendSelectedFolderShares();
    FireProgress();
    FIsUploading = false;

    if (!failed.isEmpty()) {
        // The usual guess only for a file that failed here; the others have
        // their reasons (a full quota, a dropped connection, say).
        ShowMessageBox(
            QStringLiteral("The following files could not be uploaded to the Portal:\n\n") +
                failed.join(u'\n') + QStringLiteral("\n\n") +
                reasonLines(reasons, localFailure, kUploadGuess).join(u'\n'),
            QStringLiteral("Upload Problems"), 0, FMessageOwner);
    }
}

bool TRaRavadu::RequestUploadFile(const QString& AFileName, const QString& AFriendlyName)
{
    const TRecFile folder = GetSelectedFolder();
    if (!selectedFolderNode().isValid() || !QFileInfo(AFileName).isFile())
        return false;
    const qint32 id = GetNewFileID(folder.FileID, AFileName, AFriendlyName);
    if (id <= 0)
        return false;
    // Noted before the data goes: a program killed meanwhile leaves an empty
    // entry, which the next sign-in deletes.
    UploadNotes::Note note = uploadNotes().add(id);

    const int refusals = FTokenRefusals;
    const HttpResult r =
        FTransport->HttpPostFile(FileDataUrl(*FSession, QString::number(id)), AFileName);
    bool ok = r.succeeded();
    // A success status with an error object is still a refusal.
    const json reply = r.transportOk && r.complete ? parseJson(QString::fromUtf8(r.body)) : json();
    if (reply.is_object() && IsJSONError(reply)) {
        ok = false;
        noteUploadError(errorWords());
    }
    if (ok) {
        note.settle();
        return true;
    }
    qCWarning(lcTransfer).noquote()
        << "upload data failed: status" << r.httpStatus << "code" << r.errorCode;
    if (r.cancelled)
        FTransferAborted = true;
    else
        noteUploadError(transferFailureReason(r, QStringLiteral("upload")));
    // A refusal sent before the body was read, the connection closed while
    // the body still went out: its status line is all that came, and enough.
    if (r.httpStatus == 401)
        noteTokenRefused();
    // The entry without its data must not stay behind; when the delete
    // fails, its note leaves it to the next sign-in.
    if (deleteFailedUploadEntry(id)) {
        note.settle();
        return false;
    }
    // The service may have kept the data before it refused the token: sent
    // again with the new one, the file could be there twice. (Signed out,
    // the batch ends anyway, and its box tells why.)
    if (FTokenRefusals != refusals && !batchSignInFailed()) {
        FLeftOnService = true;
        FUploadReason = QStringLiteral("the portal refused the sign-in after the upload, and its "
                                       "entry \"%1\" could not be removed; it was not sent "
                                       "again, so that it is not stored twice")
                            .arg(FUploadEntryName);
    }
    return false;
}

bool TRaRavadu::deleteFailedUploadEntry(qint32 AFileID)
{
    // When the token has just expired, the clean-up signs in again first.
    signInAgainIfTokenRefused();
    // Signed out for the rest of the batch: its one box tells of it.
    if (batchSignInFailed())
        return false;
    const QString reply =
        FTransport->HttpDelete(FileDeleteUrl(*FSession, QString::number(AFileID)));
    if (GetJSONObject(reply, {}))
        return true;
    // A service that refuses the data before reading it and closes the
    // connection leaves no readable answer: the expired token shows only
    // here. The file's failure has its own box; this refusal needs none.
    if (FSession->PortalTokenRefused) {
        signInAgainIfTokenRefused();
        if (FSession->PortalInitialized)
            return RequestDeleteFolderOrFile(AFileID);
        if (batchSignInFailed())
            return false;
    }
    // Any other failure of the delete has its usual box.
    GetJSONObject(reply, QStringLiteral("Error in Delete Folder/File"));
    return false;
}

bool TRaRavadu::ResendSelectedFolderShares()
{
    const TRecFile folder = GetSelectedFolder();
    if (folder.FileID < 1)
        return false;
    // Saving a share again without suppressing its e-mail sends the e-mail.
    // Shares of enclosing folders are not re-sent.
    for (TRecShare share : FSession->GetSharesFromFolderArray(folder.FileID)) {
        share.SendEmail = true;
        RequestAddUpdateShare(share, false);
    }
    FireProgress(QString(), FCancel, true);
    return true;
}

QString TRaRavadu::transferFailureReason(const HttpResult& AResult, const QString& AWhat)
{
    // (A refused token, 401 or an error object, is noted for the next sign-in.)
    if (AResult.transportOk && AResult.httpStatus >= 300) {
        QString detail;
        const json reply = parseJson(QString::fromUtf8(AResult.body));
        if (reply.is_object() && IsJSONError(reply))
            detail = errorWords();
        return QStringLiteral("the portal answered with HTTP status %1").arg(AResult.httpStatus) +
               (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + u')');
    }
    return QStringLiteral("the ") + AWhat + QStringLiteral(" failed (") +
           (AResult.errorText.isEmpty() ? QStringLiteral("no complete reply") : AResult.errorText) +
           u')';
}

void TRaRavadu::DownloadFiles()
{
    if (isTransferring())
        return;
    QString folder;
    QString filesText;
    FireGetInfo(folder, filesText);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const TRecFiles files = GetSelectedFiles();

    FCancel = false;
    FireProgress(QString(), FCancel, true);
    FIsDownloading = true;
    BatchScope batch(FInBatch, FBatchSignInUsed);
    QStringList failed;
    bool localFailure = false;
    // One line per file that the network or the service failed, with its reason.
    QStringList reasons;
    bool stopped = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const TRecFile& file = files[i];
        const QString localName = LocalDownloadName(file.Name);
        bool cancelled = false;
        QString reason;
        const BatchFile outcome = transferBatchFile([&] {
            FireProgress(QStringLiteral("Downloading ") + ShownName(file.Name));
            reason.clear();
            cancelled = false;
            DownloadPartFile part(folder, localName);
            QString saved;
            if (file.Size < 0) {
                // Without a size nothing would bound what the reply writes.
                reason = QStringLiteral("the portal lists no valid size for it");
            } else if (part.open()) {
                // The listing's size is the measure: a longer or shorter reply fails.
                const HttpResult r = FTransport->HttpDownload(
                    FileDownloadUrl(*FSession, QString::number(file.FileID)), part.device(),
                    file.Size);
                cancelled = r.cancelled;
                if (r.succeeded()) {
                    saved = part.commit();
                } else {
                    qCWarning(lcTransfer).noquote()
                        << "download failed: status" << r.httpStatus << "code" << r.errorCode;
                    if (!r.localWriteFailed && !cancelled)
                        reason = transferFailureReason(r, QStringLiteral("download"));
                }
            }
            part.discard();
            // Proof that the file is where it belongs, whatever the name said.
            if (!saved.isEmpty() &&
                !SamePath(QFileInfo(saved).absolutePath(), QDir(folder).absolutePath())) {
                QFile::remove(saved);
                saved.clear();
            }
            if (cancelled)
                FCancel = true;
            return !saved.isEmpty() && QFileInfo::exists(saved);
        });
        if (outcome == BatchFile::BatchEnded) {
            for (qsizetype j = i; j < files.size(); ++j)
                failed.append(ShownName(LocalDownloadName(files[j].Name)));
            break;
        }
        if ((outcome == BatchFile::Failed || outcome == BatchFile::Refused) && !cancelled) {
            failed.append(ShownName(localName));
            // Refused with the batch's last token, it needs no line.
            if (outcome == BatchFile::Failed && reason.isEmpty())
                localFailure = true;
            else if (outcome == BatchFile::Failed)
                reasons.append(ShownName(localName) + QStringLiteral(": ") + reason);
        }
        ProcessPendingMessages();
        if (FCancel) {
            stopped = true;
            break;
        }
    }

    if (batchSignInFailed()) {
        showSignInFailed(failed, reasonLines(reasons, localFailure, kDownloadGuess),
                         FSession->PortalSignInFailure == SignInFailure::None,
                         FSession->PortalSignInRefusal, QStringLiteral("downloaded"),
                         QStringLiteral("Downloads Incomplete"), FMessageOwner);
    } else if (failed.isEmpty()) {
        FireProgress(stopped ? QStringLiteral("Downloading Stopped")
                             : QStringLiteral("Successfully Downloaded"));
        WaitProcessingMessages(kEndStatusMs);
    } else {
        QString names;
        for (const QString& n : failed)
            names += n + u'\n';
        // The folder's permissions are worth a look only when a local file failed.
        ShowMessageBox(QStringLiteral("Could not download the following files:\n\n") + names +
                           QStringLiteral("\n\n") +
                           reasonLines(reasons, localFailure, kDownloadGuess).join(u'\n'),
                       QStringLiteral("Downloads Incomplete"), 0, FMessageOwner);
    }
    FireProgress();
    FIsDownloading = false;
}

} // namespace qs
