// The empty entries that killed uploads leave on the portal.
#include "portal/PortalCore.h"

#include "portal/net/PortalUrls.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <vector>

namespace qs {

Q_LOGGING_CATEGORY(lcUploadCleanup, "qs.portal.uploads")

namespace {

// The time a sign-in gives old notes: each request ends within what is
// left of it, however slowly the service answers.
constexpr qint64 kCleanUpBudgetMs = 3000;

// The transport's requests capped for the length of the scope.
class DeadlineCap {
public:
    explicit DeadlineCap(PortalTransport& transport) : m_transport(transport) {}
    ~DeadlineCap() { m_transport.setDeadlineCap(0); }
    DeadlineCap(const DeadlineCap&) = delete;
    DeadlineCap& operator=(const DeadlineCap&) = delete;
    // False when nothing is left.
    bool setLeft(qint64 ms)
    {
        m_transport.setDeadlineCap(ms);
        return ms > 0;
    }

private:
    PortalTransport& m_transport;
};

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
    return UploadNotes(FTransport->config().apiHost,
                       QString::number(s.PortalAccount.ID) + u'/' + s.PortalUserName);
}

void TRaRavadu::deleteEntriesOfKilledUploads()
{
    // A sign-in pays for a few notes only; the rest wait for later ones.
    // Real time, as the transport's deadlines are.
    QElapsedTimer started;
    started.start();
    const auto left = [&] { return kCleanUpBudgetMs - started.elapsed(); };
    DeadlineCap cap(*FTransport);
    std::vector<UploadNotes::Note> notes = uploadNotes().takeAbandoned(UploadNotes::kMaxPerSignIn);
    for (UploadNotes::Note& note : notes) {
        if (!cap.setLeft(left()))
            return;
        const QString id = QString::number(note.fileID());
        const QString reply = FTransport->HttpGet(FileUrl(*FSession, id));
        const HttpResult got = FTransport->lastResult();
        // No answer, or the token refused: nothing learnt of this entry,
        // and the rest waits for the next sign-in too.
        if (!got.transportOk || !got.complete || got.httpStatus == 401)
            return;
        const json obj = parseJson(reply);
        const bool isError = obj.is_object() && IsJSONError(obj);
        if (got.httpStatus == 404 && isError) {
            note.settle(); // gone already
            continue;
        }
        int status = got.httpStatus;
        bool settled = obj.is_object() && !isError && got.httpStatus < 300;
        if (settled && listedEmptyFile(obj)) {
            if (!cap.setLeft(left()))
                return;
            const QString deleted = FTransport->HttpDelete(FileDeleteUrl(*FSession, id));
            const HttpResult del = FTransport->lastResult();
            if (!del.transportOk || !del.complete || del.httpStatus == 401)
                return;
            settled = GetJSONObject(deleted, {}).has_value();
            status = del.httpStatus;
            if (settled)
                qCInfo(lcUploadCleanup) << "deleted the empty entry" << note.fileID()
                                        << "of an upload that was stopped";
        }
        // Deleted, or the data arrived after all.
        if (settled) {
            note.settle();
            continue;
        }
        // A refusal, a service error, a page that is no entry: tried again
        // at a few more sign-ins, then left as it is.
        if (!note.countTry())
            qCWarning(lcUploadCleanup) << "gave up on the entry" << id.toInt()
                                       << "of an upload that was stopped: status" << status;
    }
}

} // namespace qs
