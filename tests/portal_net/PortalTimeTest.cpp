/*
 * Checks the portal's time helpers, user-name maker and upload content types against fixed inputs
 * in the Berlin zone. The time tests turn UTC instants into local values and back, including the
 * skipped spring hour and the doubled autumn hour. MakeUserName runs under a ManualClock so that
 * its seconds suffix is known. The content-type tests run first without a registry and then with a
 * MemoryRegistry installed through setRegistry.
 */
#include "portal/net/PortalTime.h"
#include "portal/net/PortalTransport.h"

#include "platform/Clock.h"
#include "platform/Registry.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// The tests run in Europe/Berlin: CET (+1) in winter, CEST (+2) from the last
// Sunday of March, 02:00 local, to the last Sunday of October, 03:00 local.
TEST(PortalTime, UnixMsAcrossDaylightSavingChanges)
{
    // Pairs a UTC instant with the Berlin wall-clock text that UnixMsToDateTime is expected to
    // render for it.
    struct Case {
        const char* utc;
        const char* local;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00.000", "1970-01-01T01:00:00.000"},
        {"2026-03-29T00:59:59.999", "2026-03-29T01:59:59.999"}, // last moment of winter time
        {"2026-03-29T01:00:00.000", "2026-03-29T03:00:00.000"}, // the hour skipped
        {"2026-07-01T10:00:00.250", "2026-07-01T12:00:00.250"},
        {"2026-10-25T00:30:00.000", "2026-10-25T02:30:00.000"}, // first 02:30 (summer)
        {"2026-10-25T01:30:00.000", "2026-10-25T02:30:00.000"}, // second 02:30 (winter)
        {"2026-10-25T02:00:00.000", "2026-10-25T03:00:00.000"},
    };
    for (const Case& c : cases) {
        // Parsed without a zone the value is local, and setTimeSpec then relabels the same fields
        // as UTC without shifting them, so ms is the instant written in c.utc.
        QDateTime utc = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODateWithMs);
        utc.setTimeSpec(Qt::UTC);
        const qint64 ms = utc.toMSecsSinceEpoch();
        const QDateTime local = UnixMsToDateTime(ms);
        EXPECT_EQ(local.toString(Qt::ISODateWithMs), QString::fromLatin1(c.local)) << c.utc;
        // The two autumn cases both print 02:30 yet lie 3600000 ms apart, so the round trip only
        // holds when the conversion keeps the offset and does not recompute it from the wall
        // clock.
        EXPECT_EQ(DateTimeToUnixMs(local), ms) << c.utc; // the local value keeps its offset
        EXPECT_EQ(UtcToLocalDateTime(utc), local);
        EXPECT_EQ(LocalToUtcDateTime(local).toMSecsSinceEpoch(), ms);
    }
}

// 01:30 on 29 March is still CET (+1), giving 00:30 UTC, and 03:30 is already CEST (+2), giving
// 01:30 UTC.
TEST(PortalTime, LocalWallClockToUnixMs)
{
    // Unambiguous local times on both sides of the spring change.
    EXPECT_EQ(DateTimeToUnixMs(QDateTime(QDate(2026, 3, 29), QTime(1, 30))),
              QDateTime(QDate(2026, 3, 29), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(DateTimeToUnixMs(QDateTime(QDate(2026, 3, 29), QTime(3, 30))),
              QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC).toMSecsSinceEpoch());
    // An invalid QDateTime maps to 0, not to an error value.
    EXPECT_EQ(DateTimeToUnixMs(QDateTime()), 0);
}

TEST(PortalTime, MakeUserName)
{
    // The clock stands at 03:04:05, so every expected name ends in the seconds, "05".
    ManualClock clk(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    ScopedClock scoped(clk);
    struct Case {
        const char* email;
        const char* expected;
    };
    // As these cases expect, only the first '@' becomes '.', the result is cut to 29 characters
    // and trimmed, and a trailing dot is not doubled before the seconds.
    const Case cases[] = {
        {"ann@x.io", "ann.x.io.05"},
        // 40 characters: 29 kept, then the dot and the seconds
        {"abcdefghijklmnopqrst@uvwxyz0123456789.io", "abcdefghijklmnopqrst.uvwxyz01.05"},
        // the 29th character is a dot already
        {"abcdefghijklmnopqrstuvwxyz01.@x.io", "abcdefghijklmnopqrstuvwxyz01.05"},
        // cut, then trimmed
        {"abcdefghijklmnopqrstuvwxyz01 x@y.io", "abcdefghijklmnopqrstuvwxyz01.05"},
        {"a@b@c", "a.b@c.05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeUserName(QString::fromLatin1(c.email)), QString::fromLatin1(c.expected))
            << c.email;
    // 50000 ms later the seconds read 05 + 50 = 55.
    clk.advance(50000);
    EXPECT_EQ(MakeUserName(QStringLiteral("ann@x.io")), QStringLiteral("ann.x.io.55"));
}

// The extension is matched without regard to case, dots in folder names are ignored, and a
// missing, empty or unknown extension gives application/octet-stream.
TEST(PortalContentType, ByExtension)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"report.pdf", "application/pdf"},
        {"/tmp/dir.x/REPORT.PDF", "application/pdf"},
        {"notes.txt", "text/plain"},
        {"noextension", "application/octet-stream"},
        {"data.zzqqxx", "application/octet-stream"},
        {"trailingdot.", "application/octet-stream"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetUploadContentType(QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.expected))
            << c.name;
}

// A string "Content Type" under HKEY_CLASSES_ROOT\.pdf overrides the built-in type, while a DWORD
// value there counts as absent, so .bin falls back like an unknown extension.
TEST(PortalContentType, RegistryComesFirst)
{
    MemoryRegistry reg;
    setRegistry(&reg);
    reg.writeValue(HKEY_CLASSES_ROOT, QStringLiteral(".pdf"), QStringLiteral("Content Type"),
                   RegValue::string(QStringLiteral("application/x-house-pdf")));
    reg.writeValue(HKEY_CLASSES_ROOT, QStringLiteral(".bin"), QStringLiteral("Content Type"),
                   RegValue::dword(3));
    EXPECT_EQ(GetUploadContentType(QStringLiteral("A.PDF")),
              QStringLiteral("application/x-house-pdf"));
    EXPECT_EQ(GetUploadContentType(QStringLiteral("a.bin")),
              GetUploadContentType(QStringLiteral("a.zzqqxx")));
    // reg lives on the stack, so the global pointer is cleared before the test returns; the
    // EXPECTs above do not return early, so this line always runs.
    setRegistry(nullptr);
}

} // namespace
} // namespace qs
