// Names from the service as the main window shows them, against the
// emulator: controls and bidi marks made visible in lists, tooltips, labels
// and boxes; a name past all bounds refused; the name itself unchanged where
// it goes back to the service or names a downloaded file.
#include "portal/ui/LocalFilesModel.h"
#include "portal/ui/MainFrm.h"
#include "portal/ui/PortalFme.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "portal/PortalNames.h"

#include "PortalFrameSupport.h"
#include "support/PortalClientFixture.h"
#include "support/TestEnv.h"

#include "ui_MainFrm.h"
#include "ui_PortalFme.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace qs {
namespace {

using json = nlohmann::json;
using test::messages;

const QString kDemoPassword = QStringLiteral("demo-portal-1");
// A folder another member of the account made, and a file in it.
const QString kFolder = QStringLiteral("invoice\u202Etxt\n.exe");
const QString kFolderShown = QStringLiteral("invoice<U+202E>txt\u240A.exe");
const QString kFile = QStringLiteral("report\u202Efdp.exe");
const QString kFileShown = QStringLiteral("report<U+202E>fdp.exe");
const QString kAccount = QStringLiteral("Harbourview \u2067Tax\u2069\nAdvisory");
const QString kAccountShown = QStringLiteral("Harbourview <U+2067>Tax<U+2069>\u240AAdvisory");
const QString kGuest = QStringLiteral("Tomas\u202E Okafor\r");
const QString kGuestShown = QStringLiteral("Tomas<U+202E> Okafor\u240D");
const QString kMember = QStringLiteral("Marek\u202E Lind");
const QString kMemberShown = QStringLiteral("Marek<U+202E> Lind");
const QString kMemberUser = QStringLiteral("marek\u202E.lind");
const QString kHugeName = QString(2'000'000, u'x') + QStringLiteral(".txt");

std::string namesSeed()
{
    json seed = json::parse(test::PortalEmulator::demoSeed());
    seed["account"]["friendlyName"] = kAccount.toStdString();
    seed["guests"][1]["name"] = kGuest.toStdString();
    for (json& m : seed["members"])
        if (m["id"] == 2) {
            m["name"] = kMember.toStdString();
            m["username"] = kMemberUser.toStdString();
        }
    for (json& s : seed["shares"])
        if (s["by"] == "marek.harbourview.test.31")
            s["by"] = kMemberUser.toStdString();
    for (json& f : seed["files"])
        if (f["name"] == "Templates")
            f["children"].push_back({{"name", kHugeName.toStdString()}, {"content", "x\n"}});
    seed["files"].push_back(
        {{"name", kFolder.toStdString()},
         {"folder", true},
         {"children", json::array({{{"name", kFile.toStdString()}, {"content", "not a pdf\n"}}})}});
    return seed.dump();
}

class E2ePortalNames : public testing::Test {
protected:
    void SetUp() override
    {
        emu = std::make_unique<test::PortalEmulator>(namesSeed());
        env = std::make_unique<test::PortalHostEnv>(emu->host(), emu->caFile());
        test::credentials().write(portalCredentialKey(QStringLiteral("demo")), kDemoPassword);
        local = test::tempPath(QStringLiteral("local"));
        test::writeFile(QStringLiteral("local/a.txt"), "x");
        TrySaveTextFile(
            GetDataRootPath() + QStringLiteral("/RaRavadu.ini"),
            QStringLiteral("[Settings]\r\nUserName=demo\r\nShellLastFolder=%1\r\n").arg(local));
        window = std::make_unique<TfrmQuillstackPortal>();
        window->show();
        frame()->PortalStartupTimer();
        ASSERT_TRUE(portal()->session().PortalInitialized);
    }
    void TearDown() override
    {
        window.reset();
        env.reset();
        messages().verifyAndReset();
    }
    TfmePortal* frame() { return window->fmePortal(); }
    TRaRavadu* portal() { return frame()->Portal(); }
    // The row whose record holds this name, selected as a click selects it.
    QModelIndex selectRow(PortalTree which, const std::function<bool(const QModelIndex&)>& is)
    {
        QAbstractItemModel* m = portal()->model(which);
        for (int r = 0; r < m->rowCount(); ++r)
            if (is(m->index(r, 0))) {
                portal()->selectionModel(which)->setCurrentIndex(
                    m->index(r, 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return m->index(r, 0);
            }
        ADD_FAILURE() << "no such row";
        return {};
    }
    QModelIndex selectFolder(const QString& name)
    {
        return selectRow(PortalTree::Folders, [&](const QModelIndex& i) {
            return portal()->vstFolders()->record(i).Name == name;
        });
    }
    QStringList shownNames(PortalTree which, int column = 0)
    {
        QStringList out;
        QAbstractItemModel* m = portal()->model(which);
        for (int r = 0; r < m->rowCount(); ++r)
            out.append(m->index(r, column).data().toString());
        return out;
    }
    // The box the command shows, answered; its whole text.
    QString boxOf(const std::function<void()>& command, int answer)
    {
        messages().expect(QString(), answer);
        command();
        const QString text = messages().shown().isEmpty() ? QString() : messages().shown()[0].text;
        messages().verifyAndReset();
        return text;
    }
    void trigger(const char* action) { frame()->findChild<QAction*>(action)->trigger(); }

    std::unique_ptr<test::PortalEmulator> emu;
    std::unique_ptr<test::PortalHostEnv> env;
    QString local;
    std::unique_ptr<TfrmQuillstackPortal> window;
};

// A folder named to look like a text file in the tree, and a file so named in
// it: every place the window shows them shows the marks, none reverses them.
TEST_F(E2ePortalNames, ControlsAndBidiMarksShowAsMarksWhereverANameShows)
{
    const QModelIndex folder = selectFolder(kFolder);
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(folder.data(Qt::DisplayRole).toString(), kFolderShown);
    EXPECT_EQ(folder.data(Qt::ToolTipRole).toString(), kFolderShown);
    ASSERT_EQ(portal()->vstFiles()->rowCount(), 1);
    const QModelIndex file = portal()->vstFiles()->index(0, 0);
    EXPECT_EQ(file.data(Qt::DisplayRole).toString(), kFileShown);
    EXPECT_EQ(file.data(Qt::ToolTipRole).toString(), kFileShown);

    // The boxes that quote them, from the window's commands (answered No).
    EXPECT_EQ(boxOf([&] { trigger("pmiFolder_Delete"); }, IDNO),
              QStringLiteral("Are you sure you want to delete the folder \"") + kFolderShown +
                  QStringLiteral("\"?\n\nThis action will also remove all of its contents and "
                                 "Shares."));
    selectRow(PortalTree::Files, [](const QModelIndex&) { return true; });
    EXPECT_EQ(boxOf([&] { trigger("pmiFile_Delete"); }, IDNO),
              QStringLiteral("Are you sure you want to delete the file \"") + kFileShown +
                  QStringLiteral("\"?"));

    // The account's name on its label and in its rows; guests and members.
    EXPECT_EQ(frame()->ui().lblAccountFriendlyName->text(), kAccountShown);
    EXPECT_TRUE(shownNames(PortalTree::Items, 1).contains(kAccountShown));
    EXPECT_TRUE(shownNames(PortalTree::Guests).contains(kGuestShown));
    EXPECT_TRUE(shownNames(PortalTree::Users).contains(kMemberShown));
    const QModelIndex member = selectRow(PortalTree::Users, [&](const QModelIndex& i) {
        return portal()->vstUsers()->record(i.row()).Name == kMember;
    });
    ASSERT_TRUE(member.isValid());
    EXPECT_EQ(member.data(Qt::ToolTipRole).toString(), kMemberShown);
    EXPECT_EQ(boxOf([&] { frame()->ui().tbnUser_Delete->click(); }, IDNO),
              QStringLiteral("Are you sure you want to delete the User \"") + kMemberShown +
                  QStringLiteral("\"?"));
    selectRow(PortalTree::Guests, [&](const QModelIndex& i) {
        return portal()->vstGuests()->record(i.row()).Name == kGuest;
    });
    EXPECT_TRUE(boxOf([&] { frame()->ui().tbnGuest_Delete->click(); }, IDNO)
                    .startsWith(QStringLiteral("Are you sure you want to delete the Guest \"") +
                                kGuestShown + QStringLiteral("\"?")));
}

// What goes back to the service, and the name of a downloaded file, is the
// name as the service gave it.
TEST_F(E2ePortalNames, RequestsAndDownloadedFilesKeepTheNameAsItCame)
{
    selectFolder(kFolder);
    selectRow(PortalTree::Files, [](const QModelIndex&) { return true; });
    auto* files = window->fileModel();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return files->rowCount(window->ui().jamFiles->rootIndex()) == 1; }));
    window->PortalFrameChange();
    ASSERT_TRUE(window->ui().tbnDownload->isEnabled());
    window->ui().tbnDownload->click();
    EXPECT_TRUE(QFile::exists(local + u'/' + kFile))
        << QDir(local).entryList().join(u',').toStdString();

    // A member is addressed by the user name it has.
    selectRow(PortalTree::Users, [&](const QModelIndex& i) {
        return portal()->vstUsers()->record(i.row()).Username == kMemberUser;
    });
    emu->clearRequestLog();
    messages().expect(kMemberShown, IDYES, QStringLiteral("Confirm User Delete"));
    frame()->ui().tbnUser_Delete->click();
    messages().verifyAndReset();
    const test::RequestLog deleted = emu->readLog().with("DELETE");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(
        QUrl::fromPercentEncoding(QByteArray::fromStdString(deleted.paths()[0].toStdString())),
        QStringLiteral("/v2/accounts/4711/members/") + kMemberUser);
}

// A file named by 2,000,000 characters: the listing leaves it out and says so
// once; the other files show.
TEST_F(E2ePortalNames, AnEntryNamedPastAllBoundsIsLeftOutAndTold)
{
    messages().expect(QStringLiteral("Error in Loading Folders. Check User Account Rights.\n\n"
                                     "An entry was left out: a name in it is longer than 4096 "
                                     "characters."),
                      IDOK, QStringLiteral("Portal Error"));
    selectFolder(QStringLiteral("Templates"));
    messages().verifyAndReset();
    EXPECT_EQ(shownNames(PortalTree::Files),
              (QStringList{QStringLiteral("Checklist.ini"), QStringLiteral("Welcome letter.txt")}));
    for (int r = 0; r < portal()->vstFiles()->rowCount(); ++r)
        EXPECT_LE(portal()->vstFiles()->record(r).Name.size(), kMaxNameLength);
}

// An account named by 2,000,000 characters is no account: the sign-in
// fails as one whose answer cannot be read, and no label gets the name.
class E2ePortalAccountName : public test::PortalClientFixture {};

TEST_F(E2ePortalAccountName, AnAccountNamedPastAllBoundsIsNoAccount)
{
    start();
    const std::string account =
        R"([{"id":4711,"name":"harbourview","friendlyName":"@FILL@","dateCreated":1,)"
        R"("lastModified":1,"enabled":true,"creator":{"id":1,"name":"Dana Demo",)"
        R"("username":"demo","email":"dana@harbourview.test"}}])";
    emu->injectFault({{"match", "^/v2/accounts$"},
                      {"verb", "GET"},
                      {"count", 1},
                      {"kind", "reply"},
                      {"status", 200},
                      {"body", account},
                      {"fill", 2'000'000}});
    session->PortalInitialized = false;
    client->Initialize();
    EXPECT_FALSE(session->PortalInitialized);
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::ServiceError);
    EXPECT_EQ(session->PortalSignInCause,
              QStringLiteral("The service's answer could not be read (HTTP 200)."));
    EXPECT_TRUE(session->PortalAccount.FriendlyName.isEmpty());
    EXPECT_TRUE(session->PortalSettings.FriendlyName.isEmpty());
    client->Initialize();
    EXPECT_TRUE(session->PortalInitialized);
}

} // namespace
} // namespace qs
