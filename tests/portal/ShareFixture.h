#pragma once
// A signed-in client on the emulator's demo account, for the share tests.
#include "portal/PortalCore.h"
#include "portal/PortalPump.h"

#include "support/PortalEmulator.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>

namespace qs::test {

class ShareFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // The status text's pause is recorded, not spent.
        setPortalWaitHook([this](int ms) { waits.append(ms); });
    }
    void TearDown() override
    {
        client.reset();
        setPortalWaitHook(nullptr);
    }

    void start(const std::string& seed = PortalEmulator::demoSeed())
    {
        emu = std::make_unique<PortalEmulator>(seed);
        client = makeClient();
        session->PortalUserName = QStringLiteral("demo");
        session->PortalPassword = QStringLiteral("demo-portal-1");
        client->Initialize();
        ASSERT_TRUE(session->PortalInitialized);
        client->OnProgress = [this](const QString& msg, bool& cancel, bool) {
            progress.append(msg);
            if (!cancelAt.isEmpty() && msg.startsWith(cancelAt) && --cancelCountdown == 0)
                cancel = true;
        };
        client->LoadFolders({}, true);
        emu->clearRequestLog();
        progress.clear();
    }
    std::unique_ptr<TRaRavadu> makeClient()
    {
        PortalConfig c = defaultPortalConfig();
        c.apiHost = emu->host();
        c.caFile = emu->caFile();
        auto cl = std::make_unique<TRaRavadu>(session, c);
        for (int i = 0; i < 6; ++i)
            cl->setTreePlaced(static_cast<PortalTree>(i), true);
        return cl;
    }

    // Expands and selects the folder at "A/B/C"; returns its id.
    qint32 selectFolder(const QString& path)
    {
        PortalFoldersModel* m = client->vstFolders();
        QModelIndex node;
        for (const QString& name : path.split(u'/')) {
            if (node.isValid())
                client->VstExpanding(node);
            QModelIndex found;
            for (int r = 0; r < m->rowCount(node) && !found.isValid(); ++r)
                if (m->record(m->index(r, 0, node)).Name == name)
                    found = m->index(r, 0, node);
            if (!found.isValid()) {
                ADD_FAILURE() << "no folder " << path.toStdString();
                return 0;
            }
            node = found;
        }
        client->VstExpanding(node); // loads and selects it
        return m->record(node).FileID;
    }
    // Selects the share rows whose e-mails are given.
    void selectShares(const QStringList& emails)
    {
        QItemSelectionModel* sel = client->selectionModel(PortalTree::Shares);
        sel->clearSelection();
        PortalSharesModel* m = client->vstShares();
        for (int r = 0; r < m->rowCount(); ++r)
            if (emails.contains(m->record(r).Email))
                sel->select(m->index(r, 0),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // "VERB /path" of each request since the last call, which clears the log.
    QStringList requests()
    {
        lastLog = emu->requestLog();
        emu->clearRequestLog();
        QStringList out;
        for (const nlohmann::json& r : lastLog)
            out.append(QString::fromStdString(r["verb"].get<std::string>() + " " +
                                              r["path"].get<std::string>()));
        return out;
    }
    // The requests of lastLog that match verb and a path ending.
    std::vector<nlohmann::json> logged(const std::string& verb, const std::string& pathEnd) const
    {
        std::vector<nlohmann::json> out;
        for (const nlohmann::json& r : lastLog) {
            const std::string p = r["path"].get<std::string>();
            if (r["verb"] == verb && p.size() >= pathEnd.size() &&
                p.compare(p.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
                out.push_back(r);
        }
        return out;
    }
    QString base() const { return QStringLiteral("/v2/accounts/4711/groups/8801/files/"); }
    nlohmann::json shareOnService(qint32 folderId, const std::string& email) const
    {
        const nlohmann::json state = emu->state();
        for (const nlohmann::json& s : state["shares"])
            if (s["email"] == email && s["contentContext"]["objectId"] == folderId)
                return s;
        return {};
    }

    std::shared_ptr<PortalSession> session = std::make_shared<PortalSession>();
    std::unique_ptr<PortalEmulator> emu;
    std::unique_ptr<TRaRavadu> client;
    nlohmann::json lastLog;
    QStringList progress;
    QList<int> waits;
    // The progress message that answers Cancel, and on which of its showings.
    QString cancelAt;
    int cancelCountdown = 0;
};

} // namespace qs::test
