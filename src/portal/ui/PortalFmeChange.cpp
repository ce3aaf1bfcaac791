// The portal frame: tabs, the shares strip, filters, and the enabled states
// that follow the lists' selections.
#include "portal/ui/PortalFme.h"

#include "ui_PortalFme.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollBar>
#include <QTreeView>

#include <set>

namespace qs {

namespace {

// Indexes of the tabs in tcMain, in tab order; tcMainChange switches on them and UpdateSharesPanel
// compares the current index against kTabFiles.
constexpr int kTabFiles = 0;
constexpr int kTabShares = 1;
constexpr int kTabGuests = 2;
constexpr int kTabAccount = 3;

// Selected rows of a list (a row counts once, whatever its columns).
int selectedCount(const TRaRavadu& portal, PortalTree which)
{
    // selectedIndexes gives one index per selected cell, so a row with three selected columns
    // yields three indexes; keying on the internal id and row pair collapses them into one entry,
    // provided the model gives every cell of a row the same internal id.
    std::set<std::pair<quintptr, int>> rows;
    for (const QModelIndex& i : portal.selectionModel(which)->selectedIndexes())
        rows.insert({quintptr(i.internalId()), i.row()});
    return int(rows.size());
}

} // namespace

// The frame is marked busy by raising FBusyDepth and calling busyChanged itself, so it looks busy
// while a share list loads. The depth is lowered again after the switch, and PortalChange then
// recomputes the enabled states for the lists of the new tab.
void TfmePortal::tcMainChange(int AIndex)
{
    Ui::PortalFme& u = *m_ui;
    PortalSession& s = FPortal->session();
    // Share lists may load from the service: a command like any other.
    FBusyDepth++;
    busyChanged();
    // The main page is reset first; only the Account tab replaces it with the account or login
    // page.
    u.pgcMain->setCurrentWidget(u.tsMain);
    // The guest-share flag is cleared on every tab change, and only the Guests tab sets it back.
    FPortal->setIsGuestShare(false);
    switch (AIndex) {
    case kTabFiles:
        u.spnlMainLeft->setCurrentWidget(u.pnlFolders);
        // On the Files tab, UpdateSharesPanel decides whether the strip shows; shares are loaded
        // only when the strip is on and the session is signed in.
        UpdateSharesPanel();
        if (s.PortalSettings.ShowShares && s.PortalInitialized)
            FPortal->LoadSharesFromSelectedFolder(false);
        break;
    case kTabShares:
        u.spnlMainLeft->setCurrentWidget(u.pnlFolders);
        // With pnlFiles hidden, sharesFillSide becomes true, so spnlSharesResize stops recording
        // the strip's height while it fills the side.
        u.pnlFiles->hide();
        u.spnlShares->show();
        if (s.PortalInitialized)
            FPortal->LoadSharesFromSelectedFolder(false);
        break;
    case kTabGuests:
        u.spnlMainLeft->setCurrentWidget(u.pnlGuests);
        u.pnlFiles->hide();
        u.spnlShares->show();
        FPortal->setIsGuestShare(true);
        if (s.PortalInitialized)
            FPortal->LoadSharesFromSelectedGuest(false);
        break;
    case kTabAccount:
        // A signed-out session gets the login page instead of the account page, and the pane is
        // fitted only when there is an account to show.
        u.pgcMain->setCurrentWidget(s.PortalInitialized ? u.tsAccount : u.tsLogin);
        if (s.PortalInitialized)
            fitAccountPane();
        break;
    default:
        break;
    }
    FBusyDepth--;
    busyChanged();
    PortalChange();
}

void TfmePortal::fitAccountPane()
{
    // The account's values (its web addresses) are read whole: the pane
    // widens to them, up to half the page.
    QTreeView* items = FPortal->view(PortalTree::Items);
    QSplitter* split = m_ui->splAccount;
    if (!items || split->count() != 2)
        return;
    // Example: column 0 is 120, the column 1 hint is 300, the frame is 1 (so 2), the scrollbar is
    // 15, and pnlInfo is 20 wider than the tree, so need is 457. With panes of 300 and 700, the
    // cap is 500, so the sizes become 457 and 543.
    const int need = items->header()->sectionSize(0) +
                     static_cast<const QAbstractItemView*>(items)->sizeHintForColumn(1) +
                     2 * items->frameWidth() + items->verticalScrollBar()->sizeHint().width() +
                     m_ui->pnlInfo->width() - items->width();
    const QList<int> sizes = split->sizes();
    const int total = sizes[0] + sizes[1];
    const int width = std::min(need, total / 2);
    // The pane is only ever widened, never narrowed, and nothing happens before the splitter has a
    // size.
    if (total > 0 && sizes[0] < width)
        split->setSizes({width, total - width});
}

bool TfmePortal::sharesFillSide() const
{
    // The files panel is hidden only on the Shares and Guests tabs, where the strip takes the
    // whole side.
    return m_ui->pnlFiles->isHidden();
}

void TfmePortal::UpdateSharesPanel()
{
    Ui::PortalFme& u = *m_ui;
    // The strip fills the side on the Shares and Guests tabs; only the Files
    // tab docks it beside the files.
    if (u.tcMain->currentIndex() != kTabFiles)
        return;
    u.pnlFiles->show();
    if (FPortal->session().PortalSettings.ShowShares) {
        u.spnlShares->show();
        // Stand-alone the strip sits above the files, embedded below them.
        u.splRight->insertWidget(FStandAlone ? 0 : 1, u.spnlShares);
        // The total is kept at least 100 above the strip height so the files get some space. For
        // example, a 300-high splitter with a strip height of 250 gives a total of 350 and other
        // of 100; at 800 and 200 it gives 600.
        const int total = std::max(u.splRight->height(), FSharesHeight + 100);
        const int other = std::max(1, total - FSharesHeight);
        u.splRight->setSizes(FStandAlone ? QList<int>{FSharesHeight, other}
                                         : QList<int>{other, FSharesHeight});
        // A zero stretch on the strip means resizing the splitter grows or shrinks only the files
        // panel.
        u.splRight->setStretchFactor(u.splRight->indexOf(u.spnlShares), 0);
        u.splRight->setStretchFactor(u.splRight->indexOf(u.pnlFiles), 1);
    } else {
        u.spnlShares->hide();
    }
}

void TfmePortal::spnlSharesResize()
{
    // The height is recorded only while the strip is docked beside the files, so its full-side
    // height on other tabs never replaces the docked one that SaveSettings stores.
    if (!sharesFillSide() && m_ui->spnlShares->isVisible())
        FSharesHeight = m_ui->spnlShares->height();
}

void TfmePortal::SettingsChanged(const TRecSettings& ABefore)
{
    const TRecSettings& now = FPortal->session().PortalSettings;
    // Only settings that differ from the copy taken before the dialog cause work.
    if (now.ShowShares != ABefore.ShowShares)
        UpdateSharesPanel();
    if (now.ShowInherited != ABefore.ShowInherited)
        FPortal->LoadSharesFromSelectedFolder(false);
}

void TfmePortal::edtFolderFilterChange()
{
    QLineEdit* e = m_ui->edtFolderFilter;
    // If another operation is running, the filter is refused and the list stays as it was. Either
    // way, the box takes the keyboard back with the cursor at the end so typing continues.
    RunOperation([this, e] { FPortal->LoadFilteredFolders(e->text()); });
    e->setFocus();
    e->deselect();
    e->setCursorPosition(int(e->text().size()));
}

void TfmePortal::edtGuestFilterChange()
{
    QLineEdit* e = m_ui->edtGuestFilter;
    RunOperation([this, e] { FPortal->LoadFilteredGuests(e->text()); });
    e->setFocus();
    e->deselect();
    e->setCursorPosition(int(e->text().size()));
}

void TfmePortal::PortalChange(QObject*)
{
    Ui::PortalFme& u = *m_ui;
    const TRaRavadu& p = *FPortal;
    const PortalSession& s = FPortal->session();
    const int folders = selectedCount(p, PortalTree::Folders);
    const int files = selectedCount(p, PortalTree::Files);
    const int shares = selectedCount(p, PortalTree::Shares);
    const int guests = selectedCount(p, PortalTree::Guests);
    const int users = selectedCount(p, PortalTree::Users);
    // Actions looked up by name are skipped when none is found.
    const auto enable = [this](const char* name, bool on) {
        if (QAction* a = action(QLatin1String(name)))
            a->setEnabled(on);
    };
    const auto caption = [this](const char* name, int count, const QString& one,
                                const QString& many) {
        if (QAction* a = action(QLatin1String(name)))
            a->setText(count == 1 ? one : many);
    };

    // Commands on a single item need exactly one selected row, while deletes accept one or more.
    enable("pmiFolder_Rename", folders == 1);
    enable("pmiFolder_Delete", folders >= 1);
    enable("pmiFolder_Share", folders == 1);
    u.tbnFolder_Share->setEnabled(folders == 1);
    u.urlFolder_Share->setEnabled(folders == 1);
    enable("pmiFolder_Template", true);
    enable("pmiFolder_OpenInPortal", folders == 1);

    enable("pmiFile_Rename", files == 1);
    enable("pmiFile_Delete", files >= 1);
    caption("pmiFile_Delete", files, QStringLiteral("Delete File"), QStringLiteral("Delete Files"));
    enable("pmiFile_OpenInPortal", files == 1);

    u.tbnShare_Edit->setEnabled(shares == 1);
    enable("pmiShare_Edit", shares == 1);
    u.tbnShare_Resend->setEnabled(shares == 1);
    enable("pmiShare_Resend", shares == 1);
    u.tbnShare_Delete->setEnabled(shares >= 1);
    enable("pmiShare_Delete", shares >= 1);
    caption("pmiShare_Delete", shares, QStringLiteral("Delete Share"),
            QStringLiteral("Delete Shares"));

    u.tbnGuest_Edit->setEnabled(guests == 1);
    enable("pmiGuest_Edit", guests == 1);
    u.tbnGuest_Delete->setEnabled(guests >= 1);
    enable("pmiGuest_Delete", guests >= 1);
    caption("pmiGuest_Delete", guests, QStringLiteral("Delete Guest"),
            QStringLiteral("Delete Guests"));

    u.tbnUser_Edit->setEnabled(users == 1);
    enable("pmiUser_Edit", users == 1);
    u.tbnUser_Delete->setEnabled(users >= 1);
    enable("pmiUser_Delete", users >= 1);
    caption("pmiUser_Delete", users, QStringLiteral("Delete User"), QStringLiteral("Delete Users"));

    // Rows 1 and 2 of the account list are the login addresses.
    const QModelIndexList items = p.selectionModel(PortalTree::Items)->selectedRows(0);
    // With nothing selected, itemRow is -1, so the open button stays hidden.
    const int itemRow = items.isEmpty() ? -1 : items.first().row();
    u.tbnInfo_Open->setVisible(itemRow == 1 || itemRow == 2);

    // Refresh signs in again with the sign-in in hand; signed out, the login
    // page's own button does that, and the last failure's cause stays its.
    u.tbnRefresh->setEnabled(s.PortalAccount.ID > 0 && s.PortalInitialized);
    u.tbnOpen->setEnabled(s.PortalAccount.ID > 0);
    u.tbnLogout->setEnabled(s.PortalInitialized);

    u.pnlSharesToolbar->adjustSize();
    // Listeners are told only after every state above has been set.
    if (OnChange)
        OnChange(this);
}

} // namespace qs
