// The entry an upload makes first: its name, retried with numbers while the
// service refuses it.
#include "portal/PortalCore.h"

#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "portal/net/PortalUrls.h"

#include <QFileInfo>

namespace qs {

namespace {

constexpr int kMaxNameAttempts = 100;

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// A refusal that another name cannot mend: the folder is gone, the token or
// the access is refused.
bool isFinalRefusal(int httpStatus, const QString& errorCode)
{
    static const QStringList codes = {QStringLiteral("invalid_token"), QStringLiteral("not_found"),
                                      QStringLiteral("access_denied"), QStringLiteral("forbidden"),
                                      QStringLiteral("unauthorized")};
    return httpStatus == 401 || httpStatus == 403 || httpStatus == 404 ||
           codes.contains(errorCode, Qt::CaseInsensitive);
}

// A name as the batch keeps it among those taken: the service compares
// names without case.
QString takenKey(const QString& name)
{
    return name.toCaseFolded();
}

} // namespace

qint32 TRaRavadu::GetNewFileID(qint32 AParentFileID, const QString& AFileName,
                               const QString& AFriendlyName)
{
    const QString friendly = AFriendlyName.isEmpty() ? fileNameOf(AFileName) : AFriendlyName;
    const QString contentType = GetUploadContentType(AFileName);
    const QString url = FilesPostUrl(*FSession, QString::number(AParentFileID));
    // A request that met a refused token may have made its entry all the
    // same: this try asks for that name first, and when it is taken the file
    // is not sent (it could be there twice). A name taken before that
    // request proves nothing of it: the names go on as without the refusal.
    const bool retry = FRefusedEntry.parent == AParentFileID && FRefusedEntry.attempt > 0;
    const int firstAttempt = retry ? FRefusedEntry.attempt : 1;
    const int refusedAttempt = retry && !FRefusedEntry.takenBefore ? FRefusedEntry.attempt : 0;
    FRefusedEntry = RefusedEntry{};
    FUploadEntryName.clear();
    QSet<QString>& taken = FTakenNames[AParentFileID];
    for (int attempt = firstAttempt; attempt <= kMaxNameAttempts; ++attempt) {
        const QString name = attempt == 1
                                 ? friendly
                                 : AddFileNameSuffix(friendly, QStringLiteral("_%1").arg(attempt));
        const int refusals = FTokenRefusals;
        const QString reply = FTransport->HttpPost(url, EntryBody(name, contentType));
        const HttpResult r = FTransport->lastResult();
        if (r.cancelled) {
            FTransferAborted = true;
            return 0;
        }
        const bool answered = !IsWebRequestError(reply);
        qint32 id = 0;
        if (answered)
            if (const auto obj = GetJSONObject(reply, {}))
                JsonObjectReader(*obj).int32("id", id);
        if (id > 0) {
            FUploadEntryName = name;
            taken.insert(takenKey(name));
            return id;
        }
        const bool errorObject = answered && FRecError.IsError;
        if (FTokenRefusals != refusals) {
            // The file's next try comes with a new token.
            FRefusedEntry = RefusedEntry{AParentFileID, attempt, taken.contains(takenKey(name))};
            noteUploadError(errorObject ? errorWords()
                                        : transferFailureReason(r, QStringLiteral("upload")));
            return 0;
        }
        // The error object decides, whatever the status: a clash is worth
        // the next name, a vanished folder or a refused access is not.
        if (answered) {
            if (errorObject) {
                if (!isFinalRefusal(r.httpStatus, FRecError.Error)) {
                    if (attempt != refusedAttempt) {
                        taken.insert(takenKey(name));
                        continue;
                    }
                    FLeftOnService = true;
                    noteUploadError(
                        QStringLiteral("the portal refused the sign-in when asked for the entry "
                                       "\"%1\", and that name is taken now (perhaps by the "
                                       "refused request); the file was not sent again, so that "
                                       "it is not stored twice")
                            .arg(name));
                    return 0;
                }
                noteUploadError(errorWords());
                if (r.httpStatus == 404 ||
                    FRecError.Error.compare(QLatin1String("not_found"), Qt::CaseInsensitive) == 0)
                    FUploadFolderGone = true;
                return 0;
            }
            // An answer without an id: another name would not help.
        }
        noteUploadError(r.succeeded() ? QStringLiteral("the portal's answer named no new file")
                                      : transferFailureReason(r, QStringLiteral("upload")));
        ShowMessageBox(QStringLiteral("Could not upload file \"") + fileNameOf(AFileName) +
                           QStringLiteral("\".\n\nPlease wait a minute and try again."),
                       QStringLiteral("Upload Error"), 0, FMessageOwner);
        return 0;
    }
    // Every name refused: the service's word on the last one.
    noteUploadError(errorWords());
    return 0;
}

void TRaRavadu::noteListedNames(qint32 AFolderID)
{
    QSet<QString>& taken = FTakenNames[AFolderID];
    for (const TRecFile& f : FSession->GetFiles(AFolderID))
        taken.insert(takenKey(f.Name));
    for (const TRecExFolder& f : FSession->PortalFolders())
        if (f.Data.ParentID == AFolderID)
            taken.insert(takenKey(f.Data.Name));
}

} // namespace qs
