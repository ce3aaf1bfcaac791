/*
 * Tests the client's readers of service replies. IsJSONError decides whether a parsed reply is an
 * error and fills lastError. GetJSONObject and GetJSONArray parse reply text and show a message
 * box only when given a message. The loose jsonInt32, jsonInt64, jsonBool and jsonText helpers
 * coerce values of any JSON type. Each test builds a TRaRavadu over a fresh PortalSession, and
 * each expected box is queued on the shared messages() recorder before the call that should raise
 * it.
 */
#include "portal/PortalCore.h"
#include "portal/PortalText.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using test::messages;

// Uses the library's throwing parser, so it is fed only well-formed JSON; tolerance of bad text is
// tested through parseJson and the Get readers instead.
json parse(const char* text)
{
    return json::parse(text);
}

TEST(PortalReaders, IsJSONErrorDetailChoices)
{
    struct Case {
        const char* reply;
        bool isError;
        const char* name;
    };
    // Pins how Name is chosen. When error_description stands alone, it is taken. A name field wins
    // over error_description. Any user.email key gives the fixed duplicate-email text, even beside
    // a name. A bare code leaves Name empty. A reply with no error key is not an error at all.
    const Case cases[] = {
        {R"({"id":1})", false, ""},
        {R"({"error":"invalid_grant","error_description":"Bad credentials"})", true,
         "Bad credentials"},
        {R"({"error":"x","name":"Name taken","error_description":"d"})", true, "Name taken"},
        {R"({"error":"x","user.email":"dup","name":"n"})", true,
         "The Email is already in use in this or another acccount."},
        {R"({"error":"x"})", true, ""},
    };
    // One client serves every case. So the last case, whose Name is empty after a case that set
    // one, shows that each call overwrites lastError rather than keeping old fields.
    TRaRavadu client(std::make_shared<PortalSession>());
    for (const Case& c : cases) {
        EXPECT_EQ(client.IsJSONError(parse(c.reply)), c.isError) << c.reply;
        EXPECT_EQ(client.lastError().IsError, c.isError);
        EXPECT_EQ(client.lastError().Name, QString::fromUtf8(c.name)) << c.reply;
    }
    // The table checks only IsError and Name; Error, the raw code, is checked here on its own.
    client.IsJSONError(parse(R"({"error":"x"})"));
    EXPECT_EQ(client.lastError().Error, QStringLiteral("x"));
}

// An error code is looked at whole before it is cut: a password that
// begins just before the cut shows not even its first letters.
TEST(PortalReaders, AnErrorCodeIsFilteredBeforeItIsCut)
{
    TRaRavadu client(std::make_shared<PortalSession>());
    client.session().PortalUserName = QStringLiteral("demo");
    client.session().PortalPassword = QStringLiteral("Winter 2026!");
    // Two offsets for the secret. At kMaxServiceWords - 8, a cut at the bound would keep its first
    // few letters. At kMaxServiceWords, a cut would drop it whole. Both must give the withheld
    // text, so the filter has to see the entire code before any cut.
    for (const qsizetype before : {qsizetype(kMaxServiceWords - 8), qsizetype(kMaxServiceWords)}) {
        const std::string code = std::string(before, 'x') + " Winter 2026!";
        ASSERT_TRUE(client.IsJSONError(json{{"error", code}}));
        EXPECT_EQ(client.errorWords(), ServiceWordsWithheld()) << before;
        EXPECT_FALSE(client.lastError().Error.contains(QStringLiteral("Wint"))) << before;
    }
    // A code that quotes no secret passes into Error unchanged.
    ASSERT_TRUE(client.IsJSONError(json{{"error", "invalid_token"}}));
    EXPECT_EQ(client.lastError().Error, QStringLiteral("invalid_token")) << "a code stays";
}

// Each failure with a non-empty msg shows the message, a blank line, then a detail: "Web Request
// Failed" for the failed-request reply, or the error's Name. A non-object shows the message alone.
TEST(PortalReaders, GetJSONObjectReportsWhatTheMessageNames)
{
    TRaRavadu client(std::make_shared<PortalSession>());
    const QString msg = QStringLiteral("Error in Rename");

    messages().expect(QStringLiteral("Error in Rename\n\nWeb Request Failed"), IDOK,
                      QStringLiteral("Portal Error"));
    // The blanks around -1 do not hide it: the padded text is still read as a failed request.
    EXPECT_FALSE(client.GetJSONObject(QStringLiteral(" -1 "), msg));

    messages().expect(QStringLiteral("Error in Rename\n\nDup"), IDOK,
                      QStringLiteral("Portal Error"));
    EXPECT_FALSE(client.GetJSONObject(QStringLiteral(R"({"error":"e","name":"Dup"})"), msg));

    messages().expect(QStringLiteral("Error in Rename"), IDOK, QStringLiteral("Portal Error"));
    // A valid array is not an object: no detail follows the message, and lastError.Name records
    // the kind of failure.
    EXPECT_FALSE(client.GetJSONObject(QStringLiteral("[1,2]"), msg));
    EXPECT_EQ(client.lastError().Name, QStringLiteral("JSON Object Failed"));

    // Not JSON at all, with no error status behind it: silent.
    EXPECT_FALSE(client.GetJSONObject(QStringLiteral("<html>"), msg));
    // Empty text, like non-JSON text, is silent even when a message is given.
    EXPECT_FALSE(client.GetJSONObject(QString(), msg));
    // Without a message nothing is shown, whatever failed.
    EXPECT_FALSE(client.GetJSONObject(QStringLiteral("-1"), {}));
    EXPECT_FALSE(client.GetJSONObject(QStringLiteral(R"({"error":"e"})"), {}));
    // Only the three boxes queued above appeared; the four silent calls after them added none.
    EXPECT_EQ(messages().shown().size(), 3);

    // Success gives a value that tests true and dereferences to the object, and it clears the
    // IsError left by the earlier failures.
    const auto obj = client.GetJSONObject(QStringLiteral(R"({"id":5})"), msg);
    ASSERT_TRUE(obj);
    EXPECT_EQ((*obj)["id"], 5);
    EXPECT_FALSE(client.lastError().IsError);
}

TEST(PortalReaders, RepliesNestedBeyondReasonCountAsNoReply)
{
    TRaRavadu client(std::make_shared<PortalSession>());
    // 200 KB of brackets: reading or printing it would recurse 100000 deep.
    const QString deep =
        QStringLiteral("{\"error\":") + QString(100000, u'[') + QString(100000, u']') + u'}';
    // parseJson discards input nested past its limit instead of recursing through it, which is
    // what keeps 100000 levels from overflowing the stack.
    EXPECT_TRUE(parseJson(deep).is_discarded());
    messages().expect(QStringLiteral("Error in Rename\n\nWeb Request Failed"), IDOK,
                      QStringLiteral("Portal Error"));
    // Inside an error object, the over-deep reply is reported as a failed web request, not as the
    // service's error.
    EXPECT_FALSE(client.GetJSONObject(deep, QStringLiteral("Error in Rename")));
    EXPECT_FALSE(client.GetJSONArray(QString(100000, u'[') + QString(100000, u']'), {}));
    // Depth as the service sends it, and brackets inside strings, are fine.
    const QString nested = QString(kMaxJsonDepth - 1, u'[') + QString(kMaxJsonDepth - 1, u']');
    EXPECT_FALSE(parseJson(nested).is_discarded());
    EXPECT_TRUE(client.GetJSONObject(
        QStringLiteral("{\"name\":\"") + QString(1000, u'[') + QStringLiteral("\"}"), {}));
}

TEST(PortalReaders, GetJSONArray)
{
    TRaRavadu client(std::make_shared<PortalSession>());
    // An empty array is a valid result. Non-JSON text with no message fails silently, and an
    // object sets Name to "JSON Array Failed".
    EXPECT_TRUE(client.GetJSONArray(QStringLiteral("[]"), {}));
    EXPECT_FALSE(client.GetJSONArray(QStringLiteral("-1x"), {}));
    EXPECT_FALSE(client.GetJSONArray(QStringLiteral(R"({"a":1})"), {}));
    EXPECT_EQ(client.lastError().Name, QStringLiteral("JSON Array Failed"));
    messages().expect(QStringLiteral("Array wanted"), IDOK, QStringLiteral("Portal Error"));
    // A number is not an array; with a message given, the box shows that message with no detail
    // line.
    EXPECT_FALSE(client.GetJSONArray(QStringLiteral("7"), QStringLiteral("Array wanted")));
}

TEST(PortalReaders, TolerantValues)
{
    struct Case {
        const char* value;
        qint32 i32;
        qint64 i64;
        bool b;
        const char* text;
    };
    // Integers come from numbers, from numeric strings, and from floats whose value is whole (12.0
    // gives 12, 12.5 gives 0). Booleans, null and objects give 0. 4294967296 overflows qint32, so
    // jsonInt32 gives 0 while jsonInt64 keeps it. jsonBool is true for true, for nonzero numbers,
    // for "42" and for "TRUE". It is false for 0, false, null, {} and "abc". jsonText gives a
    // string's contents without quotes, null as empty, and other values as written.
    const Case cases[] = {
        {"42", 42, 42, true, "42"},
        {"\"42\"", 42, 42, true, "42"},
        {"0", 0, 0, false, "0"},
        {"true", 0, 0, true, "true"},
        {"\"TRUE\"", 0, 0, true, "TRUE"},
        {"false", 0, 0, false, "false"},
        {"4294967296", 0, 4294967296LL, true, "4294967296"},
        {"12.0", 12, 12, true, "12.0"},
        {"12.5", 0, 0, true, "12.5"},
        {"\"abc\"", 0, 0, false, "abc"},
        {"null", 0, 0, false, ""},
        {"{}", 0, 0, false, "{}"},
    };
    for (const Case& c : cases) {
        const json v = json::parse(c.value);
        EXPECT_EQ(jsonInt32(v), c.i32) << c.value;
        EXPECT_EQ(jsonInt64(v), c.i64) << c.value;
        EXPECT_EQ(jsonBool(v), c.b) << c.value;
        EXPECT_EQ(jsonText(v), QString::fromUtf8(c.text)) << c.value;
    }
}

} // namespace
} // namespace qs
