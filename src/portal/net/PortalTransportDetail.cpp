/*
 * Defines the transport's log category and two helpers: one strips query and fragment from
 * addresses inside a text, the other recognises loopback hosts.
 */
#include "portal/net/PortalTransportDetail.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace qs {
Q_LOGGING_CATEGORY(lcTransport, "qs.portal.transport")
} // namespace qs

namespace qs::transport_detail {

QString withoutQueries(QString text)
{
    static const QRegularExpression query(
        QStringLiteral(R"((\b[a-z][a-z0-9+.-]*://[^\s?#]*)[?#]\S*)"),
        QRegularExpression::CaseInsensitiveOption);
    return text.replace(query, QStringLiteral("\\1"));
}

bool isLoopbackHost(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

} // namespace qs::transport_detail
