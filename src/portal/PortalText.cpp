#include "portal/PortalText.h"

#include "portal/PortalNames.h"
#include "portal/PortalTextEscapes.h"

#include <QLocale>
#include <QTextDocument>

#include <algorithm>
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
        lines.append(u'<' + ShownName(name) + QStringLiteral(">  ") + ShownName(email));
    return lines.join(QStringLiteral("\r\n")).trimmed();
}

bool hasBlankInside(const QString& text)
{
    return text.trimmed().contains(u' ');
}

// The service's words are scanned for this many times what is kept at
// most: enough for any text, and a bound for a flood of format characters.
constexpr qsizetype kScanFactor = 16;

// The most characters one character of a secret takes when spelled in two
// of the escapes that the search undoes (percent-encoding every byte of an
// HTML reference, say).
constexpr qsizetype kMostSpelledPerChar = 32;

enum class Shown { Keep, Blank, Drop };

// A line break, tab or other control or space shows as a blank; a format
// character (a bidi override or isolate, a zero width, a byte order mark,
// a tag), any other code point meant to be drawn as nothing (a variation
// selector, a filler) and half a surrogate pair are not shown at all.
Shown shownAs(char32_t c)
{
    if (IsDefaultIgnorable(c))
        return Shown::Drop;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space:
        return Shown::Blank;
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
        return Shown::Drop;
    default:
        return Shown::Keep;
    }
}

// Appends the shown form of text to out until out holds outLimit code
// units or scanLimit of text were read; returns how many were read. Runs
// of blanks are one, and out never starts with one.
qsizetype appendShown(QStringView text, QString& out, qsizetype outLimit, qsizetype scanLimit)
{
    const qsizetype end = std::min(text.size(), scanLimit);
    qsizetype i = 0;
    while (i < end && out.size() < outLimit) {
        char32_t c = text[i].unicode();
        qsizetype n = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            n = 2;
        }
        switch (shownAs(c)) {
        case Shown::Blank:
            if (!out.isEmpty() && out.back() != u' ')
                out += u' ';
            break;
        case Shown::Drop:
            break;
        case Shown::Keep:
            out += text.mid(i, n);
            break;
        }
        i += n;
    }
    return i;
}

// Whatever is drawn as a blank or as nothing: left out of comparisons, so
// that a secret broken by it is still the secret.
bool unseen(char32_t c)
{
    return shownAs(c) != Shown::Keep;
}

QString withoutUnseen(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype n = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            n = 2;
        }
        if (!unseen(c))
            out += text.mid(i, n);
        i += n - 1;
    }
    return out;
}

// Texts as they are compared for a secret: without blanks and what is not
// drawn, in compatibility composition (which may bring blanks back: a
// spacing accent becomes a blank and a mark), case folded.
QString comparable(QStringView text)
{
    return withoutUnseen(
        withoutUnseen(text).normalized(QString::NormalizationForm_KC).toCaseFolded());
}

// A text as typed and in each Unicode normalisation, once each.
QStringList normalForms(const QString& text)
{
    QStringList forms{text};
    for (const auto form : {QString::NormalizationForm_C, QString::NormalizationForm_D,
                            QString::NormalizationForm_KC, QString::NormalizationForm_KD})
        forms.append(text.normalized(form));
    forms.removeDuplicates();
    return forms;
}

// The password and the access token in every spelling the service's words
// might hold them in, ready for comparable() text. Escapes (percent, form,
// HTML, JSON) are undone in the text instead (foundIn), whatever
// characters a writer chose to escape.
class SecretSpellings {
public:
    explicit SecretSpellings(const PortalSignInValues& s)
    {
        const QString& password = s.PortalPassword;
        qsizetype longest = 0;
        for (const QString& secret : {password, s.PortalAccessToken}) {
            if (secret.isEmpty())
                continue;
            longest = std::max(longest, secret.size());
            add(comparable(secret));
            for (const QString& form : normalForms(secret))
                addBase64(form.toUtf8(), true);
        }
        // "user:password", as a Basic authorisation sends them.
        if (!password.isEmpty()) {
            longest = std::max(longest, s.PortalUserName.size() + 1 + password.size());
            for (const QString& user : normalForms(s.PortalUserName))
                for (const QString& pass : normalForms(password))
                    addBase64((user + u':' + pass).toUtf8(), false);
        }
        // The margin holds every spelling that begins before the cut.
        m_margin = longest > 0 ? kMostSpelledPerChar * longest + 16 : 0;
    }

    qsizetype margin() const { return m_margin; }

    // Looks in text as it is and with up to two levels of escapes undone.
    bool foundIn(const QString& text) const
    {
        if (m_needles.isEmpty())
            return false;
        QStringList views{text};
        for (const bool plus : {false, true}) {
            const QString once = UndoTextEscapes(text, plus);
            views << once << UndoTextEscapes(once, false) << UndoTextEscapes(once, true);
        }
        views.removeDuplicates();
        for (const QString& view : views) {
            const QString seen = comparable(view);
            for (const TextMatcher& needle : m_needles)
                if (needle.foundIn(seen))
                    return true;
        }
        return false;
    }

private:
    void add(const QString& needle)
    {
        if (needle.isEmpty())
            return;
        for (const TextMatcher& known : m_needles)
            if (known.needle() == needle)
                return;
        m_needles.append(TextMatcher(needle));
    }
    // The base64 of bytes alone, in both alphabets; with withinLonger
    // also the characters that spell them inside the base64 of a longer
    // text, at each of the three byte offsets (where there are enough of
    // them to mean something).
    void addBase64(const QByteArray& bytes, bool withinLonger)
    {
        constexpr qsizetype kMinInner = 6;
        for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
            const auto options = alphabet | QByteArray::OmitTrailingEquals;
            add(QString::fromLatin1(bytes.toBase64(options)).toCaseFolded());
            if (!withinLonger)
                continue;
            for (qsizetype offset = 0; offset < 3; ++offset) {
                const QByteArray encoded = (QByteArray(offset, '\0') + bytes).toBase64(options);
                const qsizetype from = (8 * offset + 5) / 6;
                const qsizetype to = (8 * (offset + bytes.size())) / 6;
                if (to - from >= kMinInner)
                    add(QString::fromLatin1(encoded.mid(from, to - from)).toCaseFolded());
            }
        }
    }

    QList<TextMatcher> m_needles;
    qsizetype m_margin = 0;
};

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

QString ServiceWordsWithheld()
{
    return QStringLiteral("(the service's words are left out)");
}

QString ServiceWords(QStringView ASaid, const PortalSignInValues& ASecrets, qsizetype AMaxChars)
{
    const SecretSpellings secrets(ASecrets);
    const qsizetype maxChars = std::max<qsizetype>(AMaxChars, 4);
    const qsizetype want = maxChars + secrets.margin();
    // The words as the window shows them, and what follows within the margin.
    QString window;
    window.reserve(std::min(ASaid.size(), want));
    const qsizetype scanned = appendShown(ASaid, window, want, kScanFactor * want);
    const bool whole = scanned >= ASaid.size();
    // A secret's spelling may begin in the margin and go on past what was
    // looked at: the margin is never shown.
    QString words =
        whole ? window : window.left(std::max<qsizetype>(window.size() - secrets.margin(), 0));
    if (words.endsWith(u' '))
        words.chop(1);
    if (!words.isEmpty() && !(whole && words.size() <= maxChars)) {
        words.truncate(std::min(words.size(), maxChars - 3));
        if (!words.isEmpty() && words.back().isHighSurrogate())
            words.chop(1);
        words += QStringLiteral("...");
    }
    // Searched as shown, and with what follows the cut: no spelling that
    // begins in what is shown goes unseen.
    if (secrets.foundIn(words) || secrets.foundIn(window))
        return ServiceWordsWithheld();
    return words;
}

QString SignInServiceCause(int AStatus, const TRecError& AError, const PortalSignInValues& ASecrets)
{
    const QString status = AStatus > 0 ? QStringLiteral(" (HTTP %1)").arg(AStatus) : QString();
    const QString head = QStringLiteral("The service answered with an error") + status;
    const QString said =
        AError.IsError ? ServiceWords(AError.Name.trimmed().isEmpty() ? AError.Error : AError.Name,
                                      ASecrets, kMaxSignInCause - head.size() - 2)
                       : QString();
    if (!said.isEmpty())
        return head + QStringLiteral(": ") + said;
    if (AError.IsError || AStatus >= 400)
        return head + u'.';
    return QStringLiteral("The service's answer could not be read") + status + u'.';
}

QString SignInRejectedCause(const TRecError& AError, const PortalSignInValues& ASecrets)
{
    const QString head = QStringLiteral("The user name or password was not accepted");
    // The description alone: the code ("invalid_grant") says no more than the sentence.
    const QString said =
        AError.IsError ? ServiceWords(AError.Name, ASecrets, kMaxSignInCause - head.size() - 2)
                       : QString();
    return said.isEmpty() ? head + u'.' : head + QStringLiteral(": ") + said;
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
