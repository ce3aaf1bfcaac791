#pragma once
// A signed-in client on the emulator's demo account, for the share tests.
#include "support/PortalClientFixture.h"

namespace qs::test {

class ShareFixture : public PortalClientFixture {
protected:
    ShareFixture()
    {
        // These tests show that the client clears an old Cancel itself.
        resetCancel = false;
        onProgress = [this](const QString& msg, bool& cancel) {
            if (!cancelAt.isEmpty() && msg.startsWith(cancelAt) && --cancelCountdown == 0)
                cancel = true;
        };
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

    // "VERB /path" of each request since the last call, which clears the log
    // and keeps it in lastLog.
    QStringList requests()
    {
        const RequestLog log = emu->takeLog();
        lastLog = log.entries();
        return log.lines();
    }
    // The requests of lastLog that match verb and a path ending.
    nlohmann::json logged(const std::string& verb, const std::string& pathEnd) const
    {
        return RequestLog(lastLog).with(verb, pathEnd).entries();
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

    nlohmann::json lastLog;
    // The progress message that answers Cancel, and on which of its showings.
    QString cancelAt;
    int cancelCountdown = 0;
};

} // namespace qs::test
