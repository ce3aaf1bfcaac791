#include "portal/PortalText.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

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

    EXPECT_TRUE(IsStrongPassword(QStringLiteral("abcD3")));
    EXPECT_FALSE(IsStrongPassword(QStringLiteral("abcDef")));
    EXPECT_FALSE(
        IsStrongPassword(QStringLiteral("abc3\u00c4"))); // only upper-case letter outside A-Z
    EXPECT_FALSE(IsStrongPassword(QStringLiteral("ABC3")));

    for (const char* bad :
         {"a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", ".", " .. "})
        EXPECT_FALSE(IsValidFolderName(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"", "Reports 2024", "...", "a.b"})
        EXPECT_TRUE(IsValidFolderName(QString::fromLatin1(good))) << good;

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
    EXPECT_EQ(SharesToText({a, b}), QStringLiteral("<Ann>  ann@x.org\r\n<>  bob@x.org"));
    TRecGuest g;
    g.Name = QStringLiteral("Gus");
    g.Email = QStringLiteral("gus@x.org");
    EXPECT_EQ(GuestsToText({g}), QStringLiteral("<Gus>  gus@x.org"));
    EXPECT_EQ(GuestsToText({}), QString());
}

// The service's words reach the login page on one short line, and never
// with a secret the service chose to quote.
TEST(PortalText, SignInServiceCause)
{
    const auto error = [](const char* code, const QString& description) {
        TRecError e;
        e.IsError = true;
        e.Error = QString::fromLatin1(code);
        e.Name = description;
        return e;
    };
    const QString said = QStringLiteral("The service answered with an error");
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
         said + QStringLiteral(" (HTTP 500).")},
        {"the token quoted", 500, error("x", QStringLiteral("token tok-123 expired")),
         said + QStringLiteral(" (HTTP 500).")},
        {"a page of text", 500, error("x", QString(500, u'a')),
         said + QStringLiteral(" (HTTP 500): ") + QString(197, u'a') + QStringLiteral("...")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignInServiceCause(c.status, c.error,
                                     {QStringLiteral("hunter2"), QStringLiteral("tok-123")}),
                  c.cause)
            << c.what;
}

} // namespace
} // namespace qs
