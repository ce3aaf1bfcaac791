/*
 * Exercises the screen styling helpers for header labels, toolbars, tree views, list boxes, panels
 * and tool buttons by styling real widgets and checking the fonts, sizes, margins and colours that
 * result. Several helpers scale by the global ScreenPixelsPerInch, so each test that depends on it
 * sets it first rather than relying on what an earlier test left behind. The rendering tests show
 * a widget, grab it to a QImage and read single pixels, so they need a platform that can paint
 * widgets.
 */
#include "frame/ui/AppCoreStyling.h"
#include "frame/AppCore.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace qs {
namespace {

TEST(AppCoreStyling, HeaderLabelGrowsOnePointOnlyAtDesignDpi)
{
    // At 96 DPI the label ends at the 9-point reference plus one, 10 points; at 120 DPI it ends at
    // 8, so the extra point is tied to the design DPI.
    const struct {
        int dpi;
        qreal expectedPoints;
    } cases[] = {{96, 10}, {120, 8}};
    for (const auto& c : cases) {
        // StyleHeaderLabel reads this global, so it must be set before the call for each case.
        ScreenPixelsPerInch = c.dpi;
        QLabel label;
        QFont own = label.font();
        own.setPointSize(8);
        label.setFont(own);
        QFont reference;
        reference.setPointSize(9);
        StyleHeaderLabel(label, reference);
        EXPECT_EQ(label.font().family(), QStringLiteral("Arial"));
        EXPECT_TRUE(label.font().bold());
        EXPECT_EQ(label.font().pointSizeF(), c.expectedPoints) << c.dpi;
        EXPECT_EQ(label.palette().color(QPalette::WindowText), SuiteHeadingColor);
    }
}

TEST(AppCoreStyling, ToolbarButtonsGetTheBarsLayoutAndOnePaddingBlank)
{
    const struct {
        const char* caption;
        const char* padded;
    } cases[] = {{"Save", "Save "}, {"  Open  ", "Open "}, {"", " "}};
    QToolBar bar;
    bar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Buttons are created in the order of addAction, so the index into cases lines up with
    // bar.actions() in the loop below.
    for (const auto& c : cases)
        bar.addAction(QString::fromLatin1(c.caption));
    StyleToolbar(bar, true);
    StyleToolbar(bar, true); // running twice must not pile up blanks
    int i = 0;
    for (QAction* action : bar.actions()) {
        auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(cases[i].padded));
        // The bar's TextBesideIcon style is carried onto each button.
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        ++i;
    }
    EXPECT_EQ(bar.contentsMargins().top(), 0);
}

TEST(AppCoreStyling, ToolbarWidthCountsVisibleControlsMarginsAndExtra)
{
    QToolBar bar;
    // Left 3 and right 5 make the margin part of the width easy to tell apart in the sums below.
    bar.setContentsMargins(3, 0, 5, 0);
    QAction* a = bar.addAction(QStringLiteral("One"));
    QAction* b = bar.addAction(QStringLiteral("Two"));
    // Showing the bar lays it out, so the buttons have real, non-zero widths to add up.
    bar.show();
    const int wa = bar.widgetForAction(a)->width();
    const int wb = bar.widgetForAction(b)->width();
    ASSERT_GT(wa, 0);
    EXPECT_EQ(GetToolbarWidth(bar, 10), 10 + 3 + 5 + wa + wb);
    // A negative extra adds nothing: with -50 the width is just the margins and the buttons.
    EXPECT_EQ(GetToolbarWidth(bar, -50), 3 + 5 + wa + wb);
    b->setVisible(false);
    // A hidden action's button is no longer counted.
    EXPECT_EQ(GetToolbarWidth(bar, 0), 3 + 5 + wa);
}

TEST(AppCoreStyling, VirtualTreeRowsHeaderAndColumnsScale)
{
    // 144 DPI is 1.5 times 96, so 100 becomes 150 and 15 (22.5) ends at 22.
    ScreenPixelsPerInch = 144;
    QStandardItemModel model(3, 3);
    QTreeView tree;
    tree.setModel(&model);
    tree.header()->setStretchLastSection(false);
    // A low minimum keeps the 15-pixel section and its 22-pixel result from being raised to the
    // header's default minimum.
    tree.header()->setMinimumSectionSize(5);
    tree.header()->resizeSection(0, 100);
    tree.header()->resizeSection(1, 15);
    tree.header()->resizeSection(2, 40);
    tree.header()->hideSection(2);
    tree.resize(400, 300);
    ScaleVirtualTree(tree, 15);
    tree.show();
    EXPECT_EQ(tree.header()->height(), 32);
    EXPECT_EQ(tree.header()->sectionSize(0), 150);
    EXPECT_EQ(tree.header()->sectionSize(1), 22);
    // Scaling keeps a hidden section hidden.
    EXPECT_TRUE(tree.header()->isSectionHidden(2));
    // The row height passed as 15 is scaled to 22 the same way as the sections.
    EXPECT_EQ(tree.visualRect(model.index(1, 0)).height(), 22);
}

TEST(AppCoreStyling, ListBoxItemHeightScales)
{
    ScreenPixelsPerInch = 144;
    QListWidget list;
    list.addItems({QStringLiteral("a"), QStringLiteral("b")});
    // At 144 DPI, 21 (31.5) comes out as 32 and 15 (22.5) as 22.
    ScaleListBoxItemHeight(list, 21);
    list.show();
    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 32);
    ScaleListBoxItemHeight(list, 15); // again: the same delegate takes the new height
    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 22);
}

TEST(AppCoreStyling, PanelBorderIsDrawnInItsFrameColourWithTheContentsInside)
{
    // SuiteFrameColor is a global, so it is saved here and put back once the panel is styled,
    // before the panel is painted.
    const QColor saved = SuiteFrameColor;
    SuiteFrameColor = QColor(200, 30, 40);
    QFrame panel;
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("text"));
    layout->addWidget(label);
    const QColor labelInk = label->palette().color(QPalette::WindowText);
    StylePanel(panel);
    SuiteFrameColor = saved; // the panel keeps the colour it was styled with
    panel.resize(60, 40);
    panel.show();
    const QImage shot = panel.grab().toImage();
    // The four corners and the middles of three edges must all be the frame colour.
    for (const QPoint at :
         {QPoint(0, 0), QPoint(59, 39), QPoint(30, 0), QPoint(0, 20), QPoint(59, 20)})
        EXPECT_EQ(shot.pixelColor(at), QColor(200, 30, 40)) << at.x() << "," << at.y();
    EXPECT_NE(shot.pixelColor(1, 1), QColor(200, 30, 40));
    // The 1-pixel border insets the label on every side: 60 by 40 less 2 each way gives 58 by 38
    // at (1, 1).
    EXPECT_EQ(label->geometry(), QRect(1, 1, 58, 38));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), labelInk)
        << "the border colour stays off the contents";
}

TEST(AppCoreStyling, ToolButtonIsFlatAtRestAndLitUnderTheMouseOnlyWhenEnabled)
{
    QWidget host;
    host.setAutoFillBackground(true);
    auto* button = new QToolButton(&host);
    button->setText(QStringLiteral("Open"));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    StyleToolButton(*button, false);
    const QFontMetrics fm = button->fontMetrics();
    // The expected caption is the mnemonic text size widened by two blanks' advance.
    const QSize caption =
        fm.size(Qt::TextShowMnemonic, button->text()) + QSize(2 * fm.horizontalAdvance(u' '), 0);
    EXPECT_EQ(button->sizeHint(), caption + QSize(9, 9))
        << "frame, padding and the usual 3 px round the caption";
    button->resize(button->sizeHint());
    host.resize(button->size());
    host.show();
    // Just inside the frame, above the caption.
    const QPoint probe(button->width() / 2, 2);
    // The ground colour is taken before any case, with the button enabled and not hovered, so each
    // case compares against the plain look.
    const QColor ground = host.grab().toImage().pixelColor(probe);
    const struct {
        bool enabled, underMouse, lit;
    } cases[] = {{true, false, false}, {true, true, true}, {false, true, false}};
    for (const auto& c : cases) {
        button->setEnabled(c.enabled);
        // Setting WA_UnderMouse directly stands in for hovering without moving the real mouse.
        button->setAttribute(Qt::WA_UnderMouse, c.underMouse);
        const QColor seen = host.grab().toImage().pixelColor(probe);
        EXPECT_EQ(seen != ground, c.lit) << c.enabled << c.underMouse;
        if (c.lit) { // the pale yellow of the fill
            // The bounds are loose so small differences between styles still pass while a grey or
            // white fill would fail.
            EXPECT_TRUE(seen.red() > 240 && seen.green() > 200 && seen.blue() < 230)
                << seen.name().toStdString();
        }
    }

    QToolButton coloured;
    // With the second argument true, the button text takes one fixed colour in both the active and
    // the disabled palette groups.
    StyleToolButton(coloured, true);
    for (auto group : {QPalette::Active, QPalette::Disabled})
        EXPECT_EQ(coloured.palette().color(group, QPalette::ButtonText), QColor(0x31, 0x6a, 0xc5));
}

} // namespace
} // namespace qs
