/*
 * Signs a client in to a PortalEmulator built from the caller's seed, loads the top level of
 * folders, and then gives tests helpers to read what reached the emulator and to find and select
 * rows. startWith must run before any helper, since they all go through emu and client. It
 * installs a wait hook that appends each requested wait to waits, and an OnProgress handler that
 * appends each message to progress and sets cancel when the message equals cancelOn. The request
 * log and progress are emptied once start-up is done, so a test sees only its own commands, and
 * TearDown destroys the client before the emulator and then removes the hook.
 */
#pragma once
// A client signed in to the emulator's demo account, with the top level
// loaded; progress messages are recorded, and the progress's Cancel can be
// pressed on a chosen message.
#include "portal/PortalCore.h"
#include "portal/PortalPump.h"

#include "support/PortalEmulator.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QItemSelectionModel>
#include <QRegularExpression>

#include <optional>

namespace qs::test {

// Nothing signs in by default: a deriving test calls startWith with its seed before anything else.
class E2ePortalOpsFixture : public testing::Test {
protected:
    void startWith(const std::string& seed, const QString& user = QStringLiteral("demo"),
                   const QString& password = QStringLiteral("demo-portal-1"))
    {
        // Each pause the client asks for is recorded in milliseconds in waits, so tests can check
        // the pauses.
        setPortalWaitHook([this](int ms) { waits.append(ms); });
        emu = std::make_unique<PortalEmulator>(seed);
        PortalConfig c = defaultPortalConfig();
        c.apiHost = emu->host();
        c.caFile = emu->caFile();
        client = std::make_unique<TRaRavadu>(session, c);
        // Casts 0 through 5 to PortalTree and marks each as placed, so all six trees take part.
        for (int i = 0; i < 6; ++i)
            client->setTreePlaced(static_cast<PortalTree>(i), true);
        client->OnProgress = [this](const QString& msg, bool& cancel, bool reset) {
            // A reset clears any cancel left from an earlier operation before this message is
            // checked; cancel is set only when the message equals cancelOn exactly.
            if (reset)
                cancel = false;
            progress.append(msg);
            if (cancelOn.has_value() && msg == *cancelOn)
                cancel = true;
        };
        session->PortalUserName = user;
        session->PortalPassword = password;
        client->Initialize();
        // A failed ASSERT here returns from startWith only, not from the test that called it.
        ASSERT_TRUE(session->PortalInitialized);
        // The requests and progress of this load are dropped just below, so counts in tests start
        // at zero.
        client->LoadFolders({}, true);
        emu->clearRequestLog();
        progress.clear();
    }
    void TearDown() override
    {
        // The client goes before the emulator it talks to, and the hook goes last because its
        // lambda captures this fixture.
        client.reset();
        emu.reset();
        setPortalWaitHook(nullptr);
    }

    // "VERB /path" per request since the last call, which clears the log.
    QStringList requests()
    {
        QStringList out;
        for (const nlohmann::json& r : emu->requestLog())
            out.append(QString::fromStdString(r["verb"].get<std::string>() + " " + r["path"].get<std::string>()));
        emu->clearRequestLog();
        return out;
    }
    QStringList requestsOf(const QString& verb)
    {
        // The pattern is the verb at the start followed by a space, so one verb does not match a
        // longer one; like requests(), it empties the log.
        return requests().filter(QRegularExpression(u'^' + verb + u' '));
    }
    // The bodies of the requests with this verb, parsed; the log stays.
    QList<nlohmann::json> bodiesOf(const std::string& verb)
    {
        QList<nlohmann::json> out;
        for (const nlohmann::json& r : emu->requestLog())
            if (r["verb"] == verb)
                out.append(nlohmann::json::parse(r["body"].get<std::string>(), nullptr, false));
        return out;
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
        // The node is looked up again after the expansion, so the returned index is one taken
        // after the folder loaded.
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
        // Cleared first so the selection is exactly these rows; an empty list leaves nothing
        // selected.
        sel->clearSelection();
        for (int r : rows)
            sel->select(client->model(which)->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::shared_ptr<PortalSession> session = std::make_shared<PortalSession>();
    std::unique_ptr<PortalEmulator> emu;
    std::unique_ptr<TRaRavadu> client;
    QStringList progress;
    QList<int> waits;
    // When set, the exact progress message on which Cancel is pressed; when empty, Cancel is never
    // pressed.
    std::optional<QString> cancelOn;
};

} // namespace qs::test
