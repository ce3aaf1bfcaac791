/*
 * Implements the string, bit and date helpers declared in MyUtilsStrings.h using plain Qt string
 * calls. Case changes go through local helpers that touch only the letters a to z, so results do
 * not shift with the locale. Every date function picks a DateFormatSettings through settingsFor
 * and hands a pattern to formatDateTime; the dashed variant rewrites the result of the locale
 * variant.
 */
#include "frame/MyUtilsStrings.h"

#include "platform/DateFormat.h"

namespace qs {

namespace {

QChar asciiUpper(QChar c)
{
    // Shifts by 32, the distance between the two ASCII cases; any other character, accented
    // letters included, passes through unchanged.
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
}

QChar asciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

QString asciiUpper(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        c = asciiUpper(c);
    return out;
}

DateFormatSettings settingsFor(bool useUserLocale)
{
    return useUserLocale ? DateFormatSettings::userLocale() : DateFormatSettings::englishUS();
}

} // namespace

QString ProperCase(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = (i == 0 || out[i - 1] == u' ') ? asciiUpper(out[i]) : asciiLower(out[i]);
    return out;
}

int GetIntAfterKey(const QString& text, const QString& key)
{
    const QString t = asciiUpper(text);
    const QString k = asciiUpper(key);
    if (k.isEmpty())
        return 0;
    const qsizetype at = t.indexOf(k);
    if (at < 0)
        return 0;
    const qsizetype start = at + k.size();
    // The blank is searched for from the start of the key, not from the end of it. A key that
    // holds a blank, or a blank right after the key, leaves end <= start, so the result is 0.
    // Example: text "dpi=300 x" with key "DPI=" gives start 4 and end 7, and "300" reads as 300.
    const qsizetype blank = t.indexOf(u' ', at);
    const qsizetype end = blank < 0 ? t.size() : blank;
    if (end <= start)
        return 0;
    bool ok = false;
    // Anything that is not a whole integer after trimming, such as "12a", fails toInt and gives 0.
    const int value = QStringView(t).mid(start, end - start).trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString GetTextAfterKey(const QString& text, const QString& key)
{
    const qsizetype at = key.isEmpty() ? -1 : text.indexOf(key);
    return at < 0 ? QString() : text.mid(at + key.size()).trimmed();
}

QString GetDelimitedField(const QString& text, int index, const QString& delimiter)
{
    if (delimiter.isEmpty() || !text.contains(delimiter))
        return index == 1 ? text : QString();
    if (index < 1)
        return text.trimmed();
    // Example: "a; b ;c" at index 2 with ";" splits into "a", " b ", "c" and returns "b".
    const QStringList fields = text.split(delimiter);
    return index <= fields.size() ? fields.at(index - 1).trimmed() : QString();
}

bool IsInDelimitedList(const QString& item, const QString& list, const QString& delimiter)
{
    if (item.isEmpty() || list.isEmpty() || delimiter.isEmpty() || item.contains(delimiter) ||
        !list.contains(item))
        return false;
    const QString spaced = delimiter + u' ' + item;
    // The contains test above only rejects early. These tests require item to sit at a field
    // boundary: as the whole list, the first field, a middle field or the last field, each also
    // allowing one blank after the delimiter. Example: item "b" in "a, b,c" with "," matches
    // through spaced + delimiter.
    return list == item || list.startsWith(item + delimiter) ||
           list.contains(delimiter + item + delimiter) || list.contains(spaced + delimiter) ||
           list.endsWith(delimiter + item) || list.endsWith(spaced);
}

QString CollapseBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Only U+0020 counts as a blank; tabs and other spaces are copied as they stand.
        if (c != u' ' || !out.endsWith(u' '))
            out += c;
    }
    return out;
}

QString EscapeAmpersands(const QString& text)
{
    QString out = text;
    return out.replace(u'&', QStringLiteral("&&"));
}

bool IsBitSet(int value, int bit)
{
    if (bit < 0 || bit > 31)
        return false;
    // The shift is done unsigned, so testing bit 31, the sign bit, stays well defined.
    return (static_cast<quint32>(value) >> bit) & 1u;
}

int SetBit(int value, int bit, int on)
{
    if (bit < 0 || bit > 31)
        return value;
    const quint32 mask = 1u << bit;
    const quint32 v = static_cast<quint32>(value);
    // Casting back to int makes a value with bit 31 set negative.
    return static_cast<int>(on == 1 ? v | mask : v & ~mask);
}

bool IntToBool(int value)
{
    return value != 0;
}

int BoolToInt(bool value)
{
    return value ? 1 : 0;
}

QString DateTimeToStrLocale(bool useUserLocale, const QDateTime& dateTime)
{
    return formatDateTime(QStringLiteral("c"), dateTime, settingsFor(useUserLocale));
}

QString DateToStrLocale(bool useSystemLocale, const QDateTime& dateTime)
{
    return formatDateTime(QStringLiteral("ddddd"), dateTime, settingsFor(useSystemLocale));
}

QString FormatDateTimeLocale(const QString& format, bool useUserLocale, const QDateTime& dateTime)
{
    return formatDateTime(format, dateTime, settingsFor(useUserLocale));
}

QString FormatDateTimeDashed(const QString& format, bool useUserLocale, const QDateTime& dateTime)
{
    // replace works on the temporary result and returns it.
    return FormatDateTimeLocale(format, useUserLocale, dateTime).replace(u'/', u'-');
}

} // namespace qs
