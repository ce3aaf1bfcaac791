#pragma once
// The fixture of the upload and download tests against the emulator: a
// signed-in client on the demo seed, the local folder and files it is
// given, and the requests that reached the emulator.
#include "portal/net/PortalUrls.h"

#include "support/PortalClientFixture.h"

#include <QDir>
#include <QTcpServer>

#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qs::e2e {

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

// True when some open file description holds a lock on the file.
inline bool isLocked(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class E2ePortalTransfer : public test::PortalClientFixture {
protected:
    void start(const std::string& seed = test::PortalEmulator::demoSeed())
    {
        PortalClientFixture::start(seed);
        if (HasFatalFailure())
            return;
        client->OnGetInfo = [this](QString& folder, QString& files) {
            folder = localFolder;
            files = localFiles.join(QStringLiteral("\r\n"));
        };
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
    // "VERB /path status" of every request since the last clear, which it clears.
    QStringList requests() { return PortalClientFixture::requests(true); }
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
    QString filesUrl(qint32 id) const
    {
        return QStringLiteral("/v2/accounts/4711/groups/8801/files/%1").arg(id);
    }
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

    QString localFolder;
    QStringList localFiles;
};

} // namespace qs::e2e
