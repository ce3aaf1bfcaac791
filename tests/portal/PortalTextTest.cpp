/*
 * Tests the portal's text helpers: size formatting, input checks, shares and guests as text, and
 * the filtering of words the service sends back. ServiceWords sits at the centre. It withholds the
 * whole text when the password or token appears in any spelling listed below. It drops format
 * characters, folds blanks and cuts to kMaxServiceWords with "...". SignInServiceCause and
 * SignInRejectedCause build the login page's one-line cause from an HTTP status, a TRecError and
 * the PortalSignInValues secrets. They show ServiceWordsWithheld where the service's words quote a
 * secret, and stay within kMaxSignInCause.
 */
#include "portal/PortalText.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// Below 1,000,000 bytes, the size is thousands of bytes rounded half up: 500 gives 1 KB, 2500
// gives 3 KB, and 999999 gives "1,000 KB" with a separator. From 1,000,000 on, it is decimal MB
// with two places, also half up: 1235000 gives 1.24.
TEST(PortalText, FormatFileSize)
{
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"},
        {499, "0 KB"},
        {500, "1 KB"},
        {1500, "2 KB"},
        {2500, "3 KB"},
        {999499, "999 KB"},
        {999999, "1,000 KB"},
        {1000000, "1.00 MB"},
        {1234567, "1.23 MB"},
        {1235000, "1.24 MB"},
        {5000000000, "5,000.00 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// Sizes are binary MB rounded up, so 1 byte gives 1 MB and one byte over 1 MB gives 2 MB. Up to
// 1000 MB stays in MB. Above that, GB are rounded up too: 1001 MB gives 1 GB, and 1025 MB gives 2
// GB, since 1025/1024 is just over 1.
TEST(PortalText, FormatStorageSize)
{
    const qint64 mb = 1024 * 1024;
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 MB"},
        {1, "1 MB"},
        {mb, "1 MB"},
        {mb + 1, "2 MB"},
        {1000 * mb, "1000 MB"},
        {1000 * mb + 1, "1 GB"},
        {1001 * mb, "1 GB"},
        {1025 * mb, "2 GB"},
        {10240 * mb, "10 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatStorageSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// An email needs a non-empty part before the @, a dot after it, and no blanks anywhere. So "a@bc."
// passes, while "a.b@c" and a trailing blank fail.
TEST(PortalText, Checks)
{
    const struct {
        const char* text;
        bool valid;
    } emails[] = {
        {"a@b.c", true}, {"a@bc", false},   {"a@bc.", true},   {"ab.c", false}, {"a.b@c", false},
        {"@b.c", false}, {"a @b.c", false}, {"x@y.z ", false}, {"", false},
    };
    for (const auto& e : emails)
        EXPECT_EQ(IsValidEmail(QString::fromLatin1(e.text)), e.valid) << e.text;

    // A strong password needs a lower-case letter, an upper-case A-Z letter and a digit; five
    // characters are enough.
    EXPECT_TRUE(IsStrongPassword(QStringLiteral("abcD3")));
    EXPECT_FALSE(IsStrongPassword(QStringLiteral("abcDef")));
    EXPECT_FALSE(
        IsStrongPassword(QStringLiteral("abc3\u00c4"))); // only upper-case letter outside A-Z
    EXPECT_FALSE(IsStrongPassword(QStringLiteral("ABC3")));

    // Names with any of the listed reserved characters fail, as do "." and ".." even when padded
    // with blanks. "..." and the empty name pass.
    for (const char* bad :
         {"a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", ".", " .. "})
        EXPECT_FALSE(IsValidFolderName(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"", "Reports 2024", "...", "a.b"})
        EXPECT_TRUE(IsValidFolderName(QString::fromLatin1(good))) << good;

    // Text of blanks and tabs alone is blank. A cell is accepted with surrounding blanks and when
    // empty, but a password with blanks is refused.
    EXPECT_FALSE(IsNotBlank(QStringLiteral(" \t ")));
    EXPECT_TRUE(IsBlankFreeCell(QStringLiteral("  abc  ")));
    EXPECT_TRUE(IsBlankFreeCell(QString()));
    EXPECT_FALSE(IsBlankFreePassword(QStringLiteral(" a b ")));
}

TEST(PortalText, SharesAndGuestsAsText)
{
    TRecShare a;
    a.GuestName = QStringLiteral("Ann");
    a.Email = QStringLiteral("ann@x.org");
    TRecShare b;
    b.Email = QStringLiteral("bob@x.org");
    // Each entry is "<name>  email", with two blanks after the brackets. Entries are joined by CR
    // LF, a missing name gives "<>", and an empty list gives empty text.
    EXPECT_EQ(SharesToText({a, b}), QStringLiteral("<Ann>  ann@x.org\r\n<>  bob@x.org"));
    TRecGuest g;
    g.Name = QStringLiteral("Gus");
    g.Email = QStringLiteral("gus@x.org");
    EXPECT_EQ(GuestsToText({g}), QStringLiteral("<Gus>  gus@x.org"));
    EXPECT_EQ(GuestsToText({}), QString());
}

// Builds the secrets the filters compare the service's words against.
PortalSignInValues secretsOf(const QString& user, const QString& password, const QString& token)
{
    PortalSignInValues s;
    s.PortalUserName = user;
    s.PortalPassword = password;
    s.PortalAccessToken = token;
    return s;
}

// The service's words reach the login page on one line within its bound,
// and never with a secret the service chose to quote.
TEST(PortalText, SignInServiceCause)
{
    // The service's description goes in Name and its code in Error, as IsJSONError fills them.
    const auto error = [](const char* code, const QString& description) {
        TRecError e;
        e.IsError = true;
        e.Error = QString::fromLatin1(code);
        e.Name = description;
        return e;
    };
    const QString said = QStringLiteral("The service answered with an error");
    const QString left = ServiceWordsWithheld();
    // A description is preferred over the code, and the code is shown only when there is no
    // description. Without an error object, only the status and a period follow. A 200 that could
    // not be used gets its own sentence. CR LF and the escape character each become a single
    // blank. The password quoted, the token quoted, or the token as the code all give the withheld
    // text.
    const struct {
        const char* what;
        int status;
        TRecError error;
        QString cause;
    } cases[] = {
        {"a description", 500, error("server_error", QStringLiteral("Down.")),
         said + QStringLiteral(" (HTTP 500): Down.")},
        {"a code alone", 401, error("invalid_client", {}),
         said + QStringLiteral(" (HTTP 401): invalid_client")},
        {"a page, no error object", 502, TRecError{}, said + QStringLiteral(" (HTTP 502).")},
        {"a success that would not do", 200, TRecError{},
         QStringLiteral("The service's answer could not be read (HTTP 200).")},
        {"lines and controls", 500, error("x", QStringLiteral("Try\r\nlater\x1b[2J.")),
         said + QStringLiteral(" (HTTP 500): Try later [2J.")},
        {"the password quoted", 500, error("x", QStringLiteral("no user owner pw=hunter2")),
         said + QStringLiteral(" (HTTP 500): ") + left},
        {"the token quoted", 500, error("x", QStringLiteral("token tok-123 expired")),
         said + QStringLiteral(" (HTTP 500): ") + left},
        {"the token as the code", 500, error("tok-123", {}),
         said + QStringLiteral(" (HTTP 500): ") + left},
    };
    const PortalSignInValues secrets =
        secretsOf(QStringLiteral("owner"), QStringLiteral("hunter2"), QStringLiteral("tok-123"));
    for (const auto& c : cases)
        EXPECT_EQ(SignInServiceCause(c.status, c.error, secrets), c.cause) << c.what;

    // A page of text: the whole line keeps its bound.
    for (const int status : {500, 2147483647}) {
        const QString line =
            SignInServiceCause(status, error("x", QString(5'000'000, u'a')), secrets);
        EXPECT_LE(line.size(), kMaxSignInCause) << status;
        EXPECT_TRUE(line.endsWith(QStringLiteral("aaa..."))) << line.toStdString();
    }
}

TEST(PortalText, SignInRejectedCause)
{
    const PortalSignInValues secrets =
        secretsOf(QStringLiteral("owner"), QStringLiteral("hunter2"), QString());
    const QString head = QStringLiteral("The user name or password was not accepted");
    TRecError e;
    // Rejection keeps its own head. A bare code adds nothing; a description follows after ": "
    // unless it quotes the password.
    EXPECT_EQ(SignInRejectedCause(e, secrets), head + u'.') << "no error object";
    e.IsError = true;
    e.Error = QStringLiteral("invalid_grant");
    EXPECT_EQ(SignInRejectedCause(e, secrets), head + u'.') << "the code alone";
    e.Name = QStringLiteral("The account is locked after 5 failed attempts; try again in 30 "
                            "minutes");
    EXPECT_EQ(SignInRejectedCause(e, secrets), head + QStringLiteral(": ") + e.Name);
    e.Name = QStringLiteral("Wrong password hunter2");
    EXPECT_EQ(SignInRejectedCause(e, secrets),
              head + QStringLiteral(": ") + ServiceWordsWithheld());
    // Three million characters outside ASCII are still cut to the bound.
    e.Name = QString(3'000'000, u'\u00e9');
    EXPECT_LE(SignInRejectedCause(e, secrets).size(), kMaxSignInCause);
}

// Every spelling of the password or token that a program or service
// writes drops the service's words; other words pass.
TEST(PortalText, ServiceWordsDropTheSecretsInEverySpelling)
{
    // Composed, with a blank, a plus and a character outside ASCII.
    const QString password = QStringLiteral("P\u00e4ss wort+1");
    const QString token = QStringLiteral("a1b2c3d4e5f6a7b8c9d0");
    const PortalSignInValues secrets = secretsOf(QStringLiteral("demo"), password, token);
    const auto base64 = [](const QString& text, QByteArray::Base64Options options = {}) {
        return QString::fromLatin1(text.toUtf8().toBase64(options));
    };
    // As the token request sends it.
    const QString percent = encodeUrlValue(password);
    // Confirms the encoding really changes the password; otherwise the percent cases would only
    // repeat the verbatim one.
    ASSERT_NE(percent, password);
    QString form = percent;
    // Form encoding writes a blank as "+" where percent encoding writes "%20".
    form.replace(QStringLiteral("%20"), QStringLiteral("+"));
    const struct {
        const char* spelling;
        QString text;
    } cases[] = {
        {"verbatim", password},
        {"percent-encoded as sent", percent},
        {"percent-encoded, lower-case digits", percent.toLower()},
        {"percent-encoded twice", QString(percent).replace(u'%', QStringLiteral("%25"))},
        {"form-encoded", form},
        {"every byte percent-encoded",
         QString::fromLatin1(password.toUtf8().toPercentEncoding("", "abcdefghijklmnopqrstuvwxyz"
                                                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                     "0123456789"))},
        {"base64", base64(password)},
        {"base64 without padding", base64(password, QByteArray::OmitTrailingEquals)},
        {"base64, URL alphabet", base64(password, QByteArray::Base64UrlEncoding)},
        {"base64 of user:password (Basic)",
         QStringLiteral("Basic ") + base64(QStringLiteral("demo:") + password)},
        {"base64 inside a longer text's",
         base64(QStringLiteral("{\"user\":\"demo\",\"password\":\"") + password +
                QStringLiteral("\"}"))},
        {"upper case", password.toUpper()},
        {"lower case", password.toLower()},
        {"base64 in upper case", base64(password).toUpper()},
        {"decomposed (NFD)", password.normalized(QString::NormalizationForm_D)},
        {"percent-encoded, decomposed",
         encodeUrlValue(password.normalized(QString::NormalizationForm_D))},
        {"base64, decomposed", base64(password.normalized(QString::NormalizationForm_D))},
        {"full-width letters (NFKC)", QStringLiteral("\uff30\u00e4ss wort+1")},
        {"zero widths inside", QStringLiteral("P\u200b\u00e4ss\u2066 wort\ufeff+1")},
        {"broken by a line", QStringLiteral("P\u00e4ss\twort+1")},
        {"two blanks", QStringLiteral("P\u00e4ss  wort+1")},
        {"CR LF", QStringLiteral("P\u00e4ss\r\nwort+1")},
        {"a blank, then a zero width", QStringLiteral("P\u00e4ss \u200bwort+1")},
        {"a zero width, then a blank", QStringLiteral("P\u00e4ss\u200b wort+1")},
        {"blanks between the letters", QStringLiteral("P \u00e4 s s w o r t + 1")},
        {"default-ignorables between the letters",
         QStringLiteral("P\u034f\u00e4\ufe0fs\u180bs\u115f w\u1160o\u3164r\U000E0100t+1")},
        {"HTML by name", QStringLiteral("P&auml;ss wort+1")},
        {"HTML by name, upper case", QStringLiteral("P&Auml;SS WORT+1")},
        {"HTML decimal", QStringLiteral("P&#228;ss&#32;wort&#43;1")},
        {"HTML hex", QStringLiteral("P&#xE4;ss&#x20;wort&#X2b;1")},
        {"HTML escaped twice", QStringLiteral("P&amp;auml;ss wort+1")},
        {"JSON escaped again", QStringLiteral("P\\u00e4ss wort\\u002b1")},
        {"Latin-1 bytes percent-encoded", QStringLiteral("P%E4ss%20wort%2B1")},
        {"form-encoded twice", QStringLiteral("P%25C3%25A4ss%2Bwort%252B1")},
        {"HTML, then percent-encoded", QStringLiteral("P%26auml%3Bss+wort%2B1")},
        {"the token", token},
        {"the token in upper case", token.toUpper()},
        {"the token as a header", QStringLiteral("Authorization: Bearer ") + token},
        {"the token, base64", base64(token)},
        {"the token percent-encoded",
         QString::fromLatin1(token.toUtf8().toPercentEncoding("", "0123456789"))},
    };
    for (const auto& c : cases) {
        // Each spelling is embedded in other words, and the whole text must be withheld, not just
        // the secret.
        const QString said = QStringLiteral("Refused: ") + c.text + QStringLiteral(" (try again)");
        EXPECT_EQ(ServiceWords(said, secrets), ServiceWordsWithheld())
            << c.spelling << ": " << said.toStdString();
        // Where the cut falls inside it, no part of it shows.
        for (const qsizetype before : {qsizetype(290), qsizetype(kMaxServiceWords - 2)}) {
            const QString cut = QString(before, u'x') + c.text + QString(500'000, u'y');
            EXPECT_EQ(ServiceWords(cut, secrets), ServiceWordsWithheld())
                << c.spelling << " at " << before;
        }
    }
    // Near misses pass as they are, escapes and all.
    for (const QString& said :
         {QStringLiteral("Refused: P\u00e4ss wort+2"), QStringLiteral("Basic ZGVtbzpvdGhlcg=="),
          QStringLiteral("a1b2c3d4e5f6 and the rest"), QStringLiteral("P&auml;ss &amp; wort+1"),
          QStringLiteral("P%E4ss%20wort%2B2")})
        EXPECT_EQ(ServiceWords(said, secrets), said);
    // Without secrets (before any sign-in) the words pass too.
    EXPECT_EQ(ServiceWords(password, PortalSignInValues{}), password);
}

// What the window shows of the service's words: bounded however long they
// are, and without characters that change how the rest is drawn or read.
TEST(PortalText, ServiceWordsAreShortAndPlain)
{
    const PortalSignInValues secrets =
        secretsOf(QStringLiteral("demo"), QStringLiteral("hunter2"), QStringLiteral("tok-123"));
    const struct {
        const char* what;
        QString said;
        QString shown;
    } cases[] = {
        {"a right-to-left override", QStringLiteral("Contact \u202eetis.live\u202c now"),
         QStringLiteral("Contact etis.live now")},
        {"isolates, zero widths, byte order marks",
         QStringLiteral("\ufeffA\u2066B\u2067C\u2068D\u2069E\u200bF\u200dG\u200eH"),
         QStringLiteral("ABCDEFGH")},
        {"tag characters (outside the BMP)", QStringLiteral("ok\U000E0041\U000E007F."),
         QStringLiteral("ok.")},
        {"lines and tabs", QStringLiteral("one\r\ntwo\u2028three\tfour"),
         QStringLiteral("one two three four")},
        {"runs of blanks of every kind", QStringLiteral("  one \u00a0\u3000\t two \u200b "),
         QStringLiteral("one two")},
        {"variation selectors, joiners, fillers",
         QStringLiteral("A\u034fB\ufe0fC\u180bD\u115fE\u3164F\U000E0100G\u00adH"),
         QStringLiteral("ABCDEFGH")},
        {"escapes are shown as written", QStringLiteral("Tom &amp; Jerry 50%20off"),
         QStringLiteral("Tom &amp; Jerry 50%20off")},
        {"half a surrogate pair", QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b"),
         QStringLiteral("ab")},
        {"letters outside the BMP stay", QStringLiteral("\U0001F600 fine"),
         QStringLiteral("\U0001F600 fine")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceWords(c.said, secrets), c.shown) << c.what;

    // Megabytes of words, of format characters, of one long word: each cut
    // to its bound at once, however long.
    const QString bidiFlood = QString(6'000'000, QChar(0x202e)) + QStringLiteral("hunter2");
    // Each input runs to millions of characters. The format-character flood ends in the password,
    // and neither the result nor any part of it may show that password.
    for (const QString& said : {QString(5'000'000, u'w'), QString(5'000'000, u' '),
                                QStringLiteral("word ").repeated(1'000'000), bidiFlood}) {
        const QString shown = ServiceWords(said, secrets);
        EXPECT_LE(shown.size(), kMaxServiceWords);
        EXPECT_FALSE(shown.contains(QStringLiteral("hunt")));
    }
    // The third argument sets the bound: a limit of 50 keeps 47 letters plus the three-character
    // ellipsis.
    EXPECT_EQ(ServiceWords(QString(5'000'000, u'w'), secrets, 50),
              QString(47, u'w') + QStringLiteral("..."));
    // A cut never splits a pair.
    const QString faces = QStringLiteral("\U0001F600").repeated(400);
    const QString shown = ServiceWords(faces, secrets);
    EXPECT_LE(shown.size(), kMaxServiceWords);
    EXPECT_FALSE(shown.chopped(3).back().isHighSurrogate());
}

} // namespace
} // namespace qs
