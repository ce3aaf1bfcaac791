/*
 * Splits a naming expression into its folder, file name and extension parts, tests it for special
 * field tokens, and formats the arguments of zone and bar-code fields. The folder and extension
 * come from the text with its tokens removed. The file name part is cut from the original
 * expression, so its tokens stay in place.
 */
#include "data/naming/NamingText.h"

#include "frame/MyUtilsPaths.h"

namespace qs {

namespace {

qsizetype lastSeparator(const QString& s)
{
    // With no separator both searches give -1, so the folder part becomes left(0), an empty text.
    return qMax(s.lastIndexOf(u'/'), s.lastIndexOf(u'\\'));
}

QString removeFirst(const QString& text, const QString& part)
{
    if (part.isEmpty())
        return text;
    QString s = text;
    const qsizetype i = s.indexOf(part, 0, Qt::CaseInsensitive);
    if (i >= 0)
        s.remove(i, part.size());
    return s;
}

QString withPage(const QString& text, int APage)
{
    return APage > 1 ? text + QStringLiteral(" P") + QString::number(APage) : text;
}

} // namespace

QString RemoveNamingTokens(const QString& AExp)
{
    return ReplaceTextBetween(AExp, QStringLiteral("«"), QStringLiteral("»"), QString(), true);
}

QString ExpressionFolderPart(const QString& AExp)
{
    const QString plain = RemoveNamingTokens(AExp);
    return plain.left(lastSeparator(plain) + 1);
}

QString ExpressionExtPart(const QString& AExp)
{
    const QString plain = RemoveNamingTokens(AExp);
    const qsizetype dot = plain.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder name. For example, "a.b/c" has no
    // extension.
    if (dot < 0 || dot < lastSeparator(plain))
        return {};
    return plain.mid(dot);
}

QString ExpressionFileNamePart(const QString& AExp)
{
    // For example, with "«DATE»/x/Report.pdf" the folder part is "/x/" and the extension is
    // ".pdf". Removing them from the original leaves "«DATE»Report".
    return removeFirst(removeFirst(AExp, ExpressionFolderPart(AExp)), ExpressionExtPart(AExp));
}

bool HasBarCodeToken(const QString& AExp)
{
    return AExp.contains(QStringLiteral("«BARCODE"), Qt::CaseInsensitive);
}

bool HasZoneToken(const QString& AExp)
{
    return AExp.contains(QStringLiteral("«ZONE"), Qt::CaseInsensitive);
}

bool HasRegexToken(const QString& AExp)
{
    return AExp.contains(QStringLiteral("«REGEX"), Qt::CaseInsensitive);
}

bool HasSpecialNamingToken(const QString& AExp)
{
    return HasBarCodeToken(AExp) || HasZoneToken(AExp) || HasRegexToken(AExp);
}

QString ZoneFieldText(const TRecNamingZone& AZone)
{
    // For example, a zone of 10,20,30,40 on page 2 gives "10,20,30,40 P2"; on page 0 or 1 the " P"
    // part is left off.
    return withPage(QStringLiteral("%1,%2,%3,%4")
                        .arg(AZone.Left)
                        .arg(AZone.Top)
                        .arg(AZone.Right)
                        .arg(AZone.Bottom),
                    AZone.Page);
}

QString BarCodeFieldText(int ANumber, int APage)
{
    return withPage(QString::number(ANumber), APage);
}

} // namespace qs
