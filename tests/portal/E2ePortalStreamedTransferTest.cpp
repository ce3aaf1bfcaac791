// The transport's file transfers (bodies and replies streamed in a worker
// thread) against the portal emulator.
#include "portal/PortalCore.h"

#include "portal/net/PortalProtocolBodies.h"
#include "portal/net/PortalUrls.h"

#include "support/PortalClientFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>

#include <functional>
#include <limits>

namespace qs {
namespace {

class E2eStreamedTransfer : public test::PortalClientFixture {
protected:
    void SetUp() override
    {
        startEmulator();
        config = emulatorConfig();
        client = makeClient({}, false);
        signIn();
        if (HasFatalFailure())
            return;
        const json state = emu->state();
        for (const json& e : state["files"])
            if (e["friendlyName"] == "Internal")
                folderId = e["id"].get<qint32>();
        ASSERT_GT(folderId, 0);
    }

    PortalTransport& transport() { return client->transport(); }

    // A new, empty file entry for an upload to fill.
    QString newEntry(const QString& name)
    {
        const QString reply =
            transport().HttpPost(FilesPostUrl(*session, QString::number(folderId)),
                                 EntryBody(name, QStringLiteral("application/octet-stream")));
        const json parsed = json::parse(reply.toStdString(), nullptr, false);
        EXPECT_TRUE(parsed.is_object() && parsed.contains("id")) << reply.toStdString();
        return parsed.is_object() ? QString::number(parsed.value("id", 0)) : QString();
    }

    int requestsTo(const std::string& pathEnd)
    {
        return static_cast<int>(emu->readLog().with({}, pathEnd).size());
    }

    PortalConfig config;
    qint32 folderId = 0;
};

TEST_F(E2eStreamedTransfer, ALargeFileGoesUpAndComesBackIntact)
{
    // Several of the transfer's pieces, with an odd tail.
    QByteArray content(5 * 1024 * 1024 + 12345, Qt::Uninitialized);
    QRandomGenerator gen(42);
    gen.fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
    const QString path = test::writeFile(QStringLiteral("up/large.bin"), content);
    const QString id = newEntry(QStringLiteral("large.bin"));
    ASSERT_FALSE(id.isEmpty());

    const HttpResult up = transport().HttpPostFile(FileDataUrl(*session, id), path);
    ASSERT_TRUE(up.succeeded()) << up.httpStatus << " " << up.errorText.toStdString();
    const json log = emu->requestLog();
    const json& request = log.back();
    EXPECT_TRUE(request["headers"]["Content-Type"].get<std::string>().starts_with(
        "multipart/form-data; boundary="));
    EXPECT_EQ(request["headers"]["Accept"], "application/json");
    ASSERT_EQ(request["parts"].size(), 1u) << request.dump();
    EXPECT_EQ(request["parts"][0]["name"], "file");
    EXPECT_EQ(request["parts"][0]["filename"], "large.bin");

    QBuffer down;
    down.open(QIODevice::WriteOnly);
    const HttpResult r =
        transport().HttpDownload(FileDownloadUrl(*session, id), &down, content.size());
    ASSERT_TRUE(r.succeeded()) << r.httpStatus << " " << r.errorText.toStdString();
    EXPECT_EQ(r.bytesReceived, content.size());
    EXPECT_TRUE(down.data() == content) << "the bytes came back changed";
}

TEST_F(E2eStreamedTransfer, NothingGoesOutToAServerThatIsNotTrusted)
{
    const QString source = test::writeFile(QStringLiteral("up/a.txt"), "payload");
    const QString id = newEntry(QStringLiteral("a.txt"));
    PortalConfig untrusting = config;
    untrusting.caFile.clear();
    PortalTransport t(untrusting);
    emu->clearRequestLog();
    const std::vector<std::pair<const char*, std::function<HttpResult()>>> cases = {
        {"upload", [&] { return t.HttpPostFile(FileDataUrl(*session, id), source); }},
        {"download",
         [&] {
             QBuffer out;
             out.open(QIODevice::WriteOnly);
             const HttpResult r = t.HttpDownload(FileDownloadUrl(*session, id), &out);
             EXPECT_EQ(out.size(), 0);
             return r;
         }},
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        const HttpResult r = run();
        EXPECT_FALSE(r.transportOk);
        EXPECT_FALSE(r.succeeded());
        EXPECT_FALSE(r.errorText.isEmpty());
    }
    EXPECT_TRUE(emu->requestLog().empty()) << emu->requestLog().dump();
}

TEST_F(E2eStreamedTransfer, TheExtraCertificatesFollowTheirFile)
{
    const QString source = test::writeFile(QStringLiteral("up/d.txt"), "payload");
    const QString id = newEntry(QStringLiteral("d.txt"));
    QFile ca(emu->caFile());
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    const QByteArray caText = ca.readAll();
    PortalConfig own = config;
    own.caFile = test::writeFile(QStringLiteral("certs/extra.pem"), caText);
    PortalTransport t(own);
    // Each upload opens a connection of its own, so each one checks the
    // server against what the file holds at that moment.
    const struct {
        const char* name;
        QByteArray file;
        bool trusted;
    } steps[] = {
        {"the emulator's CA", caText, true},
        {"no certificate", "not a certificate\n", false},
        {"the CA again", caText, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        test::writeFile(QStringLiteral("certs/extra.pem"), step.file);
        emu->clearRequestLog();
        const HttpResult r = t.HttpPostFile(FileDataUrl(*session, id), source);
        EXPECT_EQ(r.succeeded(), step.trusted) << r.errorText.toStdString();
        EXPECT_EQ(requestsTo("/data"), step.trusted ? 1 : 0);
    }
}

TEST_F(E2eStreamedTransfer, AnUploadWhoseConnectionDropsIsNotSentAgain)
{
    const QString source = test::writeFile(QStringLiteral("up/b.txt"), QByteArray(200 * 1024, 'b'));
    const QString id = newEntry(QStringLiteral("b.txt"));
    // A download first leaves a connection that a repeat could use.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(transport().HttpDownload(FileDownloadUrl(*session, id), &out, 0).succeeded());
    emu->clearRequestLog();
    emu->injectFault({{"match", "/data$"}, {"count", 5}, {"kind", "drop"}});
    const HttpResult r = transport().HttpPostFile(FileDataUrl(*session, id), source);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(requestsTo("/data"), 1) << emu->requestLog().dump();

    // The next one goes through.
    emu->control("DELETE", "/_emulator/faults");
    EXPECT_TRUE(transport().HttpPostFile(FileDataUrl(*session, id), source).succeeded());
}

TEST_F(E2eStreamedTransfer, AStalledOrEndlessDownloadTimesOut)
{
    const QString id = newEntry(QStringLiteral("c.txt"));
    struct Case {
        const char* name;
        json fault;
        int idleMs;
        int deadlineMs;
    };
    const Case cases[] = {
        // No byte for longer than the idle time-out.
        {"stalled",
         {{"match", "/download$"}, {"count", 1}, {"kind", "delay"}, {"ms", 3000}},
         300,
         20000},
        // A byte every 20 ms keeps it from idling; the deadline ends it.
        {"endless",
         {{"match", "/download$"}, {"count", 1}, {"kind", "trickle"}, {"ms", 20}},
         5000,
         500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport().setTimeouts(5000, c.idleMs);
        transport().setDeadline(c.deadlineMs, 1024 * 1024);
        emu->injectFault(c.fault);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const HttpResult r = transport().HttpDownload(FileDownloadUrl(*session, id), &out);
        EXPECT_TRUE(r.timedOut);
        EXPECT_FALSE(r.succeeded());
        EXPECT_EQ(r.errorText, QStringLiteral("the request timed out"));
    }
}

TEST_F(E2eStreamedTransfer, AHugeListedSizeGivesALongDeadlineNotAnEndedOne)
{
    // The listing's size is the service's word; the reply here is short.
    const QString id = newEntry(QStringLiteral("huge.bin"));
    for (const qint64 listed : {qint64(1) << 52, std::numeric_limits<qint64>::max()}) {
        SCOPED_TRACE(listed);
        EXPECT_GE(transport().deadlineMs(listed), transport().deadlineMs(listed >> 1));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const HttpResult r = transport().HttpDownload(FileDownloadUrl(*session, id), &out, listed);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.errorText, QStringLiteral("the reply's length differs from the file's"));
    }
}

} // namespace
} // namespace qs
