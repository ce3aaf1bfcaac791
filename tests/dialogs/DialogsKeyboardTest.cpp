// What every suite dialog owes the keyboard and the Help button: Tab leaves
// multi-line boxes, links that act are reached by Tab, the settings window
// tabs from its list into the page, the connect dialog starts in its folder
// box, and Help without an installed help file gives one clear box.
#include "SettingsPagesFixture.h"

#include "data/naming/CustomLists.h"
#include "dialogs/CabinetsAddFrm.h"
#include "dialogs/CustomListsAddFrm.h"
#include "dialogs/NamingsAddFrm.h"
#include "dialogs/NamingsPickFrm.h"
#include "dialogs/SharedConnectFrm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>

namespace qs {
namespace {

using test::child;

class DialogsKeyboard : public test::SettingsPagesFixture {
protected:
    static void showActive(QWidget& AWindow)
    {
        AWindow.show();
        AWindow.activateWindow();
        QApplication::processEvents();
    }
    static void pressTab(QWidget* ATarget)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(ATarget, &press);
        QApplication::processEvents();
    }
    // A dialog under test, made by AMake; ABox names its control.
    struct Case {
        const char* box;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    static std::unique_ptr<QDialog> customListEditor()
    {
        return std::make_unique<TfrmCustomListsAdd>(nullptr, QString(), true, false);
    }
    static std::unique_ptr<QDialog> picker()
    {
        auto d = std::make_unique<TfrmNamingsPick>(nullptr, QStringLiteral("Report"),
                                                   QStringLiteral(".pdf"), QString(), QString(),
                                                   QString(), QString(), ncFile, false, false);
        d->Initialize();
        return d;
    }
    static std::unique_ptr<QDialog> namingEditor()
    {
        const QString name = QStringLiteral("Invoice «ORIGINAL Name»");
        TNaming* naming = GetNamings().GetNamingOption(name);
        if (!naming)
            naming = addNaming(name, ncFile);
        return std::make_unique<TfrmNamingsAdd>(nullptr, naming, nodEdit, TOnOCRZoneDlg{}, false);
    }
    static std::unique_ptr<QDialog> settingsOn(TSetsTabTypes ATab, TSetsGroupTypes AGroup = sgtAll)
    {
        auto w = std::make_unique<TfrmSuiteSettings>(nullptr);
        w->Initialize(request(AGroup));
        w->FormShow();
        w->SelectTab(ATab);
        return w;
    }
};

TEST_F(DialogsKeyboard, TabLeavesEveryMultiLineBox)
{
    const QList<Case> cases = {
        {"memListText", &DialogsKeyboard::customListEditor},
        {"memFolders", &DialogsKeyboard::namingEditor},
        {"memEmailTagLine",
         [] {
             // The footer box is open for typing while the footer is on and
             // no mail program sends the mail.
             GetCOMData().NoEmailTagLine = false;
             GetCOMData().UseSendMail = false;
             return settingsOn(sttMisc);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        std::unique_ptr<QDialog> d = c.make();
        auto* box = child<QPlainTextEdit>(*d, c.box);
        showActive(*d);
        ASSERT_TRUE(box->isVisible() && box->isEnabled());
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        const QString before = box->toPlainText();
        pressTab(box);
        EXPECT_FALSE(box->hasFocus());
        EXPECT_EQ(box->toPlainText(), before) << "a tab went into the box";
        d->hide();
    }
}

// Links and small buttons that act are reached by Tab, not only by the mouse.
TEST_F(DialogsKeyboard, EveryControlThatActsTakesTheTabFocus)
{
    GetCustomLists().AddCustomList(QStringLiteral("Letters"), QStringLiteral("A\r\nB"), false);
    struct Reach {
        const char* control;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const QList<Reach> cases = {
        {"tbnNew", &DialogsKeyboard::picker},
        {"tbnEdit", &DialogsKeyboard::picker},
        {"lblClear", &DialogsKeyboard::picker},
        {"lblClearExpression", &DialogsKeyboard::namingEditor},
        {"lblClearIncrement", &DialogsKeyboard::namingEditor},
        {"btnSort", &DialogsKeyboard::customListEditor},
        {"btnAdd", &DialogsKeyboard::customListEditor},
        {"lblClearAll",
         [] { return std::unique_ptr<QDialog>(std::make_unique<TfrmSharedConnect>(nullptr)); }},
    };
    for (const Reach& c : cases) {
        SCOPED_TRACE(c.control);
        std::unique_ptr<QDialog> d = c.make();
        EXPECT_TRUE(child<QWidget>(*d, c.control)->focusPolicy() & Qt::TabFocus);
    }
    // The date link shows only for the date kinds.
    std::unique_ptr<QDialog> editor = namingEditor();
    EXPECT_TRUE(child<QWidget>(*editor, "lblEditDates")->focusPolicy() & Qt::TabFocus);
    components.all();
    std::unique_ptr<QDialog> indexer = settingsOn(sttIndexer);
    for (const char* link : {"lblCheckAll", "lblUncheckAll"})
        EXPECT_TRUE(child<QWidget>(*indexer, link)->focusPolicy() & Qt::TabFocus) << link;
}

// A link that acts takes the keyboard, so it shows when it has it, as a tool
// button does: Space on an unseen "Clear" empties a box.
TEST_F(DialogsKeyboard, LinksShowWhenTheyHaveTheKeyboard)
{
    GetCustomLists().AddCustomList(QStringLiteral("Letters"), QStringLiteral("A\r\nB"), false);
    components.all();
    const auto dateNaming = [] {
        std::unique_ptr<QDialog> d = namingEditor();
        child<QRadioButton>(*d, "rbToday")->click(); // the date link shows for date fields
        return d;
    };
    const QList<Case> cases = {
        {"lblClear", &DialogsKeyboard::picker},
        {"lblClearExpression", &DialogsKeyboard::namingEditor},
        {"lblClearIncrement", &DialogsKeyboard::namingEditor},
        {"lblEditDates", dateNaming},
        {"lblCheckAll", [] { return settingsOn(sttIndexer); }},
        {"lblUncheckAll", [] { return settingsOn(sttIndexer); }},
        {"lblClearAll",
         [] { return std::unique_ptr<QDialog>(std::make_unique<TfrmSharedConnect>(nullptr)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        std::unique_ptr<QDialog> d = c.make();
        auto* link = child<QLabel>(*d, c.box);
        showActive(*d);
        ASSERT_TRUE(d->isActiveWindow());
        ASSERT_TRUE(link->isVisible() && link->isEnabled());
        // Away on the dialog's first other control, then on the link.
        QWidget* away = link->nextInFocusChain();
        while (away != link &&
               !(away->isVisible() && away->isEnabled() && (away->focusPolicy() & Qt::TabFocus)))
            away = away->nextInFocusChain();
        ASSERT_NE(away, link);
        away->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_FALSE(link->hasFocus());
        const QImage without = link->grab().toImage();
        link->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(link->hasFocus());
        EXPECT_NE(link->grab().toImage(), without);
        d->hide();
    }
}

// The Tab stops of a dialog, one round from AStart.
QStringList tabRound(QWidget* AStart)
{
    AStart->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QStringList order;
    for (int i = 0; i < 60; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::processEvents();
        if (QApplication::focusWidget() == AStart)
            break;
        order << QApplication::focusWidget()->objectName();
    }
    return order;
}

// Tab passes read-only boxes by, and the buttons go Help, OK, Cancel.
TEST_F(DialogsKeyboard, TabSkipsReadOnlyBoxesAndEndsOnHelpOKCancel)
{
    struct Round {
        const char* start;
        std::function<std::unique_ptr<QDialog>()> make;
        QStringList never;
    };
    const QList<Round> cases = {
        {"edtExpression", &DialogsKeyboard::namingEditor, {"edtIncrement", "edtExample"}},
        {"edtName",
         [] {
             return std::unique_ptr<QDialog>(std::make_unique<TfrmCabinetsAdd>(
                 nullptr, false, caCabAdd, QString(), QString(), -1));
         },
         {}},
    };
    for (const Round& c : cases) {
        SCOPED_TRACE(c.start);
        std::unique_ptr<QDialog> d = c.make();
        showActive(*d);
        const QStringList order = tabRound(child<QWidget>(*d, c.start));
        for (const QString& name : c.never)
            EXPECT_FALSE(order.contains(name))
                << name.toStdString() << " in " << order.join(u' ').toStdString();
        EXPECT_EQ(order.mid(order.size() - 3), (QStringList{"btnHelp", "btnOK", "btnCancel"}))
            << order.join(u' ').toStdString();
        d->hide();
    }
}

// Reading order: the page list, the shown page, then the buttons.
TEST_F(DialogsKeyboard, SettingsWindowTabsFromTheListIntoThePage)
{
    std::unique_ptr<QDialog> w = settingsOn(sttFormats, sgtFormats);
    showActive(*w);
    auto* list = child<QListWidget>(*w, "lbItems");
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(list->hasFocus());
    pressTab(list);
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(*w, "edtDate"));
    // Past the page's last control come Help, OK and Cancel.
    auto* formats = child<QWidget>(*w, "lbDateFormats");
    formats->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QStringList after;
    for (int i = 0; i < 9; ++i) {
        pressTab(QApplication::focusWidget());
        after << QApplication::focusWidget()->objectName();
    }
    const qsizetype help = after.indexOf(QStringLiteral("btnHelp"));
    ASSERT_GE(help, 0) << after.join(u' ').toStdString();
    EXPECT_EQ(after.mid(help, 4), (QStringList{"btnHelp", "btnOK", "btnCancel", "lbItems"}));
    w->hide();
}

TEST_F(DialogsKeyboard, ConnectDialogStartsInTheFolderBoxAndTabsInReadingOrder)
{
    TfrmSharedConnect d(nullptr);
    showActive(d);
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(d, "edtSharedDir"));
    QStringList order;
    for (int i = 0; i < 7; ++i) {
        pressTab(QApplication::focusWidget());
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, (QStringList{"lblClearAll", "btnBrowse", "cbxSharedDisabled", "btnHelp",
                                  "btnOK", "btnCancel", "edtSharedDir"}));
    // The link reached by Tab acts on Enter.
    child<QLineEdit>(d, "edtSharedDir")->setText(QStringLiteral("/somewhere"));
    pressTab(QApplication::focusWidget());
    ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(d, "lblClearAll"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &enter);
    EXPECT_EQ(child<QLineEdit>(d, "edtSharedDir")->text(), QString());
    d.hide();
}

// No help installed and no install root registered: every Help button
// gives the same box, naming the program folder's Help, never "/Help".
TEST_F(DialogsKeyboard, HelpWithoutAnInstalledHelpFileSaysWhereItLooked)
{
    const QString chm = test::tempRoot() + QStringLiteral("/program/Help/quillstack.chm");
    const QList<Case> cases = {
        {"custom-list editor", &DialogsKeyboard::customListEditor},
        {"naming editor", &DialogsKeyboard::namingEditor},
        {"settings window", [] { return settingsOn(sttFormats, sgtFormats); }},
        {"connect dialog",
         [] { return std::unique_ptr<QDialog>(std::make_unique<TfrmSharedConnect>(nullptr)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        std::unique_ptr<QDialog> d = c.make();
        test::messages().expect(QStringLiteral("Cannot find help file: '%1'.").arg(chm), IDOK,
                                QStringLiteral("Help File Not Found"));
        child<QPushButton>(*d, "btnHelp")->click();
        test::messages().verifyAndReset();
    }
    EXPECT_TRUE(test::shell().opened.isEmpty());
}

} // namespace
} // namespace qs
