#include "frame/AppCoreText.h"

#include "platform/StringList.h"

#include <QRegularExpression>

namespace qs {

namespace {

// Patterns come from users' settings. PCRE2 gives up on a match after this
// many backtracking steps, so a pattern like "(a+)+$" fails in about a
// millisecond instead of running for ages; real patterns over a page of text
// stay far below it. A limit at the pattern's start can only lower the one
// the library was built with, never raise it.
constexpr const char* kMatchLimit = "(*LIMIT_MATCH=1000000)";

} // namespace

QString GetRegExGroupValue(const QString& APattern, const QString& AText, int AGroup)
{
    const QRegularExpression re(QLatin1String(kMatchLimit) + APattern,
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::MultilineOption);
    if (!re.isValid())
        return {};
    const QRegularExpressionMatch match = re.match(AText);
    if (!match.hasMatch())
        return {};
    // Every group of the pattern counts, also one that took no part.
    int group = qMax(AGroup, 0);
    if (group > re.captureCount())
        group = 0;
    return match.captured(group);
}

QString GetDayName(int ADay)
{
    static const char* const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    if (ADay < 1 || ADay > 7)
        return {};
    return QString::fromLatin1(names[ADay - 1]);
}

QString FormatLinesAsOneLine(const QString& AText)
{
    const StringList lines = StringList::fromText(AText);
    if (lines.count() <= 1)
        return AText;
    QString result = lines[0] + QStringLiteral(" (");
    for (qsizetype i = 1; i < lines.count(); ++i)
        result += lines[i] + u' ';
    while (!result.isEmpty() && result.back() <= u' ')
        result.chop(1);
    return result + u')';
}

} // namespace qs
