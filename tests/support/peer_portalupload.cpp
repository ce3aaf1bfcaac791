// Plays a copy of the program that uploads one file into a top-level portal
// folder, for a test that kills it on the way. Usage:
//   qs_peer_portalupload <log> <host> <CA file> <user> <password> <folder> <file>
// Logs "signed in", "uploading", then (when it lives that long) "done";
// every message box as "box <text>" (answered OK).
#include "platform/MessageService.h"
#include "portal/PortalCore.h"
#include "support/PeerLog.h"

#include <QApplication>

#include <cstdio>

namespace {

using qs::test::peer::logLine;

class LoggedBoxes : public qs::MessageService {
public:
    int show(const qs::MessageRequest& request) override
    {
        logLine(QStringLiteral("box ") + request.text);
        return qs::IDOK;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 8) {
        std::fprintf(stderr, "usage: qs_peer_portalupload <log> <host> <CA file> <user> <password> "
                             "<folder> <file>\n");
        return 2;
    }
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    qs::test::peer::logPath() = arg(1);
    LoggedBoxes boxes;
    qs::setMessageService(&boxes);

    qs::PortalConfig config = qs::defaultPortalConfig();
    config.apiHost = arg(2);
    config.caFile = arg(3);
    auto session = std::make_shared<qs::PortalSession>();
    // Not the main client: the desktop's credential store stays untouched.
    qs::TRaRavadu client(session, config, false);
    session->PortalUserName = arg(4);
    session->PortalPassword = arg(5);
    client.Initialize();
    if (!session->PortalInitialized) {
        logLine(QStringLiteral("sign-in failed"));
        return 1;
    }
    logLine(QStringLiteral("signed in"));
    for (int i = 0; i < 6; ++i)
        client.setTreePlaced(static_cast<qs::PortalTree>(i), true);
    client.LoadFolders({}, true);
    qs::PortalFoldersModel* folders = client.vstFolders();
    for (int r = 0; r < folders->rowCount(); ++r)
        if (folders->record(folders->index(r, 0)).Name == arg(6))
            client.VstExpanding(folders->index(r, 0));
    const QString file = arg(7);
    client.OnGetInfo = [&file](QString&, QString& files) { files = file; };
    logLine(QStringLiteral("uploading"));
    client.UploadFiles();
    logLine(QStringLiteral("done"));
    qs::setMessageService(nullptr);
    return 0;
}
