// The portal frame: construction, look, menus and command wiring.
#include "portal/ui/PortalFme.h"

#include "ui_PortalFme.h"
#include "ui_PortalProgressShell.h"

#include "frame/AppCore.h"
#include "frame/MyUtilsShell.h"
#include "frame/MyUtilsSystem.h"
#include "frame/ui/AppCoreStyling.h"
#include "frame/ui/ColumnFitter.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QEvent>
#include <QFileIconProvider>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace qs {

namespace {

// Returns a transparent square of the given size even for a null icon, so the image list still
// gets an entry at the expected position.
QImage iconImage(const QIcon& icon, int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    if (!icon.isNull()) {
        QPainter p(&img);
        icon.paint(&p, QRect(0, 0, size, size));
    }
    return img;
}

// A head and shoulders, for themes without a person icon.
QImage drawnGuest(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(42, 163, 225));
    const qreal s = size;
    // Head: a circle from 5% to 45% of the height. Body: a rounded band from 50% to 95%. At size
    // 16, the head is a 6.4-pixel circle whose top-left is at (4.8, 0.8).
    p.drawEllipse(QRectF(s * 0.3, s * 0.05, s * 0.4, s * 0.4));
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.5, s * 0.76, s * 0.45), s * 0.2, s * 0.2);
    return img;
}

// A panel without a layout only parents the child and does not manage its size.
void fillPanel(QWidget& panel, QWidget* child)
{
    child->setParent(&panel);
    if (panel.layout())
        panel.layout()->addWidget(child);
}

} // namespace

bool IsSafePortalWebAddress(const QString& AUrl, const QString& AWebDomain)
{
    // StrictMode makes QUrl report malformed input as invalid instead of repairing it.
    const QUrl url(AUrl.trimmed(), QUrl::StrictMode);
    const QString domain = AWebDomain.trimmed().toLower();
    if (!url.isValid() || url.scheme() != QLatin1String("https") || domain.isEmpty())
        return false;
    // port() is -1 only when no port is written, so even an explicit ":443" is refused.
    if (!url.userInfo().isEmpty() || url.port() != -1)
        return false;
    const QString host = url.host().toLower();
    const QString suffix = u'.' + domain;
    if (!host.endsWith(suffix))
        return false;
    const QString label = host.left(host.size() - suffix.size());
    // 63 characters is the DNS limit for one label. A leading or trailing hyphen is refused.
    if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
        return false;
    // The host is already lower-cased, so only a–z, digits and "-" pass. Excluding "." keeps the
    // address to exactly one label under the domain.
    for (QChar c : label)
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || c == u'-'))
            return false;
    return true;
}

TfmePortal::TfmePortal(QWidget* AOwner, bool AStandAlone)
    : QWidget(AOwner), m_ui(std::make_unique<Ui::PortalFme>()),
      m_progressUi(std::make_unique<Ui::PortalProgressShell>())
{
    // 1. Fill the owner.
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("fmePortal"));
    if (AOwner) {
        if (AOwner->layout())
            AOwner->layout()->addWidget(this);
        setFont(AOwner->font());
    }
    FStandAlone = AStandAlone;
    // The shares strip's starting height, scaled for the screen.
    FSharesHeight = ScaleByDpi(150);

    // The progress panel is a hidden child frame laid over the pages. resizeEvent re-centres it
    // while it shows.
    auto* shell = new QFrame(this);
    m_progressUi->setupUi(shell);
    m_progressShell = shell;
    m_progressShell->hide();
    m_progressShell->resize(ScaleByDpi(400), ScaleByDpi(65));

    // The tab order fixes the indices: 0 Files, 1 Shares, 2 Guests, 3 Account. The constructor
    // later opens index 3.
    for (const QString& tab : {QStringLiteral("Files"), QStringLiteral("Shares"),
                               QStringLiteral("Guests"), QStringLiteral("Account")})
        m_ui->tcMain->addTab(tab);

    // 2. Panels; the upload buttons belong to an embedded frame only.
    m_ui->spnlMainLeft->setCurrentWidget(m_ui->pnlFolders);
    m_ui->splMain->setStretchFactor(0, 0);
    m_ui->splMain->setStretchFactor(1, 1);
    m_ui->splRight->setStretchFactor(0, 0);
    m_ui->splRight->setStretchFactor(1, 1);
    m_ui->splAccount->setStretchFactor(0, 1);
    m_ui->splAccount->setStretchFactor(1, 1);
    m_ui->tbnUpload->setVisible(!FStandAlone);
    m_ui->tbnDownload->setVisible(!FStandAlone);
    m_ui->splitOne->setVisible(!FStandAlone);

    // 3. The client.
    FPortal = std::make_unique<TRaRavadu>(portalSession(), portalConfig(), true);
    // The client's message boxes are parented to the frame.
    FPortal->setMessageOwner(this);
    FPortal->OnProgress = [this](const QString& AMsg, bool& ACancel, bool AResetCancel) {
        PortalProgress(AMsg, ACancel, AResetCancel);
    };
    FPortal->OnChange = [this](QObject* Sender) { PortalChange(Sender); };
    // All three views draw from the frame's ilFolders, which is why the destructor releases the
    // client before the image list goes.
    FPortal->vstFolders()->setImageList(&ilFolders);
    FPortal->vstShares()->setImageList(&ilFolders);
    FPortal->vstGuests()->setImageList(&ilFolders);

    // 4. Colours.
    FShareBtnColor = QColor(42, 163, 225);
    FShareBtnHoverColor = QColor(255, 0, 0);
    SetColors();
    // Starts in the unhovered colour. eventFilter switches it on Enter and Leave of the label and
    // panel watched below.
    UpdateShareButton(false);
    QFont bold = m_ui->urlFolder_Share->font();
    bold.setBold(true);
    m_ui->urlFolder_Share->setFont(bold);
    m_ui->urlFolder_Share->setStyleSheet(QStringLiteral("color: white;"));
    m_ui->urlFolder_Share->setCursor(Qt::PointingHandCursor);
    m_ui->urlFolder_Share->installEventFilter(this);
    m_ui->pnlShareButton->installEventFilter(this);
    m_ui->tbnFolder_Share->setFont(bold);
    m_ui->tbnFolder_Share->setStyleSheet(QStringLiteral("color: white; background: red;"));

    // 5.
    m_ui->tbnClose->setVisible(!FStandAlone);
    m_ui->lblLoginResult->clear();
    m_progressUi->lblProgress->clear();

    // 6. Tool bars.
    styleControls();

    // 7. The start-up timer.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(20);
    connect(FTimer, &QTimer::timeout, this, [this] {
        // Construction outlasts the 20 ms, so the timer is due before the
        // first paint: the window paints first and signs in right after.
        if (!m_lookFinished && isVisible()) {
            // Records that the start-up is owed. finishLook runs it once the look is done.
            m_startAfterLook = true;
            // A window that does not paint (minimised) signs in a little later.
            QTimer::singleShot(1000, this, [this] { finishLook(); });
            return;
        }
        PortalStartupTimer();
    });

    // 8.
    buildMenus();
    // Runs after buildMenus because it looks up "pmiFolder_Template" through action(), which
    // searches the menus already built.
    wireCommands();
    wireOperations();
    // A reload empties a list without telling its selection's watchers; the
    // commands follow the emptied selection all the same.
    for (PortalTree which : {PortalTree::Folders, PortalTree::Files, PortalTree::Shares,
                             PortalTree::Guests, PortalTree::Users, PortalTree::Items})
        connect(FPortal->model(which), &QAbstractItemModel::modelReset, this,
                [this] { PortalChange(); });

    // 9. Start on the account tab with the start-up page in front.
    m_ui->tcMain->setCurrentIndex(3);
    m_ui->pgcMain->setCurrentWidget(m_ui->tsInit);
    m_progressShell->hide();
    // The About box takes the Login box's width, so the two line up.
    m_ui->gbAbout->setFixedWidth(m_ui->gbLogin->sizeHint().width());
    m_ui->gbAbout->setMinimumWidth(m_ui->gbLogin->minimumWidth());
    if (!FStandAlone) {
        m_ui->pnlTop->setContentsMargins(5, 0, 5, 0);
        for (QFrame* f : {m_ui->pnlFolders, m_ui->pnlGuests, m_ui->pnlFiles,
                          static_cast<QFrame*>(m_ui->spnlShares), m_ui->pnlInfo, m_ui->pnlUsers})
            f->setFrameShape(QFrame::Box);
    }
    m_ui->pnlInfoBottom->hide();

    // 10.
    LoadSettings();

    // Icons that the start-up page does not show load right after the first
    // paint, or before anything else needs them.
    connect(m_ui->pgcMain, &QStackedWidget::currentChanged, this, [this] { finishLook(); });
    // Lets the frame see its own Paint events, which trigger finishLook. finishLook removes the
    // filter again.
    installEventFilter(this);
}

void TfmePortal::finishLook()
{
    // Whichever trigger comes first does the work. Every later call returns here.
    if (m_lookFinished)
        return;
    m_lookFinished = true;
    // Removing the filter only stops the frame watching itself. Filters installed on the share
    // label, the share panel and the user name box remain.
    removeEventFilter(this);
    buildFolderImages();
    for (QLineEdit* e : {m_ui->edtFolderFilter, m_ui->edtGuestFilter}) {
        e->setClearButtonEnabled(true);
        // Styled as the frame's other tool buttons.
        for (QToolButton* b : e->findChildren<QToolButton*>())
            StyleToolButton(*b, false);
    }
    if (m_startAfterLook)
        QTimer::singleShot(0, this, [this] {
            // Checked again when the queued call runs, so a start-up cleared in between is not
            // repeated.
            if (m_startAfterLook)
                PortalStartupTimer();
        });
}

Ui::PortalFme& TfmePortal::ui()
{
    // Callers through ui() always see the lists' icons and the filter boxes' clear buttons in
    // place.
    finishLook();
    return *m_ui;
}

int TfmePortal::currentTab() const
{
    return m_ui->tcMain->currentIndex();
}

void TfmePortal::FocusUserName()
{
    m_ui->edtUsername->setFocus();
}

TfmePortal::~TfmePortal()
{
    // While typing is being held, the frame filters the whole application's events. That filter
    // must go before the frame does.
    if (m_typingInto)
        qApp->removeEventFilter(this);
    // Stops a pending start-up from firing during teardown.
    if (FTimer)
        FTimer->stop();
    // Settings are saved while the client and controls still exist.
    SaveSettings();
    // The client's views use the frame's image list: they go first.
    FPortal.reset();
}

QWidget* TfmePortal::progressPanel() const
{
    return m_progressShell;
}

QAction* TfmePortal::action(const QString& objectName) const
{
    // A linear search by object name over the five menus. An unknown name gives nullptr.
    for (QMenu* m : {m_pmFiles, m_pmFolders, m_pmGuests, m_pmShares, m_pmUsers})
        for (QAction* a : m->actions())
            if (a->objectName() == objectName)
                return a;
    return nullptr;
}

QString TfmePortal::helpPageUrl() const
{
    return QStringLiteral("https://www.") + FPortal->transport().config().webDomain +
           QStringLiteral("/help/") +
           (FStandAlone ? QStringLiteral("?s=c") : QStringLiteral("?s=f"));
}

void TfmePortal::buildFolderImages()
{
    // Added in a fixed order — folder, guest, greyed guest — so their positions are 0, 1 and 2.
    const int size = ScaleByDpi(16);
    ilFolders.setSize(size, size);
    ilFolders.add(iconImage(QFileIconProvider().icon(QFileIconProvider::Folder), size));
    // A missing theme icon falls back to a second theme name, then to the drawn figure.
    QIcon person = QIcon::fromTheme(QStringLiteral("avatar-default"));
    if (person.isNull())
        person = QIcon::fromTheme(QStringLiteral("user-identity"));
    const QImage guest = person.isNull() ? drawnGuest(size) : iconImage(person, size);
    ilFolders.add(guest);
    // An inherited share's guest.
    ilFolders.add(GreyedImage(guest));
}

void TfmePortal::buildMenus()
{
    // The object names set here are what action() and wireCommands look the menus and items up by.
    const auto menu = [this](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    const auto item = [](QMenu* m, const char* name, const QString& text) {
        QAction* a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    m_pmFiles = menu("pmFiles");
    item(m_pmFiles, "pmiFile_Rename", QStringLiteral("Rename File"));
    item(m_pmFiles, "pmiFile_Delete", QStringLiteral("Delete File(s)"));
    item(m_pmFiles, "pmiFile_OpenInPortal", QStringLiteral("Open in Web Portal"));

    m_pmFolders = menu("pmFolders");
    item(m_pmFolders, "pmiFolder_Rename", QStringLiteral("Rename Folder"));
    item(m_pmFolders, "pmiFolder_Delete", QStringLiteral("Delete Folder"));
    item(m_pmFolders, "pmiFolder_Add", QStringLiteral("Add  Folder"));
    // Only an embedded frame offers templates, the same rule as its upload buttons.
    item(m_pmFolders, "pmiFolder_Template", QStringLiteral("Apply Folder Template..."))
        ->setVisible(!FStandAlone);
    item(m_pmFolders, "pmiFolder_Share", QStringLiteral("Share Folder with Guest"));
    item(m_pmFolders, "pmiFolder_OpenInPortal", QStringLiteral("Open in Web Portal"));

    m_pmGuests = menu("pmGuests");
    item(m_pmGuests, "pmiGuest_Add", QStringLiteral("Add Guest"));
    item(m_pmGuests, "pmiGuests_AddMultiple", QStringLiteral("Add Multiple Guests"));
    item(m_pmGuests, "pmiGuest_Edit", QStringLiteral("Edit Guest"));
    item(m_pmGuests, "pmiGuest_Delete", QStringLiteral("Delete Guest(s)"));

    m_pmShares = menu("pmShares");
    item(m_pmShares, "pmiShare_Edit", QStringLiteral("Edit"));
    item(m_pmShares, "pmiShare_Delete", QStringLiteral("Delete"));
    item(m_pmShares, "pmiShare_Resend", QStringLiteral("Resend"));

    m_pmUsers = menu("pmUsers");
    item(m_pmUsers, "pmiUser_Add", QStringLiteral("Add User"));
    item(m_pmUsers, "pmiUser_Edit", QStringLiteral("Edit User"));
    item(m_pmUsers, "pmiUser_Delete", QStringLiteral("Delete User(s)"));
}

void TfmePortal::wireCommands()
{
    Ui::PortalFme& u = *m_ui;
    // Every button wired this way runs its handler through RunOperation, so a click while another
    // operation runs is refused.
    const auto onClick = [this](QToolButton* b, auto handler) {
        connect(b, &QToolButton::clicked, this,
                [this, handler] { RunOperation([this, handler] { (this->*handler)(); }); });
    };
    onClick(u.tbnRefresh, &TfmePortal::RefreshClick);
    onClick(u.tbnOpen, &TfmePortal::OpenPortalClick);
    onClick(u.tbnHelp, &TfmePortal::HelpClick);
    onClick(u.tbnInfo_Open, &TfmePortal::InfoOpenClick);
    onClick(u.tbnGuest_Refresh, &TfmePortal::GuestRefreshClick);
    // Logout asks first; the box is no portal operation.
    connect(u.tbnLogout, &QToolButton::clicked, this, [this] {
        // The busy check comes before the confirmation box. LogoutClick then runs Logout through
        // RunOperation.
        if (!IsBusy())
            LogoutClick();
    });
    // Closing is not gated by the busy state. OnClose is called only when set.
    connect(u.tbnClose, &QToolButton::clicked, this, [this] {
        if (OnClose)
            OnClose(this);
    });
    // Refused while busy or when no OnTemplate handler is set.
    connect(action(QStringLiteral("pmiFolder_Template")), &QAction::triggered, this, [this] {
        if (OnTemplate && !IsBusy())
            OnTemplate(this);
    });
    // Not wrapped in RunOperation, so Cancel works while an operation runs.
    connect(m_progressUi->tbnProgressCancel, &QToolButton::clicked, this,
            [this] { ProgressCancelClick(); });
    connect(u.btnLogin, &QPushButton::clicked, this, [this] { RunOperation([this] { Login(); }); });
    // Enter in the password box clicks Login, which then goes through RunOperation.
    connect(u.edtPassword, &QLineEdit::returnPressed, u.btnLogin, &QPushButton::click);
    connect(u.btnLearn, &QPushButton::clicked, this, [this] {
        openAccountPage(FPortal->overviewPageUrl());
        m_ui->btnLogin->setFocus();
    });
    connect(u.tcMain, &QTabBar::currentChanged, this, [this](int index) { tcMainChange(index); });
    connect(u.splRight, &QSplitter::splitterMoved, this, [this] { spnlSharesResize(); });
    // A filter reloads its list once typing pauses, not on every key.
    const auto reloadAfterPause = [this](QLineEdit* edit, void (TfmePortal::*reload)()) {
        // Each edit restarts the single-shot timer. Keys at 0, 100 and 250 ms reload the list
        // once, at 550 ms.
        auto* pause = new QTimer(this);
        pause->setSingleShot(true);
        pause->setInterval(kFilterPauseMs);
        connect(edit, &QLineEdit::textEdited, pause, qOverload<>(&QTimer::start));
        // While busy, the timer restarts, so the reload retries every kFilterPauseMs until the
        // frame is free.
        connect(pause, &QTimer::timeout, this, [this, pause, reload] {
            // Another operation runs: the reload waits for it.
            if (IsBusy())
                pause->start();
            else
                (this->*reload)();
        });
    };
    reloadAfterPause(u.edtFolderFilter, &TfmePortal::edtFolderFilterChange);
    reloadAfterPause(u.edtGuestFilter, &TfmePortal::edtGuestFilterChange);
    // Watched for FocusIn, which makes Login the default button.
    u.edtUsername->installEventFilter(this);
}

void TfmePortal::styleControls()
{
    Ui::PortalFme& u = *m_ui;
    for (QToolButton* b : findChildren<QToolButton*>()) {
        // The progress panel's buttons and the red share button keep the look given them
        // elsewhere.
        if (b->parentWidget() == m_progressShell || b == u.tbnFolder_Share)
            continue;
        StyleToolButton(*b, false);
    }
    // Header buttons and labels follow the frame's font, which the constructor took from its
    // owner.
    for (QToolButton* b : {u.tbnFolders, u.tbnFiles, u.tbnGuests, u.tbnUsers})
        StyleHeaderToolButton(*b, font());
    for (QLabel* l : {u.lblPortal, u.lblShares, u.lblInfo})
        StyleHeaderLabel(*l, font());
    for (QLineEdit* e : {u.edtFolderFilter, u.edtGuestFilter, u.edtUsername, u.edtPassword,
                         u.edtUserLogin, u.edtGuestLogin})
        StyleEdit(*e);
    // A filter box keeps one width, whatever it holds and whether its clear
    // button shows: room for a name in the frame's font, never squeezed by
    // the buttons beside it, and no pane moves while the user types.
    for (QLineEdit* e : {u.edtFolderFilter, u.edtGuestFilter}) {
        // The width is the larger of the scaled 160 and the text width plus twice the box height.
        // If ScaleByDpi(160) is 160, an average character of 7 px gives 112, plus 2 × 22 = 156, so
        // 160 wins.
        const QFontMetrics fm(e->font());
        const int text =
            std::max(fm.horizontalAdvance(e->placeholderText()), fm.averageCharWidth() * 16);
        e->setFixedWidth(std::max(ScaleByDpi(160), text + 2 * e->sizeHint().height()));
    }
    // "*" for each character of the password.
    u.edtPassword->setStyleSheet(u.edtPassword->styleSheet() +
                                 QStringLiteral(" QLineEdit { lineedit-password-character: 42; }"));
    QPalette red = u.lblNoInternet->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    u.lblNoInternet->setPalette(red);
    // The tab bar is as tall as the larger of itself and the tool bar beside it.
    u.tcMain->setFixedHeight(
        std::max(u.tcMain->sizeHint().height(), u.pnlPortalToolbar->sizeHint().height()));
}

void TfmePortal::SetColors()
{
    Ui::PortalFme& u = *m_ui;
    // %1–%4 are filled in order: window colour as the tab background, heading colour as the text,
    // frame colour as the border, face colour for the selected tab.
    const QString tabs =
        QStringLiteral(
            "QTabBar::tab { background: %1; color: %2; border: 1px solid %3; padding: 3px 10px; "
            "border-bottom: none; margin-right: 1px; } QTabBar::tab:selected { background: %4; "
            "font-weight: bold; } QTabBar::tab:disabled { color: gray; }")
            .arg(SuiteWindowColor.name(), SuiteHeadingColor.name(), SuiteFrameColor.name(),
                 SuiteFaceColor.name());
    u.tcMain->setStyleSheet(tabs);
    for (QFrame* f : {u.pnlTop, u.pnlPortalToolbar, u.pnlInit, u.pnlLogin, u.pnlFoldersControl,
                      u.pnlFilesControl, u.pnlGuestsControl, u.pnlSharesControl, u.pnlUsersControl,
                      u.pnlItemsControl, u.pnlInfoBottom})
        StylePanel(*f);
    // Title panels: a flat face-coloured band with the frame colour round it.
    for (QFrame* f : {u.pnlFoldersTop, u.pnlFilesTop, u.pnlGuestsTop, u.pnlSharesTop, u.pnlUsersTop,
                      u.pnlInfoTop}) {
        // The palette colour applies only because autoFillBackground is switched on.
        StylePanel(*f);
        f->setAutoFillBackground(true);
        QPalette pal = f->palette();
        pal.setColor(QPalette::Window, SuiteFaceColor);
        f->setPalette(pal);
    }
    // margin-top leaves room above the border for the title, which sits 8 px in.
    for (QGroupBox* g : {u.gbAccount, u.gbLogin, u.gbAbout})
        g->setStyleSheet(
            QStringLiteral("QGroupBox { border: 1px solid %1; margin-top: 1.2em; padding: 6px; } "
                           "QGroupBox::title { subcontrol-origin: margin; left: 8px; }")
                .arg(SuiteFrameColor.name()));
}

void TfmePortal::UpdateShareButton(bool AHover)
{
    // Both palette and style sheet are set, and repaint() shows the change at once rather than on
    // the next update.
    const QColor c = AHover ? FShareBtnHoverColor : FShareBtnColor;
    QPalette pal = m_ui->pnlShareButton->palette();
    pal.setColor(QPalette::Window, c);
    m_ui->pnlShareButton->setPalette(pal);
    m_ui->pnlShareButton->setStyleSheet(
        QStringLiteral("QFrame#pnlShareButton { background: %1; border: 1px solid %1; }")
            .arg(c.name()));
    m_ui->pnlShareButton->repaint();
}

bool TfmePortal::eventFilter(QObject* watched, QEvent* event)
{
    // Branch order matters. Share events come first. Then keys held while busy, which are cloned
    // and swallowed. Then the user name's focus. Then the frame's own paint, which queues
    // finishLook so it runs after that paint completes.
    if (watched == m_ui->urlFolder_Share || watched == m_ui->pnlShareButton) {
        if (event->type() == QEvent::Enter)
            UpdateShareButton(true);
        else if (event->type() == QEvent::Leave)
            UpdateShareButton(false);
        else if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A left release is swallowed even when the label is disabled. AddFolderShare runs
            // only through RunOperation.
            if (m_ui->urlFolder_Share->isEnabled())
                RunOperation([this] { FPortal->AddFolderShare(); });
            // The label passes a release on to its panel: one click, one share.
            return true;
        }
    } else if (m_typingInto && isTypedWhileBusy(watched, event)) {
        // Cloned because the event does not outlive its dispatch. Returning true keeps it from the
        // box until it is replayed.
        m_typedWhileBusy.emplace_back(static_cast<QKeyEvent*>(event)->clone());
        return true;
    } else if (watched == m_ui->edtUsername && event->type() == QEvent::FocusIn) {
        m_ui->btnLogin->setDefault(true);
    } else if (watched == this && event->type() == QEvent::Paint && !m_lookFinished) {
        // Once this paint is done.
        QTimer::singleShot(0, this, [this] { finishLook(); });
    }
    return QWidget::eventFilter(watched, event);
}

void TfmePortal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The panel is centred only while it shows.
    if (m_progressShell && m_progressShell->isVisible())
        centreProgressPanel();
}

void TfmePortal::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_layoutShown = true;
}

void TfmePortal::centreProgressPanel()
{
    // In a frame smaller than the panel, the offsets go negative and the panel overhangs both
    // edges.
    m_progressShell->move((width() - m_progressShell->width()) / 2,
                          (height() - m_progressShell->height()) / 2);
}

void TfmePortal::placeTrees()
{
    // Runs first so the image list is filled before the views are created.
    finishLook();
    Ui::PortalFme& u = *m_ui;
    const auto place = [this](PortalTree which, QWidget* panel, QMenu* menu) {
        QTreeView* v = FPortal->CreateTreeView(which, panel);
        fillPanel(*panel, v);
        // One set per list, created on first use and then reused, so a user-set column width
        // survives the views being placed again.
        std::shared_ptr<QSet<int>>& userSized = m_userSizedColumns[int(which)];
        if (!userSized)
            userSized = std::make_shared<QSet<int>>();
        new ColumnFitter(*v, userSized);
        if (menu) {
            v->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(v, &QWidget::customContextMenuRequested, menu,
                    [this, v, menu](const QPoint& pos) {
                        // No context menu opens while an operation runs.
                        if (!IsBusy())
                            menu->popup(v->viewport()->mapToGlobal(pos));
                    });
        }
        return v;
    };
    // The Items list gets no menu.
    place(PortalTree::Items, u.pnlItemsControl, nullptr);
    place(PortalTree::Users, u.pnlUsersControl, m_pmUsers);
    place(PortalTree::Guests, u.pnlGuestsControl, m_pmGuests)
        ->setSelectionMode(QAbstractItemView::ExtendedSelection);
    place(PortalTree::Shares, u.pnlSharesControl, m_pmShares);
    place(PortalTree::Files, u.pnlFilesControl, m_pmFiles);
    // Folders is placed last and takes the keyboard via focusControl.
    focusControl(place(PortalTree::Folders, u.pnlFoldersControl, m_pmFolders));
}

void TfmePortal::openAccountPage(const QString& AUrl)
{
    // A refused address is dropped without any message.
    if (!IsSafePortalWebAddress(AUrl, FPortal->transport().config().webDomain))
        return;
    OpenFileWithShell(AUrl);
}

void TfmePortal::OpenPortalClick()
{
    // The account's Subdomain field is passed as the address and must pass the same check as any
    // other.
    openAccountPage(FPortal->session().PortalAccount.Subdomain);
}

void TfmePortal::HelpClick()
{
    openAccountPage(helpPageUrl());
}

void TfmePortal::InfoOpenClick()
{
    // Only the first selected row counts. The bounds check covers a selection that outlived a
    // reload.
    const QModelIndexList rows = FPortal->selectionModel(PortalTree::Items)->selectedRows(0);
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    const auto& items = FPortal->vstItems()->rows();
    if (row >= 0 && row < items.size())
        openAccountPage(items[row].Value);
}

void TfmePortal::LogoutClick()
{
    if (ShowMessageBox(QStringLiteral("Are you sure you want to logout of your portal?"),
                       QStringLiteral("Confirm Logout"), 2, this) == IDYES)
        RunOperation([this] { Logout(); });
}

void TfmePortal::GuestRefreshClick()
{
    FPortal->LoadGuests(true, 0, QString());
}

void TfmePortal::ProgressCancelClick()
{
    // The flag is set first, and ProgressCancelled() reports it to the running operation.
    FProgressCancelled = true;
    // A transfer in flight stops now rather than after its last byte.
    if (FPortal->isTransferring())
        FPortal->CancelTransfer();
    // Sign-in and listing are told to stop whatever runs. A transfer is told only when one is in
    // flight.
    FPortal->CancelSignIn();
    FPortal->CancelListing();
}

} // namespace qs
