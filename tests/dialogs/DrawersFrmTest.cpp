// The drawers window: what it shows and enables for a cabinet, the locate
// box, the refresh notice on close, and the contact kinds over a fake mail
// client (categories, existing drawers, drawer creation).
#include "DrawersFixture.h"

#include "dialogs/Drawers.h"
#include "dialogs/DrawersFrm.h"
#include "frame/MyUtilsFiles.h"
#include "frame/TalkCore.h"
#include "platform/Clock.h"
#include "support/ChildWidget.h"
#include "support/FakeMailClient.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QToolBar>
#include <QTreeView>

namespace qs {
namespace {

using test::child;

using test::dialogs;
using test::messages;

// Fixture for the drawers window: widget lookups by object name through child<>, plus a teardown
// that stops the shared refresher timer.
class DrawersWindow : public test::DrawersFixture {
protected:
    // Several tests check GetRefresher().Timer()->isActive() after a window closes, and the
    // refresher is reached through a global accessor. Stopping the timer here, before the base
    // teardown, means each test starts those checks with the timer stopped.
    void TearDown() override
    {
        GetRefresher().Timer()->stop();
        DrawersFixture::TearDown();
    }

    // Whether the tool button of an action can be pressed.
    static bool usable(QDialog& d, const char* AAction)
    {
        QAction* a = child<QAction>(d, AAction);
        // An action can sit on tbToolbar or tbToolbarOutlook. The first toolbar that has a widget
        // for it decides the answer, and both the action and that widget must be enabled.
        for (QToolBar* bar : d.findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(a))
                return a->isEnabled() && w->isEnabled();
        // An action placed on no toolbar counts as not pressable, even when the action itself is
        // enabled.
        return false;
    }
    // Returns the column-0 names of top-level rows the tree does not hide, in model order. Rows
    // filtered out by the locate box or the category checks therefore count as absent, while the
    // cabinet still holds them.
    static QStringList visibleRows(TfrmDrawers& d)
    {
        auto* tree = child<QTreeView>(d, "vstDrawers");
        QStringList names;
        for (int row = 0; row < tree->model()->rowCount(); ++row)
            if (!tree->isRowHidden(row, QModelIndex()))
                names.append(tree->model()->index(row, 0).data().toString());
        return names;
    }
    // Asks the window's drawers core for its drawer list. The tests read this as the selected
    // names in row order, for example {"Stab", "Tab"} after Down.
    static QStringList selected(TfrmDrawers& d)
    {
        QStringList names;
        d.DrawersCore()->CreateDrawerList(names);
        return names;
    }
    // Clears the selection first, so an empty list leaves no row selected. Whole rows are then
    // selected through the node GetDrawerNode finds for each name.
    static void select(TfrmDrawers& d, const QStringList& ANames)
    {
        auto* tree = child<QTreeView>(d, "vstDrawers");
        tree->selectionModel()->clearSelection();
        for (const QString& name : ANames)
            tree->selectionModel()->select(d.DrawersCore()->GetDrawerNode(name),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The key event is delivered synchronously to AWidget, whatever widget has focus. AText
    // carries the character a real key press would type, which the line edit needs before it
    // inserts anything.
    static void press(QWidget* AWidget, int AKey, const QString& AText = {})
    {
        QKeyEvent e(QEvent::KeyPress, AKey, Qt::NoModifier, AText);
        QCoreApplication::sendEvent(AWidget, &e);
    }
};

TEST_F(DrawersWindow, AdvancedCabinetSelectsTheGivenDrawerAndEnablesBySelection)
{
    TCabinet* c = cabinet("Clients", ctAdvanced, {{"Ann", "/srv/ann"}, {"Bob", ""}, {"Cid", ""}});
    // Intercepts the modal "frmDrawers" that ManageDrawersDialog opens. The lambda runs in place
    // of the event loop, and its return value becomes the dialog's result.
    dialogs().expect(QStringLiteral("frmDrawers"), [&](QDialog& dialog) {
        auto& d = static_cast<TfrmDrawers&>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Manage Drawers - Clients"));
        EXPECT_EQ(child<QLabel>(d, "lblCabName")->text(),
                  QStringLiteral("Cabinet Name:   Clients"));
        EXPECT_EQ(child<QLabel>(d, "lblCabPath")->text(),
                  QStringLiteral("Cabinet Path:     ") + c->Path());
        EXPECT_EQ(child<QLabel>(d, "lblTitle")->text(), QStringLiteral("Drawer Count: 3"));
        EXPECT_FALSE(child<QToolBar>(d, "tbToolbar")->isHidden());
        EXPECT_TRUE(child<QToolBar>(d, "tbToolbarOutlook")->isHidden());
        EXPECT_TRUE(child<QWidget>(d, "spnlFilters")->isHidden());
        EXPECT_EQ(child<QWidget>(d, "pnlFind")->parentWidget(), child<QToolBar>(d, "tbToolbar"));
        // "bob" was passed below as the drawer to select and "Bob" is selected, so the initial
        // selection is matched without case.
        EXPECT_EQ(selected(d), QStringList{"Bob"});

        struct Case {
            QStringList selection;
            bool edit, remove;
        };
        // Traced: no selection disables both Edit and Remove; one drawer enables both; two drawers
        // enable only Remove. Add is usable in every case, and Create Drawer stays off because the
        // cabinet is not a contact cabinet.
        const QList<Case> cases = {
            {{}, false, false}, {{"Ann"}, true, true}, {{"Ann", "Cid"}, false, true}};
        for (const Case& k : cases) {
            select(d, k.selection);
            EXPECT_TRUE(usable(d, "tbnAdd"));
            EXPECT_EQ(usable(d, "tbnEdit"), k.edit) << k.selection.join(',').toStdString();
            EXPECT_EQ(usable(d, "tbnRemove"), k.remove) << k.selection.join(',').toStdString();
            EXPECT_FALSE(child<QAction>(d, "tbnCreateDrawer")->isEnabled());
        }
        return int(QDialog::Accepted);
    });
    // Returning Accepted from the lambda makes ManageDrawersDialog return true.
    EXPECT_TRUE(
        ManageDrawersDialog(nullptr, QStringLiteral("Clients"), QStringLiteral("bob"), nullptr));
    // No drawer was added, edited or removed, so closing the window starts no refresher notice.
    EXPECT_FALSE(GetRefresher().Timer()->isActive()) << "nothing changed, yet a notice";
}

TEST_F(DrawersWindow, SharedCabinetThatUsersMayNotEditDisablesEveryTool)
{
    // The last argument shares the cabinet. The assert stops the test wherever a shared cabinet
    // would still allow editing.
    TCabinet* c = cabinet("Shared", ctAdvanced, {{"Ann", ""}}, true);
    ASSERT_TRUE(c->SharedDenyEdit());
    // The window is built and prepared directly rather than through ManageDrawersDialog, so no
    // dialog expectation is queued.
    TfrmDrawers d(nullptr, nullptr, QStringLiteral("Shared"));
    d.Prepare();
    select(d, {"Ann"});
    EXPECT_FALSE(child<QWidget>(d, "pnlMain")->isEnabled());
    for (const char* tool : {"tbnAdd", "tbnEdit", "tbnRemove", "tbnRemoveAll", "tbnRefresh"})
        EXPECT_FALSE(usable(d, tool)) << tool;
    // Only OK stays enabled, so the window can still be closed while everything else is locked.
    EXPECT_TRUE(child<QPushButton>(d, "btnOK")->isEnabled());
}

TEST_F(DrawersWindow, ChangesNotifyTheOtherProgramsOnceAfterClosing)
{
    cabinet("Clients", ctAdvanced, {{"Ann", ""}, {"Bob", ""}});
    dialogs().expect(QStringLiteral("frmDrawers"), [&](QDialog& dialog) {
        auto& d = static_cast<TfrmDrawers&>(dialog);
        // The answer IDYES goes to the next message box whose text contains this fragment. The
        // caption must be "Confirm Remove".
        messages().expect(QStringLiteral("remove the Drawer \"Ann\"?"), IDYES,
                          QStringLiteral("Confirm Remove"));
        child<QAction>(d, "tbnRemove")->trigger();
        // Ann was the drawer selected on opening, so Remove takes it out. Bob, the neighbour, is
        // then selected, and the count label drops from 2 to 1.
        EXPECT_EQ(visibleRows(d), QStringList{"Bob"});
        EXPECT_EQ(child<QLabel>(d, "lblTitle")->text(), QStringLiteral("Drawer Count: 1"));
        EXPECT_EQ(selected(d), QStringList{"Bob"});
        EXPECT_FALSE(GetRefresher().Timer()->isActive()) << "told before the window closed";

        // Remove All asks twice, first a general question and then one about the cabinet. Both are
        // queued in the order they will be shown.
        messages().expect(QStringLiteral("Are you sure you want to remove all drawers?"), IDYES,
                          QStringLiteral("Confirm Remove All"));
        messages().expect(QStringLiteral("remove all the Drawers from this Cabinet?"), IDYES);
        child<QAction>(d, "tbnRemoveAll")->trigger();
        EXPECT_EQ(child<QLabel>(d, "lblTitle")->text(), QStringLiteral("Drawer Count: 0"));
        EXPECT_FALSE(GetRefresher().Timer()->isActive());
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(
        ManageDrawersDialog(nullptr, QStringLiteral("Clients"), QStringLiteral("Ann"), nullptr));
    // The two edits made while the window was open produce a notice only once the window has
    // closed.
    EXPECT_TRUE(GetRefresher().Timer()->isActive());
}

TEST_F(DrawersWindow, LocateSelectsByPrefixBeforeSubstringAndKeepsOnlyTypedKeys)
{
    cabinet("Clients", ctAdvanced, {{"Bath", ""}, {"Stab", ""}, {"Tab", ""}, {"Zulu", ""}});
    TfrmDrawers d(nullptr, nullptr, QStringLiteral("Clients"));
    d.Prepare();
    auto* locate = child<QLineEdit>(d, "edtLocate");
    struct Case {
        QString typed;
        QStringList expected;
    };
    // Rows are Bath, Stab, Tab and Zulu. "ta" starts Tab and also occurs inside Stab, and the
    // prefix wins. "AT" starts no name, so Bath, the first name containing it without case, is
    // chosen. "zzz" and "  " find nothing and Bath stays selected. "ul" occurs only in Zulu.
    const QList<Case> cases = {
        {"ta", {"Tab"}}, {"AT", {"Bath"}}, {"zzz", {"Bath"}}, {"  ", {"Bath"}}, {"ul", {"Zulu"}},
    };
    for (const Case& k : cases) {
        locate->setText(k.typed);
        EXPECT_EQ(selected(d), k.expected) << k.typed.toStdString();
    }

    // "st" starts Stab, which becomes the only selection. Down then adds Tab, and Up adds Bath,
    // the row above Stab.
    locate->setText(QStringLiteral("st"));
    // Down adds the row after the first selected one; Up the one before it.
    press(locate, Qt::Key_Down);
    EXPECT_EQ(selected(d), QStringList({"Stab", "Tab"}));
    press(locate, Qt::Key_Up);
    EXPECT_EQ(selected(d), QStringList({"Bath", "Stab", "Tab"}));
    // The box's own editing keys do nothing; typed characters go in.
    press(locate, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(locate->text(), QStringLiteral("s"));
    locate->setCursorPosition(0);
    press(locate, Qt::Key_Delete, QStringLiteral("\x7f"));
    EXPECT_EQ(locate->text(), QStringLiteral("s"));
    locate->setCursorPosition(1);
    press(locate, Qt::Key_U, QStringLiteral("u"));
    EXPECT_EQ(locate->text(), QStringLiteral("su"));
}

// ---- contact cabinets ----------------------------------------------------------------------

class ContactDrawers : public DrawersWindow {
protected:
    // EntryID "C1" and StoreID "S1" match the Contacts folder of the fake client. The folder
    // "Dunn, Dan" is created under the cabinet so that this one contact already has a drawer.
    void SetUp() override
    {
        DrawersWindow::SetUp();
        installed = std::make_unique<ScopedMailClient>(client);
        cab = cabinet("Contacts", ctOutlook);
        cab->Data().EntryID = QStringLiteral("C1");
        cab->Data().StoreID = QStringLiteral("S1");
        ASSERT_TRUE(ForceFolder(cab->Path() + QStringLiteral("/Dunn, Dan")));
    }
    void TearDown() override
    {
        // The mail client installation ends before the base teardown runs.
        installed.reset();
        DrawersWindow::TearDown();
    }

    // Sets every category item to checked or unchecked, so each call replaces the whole checked
    // set rather than adding to it.
    static void check(TfrmDrawers& d, const QStringList& ACategories)
    {
        auto* list = child<QListWidget>(d, "clCategories");
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(
                ACategories.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    }
    static QStringList categories(TfrmDrawers& d)
    {
        QStringList texts;
        auto* list = child<QListWidget>(d, "clCategories");
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }
    // Compares the row's foreground with RGB 192,192,192. In these tests that colour marks
    // contacts that already have a folder under the cabinet.
    static bool silver(TfrmDrawers& d, const QString& AName)
    {
        return d.DrawersCore()->GetDrawerNode(AName).data(Qt::ForegroundRole) ==
               QVariant(QColor(192, 192, 192));
    }

    // One Contacts folder holds four contacts. Bob's categories spell "clients" in lower case, Cid
    // has none, and Dan is in "Family".
    test::FakeMailClient client{R"({"folders": [{"name": "Box", "folders": [
        {"name": "Contacts", "entryId": "C1", "storeId": "S1", "type": 2, "items": [
          {"class": "IPM.Contact", "entryId": "E1", "fileAs": "Adams, Ann", "categories": "Clients"},
          {"class": "IPM.Contact", "entryId": "E2", "fileAs": "Baker, Bob", "categories": "clients, VIP"},
          {"class": "IPM.Contact", "entryId": "E3", "fileAs": "Carter, Cid"},
          {"class": "IPM.Contact", "entryId": "E4", "fileAs": "Dunn, Dan", "categories": "Family"}
        ]}]}]})"};
    std::unique_ptr<ScopedMailClient> installed;
    TCabinet* cab = nullptr;
};

TEST_F(ContactDrawers, CategoriesAndExistingDrawersDecideTheRows)
{
    TfrmDrawers d(nullptr, nullptr, QStringLiteral("Contacts"));
    d.Prepare();
    EXPECT_TRUE(child<QToolBar>(d, "tbToolbar")->isHidden());
    EXPECT_FALSE(child<QToolBar>(d, "tbToolbarOutlook")->isHidden());
    EXPECT_FALSE(child<QWidget>(d, "lblOutlookDirections")->isHidden());
    EXPECT_EQ(child<QWidget>(d, "pnlFind")->parentWidget(), child<QToolBar>(d, "tbToolbarOutlook"));
    auto* tree = child<QTreeView>(d, "vstDrawers");
    EXPECT_EQ(tree->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral(" Outlook Contact \"File As\" Name"));
    EXPECT_TRUE(tree->isColumnHidden(1));
    // The contacts live in memory only.
    EXPECT_EQ(cab->Drawers().size(), 4);
    // Categories are listed once each, in the order first seen: "clients" merges into "Clients"
    // and keeps the first spelling.
    EXPECT_EQ(categories(d), QStringList({"Clients", "VIP", "Family"}));
    // With Show Existing off, Dunn, Dan is hidden because its folder exists.
    EXPECT_EQ(visibleRows(d), QStringList({"Adams, Ann", "Baker, Bob", "Carter, Cid"}));
    EXPECT_EQ(child<QLabel>(d, "lblTitle")->text(), QStringLiteral("Drawer Count: 3"));

    struct Case {
        QStringList checked;
        bool showExisting;
        QStringList rows;
    };
    // Traced: "VIP" shows only Bob. "Clients" shows Ann and also Bob, whose "clients" matches
    // without case. "Family" shows nothing until Show Existing lets Dan through. With no category
    // checked there is no category filter, so all four rows show.
    const QList<Case> cases = {
        {{"VIP"}, false, {"Baker, Bob"}},
        {{"Clients"}, false, {"Adams, Ann", "Baker, Bob"}},
        {{"Family"}, false, {}},
        {{"Family"}, true, {"Dunn, Dan"}},
        {{"VIP", "Family"}, true, {"Baker, Bob", "Dunn, Dan"}},
        {{}, true, {"Adams, Ann", "Baker, Bob", "Carter, Cid", "Dunn, Dan"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.checked.join(',').toStdString());
        child<QCheckBox>(d, "cbxShowExisting")->setChecked(k.showExisting);
        check(d, k.checked);
        EXPECT_EQ(visibleRows(d), k.rows);
        EXPECT_EQ(d.CheckedList(), k.checked);
    }
    EXPECT_TRUE(silver(d, QStringLiteral("Dunn, Dan")));
    EXPECT_FALSE(silver(d, QStringLiteral("Adams, Ann")));

    check(d, {"VIP"});
    // Show Existing is still on from the last case, so clearing the checks shows all four
    // contacts.
    child<QPushButton>(d, "urlUncheckAll")->click();
    EXPECT_TRUE(d.CheckedList().isEmpty());
    EXPECT_EQ(visibleRows(d).size(), 4);
}

TEST_F(ContactDrawers, CreatesDrawersForTheChosenContacts)
{
    TfrmDrawers d(nullptr, nullptr, QStringLiteral("Contacts"));
    d.Prepare();
    child<QCheckBox>(d, "cbxShowExisting")->setChecked(true);
    EXPECT_FALSE(child<QAction>(d, "tbnCreateDrawer")->isEnabled());
    // For a contact cabinet, Add stays disabled; drawers come only from Create Drawer, which needs
    // a selection.
    EXPECT_FALSE(child<QAction>(d, "tbnAdd")->isEnabled());
    select(d, {"Carter, Cid", "Baker, Bob"});
    ASSERT_TRUE(usable(d, "tbnCreateDrawer"));

    // Answers the confirmation dialog with OK; btnOK sets the dialog's result.
    dialogs().expect(QStringLiteral("frmDrawersConfirm"), [](QDialog& c) {
        c.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return c.result();
    });
    child<QAction>(d, "tbnCreateDrawer")->trigger();
    EXPECT_TRUE(FolderExists(cab->Path() + QStringLiteral("/Baker, Bob")));
    EXPECT_TRUE(FolderExists(cab->Path() + QStringLiteral("/Carter, Cid")));
    // After creation the selection becomes Baker, Bob, the first of the two in row order, and the
    // row turns silver because its folder now exists.
    EXPECT_EQ(selected(d), QStringList{"Baker, Bob"});
    EXPECT_TRUE(silver(d, QStringLiteral("Baker, Bob")));
    // Creating folders leaves the cabinet's drawer list as it was, so the refresher has nothing to
    // announce.
    EXPECT_FALSE(d.DrawersCore()->HasChanged());

    // Hiding existing drawers leaves the contacts still without one.
    child<QCheckBox>(d, "cbxShowExisting")->setChecked(false);
    EXPECT_EQ(visibleRows(d), QStringList{"Adams, Ann"});
}

TEST_F(ContactDrawers, RefreshReadsTheContactsAgainAndAFailedReadKeepsTheList)
{
    TfrmDrawers d(nullptr, nullptr, QStringLiteral("Contacts"));
    d.Prepare();
    ASSERT_EQ(cab->Drawers().size(), 4);
    // Removes Dunn, Dan, the last contact in the fake client's folder, so the next refresh reads
    // three contacts.
    client.root->folders[0]->folders[0]->items.pop_back();
    child<QAction>(d, "tbnRefreshContacts")->trigger();
    EXPECT_EQ(cab->Drawers().size(), 3);

    // Makes the item count read fail. ManualClock records sleeps instead of waiting, so the pause
    // after the failure can be checked without delay.
    client.root->folders[0]->folders[0]->fail.insert(QStringLiteral("itemCount"));
    ManualClock clk(QDateTime::currentDateTime());
    ScopedClock useClock(clk);
    child<QAction>(d, "tbnRefreshContacts")->trigger();
    EXPECT_TRUE(clk.sleeps().contains(1000)) << "a pause after the failed read";
    // The failed read leaves the three contacts from the previous refresh in the cabinet and in
    // the tree.
    EXPECT_EQ(cab->Drawers().size(), 3);
    EXPECT_EQ(visibleRows(d).size(), 3);
}

} // namespace
} // namespace qs
