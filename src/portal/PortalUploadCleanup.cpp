// The empty entries that killed uploads leave on the portal.
#include "portal/PortalCore.h"

#include "portal/net/PortalUrls.h"

#include <QLoggingCategory>

#include <vector>

namespace qs {

Q_LOGGING_CATEGORY(lcUploadCleanup, "qs.portal.uploads")

namespace {

// Only a size the service gives as the number 0 counts as empty: a delete
// must not rest on a guess.
bool listedEmptyFile(const json& obj)
{
    const auto type = obj.find("contentType");
    const auto size = obj.find("size");
    const bool folder = type != obj.end() && type->is_string() &&
                        jsonText(*type).compare(QLatin1String("@folder"), Qt::CaseInsensitive) == 0;
    return !folder && size != obj.end() && size->is_number_integer() &&
           size->get<std::int64_t>() == 0;
}

} // namespace

UploadNotes TRaRavadu::uploadNotes() const
{
    const PortalSession& s = *FSession;
    return UploadNotes(FAppDataDir, FTransport->config().apiHost,
                       QString::number(s.PortalAccount.ID) + u'/' + s.PortalUserName);
}

void TRaRavadu::deleteEntriesOfKilledUploads()
{
    std::vector<UploadNotes::Note> notes = uploadNotes().takeAbandoned();
    for (UploadNotes::Note& note : notes) {
        const QString id = QString::number(note.fileID());
        const QString reply = FTransport->HttpGet(FileUrl(*FSession, id));
        const HttpResult got = FTransport->lastResult();
        // No answer: the rest waits for the next sign-in too.
        if (!got.transportOk || !got.complete)
            return;
        const json obj = parseJson(reply);
        const bool isError = obj.is_object() && IsJSONError(obj);
        if (got.httpStatus == 404 && isError) {
            note.settle(); // gone already
            continue;
        }
        if (!obj.is_object() || isError || got.httpStatus >= 300)
            continue;
        if (listedEmptyFile(obj)) {
            const QString deleted = FTransport->HttpDelete(FileDeleteUrl(*FSession, id));
            if (!GetJSONObject(deleted, {}))
                continue;
            qCInfo(lcUploadCleanup)
                << "deleted the empty entry" << note.fileID() << "of an upload that was stopped";
        }
        // Deleted, or the data arrived after all.
        note.settle();
    }
}

} // namespace qs
