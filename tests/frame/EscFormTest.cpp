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
    EXPECT_EQ(dialog.pos(), QPoint(f.left() + f.width() / 2 - 100, f.top() + f.height() / 2 - 50));
    EXPECT_EQ(dialog.size(), QSize(200, 100));
}

TEST(EscForm, DialogLargerThanTheMonitorIsCutToItLessTenPixels)
{
    const QRect monitor = QGuiApplication::primaryScreen()->geometry();
    QWidget owner;
    owner.setGeometry(monitor.left() + 20, monitor.top() + 20, 300, 200);
    owner.show();

    TEscForm dialog(&owner);
    dialog.resize(monitor.width() + 500, monitor.height() + 300);
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(monitor.width() - 10, monitor.height() - 10));
    // Wider than the owner: aligned with its top-left corner, not moved back.
    EXPECT_EQ(dialog.pos(), owner.frameGeometry().topLeft());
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
