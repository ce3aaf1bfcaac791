// The portal frame without a service: enabled states and captions, the web
// addresses it may open, and the demo's way in.
#include "portal/PortalDemoCredentials.h"
#include "portal/ui/LocalFilesModel.h"
#include "portal/ui/MainFrm.h"
#include "portal/ui/PortalFme.h"

#include "PortalFrameSupport.h"
#include "frame/AppCore.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "support/FakeShell.h"
#include "support/PeerProcess.h"
#include "support/TestEnv.h"
#include "support/VirtualScreen.h"

#include "ui_MainFrm.h"
#include "ui_PortalFme.h"

#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGlyphRun>
#include <QItemSelectionModel>
#include <QScreen>
#include <QTabBar>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

namespace qs {
namespace {

TEST(PortalFrameWebAddress, OnlyPlainAccountHostsUnderTheWebDomain)
{
    const QString domain = QStringLiteral("quillstack-portal.net");
    const struct {
        const char* url;
        bool safe;
    } cases[] = {
        {"https://harbourview.quillstack-portal.net", true},
        {"https://harbour-view2.quillstack-portal.net/shares", true},
        {"https://www.quillstack-portal.net/help/?s=c", true},
        {"http://harbourview.quillstack-portal.net", false},
        {"https://a.b.quillstack-portal.net", false},
        {"https://quillstack-portal.net", false},
        {"https://harbourview.quillstack-portal.net.evil.example", false},
        {"https://evil.example/?x=.quillstack-portal.net", false},
        {"https://user@harbourview.quillstack-portal.net", false},
        {"https://harbourview.quillstack-portal.net:8443", false},
        {"https://-bad.quillstack-portal.net", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafePortalWebAddress(QString::fromLatin1(c.url), domain), c.safe) << c.url;
}

// The Upload and Download captions carry arrows (U+FFEA, U+FFEC) that common
// fonts lack; some installed font must draw them, or the user sees boxes.
TEST(PortalFrameLook, UploadAndDownloadArrowsHaveGlyphs)
{
    const auto drawsAll = [](const QString& text, const QFont& font) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns())
            for (quint32 glyph : run.glyphIndexes()) {
                if (glyph == 0)
                    return false;
                ++glyphs;
            }
        return glyphs > 0;
    };
    TfrmQuillstackPortal window;
    Ui::PortalFme& frame = window.fmePortal()->ui();
    for (QToolButton* b :
         {window.ui().tbnUpload, window.ui().tbnDownload, frame.tbnUpload, frame.tbnDownload}) {
        ASSERT_TRUE(b->text().contains(QChar(0xFFEA)) || b->text().contains(QChar(0xFFEC)))
            << b->objectName().toStdString();
        EXPECT_TRUE(drawsAll(b->text(), b->font())) << b->objectName().toStdString();
    }
}

// A keyboard user sees where the keys go: the flat tool buttons and the
// local panes draw a frame while they have the keyboard.
TEST(PortalFrameLook, KeyboardFocusIsVisible)
{
    TfrmQuillstackPortal window;
    window.show();
    // The start-up (here: the login page) first; it hides the local panes,
    // which only the Files tab shows.
    window.fmePortal()->PortalStartupTimer();
    window.folderModel(); // the local panes, as the Files tab builds them
    window.ui().spnlShell->show();
    window.activateWindow();
    ASSERT_TRUE(test::processEventsUntil([&] { return window.isActiveWindow(); }));
    Ui::PortalFme& frame = window.fmePortal()->ui();
    // The two lines at the top edge, where the frame goes.
    const auto edge = [](QWidget* w) {
        const QImage img = w->grab().toImage();
        QList<QRgb> line;
        for (int y : {0, 1})
            for (int x = img.width() / 4; x < img.width() * 3 / 4; ++x)
                line.append(img.pixel(x, y));
        return line;
    };
    QWidget* away = window.ui().jamCombo;
    for (QWidget* w : std::initializer_list<QWidget*>{
             frame.tbnHelp, frame.tbnSettings, window.ui().jamFolders, window.ui().jamFiles}) {
        const std::string name = w->objectName().toStdString();
        away->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::processEventsUntil([&] { return away->hasFocus(); })) << name;
        const QList<QRgb> without = edge(w);
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::processEventsUntil([&] { return w->hasFocus(); })) << name;
        EXPECT_NE(edge(w), without) << name;
    }
}

// The folder tree lists a changed folder again, files included: it must
// not read each file to name its type (a busy temp folder on the way to the
// shown one would keep the program busy), yet folders keep their icons.
TEST(PortalMainWindowLocal, FolderTreeReadsNoFiles)
{
    test::writeFile(QStringLiteral("shell/notes.txt"), "plain words");
    TfrmQuillstackPortal window;
    const QAbstractFileIconProvider* icons = window.folderModel()->iconProvider();
    ASSERT_NE(icons, nullptr);
    const QFileInfo file(test::tempPath(QStringLiteral("shell/notes.txt")));
    EXPECT_TRUE(icons->type(file).isEmpty());
    EXPECT_TRUE(icons->icon(file).isNull());
    const QFileInfo folder(test::tempPath(QStringLiteral("shell")));
    EXPECT_EQ(icons->type(folder), QStringLiteral("Folder"));
}

// The local folder tree shows the folder it starts in, also once the
// folders above it have been listed (the file system model lists them on a
// thread of its own, after the window has asked for the folder).
TEST(PortalMainWindowLocal, TreeRevealsTheStartFolder)
{
    // Enough folders before it that it is out of sight unless scrolled to.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(QDir().mkpath(
            test::tempPath(QStringLiteral("tree/a%1").arg(i, 3, 10, QLatin1Char('0')))));
    const QString start = test::tempPath(QStringLiteral("tree/zz"));
    ASSERT_TRUE(QDir().mkpath(start));
    TrySaveTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"),
                    QStringLiteral("[Settings]\r\nShellLastFolder=%1\r\n").arg(start));
    TfrmQuillstackPortal window;
    window.ui().spnlShell->show();
    window.resize(800, 600);
    window.show();
    QFileSystemModel* folders = window.folderModel();
    QTreeView* tree = window.ui().jamFolders;
    const QModelIndex parent = folders->index(test::tempPath(QStringLiteral("tree")));
    // The model sorts a listed folder's rows a moment after it says it has
    // listed it, which moves the start folder (last by name) once more.
    EXPECT_TRUE(test::processEventsUntil([&] {
        const QModelIndex folder = folders->index(start);
        const QRect at = tree->visualRect(folder);
        return folders->rowCount(parent) == 151 && folder.row() == 150 && at.isValid() &&
               tree->viewport()->rect().contains(at.center());
    }));
}

// The local pane shows on the Files tab only. Closed on the login page (where
// every start without a saved password lands) the window keeps the pane's
// sizes as they were, never the height of the hidden pane.
TEST(PortalMainWindowLocal, ClosedWithThePaneHiddenKeepsItsSizes)
{
    const QString iniPath = GetDataRootPath() + QStringLiteral("/RaRavadu.ini");
    TrySaveTextFile(iniPath,
                    QStringLiteral("[Settings]\r\nShellHeight=260\r\nShellFoldersWidth=240\r\n"));
    {
        TfrmQuillstackPortal window;
        window.show();
        window.fmePortal()->PortalStartupTimer();
        ASSERT_TRUE(window.ui().spnlShell->isHidden()) << "the login page";
        window.close();
    }
    QString ini;
    ASSERT_TRUE(TryLoadTextFile(iniPath, ini));
    EXPECT_TRUE(ini.contains(QStringLiteral("ShellHeight=260\r\n"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("ShellFoldersWidth=240\r\n"))) << ini.toStdString();
}

// At the smallest size every control keeps its place: all four tabs show
// without scroll arrows, and the local pane keeps its title row and lists.
TEST(PortalMainWindowLocal, SmallestWindowFitsEveryControl)
{
    TfrmQuillstackPortal window;
    window.show();
    window.fmePortal()->PortalStartupTimer();
    window.folderModel();
    window.ui().spnlShell->show();
    window.resize(window.minimumSize());
    ASSERT_TRUE(test::processEventsUntil([&] { return window.size() == window.minimumSize(); }));
    QApplication::processEvents();
    QTabBar* tabs = window.fmePortal()->ui().tcMain;
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << i;
    QWidget* pane = window.ui().spnlShell;
    EXPECT_GE(pane->height(), pane->minimumSizeHint().height());
    const QRect combo(window.ui().jamCombo->mapTo(&window, QPoint()), window.ui().jamCombo->size());
    const QRect upload(window.ui().pnlUploadToolbar->mapTo(&window, QPoint()),
                       window.ui().pnlUploadToolbar->size());
    EXPECT_FALSE(combo.intersects(upload));
    EXPECT_LE(upload.right(), pane->mapTo(&window, QPoint(pane->width() - 1, 0)).x());
}

// The window manager's frame stays on the available area, at the first size
// (one saved on a larger screen at 100 % text, the default at 150 %) and at
// the smallest. Where the screen is too small for every control, the portal
// gives up room too: at the smallest size the tabs, Upload, Download, rows of
// the local list and the status line all show. Each screen is the
// platform's own: the case runs again in a process started on it.
TEST(PortalMainWindowLocal, WindowWithItsFrameFitsSmallScreens)
{
    if (!test::onVirtualScreen()) {
        test::runOnVirtualScreen({1366, 768, 96});
        test::runOnVirtualScreen({1280, 720, 144});
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen->availableGeometry();
    InitAppCoreGlobals(); // the program's own scaling, as at its start
    const QString local = test::tempPath(QStringLiteral("local"));
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        test::writeFile(QStringLiteral("local/") + QLatin1String(name), "x");
    QString settings = QStringLiteral("[Settings]\r\nShellLastFolder=%1\r\n").arg(local);
    if (screen->devicePixelRatio() == 1)
        settings += QStringLiteral("AppWidth=1180\r\nAppHeight=900\r\n");
    TrySaveTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"), settings);

    TfrmQuillstackPortal window;
    window.show();
    window.fmePortal()->PortalStartupTimer();
    window.folderModel();
    Ui::MainFrm& ui = window.ui();
    ui.spnlShell->show();
    QApplication::processEvents();
    const auto rect = [](const QRect& r) {
        return QStringLiteral("%1x%2%3%4%5%6")
            .arg(r.width())
            .arg(r.height())
            .arg(r.x() < 0 ? "" : "+")
            .arg(r.x())
            .arg(r.y() < 0 ? "" : "+")
            .arg(r.y())
            .toStdString();
    };
    ASSERT_NE(window.frameGeometry(), window.geometry()) << "the platform frames the window";
    EXPECT_TRUE(avail.contains(window.frameGeometry()))
        << rect(window.frameGeometry()) << " on " << rect(avail);
    // Too tall for the screen: it takes the height there is, frame and all
    // (at a fractional scale a pixel less on either side).
    EXPECT_GE(window.frameGeometry().height(), avail.height() - 2) << rect(window.frameGeometry());

    window.resize(window.minimumSize());
    ASSERT_TRUE(test::processEventsUntil([&] { return window.size() == window.minimumSize(); }));
    QApplication::processEvents();
    EXPECT_TRUE(avail.contains(window.frameGeometry()))
        << rect(window.frameGeometry()) << " on " << rect(avail);
    const Ui::PortalFme& frame = window.fmePortal()->ui();
    for (QWidget* w : std::initializer_list<QWidget*>{frame.tcMain, frame.pnlPortalToolbar,
                                                      ui.tbnUpload, ui.tbnDownload, ui.pnlStatus})
        EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect())
            << w->objectName().toStdString() << " shows " << rect(w->visibleRegion().boundingRect())
            << " of " << rect(w->rect());
    // The local files are listed where the user sees them.
    QTreeView* files = ui.jamFiles;
    const QModelIndex root = files->rootIndex();
    ASSERT_TRUE(test::processEventsUntil([&] { return window.fileModel()->rowCount(root) == 3; }));
    const QRect first = files->visualRect(window.fileModel()->index(0, 0, root));
    const QRect shown = files->viewport()->visibleRegion().boundingRect();
    EXPECT_TRUE(shown.top() <= first.top() && first.bottom() <= shown.bottom())
        << "the first row " << rect(first) << " in " << rect(shown);
}

// The demo hands its password over on a pipe, never in the environment.
TEST(PortalFrameDemo, DemoPasswordOnlyForAPortalOnThisMachine)
{
    const struct {
        const char* host;
        bool installed;
    } cases[] = {
        {"127.0.0.1:8443", true},
        {"localhost:9000", true},
        {"[::1]:8443", true},
        {"api.quillstack-portal.net", false},
        {"127.0.0.1.evil.example", false},
        {"evil.example@127.0.0.1", false},
    };
    for (const auto& c : cases) {
        setCredentialStore(&test::credentials());
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        ASSERT_EQ(::write(pipeFds[1], "demo-portal-1\n", 14), 14);
        ::close(pipeFds[1]);
        qputenv("QS_PORTAL_HOST", c.host);
        qputenv("QS_PORTAL_DEMO_USER", "demo");
        qputenv("QS_PORTAL_DEMO_PASSWORD_FD", QByteArray::number(pipeFds[0]));
        EXPECT_EQ(InstallDemoCredentials(), c.installed) << c.host;
        EXPECT_FALSE(qEnvironmentVariableIsSet("QS_PORTAL_DEMO_PASSWORD_FD")) << c.host;
        EXPECT_FALSE(qEnvironmentVariableIsSet("QS_PORTAL_DEMO_USER")) << c.host;
        EXPECT_EQ(::fcntl(pipeFds[0], F_GETFD), -1)
            << c.host << ": the descriptor is closed either way";
        EXPECT_EQ(&credentialStore() != &test::credentials(), c.installed) << c.host;
        EXPECT_EQ(
            credentialStore().read(portalCredentialKey(QStringLiteral("demo"))).value_or(QString()),
            c.installed ? QStringLiteral("demo-portal-1") : QString())
            << c.host;
    }

    // A password in the environment is not taken.
    setCredentialStore(&test::credentials());
    qputenv("QS_PORTAL_HOST", "127.0.0.1:8443");
    qputenv("QS_PORTAL_DEMO_USER", "demo");
    qputenv("QS_PORTAL_DEMO_PASSWORD", "demo-portal-1");
    EXPECT_FALSE(InstallDemoCredentials());
    EXPECT_EQ(&credentialStore(), &test::credentials());
    qunsetenv("QS_PORTAL_DEMO_PASSWORD");
    qunsetenv("QS_PORTAL_HOST");
    EXPECT_TRUE(test::credentials().entries().isEmpty())
        << "the test's own store was never written";
}

class PortalFrame : public testing::Test {
protected:
    void SetUp() override
    {
        owner = std::make_unique<QWidget>();
        new QVBoxLayout(owner.get());
        frame = new TfmePortal(owner.get(), true);
    }
    template <class Model, class Rec> void fill(Model* m, PortalTree which, int rows, int selected)
    {
        QList<Rec> recs(rows);
        for (int i = 0; i < rows; ++i) {
            if constexpr (requires { recs[i].ID; })
                recs[i].ID = i + 1;
        }
        m->setRows(recs);
        QItemSelectionModel* sel = frame->Portal()->selectionModel(which);
        sel->clearSelection();
        for (int i = 0; i < selected; ++i)
            sel->select(m->index(i, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QAction* act(const char* name) { return frame->action(QLatin1String(name)); }

    std::unique_ptr<QWidget> owner;
    TfmePortal* frame = nullptr;
};

TEST_F(PortalFrame, CommandsFollowTheSelections)
{
    TRaRavadu* p = frame->Portal();
    for (int n : {0, 1, 2}) {
        fill<PortalFilesModel, TRecFile>(p->vstFiles(), PortalTree::Files, 3, n);
        fill<PortalGuestsModel, TRecGuest>(p->vstGuests(), PortalTree::Guests, 3, n);
        fill<PortalUsersModel, TRecUser>(p->vstUsers(), PortalTree::Users, 3, n);
        fill<PortalSharesModel, TRecShare>(p->vstShares(), PortalTree::Shares, 3, n);
        frame->PortalChange();
        const bool one = n == 1;
        const bool any = n >= 1;
        EXPECT_EQ(act("pmiFile_Delete")->text(),
                  one ? QStringLiteral("Delete File") : QStringLiteral("Delete Files"))
            << n;
        EXPECT_EQ(act("pmiGuest_Delete")->text(),
                  one ? QStringLiteral("Delete Guest") : QStringLiteral("Delete Guests"));
        EXPECT_EQ(act("pmiUser_Delete")->text(),
                  one ? QStringLiteral("Delete User") : QStringLiteral("Delete Users"));
        EXPECT_EQ(act("pmiShare_Delete")->text(),
                  one ? QStringLiteral("Delete Share") : QStringLiteral("Delete Shares"));
        EXPECT_EQ(act("pmiFile_Delete")->isEnabled(), any) << n;
        EXPECT_EQ(act("pmiFile_Rename")->isEnabled(), one) << n;
        EXPECT_EQ(act("pmiFile_OpenInPortal")->isEnabled(), one) << n;
        EXPECT_EQ(frame->ui().tbnGuest_Edit->isEnabled(), one) << n;
        EXPECT_EQ(frame->ui().tbnGuest_Delete->isEnabled(), any) << n;
        EXPECT_EQ(frame->ui().tbnUser_Edit->isEnabled(), one) << n;
        EXPECT_EQ(frame->ui().tbnShare_Resend->isEnabled(), one) << n;
        EXPECT_EQ(frame->ui().tbnShare_Delete->isEnabled(), any) << n;
    }
    // Nothing selected among the folders: only the template item stays.
    EXPECT_FALSE(act("pmiFolder_Rename")->isEnabled());
    EXPECT_FALSE(act("pmiFolder_Delete")->isEnabled());
    EXPECT_FALSE(act("pmiFolder_Template")->isVisible()) << "stand-alone";
    EXPECT_FALSE(frame->ui().tbnUpload->isVisibleTo(frame)) << "stand-alone";

    // The account list's Open shows for the two login addresses only.
    fill<PortalItemsModel, TRecItem>(p->vstItems(), PortalTree::Items, 6, 0);
    for (int row = 0; row < 6; ++row) {
        p->selectionModel(PortalTree::Items)
            ->select(p->vstItems()->index(row, 0),
                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        frame->PortalChange();
        EXPECT_EQ(!frame->ui().tbnInfo_Open->isHidden(), row == 1 || row == 2) << row;
    }
}

TEST_F(PortalFrame, OpensOnlyTheAccountsOwnWebAddress)
{
    PortalSession& s = frame->Portal()->session();
    s.PortalAccount.ID = 7;
    const QString domain = frame->Portal()->transport().config().webDomain;
    for (const QString& sub :
         {QStringLiteral("https://evil.example"), QStringLiteral("https://x.y.") + domain,
          QStringLiteral("https://harbourview.") + domain}) {
        s.PortalAccount.Subdomain = sub;
        frame->PortalChange();
        ASSERT_TRUE(frame->ui().tbnOpen->isEnabled());
        frame->ui().tbnOpen->click();
    }
    EXPECT_EQ(test::shell().opened, QStringList{QStringLiteral("https://harbourview.") + domain});
    frame->ui().tbnHelp->click();
    EXPECT_EQ(test::shell().opened.last(),
              QStringLiteral("https://www.") + domain + QStringLiteral("/help/?s=c"));
}

} // namespace
} // namespace qs
