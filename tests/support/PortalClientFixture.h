#pragma once
// A portal client of the emulator: start() signs in to the demo account (or a
// given seed and user) and loads the top level; progress messages and the
// client's pauses are recorded, and the progress's Cancel can be pressed on
// a chosen message. Header only: the portal tests that use it link the
// portal library, the support library does not.
#include "portal/PortalCore.h"
#include "portal/PortalPump.h"

#include "support/PortalEmulator.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QItemSelectionModel>
#include <QRegularExpression>

#include <functional>
#include <optional>

namespace qs::test {

inline const QString kDemoPassword = QStringLiteral("demo-portal-1");

class PortalClientFixture : public testing::Test {
protected:
    void TearDown() override
    {
        client.reset();
        emu.reset();
        setPortalWaitHook(nullptr);
        messages().verifyAndReset();
    }

    void startEmulator(const std::string& seed = PortalEmulator::demoSeed())
    {
        emu = std::make_unique<PortalEmulator>(seed);
    }
    // The default configuration aimed at host (the emulator when empty),
    // trusting the emulator's certificate.
    PortalConfig emulatorConfig(const QString& host = {}) const
    {
        PortalConfig c = defaultPortalConfig();
        c.apiHost = host.isEmpty() ? emu->host() : host;
        c.caFile = emu->caFile();
        return c;
    }
    // A client of the session; placeLists as if every list were on screen.
    std::unique_ptr<TRaRavadu> makeClient(const QString& host = {}, bool placeLists = true)
    {
        auto c = std::make_unique<TRaRavadu>(session, emulatorConfig(host));
        if (placeLists)
            for (int i = 0; i < 6; ++i)
                c->setTreePlaced(static_cast<PortalTree>(i), true);
        return c;
    }
    // Signs the client in; the log starts empty after it.
    void signIn(const QString& user = QStringLiteral("demo"),
                const QString& password = kDemoPassword)
    {
        session->PortalUserName = user;
        session->PortalPassword = password;
        client->Initialize();
        ASSERT_TRUE(session->PortalInitialized);
        emu->clearRequestLog();
    }
    void start(const std::string& seed = PortalEmulator::demoSeed(),
               const QString& user = QStringLiteral("demo"),
               const QString& password = kDemoPassword)
    {
        setPortalWaitHook([this](int ms) { waits.append(ms); });
        startEmulator(seed);
        client = makeClient();
        client->OnProgress = [this](const QString& msg, bool& cancel, bool reset) {
            if (reset && resetCancel)
                cancel = false;
            progress.append(msg);
            if (cancelOn.has_value() && msg == *cancelOn)
                cancel = true;
            if (onProgress)
                onProgress(msg, cancel);
        };
        signIn(user, password);
        if (HasFatalFailure())
            return;
        client->LoadFolders({}, true);
        emu->clearRequestLog();
        progress.clear();
    }

    // "VERB /path" (with " status" when withStatus) per request since the
    // last call, which clears the log.
    QStringList requests(bool withStatus = false) { return emu->takeLog().lines(withStatus); }
    QStringList requestsOf(const QString& verb)
    {
        return requests().filter(QRegularExpression(u'^' + verb + u' '));
    }
    // The bodies of the requests with this verb, parsed; the log stays.
    QList<nlohmann::json> bodiesOf(const std::string& verb)
    {
        return emu->readLog().with(verb).bodies();
    }

    QModelIndex folderNode(const QString& name, const QModelIndex& parent = {})
    {
        PortalFoldersModel* m = client->vstFolders();
        for (int r = 0; r < m->rowCount(parent); ++r)
            if (m->record(m->index(r, 0, parent)).Name == name)
                return m->index(r, 0, parent);
        ADD_FAILURE() << "no folder " << name.toStdString();
        return {};
    }
    // Expands (and so selects and loads) a folder.
    QModelIndex openFolder(const QString& name, const QModelIndex& parent = {})
    {
        client->VstExpanding(folderNode(name, parent));
        return folderNode(name, parent);
    }
    qint32 idOf(const QModelIndex& node) { return client->vstFolders()->record(node).FileID; }
    static QStringList names(QAbstractItemModel* m, const QModelIndex& parent = {}, int column = 0)
    {
        QStringList out;
        for (int r = 0; r < m->rowCount(parent); ++r)
            out.append(m->index(r, column, parent).data().toString());
        return out;
    }
    // Selects these rows of a flat list.
    void selectRows(PortalTree which, const QList<int>& rows)
    {
        QItemSelectionModel* sel = client->selectionModel(which);
        sel->clearSelection();
        for (int r : rows)
            sel->select(client->model(which)->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::shared_ptr<PortalSession> session = std::make_shared<PortalSession>();
    std::unique_ptr<PortalEmulator> emu;
    std::unique_ptr<TRaRavadu> client;
    QStringList progress;
    QList<int> waits;
    // The progress message that answers Cancel.
    std::optional<QString> cancelOn;
    // Sees every progress message after the recording; may answer Cancel.
    std::function<void(const QString&, bool&)> onProgress;
    // A reset request clears Cancel, as the frame's progress does; off where
    // a test shows that the client clears an old Cancel by itself.
    bool resetCancel = true;
};

} // namespace qs::test
