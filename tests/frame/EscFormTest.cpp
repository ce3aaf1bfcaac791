#include "frame/ui/AppCoreForms.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace qs {
namespace {

// An edit that keeps every key, as one with an open completer would.
class GreedyEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        QLineEdit::keyPressEvent(e);
        e->accept();
    }
};

void pressKey(QWidget* target, Qt::Key key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

TEST(EscForm, EscCancelsWhateverControlHasTheFocus)
{
    for (bool greedy : {false, true}) {
        TEscForm dialog;
        dialog.setObjectName(QStringLiteral("frmTest"));
        auto* layout = new QVBoxLayout(&dialog);
        QLineEdit* edit = greedy ? new GreedyEdit(&dialog) : new QLineEdit(&dialog);
        layout->addWidget(edit);
        edit->setFocus();

        test::dialogs().expect(QStringLiteral("frmTest"), [edit](QDialog& d) {
            pressKey(edit, Qt::Key_A, QStringLiteral("a"));
            EXPECT_EQ(edit->text(), QStringLiteral("a")); // other keys still reach the edit
            pressKey(edit, Qt::Key_Escape);
            return d.result();
        });
        EXPECT_EQ(modalRunner().run(dialog), mrCancel) << "greedy edit: " << greedy;
    }
}

TEST(EscForm, ShownDialogClosesOnEscAndOnReject)
{
    TEscForm dialog;
    auto* edit = new GreedyEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(edit);
    dialog.show();
    pressKey(edit, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), mrCancel);

    dialog.show();
    dialog.setResult(0);
    dialog.reject(); // what the title bar's close button does
    EXPECT_EQ(dialog.result(), mrCancel);
}

TEST(EscForm, OpensCentredOnItsOwnersWindow)
{
    QWidget owner;
    owner.setGeometry(100, 50, 400, 300);
    auto* child = new QWidget(&owner); // a control inside the owner window
    owner.show();

    TEscForm dialog(child);
    dialog.resize(200, 100);
    dialog.show();
    const QRect f = owner.frameGeometry();
    // Frame on frame: the dialog's window frame is centred on the owner's.
    EXPECT_EQ(dialog.frameGeometry().center(), f.center());
    EXPECT_EQ(dialog.size(), QSize(200, 100));
}

TEST(EscForm, DialogLargerThanTheWorkAreaIsCutToItLessTenPixels)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(area.left() + 20, area.top() + 20, 300, 200);
    owner.show();

    TEscForm dialog(&owner);
    dialog.resize(area.width() + 500, area.height() + 300);
    dialog.show();
    // Cut to the area less ten pixels and the window frame.
    const QRect f = owner.frameGeometry();
    const QRect g = owner.geometry();
    EXPECT_EQ(dialog.size(), QSize(area.width() - 10 - (f.width() - g.width()),
                                   area.height() - 10 - (f.height() - g.height())));
    EXPECT_TRUE(area.contains(dialog.frameGeometry()));
}

// A dialog opened from a window near an edge of the screen (a dialog opened
// from another dialog, say) is moved back until its buttons can be reached;
// one that fits around its owner's centre stays centred.
TEST(EscForm, DialogStaysInsideTheWorkAreaOfItsOwnersScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect owner;
    };
    const QList<Case> cases = {
        {"near the bottom edge", QRect(area.left() + 40, area.bottom() - 120, 300, 100)},
        {"near the right edge", QRect(area.right() - 150, area.top() + 40, 140, 300)},
        {"in the bottom-right corner", QRect(area.right() - 60, area.bottom() - 60, 50, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        owner.setGeometry(c.owner);
        owner.show();
        TEscForm dialog(&owner);
        dialog.resize(420, 360);
        dialog.show();
        EXPECT_EQ(dialog.size(), QSize(420, 360));
        EXPECT_TRUE(area.contains(dialog.frameGeometry()));
    }
}

TEST(EscForm, OwnerlessDialogIsLeftWhereQtPutsIt)
{
    TEscForm dialog;
    dialog.resize(100, 80);
    dialog.CenterOnOwner(nullptr);
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_Moved));
}

TEST(MainForm, ScreenChangeIsTracedWithTheNewDpi)
{
    QStringList traces;
    setDpiChangeTrace([&traces](const QString& line) { traces << line; });
    TMainForm form;
    form.show();
    QEvent change(QEvent::ScreenChangeInternal);
    QApplication::sendEvent(&form, &change);
    setDpiChangeTrace(nullptr);
    ASSERT_FALSE(traces.isEmpty());
    const int dpi = qRound(form.screen()->logicalDotsPerInchY());
    EXPECT_EQ(traces.last(), QStringLiteral("DpiChanged: %1").arg(dpi));
}

} // namespace
} // namespace qs
