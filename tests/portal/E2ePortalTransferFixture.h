#pragma once
// The fixture of the upload and download tests against the emulator: a
// signed-in client on the demo seed, the local folder and files it is
// given, and the requests that reached the emulator.
#include "portal/PortalCore.h"

#include "portal/PortalPump.h"
#include "portal/net/PortalUrls.h"

#include "support/PortalEmulator.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QItemSelectionModel>
#include <QTcpServer>

#include <functional>
#include <map>

namespace qs::e2e {

inline const QString kDemoPassword = QStringLiteral("demo-portal-1");

inline json demoSeed()
{
    return json::parse(test::PortalEmulator::demoSeed());
}

// The demo seed with extra entries in one top-level folder.
inline std::string seedWithFilesIn(const std::string& folder, const json& extra)
{
    json seed = demoSeed();
    for (json& f : seed["files"])
        if (f["name"] == folder)
            for (const json& e : extra)
                f["children"].push_back(e);
    return seed.dump();
}

inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class E2ePortalTransfer : public testing::Test {
protected:
    void TearDown() override
    {
        client.reset();
        test::messages().verifyAndReset();
    }

    void start(const std::string& seed = test::PortalEmulator::demoSeed())
    {
        emu = std::make_unique<test::PortalEmulator>(seed);
        PortalConfig c = defaultPortalConfig();
        c.apiHost = emu->host();
        c.caFile = emu->caFile();
        client = std::make_unique<TRaRavadu>(session, c);
        for (int i = 0; i < 6; ++i)
            client->setTreePlaced(static_cast<PortalTree>(i), true);
        session->PortalUserName = QStringLiteral("demo");
        session->PortalPassword = kDemoPassword;
        client->Initialize();
        ASSERT_TRUE(session->PortalInitialized);
        client->OnGetInfo = [this](QString& folder, QString& files) {
            folder = localFolder;
            files = localFiles.join(QStringLiteral("\r\n"));
        };
        client->OnProgress = [this](const QString& msg, bool& cancel, bool reset) {
            if (reset)
                cancel = false;
            progress.append(msg);
            if (onProgress)
                onProgress(msg, cancel);
        };
        setPortalWaitHook([this](int ms) { waits.append(ms); });
        client->LoadFolders({}, true);
        emu->clearRequestLog();
        progress.clear();
    }
    // Selects a top-level folder as the user's click would (its files load).
    qint32 selectFolder(const QString& name)
    {
        PortalFoldersModel* m = client->vstFolders();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->record(m->index(r, 0)).Name == name) {
                client->VstExpanding(m->index(r, 0));
                emu->clearRequestLog();
                progress.clear();
                return m->record(m->index(r, 0)).FileID;
            }
        ADD_FAILURE() << "no folder " << name.toStdString();
        return 0;
    }
    void selectFiles(const QStringList& names)
    {
        PortalFilesModel* m = client->vstFiles();
        QItemSelectionModel* sel = client->selectionModel(PortalTree::Files);
        sel->clear();
        for (const QString& n : names) {
            int row = -1;
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->record(r).Name == n)
                    row = r;
            ASSERT_GE(row, 0) << n.toStdString();
            sel->select(m->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // "VERB /path [status]" of every request since the last clear, which it clears.
    QStringList requests()
    {
        QStringList out;
        for (const json& r : emu->requestLog())
            out.append(QString::fromStdString(r["verb"].get<std::string>() + " " + r["path"].get<std::string>() + " "
                                              + std::to_string(r["status"].get<int>())));
        emu->clearRequestLog();
        return out;
    }
    // Names and sizes of the children of a folder in the emulator's state.
    std::map<std::string, std::int64_t> portalChildren(qint32 folderId)
    {
        std::map<std::string, std::int64_t> out;
        const json state = emu->state();
        for (const json& e : state["files"])
            if (e.value("parentId", std::int64_t(0)) == folderId)
                out[e["friendlyName"].get<std::string>()] = e.value("size", std::int64_t(0));
        return out;
    }
    QString filesUrl(qint32 id) const { return QStringLiteral("/v2/accounts/4711/groups/8801/files/%1").arg(id); }
    void pointAtClosedPort()
    {
        quint16 port = 0;
        {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        PortalConfig c = client->transport().config();
        c.apiHost = QStringLiteral("127.0.0.1:%1").arg(port);
        client->transport().setConfig(c);
    }

    std::shared_ptr<PortalSession> session = std::make_shared<PortalSession>();
    std::unique_ptr<test::PortalEmulator> emu;
    std::unique_ptr<TRaRavadu> client;
    QString localFolder;
    QStringList localFiles;
    QStringList progress;
    QList<int> waits;
    std::function<void(const QString&, bool&)> onProgress;
};

} // namespace qs::e2e
