/*
 * Tests the suite's message dialog by queueing, through test::dialogs().expect, a handler that
 * runs when the dialog named frmSuiteMessages opens. Each handler inspects the live dialog, acts
 * on it by clicking a button, pressing a key or ticking the box, and returns d.result(). The value
 * that GetSuiteMessage() then returns is compared with the expected result. Checks cover which
 * button panel each button type shows, the default and focused buttons, letter and Escape keys,
 * the stock captions and texts, the show-again box, and how the dialog's height follows the text.
 */
#include "frame/ui/SuiteMessages.h"

#include "support/ChildWidget.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace qs {
namespace {

using test::child;

const QString kDialog = QStringLiteral("frmSuiteMessages");
// The six button panels, one per button type, in the order visiblePanels reports them.
const char* const kPanels[] = {"pnlOK",          "pnlOKCancel",       "pnlYesNo",
                               "pnlYesNoCancel", "pnlAllYesNoCancel", "pnlYesAllNoCancel"};

// Reports the visible button panels in kPanels order, then pnlShowAgain if shown, so a correct
// dialog joins to a single name such as "pnlOK" or "pnlOK,pnlShowAgain".
QStringList visiblePanels(QDialog& d)
{
    QStringList names;
    for (const char* p : kPanels)
        if (child(d, p)->isVisibleTo(&d))
            names << QString::fromLatin1(p);
    if (child(d, "pnlShowAgain")->isVisibleTo(&d))
        names << QStringLiteral("pnlShowAgain");
    return names;
}

// Sends only a key press, synchronously, with no release; the dialog must act on the press alone.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
}

// One button type's expected layout: the panel it shows, which button is default, and each button
// with the result a click must give.
struct ButtonSet {
    TEnumBtnTypes type;
    const char* panel;
    const char* defaultButton;
    // The first entry must be the button that has the focus when the dialog opens.
    std::vector<std::pair<const char*, int>> buttons; // left to right
};

const std::vector<ButtonSet>& buttonSets()
{
    // btOK uses btnOK2 in pnlOK, while btnOK belongs to pnlOKCancel, so the same caption lives on
    // different widgets per panel.
    static const std::vector<ButtonSet> sets = {
        {btOK, "pnlOK", "btnOK2", {{"btnOK2", 1}}},
        {btOKCancel, "pnlOKCancel", "btnCancel", {{"btnOK", 1}, {"btnCancel", 2}}},
        {btYesNo, "pnlYesNo", "btnNo", {{"btnYes", 6}, {"btnNo", 7}}},
        {btYesNoCancel,
         "pnlYesNoCancel",
         "btnNo2",
         {{"btnYes2", 6}, {"btnNo2", 7}, {"btnCancel2", 2}}},
        {btAllYesNoCancel,
         "pnlAllYesNoCancel",
         "btnNo3",
         {{"btnYes3", 6}, {"btnYesToAll", 14}, {"btnNo3", 7}, {"btnCancel3", 2}}},
        {btYesAllNoCancel,
         "pnlYesAllNoCancel",
         "btnNo4",
         {{"btnYes4", 6}, {"btnNo4", 7}, {"btnNoToAll", 13}, {"btnCancel4", 2}}},
    };
    return sets;
}

TEST(SuiteMessages, EachButtonSetShowsItsPanelDefaultAndResults)
{
    for (const ButtonSet& set : buttonSets()) {
        // A fresh dialog is opened for every button of every set; each handler clicks one button
        // and checks its result.
        for (const auto& [name, result] : set.buttons) {
            // name is copied in an init-capture because a structured binding could not be captured
            // by a lambda before C++20.
            test::dialogs().expect(kDialog, [&set, name = name](QDialog& d) {
                EXPECT_EQ(visiblePanels(d).join(u','), QString::fromLatin1(set.panel));
                auto* panel = child(d, set.panel);
                QStringList defaults;
                // Exactly one default button may exist inside the panel; a second one would show
                // up in the joined list.
                for (auto* b : panel->findChildren<QPushButton*>())
                    if (b->isDefault())
                        defaults << b->objectName();
                // The default button need not be the focused one: for btOKCancel the default is
                // btnCancel while the focus is on btnOK.
                EXPECT_EQ(defaults.join(u','), QString::fromLatin1(set.defaultButton));
                // The first button of the set has the focus.
                EXPECT_EQ(d.focusWidget()->objectName().toStdString(), set.buttons[0].first);
                child<QPushButton>(d, name)->click();
                return d.result();
            });
            // The handler queued above answers this modal call, so the returned value is the
            // clicked button's result.
            EXPECT_EQ(GetSuiteMessage().Default(nullptr, QStringLiteral("Go on?"),
                                                QStringLiteral("Question"), set.type),
                      result)
                << set.panel << " " << name;
        }
    }
}

TEST(SuiteMessages, CaptionsAndTextsOfTheStockMessages)
{
    // Every error message ends with this support paragraph, which starts with two line breaks.
    const QString contact = QStringLiteral(
        "\n\nIf the problem persists, please contact support. Make sure to include the error code "
        "and a brief description of what you did before the error occurred.");
    const QString invalid = QStringLiteral(
        "You have entered an invalid name. A name cannot be \".\" or \"..\" nor can it include "
        "any of the following characters:\n\n\\ / : * ? \" < > \u00A6");
    const struct {
        std::function<int()> show;
        QString caption;
        QString text;
    } cases[] = {
        {[] {
             // The code -5 is shown as "Error 5", without the sign.
             return GetSuiteMessage().Error(nullptr, -5, QStringLiteral("LoadFile"),
                                            QStringLiteral("Disk full."));
         },
         QStringLiteral("Error"),
         QStringLiteral("Error 5 has occurred in method LoadFile. Disk full.") + contact},
        {[] {
             // Placeholders inside the method name and message come out unchanged, so these
             // arguments are not filled into the text a second time.
             return GetSuiteMessage().Error(nullptr, 12, QStringLiteral("A %1"),
                                            QStringLiteral("%2"));
         },
         QStringLiteral("Error"),
         QStringLiteral("Error 12 has occurred in method A %1. %2") + contact},
        {[] { return GetSuiteMessage().InvalidName(nullptr, false); },
         QStringLiteral("Invalid Name"), invalid},
        {[] { return GetSuiteMessage().InvalidName(nullptr, true); },
         QStringLiteral("Invalid Name"), invalid + QStringLiteral(" =")},
        {[] { return GetSuiteMessage().NameRequired(nullptr); }, QStringLiteral("Name Required"),
         QStringLiteral("A name is required. You must enter a name.")},
        {[] { return GetSuiteMessage().ItemExists(nullptr, QStringLiteral("Budget 2024")); },
         QStringLiteral("Item Already Exists"),
         QStringLiteral("An item with the name 'Budget 2024' already exists. You must enter "
                        "another name.")},
        {[] { return GetSuiteMessage().CouldNotCreateItem(nullptr, QStringLiteral("Letters")); },
         QStringLiteral("Could Not Create Item"),
         QStringLiteral("Could not create the item 'Letters'. Please try again.")},
    };
    // All stock messages show only the OK panel and return the OK result when btnOK2 is clicked.
    for (const auto& c : cases) {
        test::dialogs().expect(kDialog, [&c](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), c.caption);
            auto* label = child<QLabel>(d, "lblMessage");
            EXPECT_EQ(label->text(), c.text);
            // Plain text format keeps characters in names or messages from being read as markup.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(visiblePanels(d).join(u','), QStringLiteral("pnlOK"));
            child<QPushButton>(d, "btnOK2")->click();
            return d.result();
        });
        EXPECT_EQ(c.show(), mrOk) << c.caption.toStdString();
    }
}

TEST(SuiteMessages, LetterKeysActOnTheShownSetOnly)
{
    const struct {
        TEnumBtnTypes type;
        int key;
        Qt::KeyboardModifiers mods;
        // The handler returns the dialog's result just after the key, so a key that closes nothing
        // leaves 0.
        int expected; // 0: the key does nothing
    } cases[] = {
        {btOK, Qt::Key_Y, Qt::NoModifier, 0},
        {btOK, Qt::Key_O, Qt::NoModifier, 1},
        {btOK, Qt::Key_C, Qt::NoModifier, 0},
        {btOKCancel, Qt::Key_O, Qt::ShiftModifier, 1},
        {btOKCancel, Qt::Key_C, Qt::NoModifier, 2},
        {btOKCancel, Qt::Key_N, Qt::NoModifier, 0},
        {btYesNo, Qt::Key_Y, Qt::ShiftModifier, 6},
        {btYesNo, Qt::Key_N, Qt::NoModifier, 7},
        {btYesNo, Qt::Key_C, Qt::NoModifier, 0},
        {btYesNo, Qt::Key_O, Qt::NoModifier, 0},
        {btYesNoCancel, Qt::Key_Y, Qt::NoModifier, 6},
        {btYesNoCancel, Qt::Key_N, Qt::NoModifier, 7},
        {btYesNoCancel, Qt::Key_C, Qt::NoModifier, 2},
        {btYesNoCancel, Qt::Key_A, Qt::NoModifier, 0},
        {btAllYesNoCancel, Qt::Key_A, Qt::NoModifier, 14},
        {btAllYesNoCancel, Qt::Key_Y, Qt::NoModifier, 6},
        {btAllYesNoCancel, Qt::Key_N, Qt::NoModifier, 7},
        {btAllYesNoCancel, Qt::Key_C, Qt::NoModifier, 2},
        {btYesAllNoCancel, Qt::Key_Y, Qt::NoModifier, 0},
        {btYesAllNoCancel, Qt::Key_N, Qt::NoModifier, 0},
        {btYesAllNoCancel, Qt::Key_A, Qt::NoModifier, 0},
        {btYesAllNoCancel, Qt::Key_C, Qt::NoModifier, 0},
        {btYesAllNoCancel, Qt::Key_Escape, Qt::NoModifier, 2},
        {btYesNo, Qt::Key_Escape, Qt::NoModifier, 2},
    };
    // Letters act only on buttons of the shown set, and Shift makes no difference; for
    // btYesAllNoCancel no letter acts at all and only Escape, with result 2, closes it.
    for (const auto& c : cases) {
        test::dialogs().expect(kDialog, [&c](QDialog& d) {
            // The event text is the key's name, upper case with Shift and lower case without, as a
            // real key press would carry it.
            QString text = QKeySequence(c.key).toString();
            text = c.mods & Qt::ShiftModifier ? text.toUpper() : text.toLower();
            pressKey(d.focusWidget(), c.key, c.mods, text);
            return d.result();
        });
        EXPECT_EQ(GetSuiteMessage().Default(nullptr, QStringLiteral("Sure?"),
                                            QStringLiteral("Keys"), c.type),
                  c.expected)
            << "set " << c.type << " key " << QKeySequence(c.key).toString().toStdString();
    }
}

// Return presses the focused button rather than the default one, and noAsDefault moves the focus
// from Yes to No.
TEST(SuiteMessages, EnterClicksTheFocusedButtonAndNoCanComeFirst)
{
    const struct {
        bool noAsDefault;
        const char* focused;
        int enterResult;
    } cases[] = {{false, "btnYes", mrYes}, {true, "btnNo", mrNo}};
    for (const auto& c : cases) {
        test::dialogs().expect(kDialog, [&c](QDialog& d) {
            QWidget* focus = d.focusWidget();
            EXPECT_EQ(focus->objectName().toStdString(), c.focused);
            pressKey(focus, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            return d.result();
        });
        EXPECT_EQ(GetSuiteMessage().Default(nullptr, QStringLiteral("Delete it?"),
                                            QStringLiteral("Delete"), btYesNo, c.noAsDefault),
                  c.enterResult);
    }
}

// The box starts unchecked each time, and the flag comes back as not-ticked: a ticked box gives
// false. With showAgainIn false the box is hidden and the flag still comes back true.
TEST(SuiteMessages, ShowAgainBoxAndItsAnswer)
{
    const struct {
        bool showAgainIn;
        bool tick;
        bool boxShown;
        bool showAgainOut;
    } cases[] = {{true, true, true, false}, {true, false, true, true}, {false, false, false, true}};
    for (const auto& c : cases) {
        test::dialogs().expect(kDialog, [&c](QDialog& d) {
            EXPECT_EQ(visiblePanels(d).contains(QStringLiteral("pnlShowAgain")), c.boxShown);
            auto* box = child<QCheckBox>(d, "chkShowAgain");
            EXPECT_EQ(box->text(), QStringLiteral("Do not show this message again"));
            EXPECT_FALSE(box->isChecked());
            box->setChecked(c.tick);
            // btnOK is the OK button of pnlOKCancel, the set shown for btOKCancel.
            child<QPushButton>(d, "btnOK")->click();
            return d.result();
        });
        bool showAgain = c.showAgainIn;
        EXPECT_EQ(GetSuiteMessage().ShowAgain(nullptr, QStringLiteral("Files were skipped."),
                                              QStringLiteral("Copy"), showAgain, btOKCancel),
                  mrOk);
        EXPECT_EQ(showAgain, c.showAgainOut) << c.showAgainIn << c.tick;
    }
}

// The dialog's width stays 394 and the button panel 50 pixels high, while the label grows with the
// text. Only a single short line is centred; wrapped text and text with a line break are not.
TEST(SuiteMessages, HeightFollowsTheTextAndOneLineIsCentred)
{
    const QString longText = QStringLiteral(
        "The folder you are moving contains files that are open in another program. Close "
        "them first, or choose Yes to move the other files now and the open ones later. "
        "Choose Cancel to leave everything where it is.");
    const struct {
        QString text;
        bool showAgain;
        bool centred;
    } cases[] = {{QStringLiteral("Saved."), false, true},
                 {QStringLiteral("Saved."), true, true},
                 {longText, false, false},
                 {QStringLiteral("Two\nlines"), false, false}};
    QList<int> heights;
    int lineSpacing = 0;
    for (const auto& c : cases) {
        // Built directly rather than through GetSuiteMessage, so no handler is involved and the
        // dialog is never shown.
        TfrmSuiteMessages dialog(nullptr, btYesNoCancel, c.showAgain);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Message"));
        dialog.SetCaptions(c.text, QStringLiteral("Move"));
        // Activating the layout sizes the widgets without showing the dialog, so the heights below
        // are final.
        dialog.layout()->activate();
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblMessage"));
        EXPECT_EQ(bool(label->alignment() & Qt::AlignHCenter), c.centred) << c.text.toStdString();
        EXPECT_EQ(dialog.width(), 394);
        // Every wrapped line fits, and the buttons keep their 50 pixels.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_EQ(dialog.findChild<QFrame*>(QStringLiteral("pnlYesNoCancel"))->height(), 50);
        heights << dialog.height();
        lineSpacing = label->fontMetrics().lineSpacing();
    }
    // The show-again box adds exactly 36 pixels: case 1 differs from case 0 only in that box.
    EXPECT_EQ(heights[1] - heights[0], 36);
    // The long text wraps to three lines or more.
    EXPECT_GE(heights[2], heights[0] + 2 * lineSpacing);
}

} // namespace
} // namespace qs
