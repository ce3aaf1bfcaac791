// The field modifiers of the naming expressions: cuts, case, blanks, the
// digits OCR and barcode readers mistake for letters, and the -X pattern.
#include "data/naming/Namings.h"

#include "frame/AppCoreText.h"
#include "frame/MyUtilsStrings.h"

namespace qs {

namespace {

// A -X pattern or the value it searches beyond these lengths counts as no
// match: file names are short, and the bound keeps a hostile rule cheap.
constexpr qsizetype kMaxPatternLength = 512;
constexpr qsizetype kMaxRegexValueLength = 1024;

// Positions as the suite counts them: 1 for the first character, 0 when absent.
qsizetype position(const QString& text, const QString& key, Qt::CaseSensitivity cs)
{
    return text.indexOf(key, 0, cs) + 1;
}

QString upperAscii(QString s)
{
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

QString lowerAscii(QString s)
{
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

// Letters that OCR and barcode readers confuse with digits.
QString lettersAsDigits(QString s)
{
    static const struct {
        char16_t from;
        char16_t to;
    } kMap[] = {{u'o', u'0'}, {u'O', u'0'}, {u'i', u'1'}, {u'I', u'1'}, {u'l', u'1'}, {u's', u'5'},
                {u'S', u'5'}, {u'L', u'1'}, {u'T', u'7'}, {u'E', u'6'}, {u'G', u'6'}};
    for (const auto& m : kMap)
        s.replace(QChar(m.from), QChar(m.to));
    return s;
}

// The -X modifier: group n of the first match of the pattern in the value.
// "-X<n> pattern", "-X pattern" and "-X<n>" with no pattern are the forms;
// group 0, a negative group or one beyond the pattern's give the whole match.
QString regexModifier(const QString& mods, qsizetype xPos, const QString& value)
{
    const QString after = mods.mid(xPos - 1 + 2);
    const qsizetype blank = after.indexOf(u' ');
    const QString token = blank < 0 ? after : after.left(blank);
    bool isNumber = false;
    int group = token.toInt(&isNumber);
    QString pattern;
    if (isNumber) {
        pattern = blank < 0 ? QString() : after.mid(blank + 1).trimmed();
    } else {
        group = 0;
        pattern = after.trimmed();
    }
    if (pattern.isEmpty() || pattern.size() > kMaxPatternLength ||
        value.size() > kMaxRegexValueLength)
        return value;
    // A pattern may not lift the match limit that bounds its effort.
    if (pattern.contains(QStringLiteral("(*LIMIT_"), Qt::CaseInsensitive))
        return value;
    const QString found = GetRegExGroupValue(pattern, value, group);
    return found.isEmpty() ? value : found;
}

} // namespace

QString TNaming::ApplyFieldModifiers(const QStringList& AGroups, const QString& AValue,
                                     bool AIsExample) const
{
    if (AGroups.isEmpty())
        return AValue;
    QString value = AValue;
    // The groups read as one text, as if written in one group, except that
    // a -X pattern ends with its own group.
    const QString mods = AGroups.join(u' ');
    qsizetype x = 0;
    qsizetype xGroupEnd = 0;
    for (qsizetype at = 0; const QString& group : AGroups) {
        if (const qsizetype i = position(group, QStringLiteral("-X"), Qt::CaseSensitive); i > 0) {
            x = at + i;
            xGroupEnd = at + group.size();
            value = regexModifier(group, i, value);
            break;
        }
        at += group.size() + 1;
    }
    // The cuts are found without case, outside the -X pattern: a cut inside
    // or after the pattern in its own group is part of it and left alone,
    // one in an earlier or a later group cuts.
    const auto cutAt = [&](const QString& key) {
        qsizetype p = position(mods, key, Qt::CaseInsensitive);
        if (x > 0 && p >= x && p <= xGroupEnd)
            p = mods.indexOf(key, xGroupEnd, Qt::CaseInsensitive) + 1;
        return p;
    };
    const qsizetype l = cutAt(QStringLiteral("-L"));
    const qsizetype r = cutAt(QStringLiteral("-R"));
    // The number after the cut found, not after the first such text.
    const auto countAt = [&](qsizetype p, const QString& key) {
        return p > 0 ? GetIntAfterKey(mods.mid(p - 1), key) : 0;
    };

    const auto leftCut = [&] {
        const int n = countAt(l, QStringLiteral("-L"));
        if (n > 0)
            value = value.left(n);
    };
    const auto rightCut = [&] {
        const int n = countAt(r, QStringLiteral("-R"));
        if (n > 0)
            value = value.right(n);
    };
    if (l > 0 && r > 0 && r < l) {
        rightCut();
        leftCut();
    } else {
        leftCut();
        rightCut();
    }
    if (mods.contains(QStringLiteral("-UC")))
        value = upperAscii(value);
    if (mods.contains(QStringLiteral("-LC")))
        value = lowerAscii(value);
    if (mods.contains(QStringLiteral("-TC")))
        value = ProperCase(value);
    if (mods.contains(QStringLiteral("-NS")))
        value.remove(u' ');
    if (!AIsExample && mods.contains(QStringLiteral("-LN")))
        value = lettersAsDigits(value);
    return value;
}

} // namespace qs
