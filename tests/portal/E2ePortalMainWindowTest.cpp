// The main window against the emulator: the Upload and Download rules, the
// local pane, the client's question for local files, and closing.
#include "portal/ui/LocalFilesModel.h"
#include "portal/ui/MainFrm.h"
#include "portal/ui/PortalFme.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "platform/WindowDirectory.h"
#include "portal/PortalPump.h"
#include "portal/PortalText.h"

#include "PortalFrameSupport.h"
#include "support/TestEnv.h"

#include "ui_MainFrm.h"
#include "ui_PortalFme.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QTreeView>

namespace qs {
namespace {

const QString kDemoPassword = QStringLiteral("demo-portal-1");

class E2ePortalMainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        emu = std::make_unique<test::PortalEmulator>(test::PortalEmulator::demoSeed());
        env = std::make_unique<test::PortalHostEnv>(emu->host(), emu->caFile());
        test::credentials().write(portalCredentialKey(QStringLiteral("demo")), kDemoPassword);
        local = test::tempPath(QStringLiteral("local"));
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            test::writeFile(QStringLiteral("local/") + QLatin1String(name), "x");
        TrySaveTextFile(
            GetDataRootPath() + QStringLiteral("/RaRavadu.ini"),
            QStringLiteral("[Settings]\r\nUserName=demo\r\nShellLastFolder=%1\r\n").arg(local));
        window = std::make_unique<TfrmQuillstackPortal>();
        window->show();
        frame()->PortalStartupTimer();
        ASSERT_TRUE(frame()->Portal()->session().PortalInitialized);
    }
    void TearDown() override
    {
        window.reset();
        env.reset();
    }
    TfmePortal* frame() { return window->fmePortal(); }
    TRaRavadu* portal() { return frame()->Portal(); }
    Ui::MainFrm& ui() { return window->ui(); }
    bool uploadOn() { return ui().tbnUpload->isEnabled(); }
    bool downloadOn() { return ui().tbnDownload->isEnabled(); }

    // Selects the portal rows (folders: top-level rows; files: rows of the list).
    void selectPortal(PortalTree which, const QList<int>& rows)
    {
        QItemSelectionModel* sel = portal()->selectionModel(which);
        QAbstractItemModel* m = portal()->model(which);
        sel->clearSelection();
        for (int r : rows)
            sel->select(m->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void selectLocal(int count)
    {
        QFileSystemModel* m = window->fileModel();
        const QModelIndex root = ui().jamFiles->rootIndex();
        ASSERT_TRUE(test::processEventsUntil([&] { return m->rowCount(root) == 3; }));
        ui().jamFiles->clearSelection();
        for (int r = 0; r < count; ++r)
            ui().jamFiles->selectionModel()->select(
                m->index(r, 0, root), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::unique_ptr<test::PortalEmulator> emu;
    std::unique_ptr<test::PortalHostEnv> env;
    QString local;
    std::unique_ptr<TfrmQuillstackPortal> window;
};

TEST_F(E2ePortalMainWindow, UploadAndDownloadFollowBothSelections)
{
    EXPECT_EQ(window->GetSelPath(), local) << "the saved local folder";
    EXPECT_EQ(ui().lblWinPath->text(), local);
    EXPECT_FALSE(uploadOn());
    EXPECT_FALSE(downloadOn());

    // One portal folder ("Templates" holds files) and three local files.
    const QModelIndex templates = portal()->vstFolders()->index(1, 0);
    ASSERT_EQ(templates.data().toString(), QStringLiteral("Templates"));
    selectPortal(PortalTree::Folders, {1});
    ASSERT_GT(portal()->vstFiles()->rowCount(), 0);
    selectLocal(3);
    EXPECT_TRUE(uploadOn());
    EXPECT_FALSE(downloadOn()) << "no portal file selected";
    selectPortal(PortalTree::Files, {0});
    EXPECT_TRUE(downloadOn());

    QString folder;
    QString files;
    portal()->FireGetInfo(folder, files);
    EXPECT_EQ(folder, local);
    EXPECT_EQ(files.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 3);
    EXPECT_TRUE(files.startsWith(local + QStringLiteral("/")));

    // No portal folder: neither.
    selectPortal(PortalTree::Folders, {});
    EXPECT_FALSE(uploadOn());
    EXPECT_FALSE(downloadOn());
    selectPortal(PortalTree::Folders, {1});
    selectLocal(1);
    selectPortal(PortalTree::Files, {0});
    ASSERT_TRUE(uploadOn() && downloadOn());

    // While an operation runs, neither starts another.
    bool sawDisabled = false;
    frame()->RunOperation([&] {
        sawDisabled = !uploadOn() && !downloadOn() && !frame()->ui().tbnRefresh->isEnabled();
    });
    EXPECT_TRUE(sawDisabled);
    EXPECT_TRUE(uploadOn() && downloadOn());

    // The computer itself is no folder.
    ASSERT_TRUE(window->SetSelPath(QStringLiteral("Computer")));
    EXPECT_TRUE(window->GetSelPath().isEmpty());
    EXPECT_FALSE(uploadOn());
    EXPECT_FALSE(downloadOn());
    EXPECT_FALSE(window->SetSelPath(local + QStringLiteral("/missing")))
        << "a folder that is not there";

    // Other tabs hide the local pane and the path.
    window->SetSelPath(local);
    frame()->ui().tcMain->setCurrentIndex(2);
    EXPECT_TRUE(ui().spnlShell->isHidden());
    EXPECT_TRUE(ui().lblWinPath->text().isEmpty());
    EXPECT_FALSE(uploadOn());
    frame()->ui().tcMain->setCurrentIndex(0);
    EXPECT_FALSE(ui().spnlShell->isHidden());
    EXPECT_EQ(ui().lblWinPath->text(), local);
}

// Signed in, the portal's folder tree has the keyboard, also when the sign-in
// ran before the window became active (the loads' busy look must not hand
// it to the next control, the local path's edit box with its blinking caret).
TEST_F(E2ePortalMainWindow, AfterSignInTheFolderTreeHasTheKeyboard)
{
    EXPECT_EQ(window->focusWidget(), portal()->view(PortalTree::Folders));
}

// Every move loads the folder's files; the tree must keep the keyboard while
// that load runs, as the local list does.
TEST_F(E2ePortalMainWindow, ArrowKeysMoveThroughThePortalFolders)
{
    window->activateWindow();
    QTreeView* folders = portal()->view(PortalTree::Folders);
    folders->setFocus();
    ASSERT_TRUE(test::processEventsUntil([&] { return QApplication::focusWidget() == folders; }));
    const auto press = [](int key) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard";
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
    };
    // As a click on "Clients" does; selecting a folder loads and opens it.
    folders->setCurrentIndex(portal()->vstFolders()->index(0, 0));
    ASSERT_EQ(portal()->GetSelectedFolder().Name, QStringLiteral("Clients"));
    press(Qt::Key_Down);
    EXPECT_EQ(portal()->GetSelectedFolder().Name, QStringLiteral("Brandt, Alice"));
    press(Qt::Key_Down);
    EXPECT_EQ(portal()->GetSelectedFolder().Name, QStringLiteral("2023"));
    press(Qt::Key_Up);
    EXPECT_EQ(portal()->GetSelectedFolder().Name, QStringLiteral("Brandt, Alice"));
    EXPECT_EQ(QApplication::focusWidget(), folders);
}

// A file written while its folder is shown shows its new size.
TEST_F(E2ePortalMainWindow, LocalFileListFollowsChangesOfTheShownFolder)
{
    QFileSystemModel* m = window->fileModel();
    const QModelIndex root = ui().jamFiles->rootIndex();
    ASSERT_TRUE(test::processEventsUntil([&] { return m->rowCount(root) == 3; }));
    test::writeFile(QStringLiteral("local/d.txt"), "");
    ASSERT_TRUE(test::processEventsUntil([&] { return m->rowCount(root) == 4; }));
    const auto sizeText = [&](const QString& name) {
        return m->index(local + u'/' + name, 1).data().toString();
    };
    ASSERT_EQ(sizeText(QStringLiteral("d.txt")), QLocale::system().formattedDataSize(0));

    // Written in place, as an editor or a download into the folder does.
    test::writeFile(QStringLiteral("local/d.txt"), "eleven byte");
    test::writeFile(QStringLiteral("local/a.txt"), "longer now");
    EXPECT_TRUE(test::processEventsUntil([&] {
        return sizeText(QStringLiteral("d.txt")) == QLocale::system().formattedDataSize(11);
    })) << sizeText(QStringLiteral("d.txt")).toStdString();
    EXPECT_TRUE(test::processEventsUntil([&] {
        return sizeText(QStringLiteral("a.txt")) == QLocale::system().formattedDataSize(10);
    }));

    // Another folder shown: its files are followed.
    const QString other = test::tempPath(QStringLiteral("other"));
    test::writeFile(QStringLiteral("other/e.txt"), "");
    ASSERT_TRUE(window->SetSelPath(other));
    ASSERT_TRUE(
        test::processEventsUntil([&] { return m->rowCount(ui().jamFiles->rootIndex()) == 1; }));
    test::writeFile(QStringLiteral("other/e.txt"), "four");
    EXPECT_TRUE(test::processEventsUntil([&] {
        return m->index(other + QStringLiteral("/e.txt"), 1).data().toString() ==
               QLocale::system().formattedDataSize(4);
    }));
}

TEST_F(E2ePortalMainWindow, UploadButtonSendsTheSelectedLocalFiles)
{
    std::vector<int> waits;
    setPortalWaitHook([&](int ms) { waits.push_back(ms); });
    selectPortal(PortalTree::Folders, {1});
    const int before = portal()->vstFiles()->rowCount();
    selectLocal(2);
    ASSERT_TRUE(uploadOn());
    ui().tbnUpload->click();
    setPortalWaitHook(nullptr);
    QStringList names;
    for (const TRecFile& f : portal()->vstFiles()->rows())
        names.append(f.Name);
    EXPECT_EQ(portal()->vstFiles()->rowCount(), before + 2) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("a.txt")));
    EXPECT_TRUE(names.contains(QStringLiteral("b.txt")));
    EXPECT_FALSE(frame()->IsBusy());
    EXPECT_TRUE(frame()->progressPanel()->isHidden());
}

// The files list shows its rows in the order its header shows, the folder's
// own as they are listed (the service lists them by age) and those an upload
// adds; after a header click, the next upload keeps to the new order.
TEST_F(E2ePortalMainWindow, UploadButtonLeavesTheFilesInTheHeadersOrder)
{
    setPortalWaitHook([](int) {});
    QTreeView* view = portal()->view(PortalTree::Files);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->model(), portal()->vstFiles());
    const auto shown = [&] {
        QStringList names;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            names.append(view->model()->index(r, 0).data().toString());
        return names;
    };
    const auto expectHeaderOrder = [&] {
        const int column = view->header()->sortIndicatorSection();
        const bool ascending = view->header()->sortIndicatorOrder() == Qt::AscendingOrder;
        for (int r = 1; r < view->model()->rowCount(); ++r) {
            const int c = PortalFilesModel::compare(portal()->vstFiles()->record(r - 1),
                                                    portal()->vstFiles()->record(r), column);
            EXPECT_TRUE(ascending ? c <= 0 : c >= 0)
                << "rows " << r - 1 << " and " << r << " by column " << column << ": "
                << shown().join(u',').toStdString();
        }
    };
    selectPortal(PortalTree::Folders, {1}); // "Templates": "Welcome letter.txt", "Checklist.ini"
    selectLocal(3);
    ui().tbnUpload->click();
    EXPECT_EQ(shown(),
              (QStringList{"a.txt", "b.txt", "c.txt", "Checklist.ini", "Welcome letter.txt"}));
    expectHeaderOrder();

    // Size, first click: the largest first; equal sizes by name, downwards.
    Q_EMIT view->header()->sectionClicked(1);
    ASSERT_EQ(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    test::writeFile(QStringLiteral("local/b.txt"), QByteArray(200, 'b'));
    selectLocal(3);
    ui().tbnUpload->click();
    EXPECT_EQ(shown(), (QStringList{"b_2.txt", "Checklist.ini", "Welcome letter.txt", "c_2.txt",
                                    "c.txt", "b.txt", "a_2.txt", "a.txt"}));
    expectHeaderOrder();
    setPortalWaitHook(nullptr);
}

// An entry the service made and then refused with an expired token: the
// file is not sent again under another name, and the window's box says why.
TEST_F(E2ePortalMainWindow, UploadButtonReportsAFileThatWouldBeStoredTwice)
{
    selectPortal(PortalTree::Folders, {1});
    const qint32 folder = portal()->GetSelectedFolder().FileID;
    selectLocal(1);
    emu->injectFault({{"match", "/files/" + std::to_string(folder) + "$"},
                      {"verb", "POST"},
                      {"count", 1},
                      {"kind", "expire_after"}});
    test::messages().expect(
        QStringLiteral("The following files could not be uploaded to the Portal:\n\na.txt\n\n"
                       "a.txt: the portal refused the sign-in when asked for the entry \"a.txt\", "
                       "and that name is taken now (perhaps by the refused request); the file "
                       "was not sent again, so that it is not stored twice"),
        IDOK, QStringLiteral("Upload Problems"));
    ui().tbnUpload->click();
    test::messages().verifyAndReset();
    QStringList names;
    for (const TRecFile& f : portal()->vstFiles()->rows())
        names.append(f.Name);
    EXPECT_EQ(names.count(QStringLiteral("a.txt")), 1) << names.join(u',').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("a_2.txt")));
}

// The Account tab's storage figure follows a batch of uploads (also one that
// ends signed out), a batch of file deletes and a folder delete without a
// Refresh; a quota that cannot be read, or lacks a figure or has one that
// is no number, then keeps the figures it has rather than showing none.
TEST_F(E2ePortalMainWindow, StorageFigureFollowsUploadsAndDeletes)
{
    setPortalWaitHook([](int) {});
    const auto shown = [this] {
        for (const TRecItem& row : portal()->vstItems()->rows())
            if (row.Name == QStringLiteral("Storage"))
                return row.Value;
        return QString();
    };
    const auto onService = [this] {
        const nlohmann::json quota = emu->state()["quota"];
        return FormatStorageSize(quota["storageUsed"].get<qint64>()) + QStringLiteral(" of ") +
               FormatStorageSize(quota["storage"].get<qint64>());
    };
    // The three local files into the second top-level folder.
    const auto upload = [this] {
        selectPortal(PortalTree::Folders, {1});
        selectLocal(3);
        ASSERT_TRUE(uploadOn());
        ui().tbnUpload->click();
    };
    const QString atStart = shown();
    ASSERT_EQ(atStart, onService());
    test::writeFile(QStringLiteral("local/a.txt"), QByteArray(3 * 1048576, 'q'));

    ASSERT_NO_FATAL_FAILURE(upload());
    const QString afterUpload = shown();
    EXPECT_NE(afterUpload, atStart);
    EXPECT_EQ(afterUpload, onService());

    QList<int> uploaded;
    const QList<TRecFile> files = portal()->vstFiles()->rows();
    for (int r = 0; r < files.size(); ++r)
        if (QStringList({"a.txt", "b.txt", "c.txt"}).contains(files[r].Name))
            uploaded.append(r);
    ASSERT_EQ(uploaded.size(), 3);
    selectPortal(PortalTree::Files, uploaded);
    test::messages().expect(QStringLiteral("delete the selected 3 files"), IDYES);
    frame()->action(QStringLiteral("pmiFile_Delete"))->trigger();
    EXPECT_EQ(shown(), atStart);
    EXPECT_EQ(shown(), onService());

    ASSERT_NO_FATAL_FAILURE(upload());
    ASSERT_EQ(shown(), afterUpload);
    selectPortal(PortalTree::Folders, {1});
    test::messages().expect(QStringLiteral("delete the folder"), IDYES);
    frame()->action(QStringLiteral("pmiFolder_Delete"))->trigger();
    const QString afterFolderDelete = shown();
    EXPECT_NE(afterFolderDelete, afterUpload);
    EXPECT_EQ(afterFolderDelete, onService());

    // A batch that ends signed out, the new token refused at once: the
    // sign-in after it reads the quota, and the figure follows.
    const TOnProgress frameProgress = portal()->OnProgress;
    portal()->OnProgress = [&](const QString& msg, bool& cancel, bool reset) {
        if (msg == QStringLiteral("Uploading b.txt ..."))
            emu->injectFault({{"match", "/data$"}, {"count", 10}, {"kind", "revoke_token"}});
        frameProgress(msg, cancel, reset);
    };
    test::messages().expect(QStringLiteral("The Portal refused the new sign-in at once."), IDOK);
    ASSERT_NO_FATAL_FAILURE(upload());
    portal()->OnProgress = frameProgress;
    emu->control("DELETE", "/_emulator/faults");
    ASSERT_TRUE(portal()->session().PortalInitialized);
    const QString afterSignedOut = shown();
    EXPECT_NE(afterSignedOut, afterFolderDelete);
    EXPECT_EQ(afterSignedOut, onService());

    emu->injectFault({{"match", "/quota$"}, {"count", 1}, {"kind", "html500"}});
    ASSERT_NO_FATAL_FAILURE(upload());
    EXPECT_EQ(shown(), afterSignedOut) << "the last figures read";
    // So does a quota that lacks a figure, or has one that is no number.
    for (const char* kind : {"without:storage", "with:storage=null", "with:storage=\"lots\"",
                             "with:storageUsed=37.5"}) {
        SCOPED_TRACE(kind);
        emu->injectFault({{"match", "/quota$"}, {"count", 1}, {"kind", kind}});
        ASSERT_NO_FATAL_FAILURE(upload());
        EXPECT_EQ(shown(), afterSignedOut) << "the last figures read";
    }
    setPortalWaitHook(nullptr);
}

TEST_F(E2ePortalMainWindow, CloseDuringAnOperationWaitsForItToUnwind)
{
    bool visibleAfterClose = false;
    bool cancelSeen = false;
    const bool ran = frame()->RunOperation([&] {
        bool cancel = false;
        portal()->FireProgress(QStringLiteral("Working..."), cancel, false);
        EXPECT_FALSE(frame()->progressPanel()->isHidden());
        EXPECT_TRUE(frame()->progressPanel()->isEnabled()) << "Cancel stays live";
        window->close();
        visibleAfterClose = window->isVisible();
        portal()->FireProgress(QStringLiteral("Still working..."), cancel, false);
        cancelSeen = cancel;
        portal()->FireProgress(QString(), cancel, true);
    });
    ASSERT_TRUE(ran);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(cancelSeen) << "the close request cancels the operation";
    EXPECT_FALSE(frame()->RunOperation([] {})) << "no new operation once a close is pending";
    ASSERT_TRUE(test::processEventsUntil([&] { return !window->isVisible(); }));

    QString ini;
    ASSERT_TRUE(TryLoadTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"), ini));
    EXPECT_TRUE(ini.contains(QStringLiteral("AppWidth=%1").arg(window->width())))
        << ini.toStdString();
}

// The local pane keeps the height the user gave it on the Files tab when the
// window closes on another tab, and has it again at the next start.
TEST_F(E2ePortalMainWindow, LocalPaneKeepsItsHeightAcrossTabsAndStarts)
{
    window->resize(1000, 760);
    const int total = ui().splMain->height();
    ui().splMain->setSizes({total - 300, 300});
    ASSERT_EQ(ui().spnlShell->height(), 300);
    frame()->ui().tcMain->setCurrentIndex(2);
    ASSERT_TRUE(ui().spnlShell->isHidden());
    window->close();
    QString ini;
    ASSERT_TRUE(TryLoadTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"), ini));
    EXPECT_TRUE(ini.contains(QStringLiteral("ShellHeight=300\r\n"))) << ini.toStdString();

    window.reset();
    window = std::make_unique<TfrmQuillstackPortal>();
    window->show();
    frame()->PortalStartupTimer();
    ASSERT_EQ(frame()->currentTab(), 0);
    ASSERT_FALSE(ui().spnlShell->isHidden());
    EXPECT_EQ(ui().spnlShell->height(), 300);
}

TEST_F(E2ePortalMainWindow, SuiteMessagesCloseOrAreAccepted)
{
    const HWND handle = window->endpoint()->handle();
    ASSERT_EQ(win::findWindow(QStringLiteral("TfrmQuillstackPortal")), handle);
    QList<quint32> received;
    QObject::connect(window->endpoint(), &WindowEndpoint::messageReceived,
                     [&](quint32 msg, quintptr, qintptr) { received.append(msg); });
    ASSERT_TRUE(win::postMessage(handle, WM_USER + 30, 0, 0));
    ASSERT_TRUE(test::processEventsUntil([&] { return !received.isEmpty(); }));
    EXPECT_TRUE(window->isVisible()) << "WM_USER+30 changes nothing";

    ASSERT_TRUE(win::postMessage(handle, WM_USER + 25, 0, 0));
    ASSERT_TRUE(test::processEventsUntil([&] { return !window->isVisible(); }));
    QString ini;
    ASSERT_TRUE(TryLoadTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"), ini));
    EXPECT_TRUE(ini.contains(QStringLiteral("ShellLastFolder=") + local));
}

} // namespace
} // namespace qs
