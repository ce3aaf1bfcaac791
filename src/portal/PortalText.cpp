#include "portal/PortalText.h"

#include <QLocale>
#include <QTextDocument>

#include <cmath>

namespace qs {

namespace {

// Half away from zero, as the number formats of the suite round.
QString formatNumber(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return QLocale().toString(rounded, 'f', decimals);
}

QString namedLines(const QList<std::pair<QString, QString>>& rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const auto& [name, email] : rows)
        lines.append(u'<' + name + QStringLiteral(">  ") + email);
    return lines.join(QStringLiteral("\r\n")).trimmed();
}

bool hasBlankInside(const QString& text)
{
    return text.trimmed().contains(u' ');
}

} // namespace

QString FormatFileSize(qint64 ASize)
{
    const double kb = static_cast<double>(ASize) / 1000.0;
    if (kb >= 1000.0)
        return formatNumber(kb / 1000.0, 2) + QStringLiteral(" MB");
    return formatNumber(kb, 0) + QStringLiteral(" KB");
}

QString FormatStorageSize(qint64 ABytes)
{
    const qint64 mb = ABytes > 0 ? (ABytes + 1048575) / 1048576 : 0;
    if (mb > 1000)
        return QString::number((mb + 1023) / 1024) + QStringLiteral(" GB");
    return QString::number(mb) + QStringLiteral(" MB");
}

QString SharesToText(const TRecShares& AShares)
{
    QList<std::pair<QString, QString>> rows;
    for (const TRecShare& s : AShares)
        rows.append({s.GuestName, s.Email});
    return namedLines(rows);
}

QString GuestsToText(const TRecGuests& AGuests)
{
    QList<std::pair<QString, QString>> rows;
    for (const TRecGuest& g : AGuests)
        rows.append({g.Name, g.Email});
    return namedLines(rows);
}

QString PlainToolTip(const QString& AText)
{
    return Qt::mightBeRichText(AText) ? Qt::convertFromPlainText(AText, Qt::WhiteSpaceNoWrap)
                                      : AText;
}

QString SignInServiceCause(int AStatus, const TRecError& AError, const QStringList& ASecrets)
{
    // The label wraps, but a page of text is no cause.
    constexpr qsizetype kMaxSaid = 200;
    QString said =
        AError.IsError ? (AError.Name.trimmed().isEmpty() ? AError.Error : AError.Name) : QString();
    for (QChar& c : said)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    said = said.simplified();
    for (const QString& secret : ASecrets)
        if (!secret.isEmpty() && said.contains(secret))
            said.clear();
    if (said.size() > kMaxSaid) {
        said.truncate(kMaxSaid - 3);
        if (said.back().isHighSurrogate())
            said.chop(1);
        said += QStringLiteral("...");
    }
    const QString status = AStatus > 0 ? QStringLiteral(" (HTTP %1)").arg(AStatus) : QString();
    if (!said.isEmpty())
        return QStringLiteral("The service answered with an error") + status +
               QStringLiteral(": ") + said;
    if (AError.IsError || AStatus >= 400)
        return QStringLiteral("The service answered with an error") + status + u'.';
    return QStringLiteral("The service's answer could not be read") + status + u'.';
}

bool IsValidEmail(const QString& AEmail)
{
    const qsizetype at = AEmail.indexOf(u'@');
    return at >= 0 && AEmail.indexOf(u'.', at) >= 0 && !AEmail.contains(u' ') && AEmail.size() >= 5;
}

bool IsValidFolderName(const QString& AName)
{
    const QString name = AName.trimmed();
    for (QChar c : QStringLiteral("\\/:*?\"<>|"))
        if (name.contains(c))
            return false;
    return name != QLatin1String(".") && name != QLatin1String("..");
}

bool IsNotBlank(const QString& AText)
{
    return !AText.trimmed().isEmpty();
}

bool IsBlankFreeCell(const QString& AText)
{
    return !hasBlankInside(AText);
}

bool IsBlankFreePassword(const QString& AText)
{
    return !hasBlankInside(AText);
}

bool IsStrongPassword(const QString& APassword)
{
    bool upper = false, lower = false, digit = false;
    for (QChar c : APassword) {
        const char16_t u = c.unicode();
        upper = upper || (u >= u'A' && u <= u'Z');
        lower = lower || (u >= u'a' && u <= u'z');
        digit = digit || (u >= u'0' && u <= u'9');
    }
    return upper && lower && digit;
}

} // namespace qs
