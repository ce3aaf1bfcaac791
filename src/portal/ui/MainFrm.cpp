#include "portal/ui/MainFrm.h"

#include "ui_MainFrm.h"

#include "frame/AppCore.h"
#include "frame/AppCorePrograms.h"
#include "frame/MyUtilsPaths.h"
#include "frame/ui/AppCoreStyling.h"
#include "frame/ui/ColumnFitter.h"
#include "platform/WindowDirectory.h"
#include "platform/ui/WidgetWindowLink.h"
#include "portal/ui/LocalFilesModel.h"
#include "portal/ui/PortalFme.h"

#include "ui_PortalFme.h"

#include <QAbstractFileIconProvider>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <set>

namespace qs {

namespace {

const QString kComputer = QStringLiteral("Computer");
constexpr int kTabFiles = 0;
// The window's state as "RaRavadu.ini" keeps it.
constexpr qint32 kStateNormal = 0;
constexpr qint32 kStateMaximised = 2;
constexpr Qt::WindowStates kLargeStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// The folder tree shows folders only, yet its model lists every entry of a
// shown folder again whenever that folder changes, and the stock provider
// names each file's type by reading the file. Files get nothing here, so a
// busy folder on the way to the selected one (a temp folder) costs a
// listing, not a read of each file in it; folders keep the stock answers.
class FolderIconProvider : public QAbstractFileIconProvider {
public:
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override
    {
        return info.isFile() ? QIcon() : QAbstractFileIconProvider::icon(info);
    }
    QString type(const QFileInfo& info) const override
    {
        return info.isFile() ? QString() : QAbstractFileIconProvider::type(info);
    }
};

// The height a list needs to show ARows rows below its header, with a
// scroll bar along its bottom; asked before it has rows or columns.
int listRowsHeight(const QTreeView& AView, int ARows)
{
    const int row = AView.fontMetrics().height() + 4;
    const int scrollBar = AView.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &AView);
    return 2 * AView.frameWidth() + (ARows + 1) * row + scrollBar;
}

int selectedRowCount(QItemSelectionModel* sel)
{
    std::set<std::pair<quintptr, int>> rows;
    for (const QModelIndex& i : sel->selectedIndexes())
        rows.insert({quintptr(i.internalId()), i.row()});
    return int(rows.size());
}

} // namespace

TfrmQuillstackPortal::TfrmQuillstackPortal(QWidget* parent, const QString& AFilesAsText)
    : TMainForm(parent), m_ui(std::make_unique<Ui::MainFrm>())
{
    m_ui->setupUi(this);
    m_ui->splMain->setStretchFactor(0, 1);
    m_ui->splMain->setStretchFactor(1, 0);
    m_ui->splShell->setStretchFactor(0, 0);
    m_ui->splShell->setStretchFactor(1, 1);
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);

    m_ui->jamCombo->addItem(kComputer);
    m_ui->jamCombo->setCurrentIndex(0);
    m_ui->jamCombo->setInsertPolicy(QComboBox::NoInsert);

    connect(m_ui->jamCombo, &QComboBox::activated, this, [this] { jamComboActivated(); });
    connect(m_ui->jamCombo->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { jamComboActivated(); });

    // Our entry in the window directory: the suite's other programs close us
    // with WM_USER+25, and a second start says hello with WM_USER+30.
    m_endpoint = std::make_unique<WindowEndpoint>(ProgramWindowClass(pwQuillstackPortal));
    new WidgetWindowLink(m_endpoint.get(), this);
    connect(m_endpoint.get(), &WindowEndpoint::messageReceived, this,
            [this](quint32 msg, quintptr wParam, qintptr lParam) {
                windowMessage(msg, wParam, lParam);
            });

    Initialize(AFilesAsText);
    fitMinimumSize();
    LoadSettings();
}

TfrmQuillstackPortal::~TfrmQuillstackPortal()
{
    SaveSettings();
    // The frame writes the file again (pane sizes), then its client.
    delete m_fmePortal;
    m_fmePortal = nullptr;
    // Its lister thread asks the icon provider until the model is gone.
    delete m_folderModel;
    m_folderModel = nullptr;
}

void TfrmQuillstackPortal::Initialize(const QString& AFilesAsText)
{
    if (FHasInitialized)
        return;
    SetColors();
    ScaleVirtualTree(*m_ui->vstUploads, 21);

    m_fmePortal = new TfmePortal(m_ui->pnlPortal, true);
    m_fmePortal->Initialize();
    m_fmePortal->OnChange = [this](QObject* Sender) { PortalFrameChange(Sender); };
    m_fmePortal->Portal()->OnGetInfo = [this](QString& AFolder, QString& AFiles) {
        PortalGetInfo(AFolder, AFiles);
    };

    FFilesToUpload = StringList::fromText(AFilesAsText);
    m_ui->lblWinPath->clear();

    m_ui->vstUploads->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette pal = m_ui->vstUploads->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    m_ui->vstUploads->setPalette(pal);

    for (QToolButton* b : {m_ui->tbnUpload, m_ui->tbnDownload})
        StyleToolButton(*b, false);
    connect(m_ui->tbnUpload, &QToolButton::clicked, this, [this] { tbnUploadClick(); });
    connect(m_ui->tbnDownload, &QToolButton::clicked, this, [this] { tbnDownloadClick(); });

    PortalFrameChange();
    FHasInitialized = true;
    // The first change after the sign-in enables them as due.
    m_ui->tbnUpload->setEnabled(false);
    m_ui->tbnDownload->setEnabled(false);
}

void TfrmQuillstackPortal::fitMinimumSize()
{
    // At the smallest size every control keeps its place: the frame's tabs
    // and tool bar, its pages, the local pane (counted also while another
    // tab hides it) and the status line. Never below 500 by 450, and never
    // beyond the screen less the window manager's frame: larger text on a
    // small screen asks for more than there is. Then the local pane gives
    // up room first, down to its title row (Upload, Download) and a few
    // rows of its lists, and the portal the rest, down to its tabs, tool
    // bar and a few rows of its own.
    // What the controls need is taken once, as built: a pane that a small
    // screen squeezed asks for less afterwards, and a long path or name
    // shown later for more, so a later fit would drift.
    if (m_needs.width == 0) {
        const QSize portal = m_ui->pnlPortal->minimumSizeHint();
        const QSize shell = m_ui->spnlShell->minimumSizeHint();
        const QSize status = m_ui->pnlStatus->minimumSizeHint();
        m_needs.width = std::max({500, portal.width(), shell.width(), status.width()});
        m_needs.height = std::max(450, portal.height() + m_ui->splMain->handleWidth() +
                                           shell.height() + status.height());
        m_needs.portal = portal.height();
        m_needs.shell = shell.height();
    }
    // A maximised window's frame is not the one it has when restored.
    if (!frameKnown() || !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_frameCounted = windowFrame();
    const QSize room = screenRoom(m_frameCounted);
    int lack = std::max(0, m_needs.height - room.height());
    // The panes' floors, only for a screen that lacks room: fixed rows, so
    // they hold whenever they are taken.
    if (lack > 0 && m_needs.shellFloor == 0) {
        const int rows = listRowsHeight(*m_ui->jamFiles, 3);
        m_needs.shellFloor =
            std::min(m_needs.shell, m_ui->pnlShellTop->minimumSizeHint().height() + rows);
        const Ui::PortalFme& frame = m_fmePortal->form();
        m_needs.portalFloor =
            std::min(m_needs.portal, frame.pnlTop->minimumSizeHint().height() +
                                         frame.pnlFoldersTop->minimumSizeHint().height() + rows);
    }
    const int fromShell = std::min(lack, m_needs.shell - m_needs.shellFloor);
    lack -= fromShell;
    const int fromPortal = std::min(lack, m_needs.portal - m_needs.portalFloor);
    // The splitter squeezes neither below what is set here; 0 leaves the
    // portal at its own minimum.
    m_ui->spnlShell->setMinimumHeight(m_needs.shell - fromShell);
    m_ui->pnlPortal->setMinimumHeight(fromPortal > 0 ? m_needs.portal - fromPortal : 0);
    setMinimumSize(std::min(m_needs.width, room.width()), m_needs.height - fromShell - fromPortal);
}

QMargins TfrmQuillstackPortal::windowFrame() const
{
    if (frameKnown()) {
        const QWindow* window = windowHandle();
        // Reported in Qt's pixels, rounded: at a fractional scale a side may
        // be part of a screen pixel wider.
        const qreal ratio = window->devicePixelRatio();
        return window->frameMargins() + (ratio == std::floor(ratio) ? 0 : 1);
    }
    // Not framed yet: the title bar and borders the style gives a window.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return {border, title + border, border, border};
}

bool TfrmQuillstackPortal::frameKnown() const
{
    // Before the window manager has framed the window it reports none, and
    // while it is framing it, some (read off a frame not sized yet) are
    // negative.
    const QWindow* window = windowHandle();
    if (!window || !window->handle())
        return false;
    const QMargins m = window->frameMargins();
    return !m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0;
}

QSize TfrmQuillstackPortal::screenRoom(const QMargins& AFrame) const
{
    const QScreen* screen = this->screen();
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return (screen->availableGeometry().size().shrunkBy(AFrame)).expandedTo(QSize(1, 1));
}

void TfrmQuillstackPortal::placeWindow()
{
    const QMargins frame = windowFrame();
    const QSize room = screenRoom(frame);
    resize(std::clamp(m_wantedSize.width(), minimumWidth(), std::max(minimumWidth(), room.width())),
           std::clamp(m_wantedSize.height(), minimumHeight(),
                      std::max(minimumHeight(), room.height())));
    m_placedSize = size();
    m_placedScreen = screen();
    if (m_placedScreen) {
        // A window's position is that of its frame.
        const QRect avail = m_placedScreen->availableGeometry();
        const QSize outer = size().grownBy(frame);
        move(avail.left() + std::max(0, (avail.width() - outer.width()) / 2),
             avail.top() + std::max(0, (avail.height() - outer.height()) / 2));
    }
}

void TfrmQuillstackPortal::finishPlacing(bool AWaitOver)
{
    if (!m_placing)
        return;
    // Sized or maximised before it was framed: the window manager's (or the
    // user's) size stands.
    const bool untouched = size() == m_placedSize && !(windowState() & kLargeStates);
    if (untouched && !frameKnown() && !AWaitOver)
        return;
    m_placing = false;
    if (QWindow* window = windowHandle())
        window->removeEventFilter(this);
    if (untouched && windowFrame() != m_frameCounted) {
        fitMinimumSize();
        placeWindow();
    }
}

void TfrmQuillstackPortal::screenChanged()
{
    // Until the window is framed it is still being placed, on the screen it
    // shows on; later the user moves it (perhaps halfway across, still
    // dragging): it stays where it is, and only its smallest size follows.
    fitMinimumSize();
    if (m_placing)
        placeWindow();
}

void TfrmQuillstackPortal::SetColors()
{
    // A lighter frame colour for every panel styled from here on.
    const QColor c = SuiteFrameColor.toHsl();
    const int lum240 = roundHalfEven(qint64(c.lightness()) * 240, 255);
    const int raised = std::min(lum240 + 30, 255);
    const int light255 = std::min(255, roundHalfEven(qint64(std::min(raised, 240)) * 255, 240));
    SuiteFrameColor = QColor::fromHsl(c.hslHue(), c.hslSaturation(), light255).toRgb();
    StyleHeaderLabel(*m_ui->lblComputer, font());
}

void TfrmQuillstackPortal::LoadSettings()
{
    TRaRavadu* portal = m_fmePortal->Portal();
    portal->LoadSettings();
    const TRecSettings& s = portal->session().PortalSettings;
    // A size saved on a larger screen, or the default at large text, is cut
    // to this one.
    m_wantedSize = QSize(s.AppWidth, s.AppHeight);
    placeWindow();
    // Placed first: that is the size it goes back to.
    if (s.WindowState == kStateMaximised)
        setWindowState(windowState() | Qt::WindowMaximized);
    m_shellHeight = s.ShellHeight;
    m_shellFoldersWidth = s.ShellFoldersWidth;
    m_ui->splMain->setSizes({std::max(1, height() - s.ShellHeight), std::max(20, s.ShellHeight)});
    m_ui->splShell->setSizes({s.ShellFoldersWidth, std::max(1, width() - s.ShellFoldersWidth)});
    // A saved folder that is gone leaves the tree as it is.
    if (!s.ShellLastFolder.isEmpty() && QFileInfo(s.ShellLastFolder).isDir())
        SetSelPath(s.ShellLastFolder);
}

void TfrmQuillstackPortal::SaveSettings()
{
    if (!m_fmePortal)
        return;
    TRaRavadu* portal = m_fmePortal->Portal();
    TRecSettings& s = portal->session().PortalSettings;
    // Sizes are only known once the window has been on screen.
    if (m_shown) {
        const QSize normal = normalSize();
        s.AppHeight = normal.height();
        s.AppWidth = normal.width();
        s.WindowState = windowState() & Qt::WindowMaximized ? kStateMaximised : kStateNormal;
    }
    rememberShellSizes();
    s.ShellHeight = m_shellHeight;
    s.ShellFoldersWidth = m_shellFoldersWidth;
    s.ShellLastFolder = m_selPath;
    portal->SaveSettings();
}

QSize TfrmQuillstackPortal::normalSize() const
{
    if (!(windowState() & kLargeStates))
        return size();
    const QRect normal = normalGeometry();
    return normal.isValid() ? normal.size() : m_placedSize;
}

void TfrmQuillstackPortal::rememberShellSizes()
{
    // A hidden pane (every tab but Files) has no height of its own to keep.
    if (m_shown && m_ui->spnlShell->isVisible()) {
        m_shellHeight = m_ui->spnlShell->height();
        m_shellFoldersWidth = m_ui->spnlShellFolders->width();
    }
}

void TfrmQuillstackPortal::buildLocalPane()
{
    if (m_folderModel)
        return;
    // The local pane: folders only in the tree, files only in the list.
    m_folderModel = new QFileSystemModel(this);
    m_folderIcons = std::make_unique<FolderIconProvider>();
    m_folderModel->setIconProvider(m_folderIcons.get());
    m_folderModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_folderModel->setRootPath(QString());
    m_folderModel->setReadOnly(true);
    m_ui->jamFolders->setModel(m_folderModel);
    for (int c = 1; c < m_folderModel->columnCount(); ++c)
        m_ui->jamFolders->hideColumn(c);
    m_fileModel = new LocalFilesModel(this);
    m_fileModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    m_fileModel->setNameFilterDisables(false);
    m_fileModel->setReadOnly(true);
    m_ui->jamFiles->setModel(m_fileModel);
    m_ui->jamFiles->header()->setStretchLastSection(false);
    m_ui->jamFiles->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (QTreeView* pane : {m_ui->jamFolders, m_ui->jamFiles})
        StyleFocusFrame(*pane);
    new ColumnFitter(*m_ui->jamFiles);
    showSelPath();

    connect(m_folderModel, &QFileSystemModel::directoryLoaded, this,
            [this](const QString& folder) { revealSelPath(folder); });
    connect(m_folderModel, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!m_revealAfterSort)
            return;
        m_revealAfterSort = false;
        scrollToRevealPath();
    });
    connect(m_ui->jamFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { jamFoldersSelected(); });
    connect(m_ui->jamFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { PortalFrameChange(); });
}

QFileSystemModel* TfrmQuillstackPortal::folderModel()
{
    buildLocalPane();
    return m_folderModel;
}

LocalFilesModel* TfrmQuillstackPortal::fileModel()
{
    buildLocalPane();
    return m_fileModel;
}

void TfrmQuillstackPortal::showSelPath()
{
    if (m_selPath.isEmpty()) {
        m_ui->jamFolders->selectionModel()->clear();
        m_ui->jamFiles->setRootIndex(
            m_fileModel->index(QStringLiteral("/nonexistent-computer-view")));
        m_fileModel->followFolder(QString());
        return;
    }
    const QModelIndex folder = m_folderModel->index(m_selPath);
    if (folder.isValid() && m_ui->jamFolders->currentIndex() != folder) {
        m_ui->jamFolders->setCurrentIndex(folder);
        m_ui->jamFolders->scrollTo(folder);
        // The folders above it are still being listed: each one that comes
        // in moves it, so it is shown again then.
        m_revealPath = m_selPath;
    }
    m_ui->jamFiles->clearSelection();
    m_ui->jamFiles->setRootIndex(m_fileModel->setRootPath(m_selPath));
    m_fileModel->followFolder(m_selPath);
}

void TfrmQuillstackPortal::revealSelPath(const QString& ALoadedFolder)
{
    const QString loaded = QDir::cleanPath(ALoadedFolder);
    if (m_revealPath != loaded && !m_revealPath.startsWith(IncludePathDelimiter(loaded)))
        return;
    if (scrollToRevealPath())
        m_revealAfterSort = true;
}

bool TfrmQuillstackPortal::scrollToRevealPath()
{
    if (m_revealPath.isEmpty() || m_revealPath != m_selPath)
        return false;
    const QModelIndex folder = m_folderModel->index(m_revealPath);
    if (folder.isValid())
        m_ui->jamFolders->scrollTo(folder);
    return true;
}

QString TfrmQuillstackPortal::GetSelPath() const
{
    return m_selPath;
}

bool TfrmQuillstackPortal::HasSelPath() const
{
    return !m_selPath.isEmpty() && QFileInfo(m_selPath).isDir();
}

QString TfrmQuillstackPortal::GetSelFilesAsText() const
{
    StringList out;
    const QString folder = IncludePathDelimiter(m_selPath);
    if (!m_fileModel)
        return {};
    for (const QModelIndex& i : m_ui->jamFiles->selectionModel()->selectedRows(0))
        out.append(folder + m_fileModel->fileName(i));
    return out.text();
}

bool TfrmQuillstackPortal::SetSelPath(const QString& APath)
{
    QString path = APath.trimmed();
    if (path.isEmpty() || path == kComputer) {
        m_selPath.clear();
        if (m_folderModel)
            showSelPath();
        m_ui->jamCombo->setCurrentIndex(0);
        PortalFrameChange();
        return true;
    }
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    path = QDir::cleanPath(info.absoluteFilePath());
    if (path == m_selPath)
        return true;
    m_selPath = path;
    // Until the pane is built, it picks the folder up then.
    if (m_folderModel)
        showSelPath();
    m_ui->jamCombo->setEditText(path);
    PortalFrameChange();
    return true;
}

void TfrmQuillstackPortal::jamFoldersSelected()
{
    const QModelIndex current = m_ui->jamFolders->currentIndex();
    if (current.isValid())
        SetSelPath(m_folderModel->filePath(current));
}

void TfrmQuillstackPortal::jamComboActivated()
{
    if (!SetSelPath(m_ui->jamCombo->currentText()))
        m_ui->jamCombo->setEditText(m_selPath.isEmpty() ? kComputer : m_selPath);
}

void TfrmQuillstackPortal::PortalGetInfo(QString& AFolder, QString& AFilesAsText)
{
    AFolder = GetSelPath();
    AFilesAsText = GetSelFilesAsText();
}

void TfrmQuillstackPortal::PortalFrameChange(QObject*)
{
    if (!m_fmePortal)
        return;
    TRaRavadu* portal = m_fmePortal->Portal();
    const bool onFiles = m_fmePortal->currentTab() == kTabFiles;
    if (onFiles)
        buildLocalPane();
    else
        rememberShellSizes();
    const bool showing = onFiles && m_ui->spnlShell->isHidden();
    m_ui->spnlShell->setVisible(onFiles);
    // The splitter gives a pane it shows again a height of its own choosing.
    if (showing)
        m_ui->splMain->setSizes(
            {std::max(1, m_ui->splMain->height() - m_shellHeight), m_shellHeight});
    const bool base = onFiles &&
                      selectedRowCount(portal->selectionModel(PortalTree::Folders)) == 1 &&
                      HasSelPath();
    // While an operation runs, neither may start another.
    const bool idle = !m_fmePortal->IsBusy();
    m_ui->tbnDownload->setEnabled(idle && base &&
                                  selectedRowCount(portal->selectionModel(PortalTree::Files)) >= 1);
    m_ui->tbnUpload->setEnabled(idle && base && m_fileModel &&
                                !m_ui->jamFiles->selectionModel()->selectedRows(0).isEmpty());
    m_ui->lblWinPath->setText(onFiles ? GetSelPath() : QString());
}

void TfrmQuillstackPortal::tbnUploadClick()
{
    m_fmePortal->RunOperation([this] { m_fmePortal->Portal()->UploadFiles(); });
}

void TfrmQuillstackPortal::tbnDownloadClick()
{
    // Only into a folder that is there.
    if (HasSelPath())
        m_fmePortal->RunOperation([this] { m_fmePortal->Portal()->DownloadFiles(); });
}

void TfrmQuillstackPortal::ProcessParameters()
{
    // A second start hands over its command line; nothing in it concerns us.
}

void TfrmQuillstackPortal::windowMessage(quint32 msg, quintptr, qintptr)
{
    if (msg == WM_USER + 25 || msg == WM_ENDSESSION)
        close();
    else if (msg == WM_USER + 30)
        ProcessParameters();
}

void TfrmQuillstackPortal::closeEvent(QCloseEvent* event)
{
    // A running operation is told to stop; the window closes once it has
    // unwound, so nothing is destroyed under it.
    if (m_fmePortal && !m_fmePortal->RequestClose([this] { close(); })) {
        event->ignore();
        return;
    }
    SaveSettings();
    event->accept();
}

void TfrmQuillstackPortal::showEvent(QShowEvent* event)
{
    TMainForm::showEvent(event);
    m_shown = true;
    if (QWindow* window = windowHandle(); window && !m_followsScreen) {
        m_followsScreen = true;
        connect(window, &QWindow::screenChanged, this, [this] { screenChanged(); });
        if (m_placing)
            window->installEventFilter(this);
    }
    // Placed for the screen it shows on, with an assumed frame: nothing to
    // lay out again before the first paint.
    if (m_placing && screen() != m_placedScreen) {
        fitMinimumSize();
        placeWindow();
    }
}

bool TfrmQuillstackPortal::eventFilter(QObject* watched, QEvent* event)
{
    // The frame shows in the window's position and size once the window
    // manager has framed it; it is read after the event is handled.
    const QEvent::Type type = event->type();
    if (watched == windowHandle() && m_placing && type == QEvent::Expose && !m_frameWaitStarted) {
        m_frameWaitStarted = true;
        QTimer::singleShot(kFrameWaitMs, this, [this] { finishPlacing(true); });
    }
    if (watched == windowHandle() && m_placing && !m_placingQueued &&
        (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize)) {
        m_placingQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_placingQueued = false;
            finishPlacing();
        });
    }
    return TMainForm::eventFilter(watched, event);
}

void TfrmQuillstackPortal::changeEvent(QEvent* event)
{
    TMainForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmQuillstackPortal::FormActivate()
{
    if (FRanOnce)
        return;
    FRanOnce = true;
    if (!m_fmePortal->Portal()->session().PortalInitialized)
        m_fmePortal->FocusUserName();
}

} // namespace qs
