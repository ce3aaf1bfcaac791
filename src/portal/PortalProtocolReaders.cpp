#include "portal/PortalCore.h"

#include "platform/MessageService.h"
#include "portal/PortalText.h"

#include <QCryptographicHash>

namespace qs {

namespace {

const QString kPortalError = QStringLiteral("Portal Error");

} // namespace

void TRaRavadu::showPortalError(const QString& AText)
{
    showMessage(AText, kPortalError, MessageButtons::OK, MessageIcon::None, FMessageOwner);
}

void TRaRavadu::showErrorWithDetail(const QString& AErrorMsg)
{
    showPortalError(AErrorMsg + QStringLiteral("\n\n") + FRecError.Name);
}

QString TRaRavadu::errorWords() const
{
    return FRecError.Name.isEmpty() ? FRecError.Error : FRecError.Name;
}

void TRaRavadu::noteTokenRefused()
{
    // A refused sign-in is no expired token; it has its own outcome.
    if (FSigningIn || FSession->PortalAccessToken.isEmpty())
        return;
    FSession->PortalTokenRefused = true;
    FSession->PortalInitialized = false;
    ++FTokenRefusals;
}

void TRaRavadu::signInAgainIfTokenRefused()
{
    if (FSession->PortalTokenRefused)
        Initialize();
}

bool TRaRavadu::IsWebRequestError(const QString& jStr)
{
    return jStr.trimmed() == kWebRequestFailed;
}

bool TRaRavadu::IsJSONError(const json& jObj)
{
    FRecError = TRecError{};
    if (!jObj.is_object() || !jObj.contains("error"))
        return false;
    // The code and the description are kept only as the window may show
    // them (errorWords): a code is compared with plain words, which pass.
    FRecError.Error = ServiceWords(jsonText(jObj["error"]), *FSession);
    FRecError.IsError = true;
    if (jObj.contains("user.email"))
        FRecError.Name = QStringLiteral("The Email is already in use in this or another acccount.");
    else if (jObj.contains("name"))
        FRecError.Name = ServiceWords(jsonText(jObj["name"]), *FSession);
    else if (jObj.contains("error_description"))
        FRecError.Name = ServiceWords(jsonText(jObj["error_description"]), *FSession);
    if (FRecError.Error.compare(QLatin1String("invalid_token"), Qt::CaseInsensitive) == 0 ||
        FTransport->lastResult().httpStatus == 401)
        noteTokenRefused();
    return true;
}

std::optional<json> TRaRavadu::parseReply(const QString& jStr, const QString& AErrorMsg,
                                          json::value_t AKind)
{
    const QString kindFailed = AKind == json::value_t::array ? QStringLiteral("JSON Array Failed")
                                                             : QStringLiteral("JSON Object Failed");
    FRecError = TRecError{};
    FReplyWasHttpFailure = false;
    FReplyWasNotJson = false;
    FReplyWasWrongKind = false;
    FReplyWasRefusal = false;
    FReplyRecordRefused = false;
    // A reply past the transport's bound came all the same: the service's
    // answer, read as one that is no JSON.
    const HttpResult& last = FTransport->lastResult();
    const bool oversized = IsWebRequestError(jStr) && last.oversized && last.httpStatus > 0;
    // A reply nested beyond reason counts as no reply.
    if (!oversized && (IsWebRequestError(jStr) || jsonNestedTooDeep(jStr))) {
        // A refused certificate or proxy is named as such.
        const QString refusal = last.refusal;
        FRecError.Name = refusal.isEmpty() ? QStringLiteral("Web Request Failed") : refusal;
        if (!AErrorMsg.isEmpty())
            showErrorWithDetail(AErrorMsg);
        return std::nullopt;
    }
    json value = oversized ? json(json::value_t::discarded) : parseJson(jStr);
    if (value.is_discarded()) {
        // Not JSON. When the service answered with an error status (an HTML
        // error page, say) the user hears of it; otherwise the reply is ignored.
        if (last.httpStatus >= 400 && last.text() == jStr) {
            FRecError.Name = QStringLiteral("HTTP Status %1").arg(last.httpStatus);
            FReplyWasHttpFailure = true;
            if (!AErrorMsg.isEmpty())
                showErrorWithDetail(AErrorMsg);
        } else {
            FRecError.Name = kindFailed;
            FReplyWasNotJson = true;
        }
        return std::nullopt;
    }
    if (value.type() != AKind) {
        // A refusal where a list is due is a refusal, with its reason.
        if (IsJSONError(value)) {
            FReplyWasRefusal = true;
            if (!AErrorMsg.isEmpty())
                showErrorWithDetail(AErrorMsg);
            return std::nullopt;
        }
        FRecError.Name = kindFailed;
        FReplyWasWrongKind = true;
        if (!AErrorMsg.isEmpty())
            showPortalError(AErrorMsg);
        return std::nullopt;
    }
    return value;
}

std::optional<json> TRaRavadu::GetJSONObject(const QString& jStr, const QString& AErrorMsg)
{
    std::optional<json> value = parseReply(jStr, AErrorMsg, json::value_t::object);
    if (value && IsJSONError(*value)) {
        FReplyWasRefusal = true;
        if (!AErrorMsg.isEmpty())
            showErrorWithDetail(AErrorMsg);
        return std::nullopt;
    }
    return value;
}

std::optional<json> TRaRavadu::GetJSONArray(const QString& jStr, const QString& AErrorMsg)
{
    return parseReply(jStr, AErrorMsg, json::value_t::array);
}

void TRaRavadu::reportUnreadableList(const QString& AMessage, bool AShown)
{
    // Not JSON at all (an HTML page under status 200, a number out of
    // range): as much a failure as a list that did not arrive.
    if (FReplyWasNotJson) {
        showErrorWithDetail(AMessage);
        return;
    }
    // A refused token is the sign-in's to handle, whatever its reply held.
    if (AShown || FTransport->lastResult().httpStatus == 401 ||
        FRecError.Error.compare(QLatin1String("invalid_token"), Qt::CaseInsensitive) == 0)
        return;
    // An error status, a refusal in JSON, JSON of another kind.
    if (FReplyWasHttpFailure || FReplyWasRefusal || FReplyWasWrongKind)
        showErrorWithDetail(AMessage);
}

void TRaRavadu::noteRefusedRecord()
{
    ++FRefusedRecords;
    FReplyRecordRefused = true;
    FRecError = TRecError{};
    FRecError.Name = QStringLiteral("A name in the service's answer is longer than %1 characters.")
                         .arg(kMaxNameLength);
}

bool TRaRavadu::reportRefusedReply(const QString& AErrorMsg)
{
    if (!FReplyRecordRefused)
        return false;
    showErrorWithDetail(AErrorMsg);
    return true;
}

void TRaRavadu::reportRefusedRecords(const QString& AMessage, int ACount)
{
    if (ACount <= 0)
        return;
    FRecError = TRecError{};
    FRecError.Name =
        ACount == 1
            ? QStringLiteral("An entry was left out: a name in it is longer than %1 characters.")
                  .arg(kMaxNameLength)
            : QStringLiteral("%1 entries were left out: names in them are longer than %2 "
                             "characters.")
                  .arg(ACount)
                  .arg(kMaxNameLength);
    showErrorWithDetail(AMessage);
}

TRaRavadu::ListingEnd TRaRavadu::RequestPages(const PagedList& AList)
{
    const bool outerListing = std::exchange(FIsListing, true);
    // A Cancel of an earlier operation does not stop this list.
    FCancel = false;
    const auto end = [this, outerListing](ListingEnd how, const QString& message = {}) {
        FIsListing = outerListing;
        if (!message.isEmpty())
            showPortalError(message);
        // What was read is shown; the status says it is not all.
        if (how == ListingEnd::Cancelled)
            FSession->PortalStatusText = QStringLiteral("Loading Stopped - the list is incomplete");
        FLastListing = how;
        return how;
    };
    // A service that ignores the page number sends the same page for ever.
    QSet<QByteArray> seenPages; // a digest per page, so a long list costs little
    for (int page = 1; page <= FMaxPages; ++page) {
        if (page > 1) {
            // The first page's reset drops a Cancel left standing by the operation before.
            FireProgress(AList.progress + QStringLiteral(" (page %1)").arg(page), FCancel,
                         page == 2);
            if (FCancel)
                return end(ListingEnd::Cancelled);
        }
        const QString reply = FTransport->HttpGet(AList.url(page));
        if (FTransport->lastResult().cancelled)
            return end(ListingEnd::Cancelled);
        const auto obj = GetJSONObject(reply, AList.messageOnFetch ? AList.message : QString());
        if (!obj) {
            reportUnreadableList(AList.message, AList.messageOnFetch);
            return end(ListingEnd::Failed);
        }
        const auto next = obj->find("nextPage");
        const auto items = obj->find("page");
        if (next == obj->end() || items == obj->end() || !items->is_array())
            return end(ListingEnd::Failed, AList.message);
        if (!items->empty()) {
            const QByteArray digest = QCryptographicHash::hash(
                QByteArray::fromStdString(items->dump()), QCryptographicHash::Sha256);
            if (seenPages.contains(digest))
                return end(ListingEnd::Failed, AList.message);
            seenPages.insert(digest);
        }
        const bool nextPage = jsonBool(*next);
        for (const json& element : *items) {
            // Each element on its own: an error object among them is skipped.
            FRecError = TRecError{};
            if (element.is_object() && !IsJSONError(element))
                AList.element(element);
        }
        if (FPageReadHook)
            FPageReadHook(page);
        // A service that keeps announcing pages but sends none has nothing more.
        if (!nextPage || items->empty())
            return end(ListingEnd::Complete);
    }
    return end(ListingEnd::Failed, AList.message);
}

void TRaRavadu::CancelListing()
{
    if (!FIsListing)
        return;
    FCancel = true;
    FTransport->cancel();
}

} // namespace qs
